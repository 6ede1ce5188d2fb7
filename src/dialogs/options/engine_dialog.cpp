// The engine options dialogs: loading the hidden names, recording and writing through the option
// setters, reset defaults, the parameter visitor and the pages' data exchange (see engine_dialog.h).
#include "dialogs/options/engine_dialog.h"

#include <climits>
#include <cmath>

#include "dialogs/options/model_store.h"
#include "dialogs/options/option_text.h"
#include "hostbridge/excel_application.h"
#include "macroapi/option_tables.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "modelformat/name_reads.h"

namespace {

constexpr UINT kCaptionId = 2001;
constexpr int kTabControl = 1038;
constexpr int kHelpButton = 1005;

// Each kind other than check and radio counts as an edit, so a new kind with buttons has to be
// added here. FieldCaption uses this to choose between the label beside an edit and a button's own
// caption.
bool IsEdit(OptionKind kind) { return kind != OptionKind::kCheck && kind != OptionKind::kRadio; }
bool IsWholeKind(OptionKind kind) { return kind == OptionKind::kInt || kind == OptionKind::kIntText; }

}  // namespace

// ---- COptionsPage ------------------------------------------------------------------------------

// The General pages' model buttons: Load Model and Save Model, 1082 and 1083 on the Evolutionary page.
BEGIN_MESSAGE_MAP(COptionsPage, CTabPage)
  ON_BN_CLICKED(1182, &COptionsPage::OnSaveModel)
  ON_BN_CLICKED(1083, &COptionsPage::OnSaveModel)
  ON_BN_CLICKED(1183, &COptionsPage::OnLoadModel)
  ON_BN_CLICKED(1082, &COptionsPage::OnLoadModel)
END_MESSAGE_MAP()

void COptionsPage::OnSaveModel() {
  // The page knows its owner only as a COptionsOwner. The cast gives null for an owner of another
  // class, and the button then does nothing.
  auto* dialog = dynamic_cast<CEngineDialog*>(&m_owner);
  if (m_page != 0 || !dialog) return;
  // The helper receives Apply as a callback, whose false result means a field or a setter refused.
  // The lambda holds a plain pointer, so it must not be kept beyond the dialog's life.
  RunSaveModelFromPage(this, *dialog, [dialog] { return dialog->Apply(); });
}

void COptionsPage::OnLoadModel() {
  auto* dialog = dynamic_cast<CEngineDialog*>(&m_owner);
  if (m_page != 0 || !dialog) return;
  RunLoadModelFromPage(this, *dialog);
}

// Makes one edit object for each numeric field of this page, in table order; DoDataExchange counts
// through them in the same order. CEngineDialog builds its pages while it is itself under
// construction, so Fields() must already work then: m_table has to stay declared before the pages.
COptionsPage::COptionsPage(UINT templateId, COptionsOwner& owner, int page)
    : CTabPage(templateId), m_owner(owner), m_page(page) {
  for (const OptionField& f : owner.Fields()) {
    if (f.page != page) continue;
    if (f.kind == OptionKind::kDouble || f.kind == OptionKind::kDoubleText) {
      m_numEdits.push_back(std::make_unique<CNumEdit>());
      // The limits are given to the edit and are also checked again in ExchangeField when the
      // values are taken.
      m_numEdits.back()->SetRange(f.minimum, f.maximum, f.inclusive);
    } else if (IsWholeKind(f.kind)) {
      m_intEdits.push_back(std::make_unique<CIntEdit>());
      m_intEdits.back()->SetRange(static_cast<int>(f.minimum), static_cast<int>(f.maximum), f.inclusive);
    }
  }
}

void COptionsPage::DoDataExchange(CDataExchange* dx) {
  CTabPage::DoDataExchange(dx);
  // The index is set just before a field's exchange and cleared just after it. A failing exchange
  // leaves by an exception, skips the clearing, and so leaves the failed field's index for
  // FailedField.
  m_failedField = -1;
  size_t num = 0, whole = 0;
  const auto& fields = m_owner.Fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const OptionField& f = fields[i];
    if (f.page != m_page) continue;
    // The counters must advance exactly as the constructor filled the vectors. With the kinds
    // kDouble, kInt, kDoubleText on this page, the fields take m_numEdits[0], m_intEdits[0] and
    // m_numEdits[1]. DDX_Control attaches the window on the first exchange and leaves an attached
    // one alone later.
    if (f.kind == OptionKind::kDouble || f.kind == OptionKind::kDoubleText) DDX_Control(dx, f.controls[0], *m_numEdits[num++]);
    if (IsWholeKind(f.kind)) DDX_Control(dx, f.controls[0], *m_intEdits[whole++]);
    m_failedField = static_cast<int>(i);
    ExchangeField(dx, static_cast<int>(i));
    m_failedField = -1;
  }
}

