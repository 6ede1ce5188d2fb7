// The Solver Model dialog (see model_dialog.h).
#include "dialogs/options/model_dialog.h"

#include <cstdio>

#include "dialogs/options/option_text.h"
#include "hostbridge/excel_application.h"
#include "macroapi/macro_exports.h"
#include "macroapi/model_queries.h"
#include "macroapi/result_messages.h"
#include "model/main_dlg.h"
#include "model/model_queries.h"
#include "modelformat/name_reads.h"
#include "modelformat/names_updater.h"
#include "modelformat/run_in_excel.h"
#include "solve/interpreter_stores.h"
#include "solve/solve_context.h"

namespace {

constexpr UINT kModelTemplate = 106;
constexpr int kTabControl = 1038;
constexpr int kCheckModelButton = 1032;
constexpr int kHelpButton = 1005;
// This control has no row in ModelFields: ExchangeFromControls and ExchangeToControls carry it by
// hand to and from the owner's formulaMode.
constexpr int kUseZymFunctions = 1065;
constexpr int kLinearButton = 1049;
constexpr UINT kHelpTopic = 540;
constexpr const wchar_t* kProfileSection = L"7.0";
constexpr int kFirstStatistic = 1157;  // 1157 to 1172 are edits, 1173 the type label
// Index into m_statistics, not a control id: 1157 + 16 gives label 1173.
constexpr int kTypeLabel = 16;

// After kSolverModel the values count up by one, so kCheckForName is 4032 and kInterpreterName
// 4043. Inserting a name in the middle shifts every later resource id.
enum : UINT {
  kNoFeasiblePoint = 1305,
  kNoBestEngines = 2027, kNoGoodEngines = 2028, kNoValidEngines = 2029, kNoModel = 2030, kNoMemory = 2031,
  kInternalError = 2032, kUseZymFunctionsName = 142, kSolverModel = 4031, kCheckForName, kSolveTransformedName,
  kShowTransformationsName, kShowExceptionsName, kDesiredModelName, kEnginesName, kReqSmoothName, kFastSetupName,
  kSparseName, kActiveOnlyName, kInterActiveName, kInterpreterName,
};

OptionField Check(int page, int id, const wchar_t* key) {
  return {page, OptionKind::kCheck, {id, 0, 0, 0, 0}, 0, key, 0, 0, 0, 1, true, EmptyText::kNone, 0, 1, 0, 0};
}
// Unused slots of `ids` are 0. `buttons` says how many are real, and Select and RadioCode number
// them from 1 in this order.
OptionField Radio(int page, std::array<int, 5> ids, int buttons, const wchar_t* key) {
  return {page, OptionKind::kRadio, ids, buttons, key, 0, 0, 1, static_cast<double>(buttons), true, EmptyText::kNone,
          0, 1, 0, 0};
}

// Pages: -1 the dialog itself, 0 Original, 1 Transformed, 2 Diagnosis, 3 Options.
const std::vector<OptionField>& ModelFields() {
  // The rows must stay in the order of CModelDialog::Field, because that enum indexes both this
  // table and m_values. A null key marks a setting kept in the profile instead of a sheet name. Id
  // 1012 can occur twice because one control is on page 2 and the other on the dialog itself.
  static const std::vector<OptionField> fields = {
      Radio(2, {1049, 1050, 1012, 1051, 1013}, 5, L"solver_mod"),
      Radio(-1, {1009, 1010, 1011, 1012, 0}, 4, L"solver_mda"),
      Radio(0, {1185, 1186, 0, 0, 0}, 2, L"solver_int"),  // ZYM Interpreter, Excel Interpreter
      Radio(3, {1063, 1020, 1021, 1022, 0}, 4, L"solver_sel"),
      Check(3, 1057, L"solver_irs"),
      Check(3, 1058, L"solver_ifs"),
      Check(3, 1059, L"solver_ism"),
      Check(3, 1060, L"solver_iao"),
      Check(2, 1061, L"solver_rdp"),
      Check(1, 1028, L"solver_ntr"),
      Check(1, 1029, L"solver_rtr"),
      Check(3, 1062, L"solver_vol"),
      Check(3, 1064, nullptr),  // profile "ShowSplashScreen"
      Check(3, 1066, nullptr),  // profile "LoadVBAMacros"
  };
  return fields;
}

// "SolveWith" and "Interpreter" number the same two buttons the other way round; "SolverEngines"
// and "ShowTransformed" are the macro interface's spellings of two names.
const std::vector<VisitEntry>& ModelVisits() {
  using F = CModelDialog::Field;
  // FieldCaption takes the first entry that matches a field, so the preferred spelling comes
  // before its alias: kSolveWith is captioned "SolveWith", not "Interpreter".
  static const std::vector<VisitEntry> visits = {
      {L"DesiredModel", F::kDesiredModel},
      {L"CheckFor", F::kCheckFor},
      {L"SolveWith", F::kSolveWith, nullptr, true},
      {L"Engines", F::kEngines},
      {L"SolverEngines", F::kEngines, L"Engines"},
      {L"ReqSmooth", F::kReqSmooth},
      {L"FastSetup", F::kFastSetup},
      {L"Sparse", F::kSparse},
      {L"ActiveOnly", F::kActiveOnly},
      {L"ShowExceptions", F::kShowExceptions},
      {L"SolveTransformed", F::kSolveTransformed},
      {L"ShowTransformations", F::kShowTransformations},
      {L"ShowTransformed", F::kShowTransformations, L"ShowTransformations"},
      {L"Interactive", F::kInteractive},
      {L"ShowSplash", F::kShowSplash},
      {L"LoadMacros", F::kLoadMacros},
      {L"Interpreter", F::kSolveWith},
  };
  return visits;
}

// Without an application object a read gives the fallback, and WriteProfileInt drops the write.
int ProfileInt(const wchar_t* entry, int fallback) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileInt(kProfileSection, entry, fallback) : fallback;
}
void WriteProfileInt(const wchar_t* entry, int value) {
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kProfileSection, entry, value);
}

