// The Load Model dialog and the Merge/Replace prompt (see load_model_dialog.h).
#include "dialogs/options/load_model_dialog.h"

#include <map>
#include <string>

#include "dialogs/options/model_store.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_args.h"
#include "macroapi/model_import.h"
#include "model/formula_parser.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "modelformat/model_format.h"

namespace {

constexpr UINT kLoadHelpTopic = 578;
constexpr UINT kPromptHelpTopic = 773;
constexpr const wchar_t* kHelpFile = L"Ambrel.hlp";
// The gap lies between the range button and the combo; the edit box and the button touch.
constexpr int kButtonGap = 5;

void ShowError(HWND owner, const CString& text) {
  ::MessageBoxW(owner, text.GetString(), LoadAddinString(kIdsStoreCaption).GetString(), MB_OK | MB_ICONERROR);
}

// Works on a copy, so the caller keeps the spelling to show while the result serves as the key for
// comparing names.
std::wstring Upper(const CString& text) {
  CString upper = text;
  upper.MakeUpper();
  return upper.GetString();
}

// The open model re-read from its sheet after an import, so that its lists and engine show the
// model the sheet now holds. A sheet without a complete model keeps what the dialog showed.
void RereadOpenModel(CMainDlg* model) {
  // An import can also run with no model dialog open; then there is nothing to refresh.
  if (!model) return;
  try {
    model->ReadModelNames(model->worksheet);
  } catch (...) {
  }
}

}  // namespace

// ----- the Merge/Replace prompt -----

BEGIN_MESSAGE_MAP(CDlgMergeReplace, CSolverDialog)
  ON_BN_CLICKED(CDlgMergeReplace::kReplaceButton, &CDlgMergeReplace::OnReplace)
  ON_BN_CLICKED(CDlgMergeReplace::kHelpButton, &CDlgMergeReplace::OnHelp)
END_MESSAGE_MAP()

CDlgMergeReplace::CDlgMergeReplace(CWnd* parent) : CSolverDialog(kTemplateId, parent) {}

// CDlgLoad::OnOK compares the DoModal result with this code; a result other than kMerge or
// kReplace counts as cancel.
void CDlgMergeReplace::OnReplace() { EndDialog(kReplace); }

void CDlgMergeReplace::OnHelp() { GetModelAddin().ShowHelpTopic(m_hWnd, kHelpFile, kPromptHelpTopic); }

// ----- the Load Model dialog -----

BEGIN_MESSAGE_MAP(CDlgLoad, CSolverDialog)
  ON_BN_CLICKED(CDlgLoad::kRangeButton, &CDlgLoad::OnRangeButton)
  ON_BN_CLICKED(CDlgLoad::kHelpButton, &CDlgLoad::OnHelp)
  ON_CBN_SELENDOK(CDlgLoad::kModelsCombo, &CDlgLoad::OnModelsSelEndOk)
  ON_MESSAGE(WM_REFEDIT_CHECK, &CDlgLoad::OnCheckReference)
END_MESSAGE_MAP()

CDlgLoad::CDlgLoad(CWnd* parent) : CSolverDialog(kTemplateId, parent) {}

void CDlgLoad::DoDataExchange(CDataExchange* dx) {
  CSolverDialog::DoDataExchange(dx);
  // The controls must be attached before ListModels or UpdateLayout touches the combo; DDX_Text
  // then moves areaText in either direction, depending on how UpdateData was called.
  DDX_Control(dx, kRangeButton, m_rangeButton);
  DDX_Control(dx, kAreaEdit, m_areaEdit);
  DDX_Text(dx, kAreaEdit, areaText);
  DDX_Control(dx, kModelsCombo, m_modelsCombo);
}

BOOL CDlgLoad::OnInitDialog() {
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  CSolverDialog::OnInitDialog();
  // A selection without cells (a chart) leaves the area empty; the rest of the dialog still serves.
  try {
    areaText = DisplayReference(Excel::g_excelApp.GetSelection().GetExternalAddressLocal());
  } catch (Excel::CComException&) {
    areaText.Empty();
  }
  UpdateData(FALSE);
  ListModels();
  // The combo's place is noted before UpdateLayout first moves it, because that method needs the
  // original left edge to put it back.
  const RECT combo = ChildClientRect(*this, kModelsCombo);
  m_comboLeft = combo.left;
  m_comboTop = combo.top;
  UpdateLayout();
  SetForegroundWindow();
  SetFocus();
  m_areaEdit.SetFocus();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}