// Runs in both directions: m_bSaveAndValidate is true when the controls are read into the values
// and false when the values are shown. Range checks belong to the reading direction only.
void COptionsPage::ExchangeField(CDataExchange* dx, int index) {
  const OptionField& f = m_owner.Fields()[static_cast<size_t>(index)];
  OptionValue& v = m_owner.Values()[static_cast<size_t>(index)];
  const int id = f.controls[0];
  // A value outside the field's limits is refused with the field's label, as on leaving the field.
  auto refuse = [&](bool whole) {
    CString text = m_owner.FieldCaption(index) + L" must be between ";
    text += whole ? IntegerText(static_cast<int64_t>(f.minimum)) : ShownNumber(f.minimum);
    text += L" and ";
    text += whole ? IntegerText(static_cast<int64_t>(f.maximum)) : ShownNumber(f.maximum);
    ::MessageBoxW(m_hWnd, text, OptionsCaption(), MB_OK | MB_ICONEXCLAMATION);
    // PrepareEditCtrl names the control that gets the focus back, and Fail throws. Refuse
    // therefore does not return, and the callers below rely on that to keep an out-of-range number
    // from going further.
    dx->PrepareEditCtrl(id);
    dx->Fail();
  };
  // With limits 0 and 1, an inclusive field accepts 0 and 1 themselves, while an exclusive one
  // accepts only what lies between them.
  auto inRange = [&](double x) { return f.inclusive ? (f.minimum <= x && x <= f.maximum) : (f.minimum < x && x < f.maximum); };
  switch (f.kind) {
    case OptionKind::kCheck:
      DDX_Check(dx, id, v.check);
      // A three-state box can report 2 for undetermined; the value is held strictly as 0 or 1, so
      // 2 becomes 0.
      if (dx->m_bSaveAndValidate) v.check = v.check == 1 ? 1 : 0;
      break;
    case OptionKind::kRadio:
      // Each button has its own flag and is exchanged like a check box, so the buttons need not
      // have consecutive ids as DDX_Radio would require.
      for (int b = 0; b < f.buttons; ++b) {
        DDX_Check(dx, f.controls[static_cast<size_t>(b)], v.radio[static_cast<size_t>(b)]);
        if (dx->m_bSaveAndValidate) v.radio[static_cast<size_t>(b)] = v.radio[static_cast<size_t>(b)] == 1 ? 1 : 0;
      }
      break;
    case OptionKind::kDouble:
      DDX_Text(dx, id, v.number);
      if (dx->m_bSaveAndValidate && !inRange(v.number)) refuse(false);
      break;
    case OptionKind::kInt:
      DDX_Text(dx, id, v.whole);
      if (dx->m_bSaveAndValidate && !inRange(v.whole)) refuse(true);
      break;
    case OptionKind::kIntText:
    case OptionKind::kDoubleText: {
      const bool whole = f.kind == OptionKind::kIntText;
      if (!dx->m_bSaveAndValidate) {
        // The held text uses "." whatever the locale, so a decimal number is converted for
        // display, such as 0.5 to 0,5 where the separator is a comma.
        CString shown = whole ? v.text : LocalNumberText(v.text, AfxGetDecimalSeparator());
        DDX_Text(dx, id, shown);
        break;
      }
      CString typed;
      DDX_Text(dx, id, typed);
      typed.Trim();
      // An empty field is a valid entry with its own meaning, so it is kept as empty text and
      // skips the range check. Blanks alone count as empty because of the trim above.
      if (typed.IsEmpty()) {
        v.text.Empty();
        break;
      }
      const std::optional<double> x = ParseFieldNumber(typed, AfxGetDecimalSeparator(), whole);
      // Text that is not a number and a number outside the limits end in the same message. As
      // refuse throws, the next line is reached only when x holds a value.
      if (!x || !inRange(*x)) refuse(whole);
      v.text = whole ? IntegerText(static_cast<int64_t>(*x)) : MacroNumber(*x);
      break;
    }
  }
}

// ---- CEngineDialog -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEngineDialog, CSolverDialog)
  ON_BN_CLICKED(kHelpButton, &CEngineDialog::OnHelp)
END_MESSAGE_MAP()