// The fonts of the Desired Model buttons, made once from the Linear button's font and kept for the
// life of the process (never destroyed: a static destructor would run after the window system's).
HFONT g_normalFont = nullptr, g_boldFont = nullptr;

// The bold font doubles as the "already made" mark, so reopening the dialog creates no further
// fonts.
void MakeFonts(HWND linear) {
  if (g_boldFont) return;
  LOGFONTW font{};
  auto current = reinterpret_cast<HGDIOBJ>(::SendMessageW(linear, WM_GETFONT, 0, 0));
  // WM_GETFONT answers null when the control uses the system font. The record is then built from
  // zero with a fixed face and a height of 11 pixels.
  if (!current || ::GetObjectW(current, sizeof font, &font) == 0) {
    font = LOGFONTW{};
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    wcscpy(font.lfFaceName, L"MS Sans Serif");
  }
  g_normalFont = ::CreateFontIndirectW(&font);
  font.lfWeight = FW_BOLD;
  g_boldFont = ::CreateFontIndirectW(&font);
}

// A page without a window or a font that was not made is skipped. The button does not own the font
// it is given, so the font must outlive it.
void SetButtonFont(HWND page, int id, HFONT font) {
  if (!page || !font) return;
  if (HWND button = ::GetDlgItem(page, id)) ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

CString Number(int32_t value) { return IntegerText(value); }

}  // namespace