void CDlgLoad::ListModels() {
  // The model names of the model functions on the workbook's sheets, one entry per name ignoring
  // case (the spelling met last shown); a formula without a name belongs to its sheet's model.
  std::map<std::wstring, CString> names;
  try {
    Excel::CExcelWorkbook book = Excel::g_excelApp.GetActiveWorkbook();
    Excel::CExcelWorksheetCollection sheets = book.GetWorksheets();
    CFormulaParser parser;
    // Runs from the last sheet to the first, and later finds overwrite earlier ones: with "plan"
    // on sheet 3 and "Plan" on sheet 1 the list shows "Plan".
    for (LONG index = sheets.GetCount(); index >= 1; --index) {
      Excel::CExcelWorksheet sheet = sheets.GetItemByIndex(static_cast<int>(index));
      Ambrel::Macro::ForEachFoundCell(sheet, L"Zym*", Excel::xlFormulas, [&](Excel::CExcelRange& cell) {
        // A search in formulas also matches plain text cells, whose formula is their own text, so
        // these are skipped.
        if (!cell.GetHasFormula()) return;
        const CString formula = cell.GetFormula();
        // One parser serves all cells; its kind and name belong to the last Parse, so they are
        // read only after that call succeeds.
        if (!parser.Parse(formula.GetString(), true) || parser.GetFunctionKind() == CFormulaParser::kNone) return;
        CString name = parser.GetNameArg();
        if (name.IsEmpty()) name = Excel::CExcelWorksheet(cell.GetWorksheet(), TRUE).GetName();
        names[Upper(name)] = name;
      });
    }
  } catch (Excel::CComException& failure) {
    // A failure ends the scan but not the dialog: the names found so far are still listed, after
    // the range entry.
    ShowError(m_hWnd, failure.GetErrorMessage());
  }
  // The range choice must stay at index 0, which UpdateLayout and OnOK test for. InsertString puts
  // it there unsorted; in a sorting combo, AddString could place a name ahead of it.
  m_modelsCombo.InsertString(0, LoadAddinString(kIdsSelectRange).GetString());
  m_modelsCombo.SetItemData(0, kRange);
  // The map yields names in upper-case order. Item data goes to the index AddString returns, so it
  // stays with its entry.
  for (const auto& [key, name] : names) {
    const int item = m_modelsCombo.AddString(name.GetString());
    m_modelsCombo.SetItemData(item, kNamedModel);
  }
  bool whatsBest = false;
  try {
    whatsBest = Ambrel::Macro::IsWhatsBestModel();
  } catch (Excel::CComException&) {
  }
  if (whatsBest) {
    const int item = m_modelsCombo.AddString(L"What's Best Model");
    m_modelsCombo.SetItemData(item, kWhatsBest);
  }
  m_modelsCombo.SetCurSel(0);
}

// No selection counts as the range choice.
int CDlgLoad::SelectedSource() const {
  const int item = m_modelsCombo.GetCurSel();
  return item < 0 ? kRange : static_cast<int>(m_modelsCombo.GetItemData(item));
}

void CDlgLoad::UpdateLayout() {
  RECT combo = ChildClientRect(*this, kModelsCombo);
  RECT edit = ChildClientRect(*this, kAreaEdit);
  RECT label = ChildClientRect(*this, kModelsLabel);
  RECT button = ChildClientRect(*this, kRangeButton);
  const int buttonWidth = button.right - button.left;
  const int labelWidth = label.right - label.left;
  const bool range = m_modelsCombo.GetCurSel() == 0;
  const int left = range ? m_comboLeft : edit.left;
  // Only the left edge of the combo moves, so for a named model its rectangle stretches over the
  // room of the hidden range controls; the label keeps its width.
  combo.left = left;
  label.left = left;
  label.right = left + labelWidth;
  MoveChildTo(*this, kModelsCombo, combo);
  MoveChildTo(*this, kModelsLabel, label);
  if (range) {
    // Laid out from the right: with the combo at 300 and a button 20 wide, the edit box ends at
    // 275 and the button fills 275 to 295.
    edit.right = m_comboLeft - buttonWidth - kButtonGap;
    MoveChildTo(*this, kAreaEdit, edit);
    button.left = edit.right;
    button.right = edit.right + buttonWidth;
    MoveChildTo(*this, kRangeButton, button);
  }
  for (int id : {kAreaLabel, kAreaEdit, kRangeButton}) ShowChild(*this, id, range);
  ShowChild(*this, kModelsCombo, true);
  ShowChild(*this, kModelsLabel, true);
}