CEngineDialog::CEngineDialog(const EngineDialogTable& table, CEngineInfo& engine)
    : CSolverDialog(table.templateId),
      m_table(table),
      m_engine(engine),
      m_values(table.fields.size()),
      m_general(table.pageTemplates[0], *this, 0),
      m_second(table.pageTemplates[1], *this, 1),
      m_problem(engine) {
  // Every field starts from its reset default, so the values are usable before LoadOptions has
  // run. SelectCode reads m_table and writes m_values, which are both initialised by now.
  for (size_t i = 0; i < table.fields.size(); ++i) {
    const OptionField& f = table.fields[i];
    OptionValue& v = m_values[i];
    switch (f.kind) {
      case OptionKind::kCheck: v.check = f.resetDefault == 1 ? 1 : 0; break;
      case OptionKind::kRadio: SelectCode(static_cast<int>(i), static_cast<int>(f.resetDefault)); break;
      case OptionKind::kDouble: v.number = f.resetDefault; break;
      case OptionKind::kInt: v.whole = static_cast<int32_t>(f.resetDefault); break;
      case OptionKind::kIntText:
      case OptionKind::kDoubleText: v.text = EmptyTextOrNumber(f, f.resetDefault, true); break;
    }
  }
  // The order of the pages fixes their tab index. ReportRefusal passes a field's page number to
  // SetActivePage, so the General page must stay 0 and the second page 1.
  m_sheet.AddPage(&m_general);
  m_sheet.AddPage(&m_second);
  m_sheet.AddPage(&m_problem);
}

CEngineDialog::~CEngineDialog() = default;

CEngineParamCollection* CEngineDialog::GetParamCollection() { return &m_engine.m_params; }

void CEngineDialog::DoDataExchange(CDataExchange* dx) {
  CSolverDialog::DoDataExchange(dx);
  DDX_Control(dx, kTabControl, m_sheet);
}

BOOL CEngineDialog::OnInitDialog() {
  CSolverDialog::OnInitDialog();
  // LoadOptions ends by showing the values, so it comes after the base class has set up the
  // dialog's controls.
  LoadOptions();
  // A label id of 0 means the engine keeps the text in the page's template.
  if (m_table.secondPageLabelId && m_second.m_hWnd) m_second.SetDlgItemText(m_table.secondPageLabelId, m_table.secondPageLabel);
  return TRUE;
}

void CEngineDialog::OnOK() {
  if (!Apply()) return;  // told the user; the dialog stays open on the field
  CSolverDialog::OnOK();
}

void CEngineDialog::OnHelp() { GetModelAddin().ShowHelpTopic(m_hWnd, L"Ambrel.hlp", m_table.helpTopic); }

bool CEngineDialog::ExchangeFromControls() {
  // Without a window there is nothing to read and the held values stand. This lets Apply work for
  // a dialog that was never shown.
  if (!m_hWnd) return true;
  if (!UpdateData(TRUE)) return false;
  return m_sheet.UpdateAllPages(TRUE) != FALSE;
}

void CEngineDialog::ExchangeToControls() {
  if (!m_hWnd) return;
  UpdateData(FALSE);
  m_sheet.UpdateAllPages(FALSE);
}

int CEngineDialog::RadioCode(int field) const {
  const OptionField& f = m_table.fields[static_cast<size_t>(field)];
  const OptionValue& v = m_values[static_cast<size_t>(field)];
  // The last button is not tested: with three buttons, {0,1,0} gives 2, while {0,0,1} and {0,0,0}
  // both give 3. A field with nothing selected is thus recorded and stored as its last code.
  for (int b = 0; b + 1 < f.buttons; ++b)
    if (v.radio[static_cast<size_t>(b)]) return b + 1;
  return f.buttons;
}

void CEngineDialog::SelectCode(int field, int code) {
  const OptionField& f = m_table.fields[static_cast<size_t>(field)];
  OptionValue& v = m_values[static_cast<size_t>(field)];
  // Clearing first keeps at most one button selected. A code outside 1 to f.buttons leaves them
  // all clear, which LoadOptions uses on purpose by passing 0.
  v.radio.fill(0);
  if (code >= 1 && code <= f.buttons) v.radio[static_cast<size_t>(code - 1)] = 1;
}