// Callers share one object by reference, so a service assigned here is seen by later calls. A
// member may be empty, and the dialog tests each one before calling it.
ModelCheckServices& GetModelCheckServices() {
  static ModelCheckServices services{
      [](int32_t action) { return Ambrel::RunInExcel(action); },
      [](int index) { return static_cast<const int32_t*>(GetSolveBuffer(index)); },
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return services;
}

// ---- CModelPage --------------------------------------------------------------------------------

CModelPage::CModelPage(UINT templateId, COptionsOwner& owner, int page, bool statistics)
    : COptionsPage(templateId, owner, page), m_hasStatistics(statistics) {}

void CModelPage::ClearStatistics() {
  for (CString& text : m_statistics) text.Empty();
  m_statistics[kTypeLabel] = L"Unknown";
}

// The texts start afresh whenever the page's window is created, so figures from an earlier showing
// do not reappear. Counts must therefore be filled in after this has run.
BOOL CModelPage::OnInitDialog() {
  COptionsPage::OnInitDialog();
  if (m_hasStatistics) {
    ClearStatistics();
    UpdateData(FALSE);
  }
  return TRUE;
}

void CModelPage::DoDataExchange(CDataExchange* dx) {
  COptionsPage::DoDataExchange(dx);
  if (!m_hasStatistics) return;
  // Index i maps to control 1157 + i, which takes in the type label at i = 16.
  for (int i = 0; i < kStatistics; ++i) DDX_Text(dx, kFirstStatistic + i, m_statistics[i]);
}

// ---- CModelDialog ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CModelDialog, CSolverDialog)
  ON_BN_CLICKED(kCheckModelButton, &CModelDialog::OnCheckModel)
  ON_BN_CLICKED(kHelpButton, &CModelDialog::OnHelp)
END_MESSAGE_MAP()

CModelDialog::CModelDialog(CMainDlg* owner)
    : CSolverDialog(kModelTemplate),
      m_owner(owner),
      m_values(kFieldCount),
      m_original(107, *this, 0, true),
      m_transformed(108, *this, 1, true),
      m_diagnosis(109, *this, 2, false),
      m_options(139, *this, 3, false) {
  m_params.LoadModelParams();
  // These are the same choices LoadFromNames arrives at when the sheet has no solver names, so the
  // object is usable before any names are read or a window exists.
  Select(kDesiredModel, 5);
  Select(kCheckFor, 4);
  Select(kSolveWith, 1);
  Select(kEngines, 1);
  m_values[kShowSplash].check = ProfileInt(L"ShowSplashScreen", 1) != 0;
  m_values[kLoadMacros].check = ProfileInt(L"LoadVBAMacros", 1) != 0;
  // The order added is the tab index: OnCheckModel takes selection 1 to be the Transformed page,
  // and Page() and the field table use the same numbers.
  m_sheet.AddPage(&m_original);
  m_sheet.AddPage(&m_transformed);
  m_sheet.AddPage(&m_diagnosis);
  m_sheet.AddPage(&m_options);
}

CModelDialog::~CModelDialog() = default;

const std::vector<OptionField>& CModelDialog::Fields() const { return ModelFields(); }

// The index must be 0 to 3. Fields on the dialog itself have page -1, which callers must handle
// first, as FieldCaption does.
CModelPage& CModelDialog::Page(int index) {
  CModelPage* pages[4] = {&m_original, &m_transformed, &m_diagnosis, &m_options};
  return *pages[index];
}

// Clears the group before setting one button. A code outside 1 to the button count leaves the
// group with no selection; LoadFromNames passes 0 for exactly that.
void CModelDialog::Select(int field, int code) {
  OptionValue& v = m_values[static_cast<size_t>(field)];
  v.radio.fill(0);
  if (code >= 1 && code <= ModelFields()[static_cast<size_t>(field)].buttons) v.radio[static_cast<size_t>(code - 1)] = 1;
}

// The last button is the answer when no button is set, so an empty kEngines group yields 4.
// Callers that must tell "none" apart have to test the buttons themselves, as WriteModelOptions
// and RecordClose do.
int CModelDialog::RadioCode(int field) const {
  const OptionValue& v = m_values[static_cast<size_t>(field)];
  const int buttons = ModelFields()[static_cast<size_t>(field)].buttons;
  for (int b = 0; b + 1 < buttons; ++b)
    if (v.radio[static_cast<size_t>(b)]) return b + 1;
  return buttons;
}

// The visitor name serves while the control has no window; otherwise the text of the field's first
// control replaces it, without the mnemonic ampersand. For a radio group that is the first
// button's text.
CString CModelDialog::FieldCaption(int field) {
  const OptionField& f = ModelFields()[static_cast<size_t>(field)];
  CString label = ModelVisits()[0].name;
  for (const VisitEntry& e : ModelVisits())
    if (e.field == field) {
      label = e.name;
      break;
    }
  HWND parent = f.page < 0 ? m_hWnd : Page(f.page).m_hWnd;
  if (parent)
    if (HWND control = ::GetDlgItem(parent, f.controls[0])) {
      CWnd::FromHandle(control)->GetWindowText(label);
      label.Remove(L'&');
    }
  return label;
}

void CModelDialog::DoDataExchange(CDataExchange* dx) {
  CSolverDialog::DoDataExchange(dx);
  DDX_Control(dx, kTabControl, m_sheet);
  // The kCheckFor buttons sit on the dialog, not on a page, so they are exchanged here. Each
  // button has its own int, matching what Select stores, and so a group with no selection survives
  // the exchange.
  OptionValue& checkFor = m_values[kCheckFor];
  for (int b = 0; b < 4; ++b) DDX_Check(dx, ModelFields()[kCheckFor].controls[static_cast<size_t>(b)], checkFor.radio[static_cast<size_t>(b)]);
}

// Without a window the stored values are already the current ones, which counts as success. False
// means the dialog or a page refused its input.
bool CModelDialog::ExchangeFromControls() {
  if (!m_hWnd) return true;
  if (!UpdateData(TRUE)) return false;
  // The result is kept rather than returned at once, so the formulaMode flag is still copied when
  // a page refuses.
  const bool pages = m_sheet.UpdateAllPages(TRUE) != FALSE;
  // "Use ZYM Functions" is the main dialog's own flag.
  if (m_owner && m_options.m_hWnd) m_owner->formulaMode = m_options.IsDlgButtonChecked(kUseZymFunctions) ? 1 : 0;
  return pages;
}

void CModelDialog::ExchangeToControls() {
  if (!m_hWnd) return;
  UpdateData(FALSE);
  m_sheet.UpdateAllPages(FALSE);
  if (m_options.m_hWnd) m_options.CheckDlgButton(kUseZymFunctions, m_owner && m_owner->formulaMode ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CModelDialog::OnInitDialog() {
  CSolverDialog::OnInitDialog();
  // If the Diagnosis page has no window yet, no fonts are made and SetButtonFont later does
  // nothing.
  if (HWND linear = ::GetDlgItem(m_diagnosis.m_hWnd, kLinearButton)) MakeFonts(linear);
  // Brings the main dialog's edits into its members first, because the objective test below and
  // formulaMode read those members.
  if (m_owner && m_owner->m_hWnd) m_owner->UpdateData(TRUE);
  // The object outlives its window, so the tab remembered by OnOK can be restored at the next
  // opening.
  m_sheet.SetActivePage(m_lastPage);
  // The set-up counts of the current problem on both statistics pages.
  const ModelCheckServices& services = GetModelCheckServices();
  const int32_t* sizes = nullptr;
  try {
    // Action 10 must return 0 before buffer 0 is read. On failure or an exception the pages keep
    // their cleared texts.
    if (services.run && services.run(10) == 0 && services.buffer) sizes = services.buffer(0);
  } catch (...) {
    sizes = nullptr;
  }
  if (sizes) {
    // A non-blank objective reference counts as one more function unless goalValueOf is set: a
    // sizes[1] of 12 is then shown as 13.
    const bool objective = m_owner && !m_owner->goalValueOf && !CString(m_owner->objective.reference).Trim().IsEmpty();
    for (CModelPage* page : {&m_original, &m_transformed}) {
      page->m_statistics[0] = Number(sizes[0]);
      page->m_statistics[4] = Number(sizes[2]);
      page->m_statistics[5] = Number(sizes[3]);
      page->m_statistics[6] = Number(sizes[1] + (objective ? 1 : 0));
    }
  }
  ExchangeToControls();
  // Replaces the choices left from the last showing with what the active sheet holds now.
  LoadFromNames();
  return TRUE;
}

// Rebuilds all fields from the active sheet's names and the profile. Without a sheet each name
// takes its fallback, so this also works outside a worksheet.
void CModelDialog::LoadFromNames() {
  std::unique_ptr<Excel::CExcelWorksheet> sheet;
  try {
    sheet = std::make_unique<Excel::CExcelWorksheet>(Excel::g_excelApp.GetActiveSheet());
  } catch (...) {
    sheet.reset();
  }
  // Exceptions are caught per name, so one unreadable name costs only its own value.
  auto read = [&](const wchar_t* name, double fallback) {
    if (!sheet) return fallback;
    try {
      return GetNameNumber(name, *sheet, fallback);
    } catch (...) {
      return fallback;
    }
  };
  // Gives 0, which Select treats as "no button", for a value that is not whole or is out of range:
  // with limits 1 and 5, both 2.5 and 6 become 0.
  auto whole = [](double v, int low, int high) {
    return v == static_cast<int>(v) && v >= low && v <= high ? static_cast<int>(v) : 0;
  };
  Select(kDesiredModel, whole(read(L"solver_mod", 5), 1, 5));
  Select(kCheckFor, 0);
  Select(kSolveWith, 0);
  // A missing solver_ver reads as 0 and takes the older branch, where a missing solver_dia reads
  // as 5: SolveWith 1 and CheckFor 4.
  if (read(L"solver_ver", 0) > 6) {
    Select(kCheckFor, whole(read(L"solver_mda", 1), 1, 4));
    Select(kSolveWith, whole(read(L"solver_int", 1), 1, 2));
  } else {
    // A model saved by an older version keeps both settings in one number.
    switch (whole(read(L"solver_dia", 5), 1, 5)) {
      // Only the value 1 selects the second SolveWith button. A value of 2 gives SolveWith 1 with
      // CheckFor 1, and an invalid one leaves both groups empty, as cleared above.
      case 1: Select(kSolveWith, 2), Select(kCheckFor, 4); break;
      case 2: Select(kSolveWith, 1), Select(kCheckFor, 1); break;
      case 3: Select(kSolveWith, 1), Select(kCheckFor, 2); break;
      case 4:
      case 5: Select(kSolveWith, 1), Select(kCheckFor, 4); break;
      default: break;
    }
  }
  Select(kEngines, whole(read(L"solver_sel", 1), 1, 4));
  // These eight fields all have a name as key. A box is ticked only when the name holds exactly 1.
  for (int field : {kReqSmooth, kFastSetup, kSparse, kActiveOnly, kShowExceptions, kSolveTransformed,
                    kShowTransformations, kInteractive})
    m_values[static_cast<size_t>(field)].check = read(ModelFields()[static_cast<size_t>(field)].key, 0) == 1;
  // Must follow the reads above, or the names would overwrite the options that come from model
  // formulas. The two profile settings are read afterwards and so come from the profile in any
  // case.
  ApplyFormulaOptions(true);
  m_values[kShowSplash].check = ProfileInt(L"ShowSplashScreen", 1) != 0;
  m_values[kLoadMacros].check = ProfileInt(L"LoadVBAMacros", 1) != 0;
  ExchangeToControls();
}

// With `set` false the visitor writes through the pointer, so the values land directly in the
// owner's modelOptions.
void CModelDialog::ApplyFormulaOptions(bool set) {
  if (!m_owner) return;
  for (CMainDlg::CEngineOption& option : m_owner->modelOptions)
    VisitParameter(set ? 1 : 0, nullptr, std::wstring(option.name.GetString()), &option.value);
}

bool CModelDialog::VisitParameter(int operation, int32_t* position, const std::wstring& name, double* value) {
  return VisitEntries(ModelVisits(), ModelFields(), m_values, m_params, operation, position, name, value);
}

// Works on copies: each takes the dialog's current value and is listed if that differs from its
// default. The table in m_params stays as it was, and parameters the visitor does not accept are
// left out.
void CModelDialog::CollectChangedParams(std::vector<CEngineParam>& list) {
  list.clear();
  for (const CEngineParam* p : m_params.Params()) {
    CEngineParam copy = *p;
    if (VisitParameter(0, nullptr, copy.m_name, &copy.m_value) && copy.m_value != copy.m_default)
      list.push_back(std::move(copy));
  }
}

// The array follows SolvModel's argument order. An empty CheckFor group is sent as -1 in both
// variants; empty DesiredModel and Engines groups are sent as -1 only for a check, otherwise as
// their last button. A check also sends 0 in place of formulaMode.
int32_t CModelDialog::WriteModelOptions(bool check) {
  auto code = [&](int field) {
    const OptionValue& v = m_values[static_cast<size_t>(field)];
    const int buttons = ModelFields()[static_cast<size_t>(field)].buttons;
    bool any = false;
    for (int b = 0; b < buttons; ++b) any = any || v.radio[static_cast<size_t>(b)];
    return any ? RadioCode(field) : -1;
  };
  const int32_t values[14] = {
      code(kCheckFor),
      m_values[kSolveTransformed].check,
      m_values[kShowTransformations].check,
      m_values[kShowExceptions].check,
      check ? code(kDesiredModel) : RadioCode(kDesiredModel),
      0,
      check ? code(kEngines) : RadioCode(kEngines),
      m_values[kReqSmooth].check,
      m_values[kFastSetup].check,
      m_values[kSparse].check,
      m_values[kActiveOnly].check,
      m_values[kInteractive].check,
      m_values[kSolveWith].radio[0] ? 1 : 2,
      !check && m_owner && m_owner->formulaMode ? 1 : 0,
  };
  // VT_INT and VT_ERROR variants own no memory, so they need no VariantClear.
  VARIANT a[14];
  for (int i = 0; i < 14; ++i) {
    VariantInit(&a[i]);
    a[i].vt = VT_INT;
    a[i].intVal = values[i];
  }
  // Replaces the placeholder 0 in the sixth position with the standard marker for an omitted
  // optional argument.
  a[5].vt = VT_ERROR;  // not given
  a[5].scode = DISP_E_PARAMNOTFOUND;
  return SolvModel(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13]);
}

// Also callable without a window, since the exchange then leaves the stored values alone.
void CModelDialog::ApplyOptions() {
  ExchangeFromControls();
  WriteModelOptions(false);
  WriteProfileInt(L"ShowSplashScreen", m_values[kShowSplash].check ? 1 : 0);
  // Switching the macros on or off opens or closes their workbook now; a refusal keeps the setting.
  const bool load = m_values[kLoadMacros].check != 0;
  // Compared with the stored setting, so the workbook is touched only when the choice really
  // changed.
  if ((ProfileInt(L"LoadVBAMacros", 1) != 0) != load) {
    const ModelCheckServices& services = GetModelCheckServices();
    // A service that is not set counts as done. Opening is quiet when no Solver Parameters dialog
    // is open.
    const bool done = load ? (!services.openMacroWorkbook || services.openMacroWorkbook(!GetModelAddin().GetOpenDialog()))
                           : (!services.closeMacroWorkbook || services.closeMacroWorkbook());
    if (!done) return;
  }
  WriteProfileInt(L"LoadVBAMacros", load ? 1 : 0);
}

bool CModelDialog::ResetOptions() {
  // Same positions as in WriteModelOptions: CheckFor 1, DesiredModel 5, Engines 1, SolveWith 1,
  // boxes off. The sixth argument, omitted there, is given here. m_values is not changed by this
  // code, so the dialog shows the defaults once LoadFromNames runs.
  const int32_t defaults[14] = {1, 0, 0, 0, 5, 5, 1, 0, 0, 0, 0, 0, 1, 0};
  VARIANT a[14];
  for (int i = 0; i < 14; ++i) {
    VariantInit(&a[i]);
    a[i].vt = VT_INT;
    a[i].intVal = defaults[i];
  }
  SolvModel(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13]);
  return true;
}

// Builds two statements from m_values, so the controls must have been exchanged first. The strings
// returned by name() and flag() live until their Format statement ends, which keeps the pointers
// passed to it valid.
void CModelDialog::RecordClose() {
  auto name = [](UINT id) { return LoadText(id); };
  auto flag = [&](int field) { return CString(m_values[static_cast<size_t>(field)].check ? L"TRUE" : L"FALSE"); };
  // An empty group is recorded as -1, the same code WriteModelOptions sends for it.
  bool anyCheck = false;
  for (int b = 0; b < 4; ++b) anyCheck = anyCheck || m_values[kCheckFor].radio[static_cast<size_t>(b)];
  CString first, second;
  first.Format(L"%s %s:=%d, %s:=%s, %s:=%s, %s:=%s, %s:=%d, %s:=%d, %s:=%s", name(kSolverModel).GetString(),
               name(kCheckForName).GetString(), anyCheck ? RadioCode(kCheckFor) : -1,
               name(kSolveTransformedName).GetString(), flag(kSolveTransformed).GetString(),
               name(kShowTransformationsName).GetString(), flag(kShowTransformations).GetString(),
               name(kShowExceptionsName).GetString(), flag(kShowExceptions).GetString(),
               name(kDesiredModelName).GetString(), RadioCode(kDesiredModel), name(kEnginesName).GetString(),
               RadioCode(kEngines), name(kReqSmoothName).GetString(), flag(kReqSmooth).GetString());
  second.Format(L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s", name(kSolverModel).GetString(),
                name(kFastSetupName).GetString(), flag(kFastSetup).GetString(), name(kSparseName).GetString(),
                flag(kSparse).GetString(), name(kActiveOnlyName).GetString(), flag(kActiveOnly).GetString(),
                name(kInterActiveName).GetString(), flag(kInteractive).GetString(), name(kInterpreterName).GetString(),
                m_values[kSolveWith].radio[0] ? L"1" : L"2", name(kUseZymFunctionsName).GetString(),
                m_owner && m_owner->formulaMode ? L"TRUE" : L"FALSE");
  try {
    Excel::g_excelApp.RecordMacro(first);
    Excel::g_excelApp.RecordMacro(second);
  } catch (...) {
    // a spreadsheet that does not record loses only the recording
  }
}

// Nothing is recorded or written until the input is accepted and the chosen engine level yields at
// least one engine.
void CModelDialog::OnOK() {
  if (!ExchangeFromControls()) return;
  m_lastPage = m_sheet.GetCurSel();
  const int level = RadioCode(kEngines) - 1;  // All 0, Valid 1, Good 2, Best 3
  // A return of 0 means no engine fits the level. The owner's list has been refilled by then, so
  // the failure path fills it again with level 0 before returning.
  if (m_owner && m_owner->FillEngineCombo(false, level) == 0) {
    const UINT message = level == 3 ? kNoBestEngines : level == 2 ? kNoGoodEngines : kNoValidEngines;
    ::MessageBoxW(m_hWnd, LoadText(message), OptionsCaption(), MB_OK | MB_ICONERROR);
    m_owner->FillEngineCombo(false, 0);
    return;  // nothing applied; the dialog stays open
  }
  // Comes after the engine check, so a refused Close leaves no recorded statement.
  if (!GetModelAddin().GetSuppressRecording()) RecordClose();
  ApplyOptions();
  CSolverDialog::OnOK();
}

void CModelDialog::OnHelp() { GetModelAddin().ShowHelpTopic(m_hWnd, L"Ambrel.hlp", kHelpTopic); }

// Besides returning the text, this marks the matching Desired Model button in bold and keeps the
// text for GetModelType. All five buttons go back to the normal font first, so a mark from an
// earlier check does not remain.
CString CModelDialog::ModelTypeText(const int32_t* diagnosis) {
  const auto& buttons = ModelFields()[kDesiredModel].controls;
  for (int b = 0; b < 5; ++b) SetButtonFont(m_diagnosis.m_hWnd, buttons[static_cast<size_t>(b)], g_normalFont);
  // Index from 0 into the five buttons; the fifth is marked unless the call below chooses another.
  int bold = 4;
  bool conic = false;
  // If the question about conic constraints fails, the model is described as having none.
  try {
    conic = HasConicConstraints();
  } catch (...) {
    conic = false;
  }
  // The qualification is needed: inside this class the plain name finds this member function, not
  // the macro interface's one.
  const CString text = Ambrel::Macro::ModelTypeText(diagnosis, conic, &bold);
  SetButtonFont(m_diagnosis.m_hWnd, buttons[static_cast<size_t>(bold)], g_boldFont);
  m_modelType = text;
  return text;
}

// `d` must hold at least 15 words, while `sizes` may be null. The type text set at the end also
// updates the bold button.
void CModelDialog::FillStatistics(CModelPage& page, const int32_t* d, const int32_t* sizes) {
  // Controls 1157 to 1170 in order, by their index into the diagnosis record (-1: 13 + 14).
  constexpr int kSource[14] = {0, 8, 6, 4, 2, 3, 1, 9, 7, 5, -1, 12, 11, 10};
  // For example i = 1, control 1158, shows d[8], and i = 10, control 1167, shows d[13] + d[14].
  for (int i = 0; i < 14; ++i) page.m_statistics[i] = Number(kSource[i] < 0 ? d[13] + d[14] : d[kSource[i]]);
  // Sparsity in doubles: the product of two counts overflows 32 bits long before a model is large.
  const double cells = static_cast<double>(d[0]) * static_cast<double>(d[1]);
  // Avoids dividing by zero for an empty model. Otherwise, with d[0] = 10, d[1] = 20 and d[13] +
  // d[14] = 50, the text is 50 * 100 / 200 = "25.00".
  if (cells == 0) {
    page.m_statistics[14] = L"0";
  } else {
    wchar_t text[64];
    std::swprintf(text, 64, L"%.2f", (static_cast<double>(d[13]) + static_cast<double>(d[14])) * 100.0 / cells);
    page.m_statistics[14] = text;
  }
  if (sizes) page.m_statistics[15] = Number(sizes[2]);
  page.m_statistics[kTypeLabel] = ModelTypeText(d);
}

// Stores the options, runs action 7, and only on result 0 reads the buffers and fills a page. The
// tab in front decides which page: Transformed when it is selected, Original for any other.
void CModelDialog::OnCheckModel() {
  ExchangeFromControls();
  const int current = m_sheet.GetCurSel();
  try {
    CExcelNamesUpdater updater(Excel::g_excelApp.GetActiveSheet(), 1);
    // Has to be stored before the run below, which is to check the form of the model the user is
    // looking at.
    updater.AddText(L"solver_mtr", current == 1 ? L"1" : L"0");
  } catch (...) {
    // the check runs on whatever was stored before
  }
  WriteModelOptions(true);
  if (!CheckModelDefined()) return;
  const ModelCheckServices& services = GetModelCheckServices();
  int32_t result = -1;
  try {
    // With no run service the result stays -1, which has no message and ends the check silently at
    // the test for 0. An exception becomes 13 and is reported as an internal error.
    result = services.run ? services.run(7) : -1;
  } catch (...) {
    result = 13;
  }
  // A formula error (12) is told by the interpreter's text and cell.
  const CString formulaError = result == 12 ? Ambrel::Macro::GetFormulaErrorMessage(true) : CString();
  // Result 12 reaches the internal error text only when the interpreter supplied no formula
  // message.
  const UINT message = result == 8 ? UINT{kNoModel} : result == 11 ? UINT{kNoMemory} : result == 12 || result == 13 ? UINT{kInternalError} : 0u;
  if (!formulaError.IsEmpty()) {
    ::MessageBoxW(m_hWnd, formulaError.GetString(), OptionsCaption(), MB_OK);
    return;
  }
  if (message) {
    ::MessageBoxW(m_hWnd, LoadText(message), OptionsCaption(), MB_OK);
    return;
  }
  if (result != 0) return;
  const int32_t* diagnosis = services.buffer ? services.buffer(1) : nullptr;
  const int32_t* sizes = services.buffer ? services.buffer(0) : nullptr;
  CModelPage& target = current == 1 ? m_transformed : m_original;
  // 1 asks for the size record only; 2 to 4 also use the diagnosis. An empty group reads as 4
  // here.
  const int checkFor = RadioCode(kCheckFor);
  if (checkFor != 1 && diagnosis) FillStatistics(target, diagnosis, sizes);
  else if (sizes) target.m_statistics[15] = Number(sizes[2]);
  if (target.m_hWnd) target.UpdateData(FALSE);
  // The deep check proved that no point satisfies the constraints.
  if (checkFor != 1 && diagnosis && diagnosis[kDiagnosisInfeasibleWord])
    ::MessageBoxW(m_hWnd, LoadText(kNoFeasiblePoint), OptionsCaption(), MB_OK);
  // The second argument, convexity, is true only for CheckFor 3.
  if (m_values[kShowExceptions].check && checkFor >= 2 && diagnosis && services.structureReport)
    services.structureReport(ModelTypeText(diagnosis), checkFor == 3);
  // Written only when the Transformed page was in front, the case in which solver_mtr was stored
  // as 1.
  if (m_values[kShowTransformations].check && current == 1 && services.transformationReport)
    services.transformationReport();
}

std::unique_ptr<CModelOptionsPanel> MakeModelDialog(CMainDlg& owner) { return std::make_unique<CModelDialog>(&owner); }

void ShowModelDialog(CMainDlg& owner) {
  // The owner holds the dialog through its panel interface, so the cast recovers the window class.
  // A null or different panel shows nothing.
  if (auto* dialog = dynamic_cast<CModelDialog*>(owner.modelDialog.get())) dialog->DoModal();
}