void CDlgLoad::OnModelsSelEndOk() {
  UpdateLayout();
  m_areaEdit.SetFocus();
}

void CDlgLoad::OnRangeButton() {
  UpdateData(TRUE);
  m_areaEdit.PickWithDialogHidden();
}

void CDlgLoad::OnHelp() { GetModelAddin().ShowHelpTopic(m_hWnd, kHelpFile, kLoadHelpTopic); }

// Excel itself judges the text: 1 if looking up the range raises an error, 0 if it succeeds. A
// null pointer is looked up as an empty string.
LRESULT CDlgLoad::OnCheckReference(WPARAM, LPARAM text) {
  const wchar_t* reference = reinterpret_cast<const wchar_t*>(text);
  try {
    Excel::g_excelApp.GetRange(reference ? reference : L"");
  } catch (Excel::CComException&) {
    return 1;
  }
  return 0;
}

void CDlgLoad::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (areaText.IsEmpty()) {
    m_areaEdit.SetFocus();
    return;
  }
  CHideWindow hide(this, TRUE);
  CMainDlg* model = GetModelAddin().GetOpenDialog();
  bool merge = false;
  // The question is asked only if the open model has variables or constraints that a load could
  // affect; otherwise merge stays false.
  if (model && (!model->variables.IsEmpty() || !model->constraints.IsEmpty())) {
    CDlgMergeReplace prompt(this);
    const INT_PTR answer = prompt.DoModal();
    // Cancel (also Escape and the close box) abandons the load on every road.
    if (answer != CDlgMergeReplace::kMerge && answer != CDlgMergeReplace::kReplace) return;
    merge = answer == CDlgMergeReplace::kMerge;
  }
  // Comes after the prompt, so a cancelled load leaves the active sheet alone. A sheet that cannot
  // be activated does not stop the load.
  if (model) {
    try {
      model->worksheet.Activate();
    } catch (Excel::CComException&) {
    }
  }
  const int item = m_modelsCombo.GetCurSel();
  const int source = SelectedSource();
  // This source has its own import and returns early, so the store's load is not called and no
  // macro line is recorded here.
  if (source == kWhatsBest) {
    Ambrel::Macro::ImportWhatsBestModel(true);
    RereadOpenModel(model);
    CSolverDialog::OnOK();
    return;
  }
  CString modelName;
  if (source == kNamedModel) m_modelsCombo.GetLBText(item, modelName);
  const Excel::CArg area = Excel::CArg::Text(areaText.GetString());
  const Excel::CArg mergeArg = Excel::CArg::Bool(merge);
  const Excel::CArg format = Excel::CArg::Int(source == kRange ? 1 : 0);
  const Excel::CArg name = Excel::CArg::Text(modelName.GetString());
  const ModelStoreCalls& calls = GetModelStoreCalls();
  // A load function that is not set gives -1 and so takes the same error path as a failed load,
  // which leaves the dialog open and records nothing.
  const int32_t result = calls.load ? calls.load(area.Get(), mergeArg.Get(), format.Get(), name.Get()) : -1;
  if (result != 0) {
    ShowError(m_hWnd, LoadAddinString(kIdsCannotLoad));
    return;
  }
  CString text;
  // Format is variadic, so it is given character pointers and not CString objects; the temporaries
  // behind them live until the call ends.
  text.Format(L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%s", LoadAddinString(kIdsLoadProcedure).GetString(),
              LoadAddinString(kIdsLoadAreaArgument).GetString(), ModelFormat::Quoted(areaText.GetString()).c_str(),
              LoadAddinString(kIdsMergeArgument).GetString(), merge ? L"TRUE" : L"FALSE",
              LoadAddinString(kIdsFormatArgument).GetString(), item == 0 ? L"1" : L"2",
              LoadAddinString(kIdsModelNameArgument).GetString(), ModelFormat::Quoted(modelName.GetString()).c_str());
  // Reached only after a successful load, so a recorded macro holds no failed attempt.
  if (!GetModelAddin().GetSuppressRecording()) Excel::g_excelApp.RecordMacro(text.GetString());
  CSolverDialog::OnOK();
}