CString CEngineDialog::FieldCaption(int field) {
  const OptionField& f = m_table.fields[static_cast<size_t>(field)];
  // The table's caption serves while the page has no window or the control is not found; otherwise
  // the text on the page replaces it.
  CString label = DefaultFieldCaption(m_table, field);
  CWnd& page = f.page == 0 ? static_cast<CWnd&>(m_general) : static_cast<CWnd&>(m_second);
  if (page.m_hWnd) {
    if (HWND control = ::GetDlgItem(page.m_hWnd, f.controls[0])) {
      CWnd* wnd = CWnd::FromHandle(control);
      if (IsEdit(f.kind)) {
        label = FieldLabel(*wnd);
      } else {
        wnd->GetWindowText(label);
        // Drops the mark of the access key, so that "&Forward" appears in a message as "Forward".
        // For a radio field the caption is that of its first button.
        label.Remove(L'&');
      }
    }
  }
  return label;
}

void CEngineDialog::LoadOptions() {
  std::unique_ptr<Excel::CExcelWorksheet> sheet;
  try {
    sheet = std::make_unique<Excel::CExcelWorksheet>(Excel::g_excelApp.GetActiveSheet());
  } catch (...) {
    sheet.reset();  // no active sheet: every field shows its load default
  }
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const OptionField& f = m_table.fields[i];
    OptionValue& v = m_values[i];
    // Turns the default into the form in which the sheet holds it, so that found and missing names
    // take the same path below. With a shownScale of 100, a default of 5 becomes 0.05, and the
    // kDouble case multiplies it back to 5.
    const double storedDefault = f.kind == OptionKind::kRadio ? f.loadDefault + f.storedOffset : f.loadDefault / f.shownScale;
    bool found = false;
    double stored = storedDefault;
    if (sheet) {
      try {
        stored = GetNameNumber(f.key, *sheet, storedDefault, &found);
      } catch (...) {
        // One name that cannot be read falls back to its default and does not stop the fields
        // after it.
        stored = storedDefault;
      }
    }
    switch (f.kind) {
      case OptionKind::kCheck: v.check = stored == 1 ? 1 : 0; break;
      case OptionKind::kRadio:
        // With two buttons, any value but the first button's code selects the second. With an
        // offset of 0, 1 gives the first button, and 2 or 7 the second.
        if (f.buttons == 2) {
          v.radio = {stored == 1 + f.storedOffset ? 1 : 0, stored == 1 + f.storedOffset ? 0 : 1, 0, 0};
        } else {
          // With another number of buttons, only a whole code in range selects one. For an offset
          // of -1, a stored 0 is code 1; a stored 0.5 gives code 1.5, which selects nothing.
          const double code = stored - f.storedOffset;
          SelectCode(static_cast<int>(i), code == std::trunc(code) && code >= 1 && code <= f.buttons ? static_cast<int>(code) : 0);
        }
        break;
      case OptionKind::kDouble: v.number = stored * f.shownScale; break;
      case OptionKind::kInt: v.whole = SaturatedInt(stored); break;
      case OptionKind::kIntText:
      case OptionKind::kDoubleText: v.text = EmptyTextOrNumber(f, stored, found); break;
    }
  }
  // A model given by formulas in cells: the main dialog's pending engine options come on top.
  try {
    // This has to follow the loop, which would overwrite the pending options, and precede
    // ExchangeToControls, which shows the result.
    if (sheet && GetNameNumber(L"solver_zym", *sheet, 0) == 1)
      if (CMainDlg* main = GetModelAddin().GetOpenDialog()) main->ApplyEngineOptions();
  } catch (...) {
    // the pending options stay pending; the loaded values stand
  }
  ExchangeToControls();
}

void CEngineDialog::SetDefaultOptions() {
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const OptionField& f = m_table.fields[i];
    OptionValue& v = m_values[i];
    switch (f.kind) {
      case OptionKind::kCheck: v.check = f.resetDefault == 1 ? 1 : 0; break;
      case OptionKind::kRadio: SelectCode(static_cast<int>(i), static_cast<int>(f.resetDefault)); break;
      case OptionKind::kDouble: v.number = f.resetDefault; break;
      case OptionKind::kInt: v.whole = static_cast<int32_t>(f.resetDefault); break;
      case OptionKind::kIntText:
      case OptionKind::kDoubleText: v.text = EmptyTextOrNumber(f, f.resetDefault, true); break;
    }
  }
  // The controls must show the defaults before Apply runs, because Apply first reads the controls
  // back and would otherwise replace the defaults with the old entries.
  ExchangeToControls();
  // The defaults go through the setters at once, without waiting for OK.
  Apply();
}

CString CEngineDialog::ValueText(wchar_t conversion, int field) {
  const OptionField& f = m_table.fields[static_cast<size_t>(field)];
  const OptionValue& v = m_values[static_cast<size_t>(field)];
  switch (f.kind) {
    case OptionKind::kCheck:
      // Only a check field looks at the conversion: a set box is TRUE for %s and 1 for the others.
      return conversion == L's' ? CString(v.check ? L"TRUE" : L"FALSE") : IntegerText(v.check);
    case OptionKind::kRadio: return IntegerText(RadioCode(field));
    case OptionKind::kDouble: return MacroNumber(v.number);
    case OptionKind::kInt: return IntegerText(v.whole);
    case OptionKind::kIntText:
    // Empty text is written as 0 in a macro line, whereas FillArgument hands the setter an empty
    // string.
    case OptionKind::kDoubleText: return v.text.IsEmpty() ? CString(L"0") : v.text;
  }
  return CString();
}

// Fills a line's format. The first placeholder takes the procedure's name, and those after it go
// in pairs of argument name and value, so a line with two items needs five placeholders.
CString CEngineDialog::RecordText(const RecordLine& line) {
  CString out;
  size_t placeholder = 0;
  for (const wchar_t* p = line.format; *p; ++p) {
    // Only %s, %d and %g are placeholders. Any other percent sign is copied as it stands, so a
    // width such as %5d would not be recognised.
    if (p[0] != L'%' || (p[1] != L's' && p[1] != L'd' && p[1] != L'g')) {
      out += *p;
      continue;
    }
    const wchar_t conversion = *++p;
    if (placeholder == 0) {
      out += LoadText(line.procedureId);
    } else {
      // Placeholders 1 and 2 belong to item 0, and 3 and 4 to item 1; the odd one is the name and
      // the even one the value.
      const RecordItem& item = line.items[(placeholder - 1) / 2];
      out += (placeholder % 2 == 1) ? LoadText(item.nameId) : ValueText(conversion, item.field);
    }
    ++placeholder;
  }
  return out;
}

// The caller passes an initialised VARIANT and clears it after the call, which also frees the
// string allocated below.
void CEngineDialog::FillArgument(VARIANT& a, int field) {
  const OptionField& f = m_table.fields[static_cast<size_t>(field)];
  const OptionValue& v = m_values[static_cast<size_t>(field)];
  switch (f.kind) {
    case OptionKind::kCheck: a.vt = VT_INT; a.intVal = v.check; break;
    case OptionKind::kRadio: a.vt = VT_INT; a.intVal = RadioCode(field); break;
    case OptionKind::kDouble: a.vt = VT_R8; a.dblVal = v.number; break;
    case OptionKind::kInt: a.vt = VT_INT; a.intVal = v.whole; break;
    case OptionKind::kIntText:
    case OptionKind::kDoubleText: {
      // The empty text keeps its meaning for the setter (no limit, delete the name); a number
      // travels as a number, so that no decimal separator stands between the text and the value.
      const std::optional<double> x = v.text.IsEmpty() ? std::nullopt : ParseFieldNumber(v.text, L'.', false);
      if (!x) {
        a.vt = VT_BSTR;
        a.bstrVal = SysAllocString(L"");
      } else if (f.kind == OptionKind::kIntText) {
        // A text of "100" in a kIntText field travels as the integer 100, and "0.05" in a
        // kDoubleText field as a double.
        a.vt = VT_INT;
        a.intVal = SaturatedInt(*x);
      } else {
        a.vt = VT_R8;
        a.dblVal = *x;
      }
      break;
    }
  }
}

void CEngineDialog::ReportRefusal(const SetterStep& step, int32_t failure) {
  int field = -1;
  // The index comes from the element's address, so step must refer to an element of m_table.steps
  // itself and not to a copy.
  const size_t stepIndex = static_cast<size_t>(&step - m_table.steps.data());
  for (const Ambrel::Macro::OptionRow& row : step.family().checks) {
    // The failure code leads to an argument number, and that number together with the step's index
    // leads to the field. If failure 3 belongs to argument 2, the field sought has this setter and
    // argument 2. Without a match, field stays -1 and the general message is shown.
    if (row.failure != failure) continue;
    for (size_t i = 0; i < m_table.fields.size(); ++i)
      if (static_cast<size_t>(m_table.fields[i].setter) == stepIndex && m_table.fields[i].argument == row.argument)
        field = static_cast<int>(i);
    break;
  }
  CString text;
  if (field >= 0) {
    text.Format(L"The value of %s was not accepted. It and the options after it were not stored.",
                FieldCaption(field).GetString());
    if (m_hWnd) {
      const OptionField& f = m_table.fields[static_cast<size_t>(field)];
      // The page is brought to the front first, so that the control is visible when it receives
      // the focus.
      m_sheet.SetActivePage(f.page);
      CWnd& page = f.page == 0 ? static_cast<CWnd&>(m_general) : static_cast<CWnd&>(m_second);
      if (HWND control = ::GetDlgItem(page.m_hWnd, f.controls[0])) ::SetFocus(control);
    }
  } else {
    text = L"The options could not be stored.";
  }
  ::MessageBoxW(m_hWnd, text, OptionsCaption(), MB_OK | MB_ICONEXCLAMATION);
}

bool CEngineDialog::Apply() {
  // A field refused here stops everything before any line is recorded or any setter is called.
  if (!ExchangeFromControls()) return false;
  const bool record = !GetModelAddin().GetSuppressRecording();
  for (const SetterStep& step : m_table.steps) {
    if (record) {
      for (const RecordLine& line : step.lines) {
        // An index of -1 means no condition. A pair of lines on the same text field, one for empty
        // and one for filled, lets a step record whichever form fits the current value.
        if (line.onlyWhenEmpty >= 0 && !m_values[static_cast<size_t>(line.onlyWhenEmpty)].text.IsEmpty()) continue;
        if (line.onlyWhenFilled >= 0 && m_values[static_cast<size_t>(line.onlyWhenFilled)].text.IsEmpty()) continue;
        try {
          Excel::g_excelApp.RecordMacro(RecordText(line));
        } catch (...) {
          // a spreadsheet that does not record loses only the recording
        }
      }
    }
    std::vector<VARIANT> arguments(static_cast<size_t>(step.argumentCount));
    // Arguments that no field fills reach the setter as VT_EMPTY, and VariantClear needs an
    // initialised VARIANT in any case.
    for (VARIANT& a : arguments) VariantInit(&a);
    const size_t stepIndex = static_cast<size_t>(&step - m_table.steps.data());
    // Argument numbers start at 1, so a field with argument 3 fills arguments[2]. The table must
    // keep them between 1 and the step's argumentCount.
    for (size_t i = 0; i < m_table.fields.size(); ++i)
      if (static_cast<size_t>(m_table.fields[i].setter) == stepIndex)
        FillArgument(arguments[static_cast<size_t>(m_table.fields[i].argument - 1)], static_cast<int>(i));
    const int32_t result = step.call(arguments.data());
    // Clearing comes before the result is examined, so the strings are freed on the refusal path
    // too.
    for (VARIANT& a : arguments) VariantClear(&a);
    // Zero means accepted. The first refusal ends the loop: the steps before it have already been
    // carried out, and those after it are not called.
    if (result != 0) {
      ReportRefusal(step, result);
      return false;
    }
  }
  return true;
}

bool CEngineDialog::VisitParameter(int operation, int32_t* position, const std::wstring& name, double* value) {
  // Works on the held values and the engine's parameter collection. Nothing is exchanged with the
  // controls or applied in this method, so a caller that wants a changed value stored has to call
  // ApplyOptions.
  return VisitEntries(m_table.visits, m_table.fields, m_values, m_engine.m_params, operation, position, name, value);
}

bool CEngineDialog::GetParamValue(const std::wstring& publicName, double& value) {
  return VisitParameter(0, nullptr, publicName, &value);
}

bool CEngineDialog::SetParamValue(const std::wstring& publicName, double value) {
  // The address is that of the local copy, so the caller's own variable stays as it was.
  return VisitParameter(1, nullptr, publicName, &value);
}

// The dialog keeps references to its table and to the engine, so both must outlive the object
// returned here.
std::unique_ptr<CEngineOptionsDialog> MakeEngineOptionsDialog(EngineDialogKind kind, CEngineInfo& engine) {
  switch (kind) {
    case EngineDialogKind::Grg: return std::make_unique<CEngineDialog>(GrgDialogTable(), engine);
    case EngineDialogKind::Lpqp: return std::make_unique<CEngineDialog>(LpqpDialogTable(), engine);
    case EngineDialogKind::Evol: return std::make_unique<CEngineDialog>(EvolDialogTable(), engine);
    case EngineDialogKind::Int: return std::make_unique<CEngineDialog>(IntDialogTable(), engine);
    case EngineDialogKind::Socp: return std::make_unique<CEngineDialog>(SocpDialogTable(), engine);
    case EngineDialogKind::None: break;
  }
  return nullptr;
}
