// CMainDlg: construction and destruction, the engine list box with its capability filter, and the
// pending engine options. The reader, the formula scan and the writer are in main_dlg_*.cpp.
#include "model/main_dlg.h"

#include "hostbridge/addin_hooks.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/scope_guards.h"
#include "model/model_queries.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "solve/engine_list.h"

namespace {

// Sets up the dialog's hold on the spreadsheet and releases it again, and matches the engine list
// to the model. The constructor registers the dialog with the add-in, makes calculation manual and
// remembers the sheet and selection, which the destructor puts back. FillEngineCombo filters the
// add-in's engines by capability and selects the model's engine once its settings have loaded.
// Selection and lookup use the combo box when it has a window, else engineItems and
// engineSelection, so they also work without one. ApplyEngineOptions hands the pending
// engineOptions to the chosen engine.
constexpr int32_t kIntegerCapabilities = 0x3000000;

// Compares a two-bit field where it stands, so mask and shift must describe the same bits. With
// mask 0x300, shift 8 and level 2 the bound is 0x200: a field of 0x200 or 0x300 passes, 0x100 does
// not.
bool FieldAtLeast(int32_t capabilities, int32_t mask, int shift, int level) {
  return (capabilities & mask) >= (level << shift);
}

}  // namespace

bool EngineSuitsModelType(int32_t c, const CString& type, int level) {
  if (level == 0) return true;
  const auto nlp = [&] { return FieldAtLeast(c, 0x30000, 16, level); };
  // These types are met by either of two fields, so an engine that reaches the level only in the
  // nlp field still qualifies.
  const auto socp = [&] { return FieldAtLeast(c, 0x300, 8, level) || nlp(); };
  if (type == L"LP Convex") return FieldAtLeast(c, 0x3, 0, level);
  if (type == L"QP" || type == L"QP Convex") return FieldAtLeast(c, 0x30, 4, level);
  if (type == L"SOCP Convex" || type == L"QCP Convex") return socp();
  if (type == L"NLP" || type == L"NLP Convex" || type == L"NLP NonCvx" || type == L"QP NonCvx" || type == L"QCP" ||
      type == L"QCP NonCvx")
    return nlp();
  if (type == L"NSP") return FieldAtLeast(c, 0x300000, 20, level);
  // A type not listed above, the empty one included, rules no engine out.
  return true;
}

CMainDlg::CMainDlg(CWnd* parent) : CSolverDialog(kTemplateId, parent) {
  objectiveEdit.SetMode(RefEditActiveCell);
  variablesEdit.SetMode(RefEditAreas);
  formulaCellEdit.SetMode(RefEditActiveCell);
  if (Ambrel::CAddinHooks* hooks = Ambrel::GetAddinHooks()) {
    try {
      hooks->NotifySiblingBegin();
      // Set only once the call has returned, so the destructor sends the matching end just for a
      // begin that succeeded.
      m_siblingHeld = true;
    } catch (...) {
    }
  }
  CModelAddin& addin = GetModelAddin();
  // Each dialog remembers the one it replaced, which makes a chain that the destructor has to keep
  // whole.
  m_replacedDialog = addin.GetOpenDialog();
  addin.SetOpenDialog(this);
  modelDialog = addin.MakeModelDialog(*this);
  results = addin.MakeResultsDialog(*this);
  Excel::CExcelApplication& app = Excel::g_excelApp;
  try {
    // Read and change share one try: if the current mode cannot be read, it is not changed either.
    // The separate try blocks around the other steps let each one fail without stopping the rest.
    savedCalculation = app.GetCalculation();
    app.PutCalculation(Excel::xlCalculationManual);
  } catch (...) {
  }
  try {
    worksheet = app.GetActiveSheet();
  } catch (...) {
  }
  try {
    selection = app.GetSelection();
  } catch (...) {
    // Nothing selected, or not a range (a chart): the sheet's first cell stands in.
    try {
      app.GetActiveSheet().GetRange(L"$A$1").Select();
      selection = app.GetSelection();
    } catch (...) {
    }
  }
  try {
    if (worksheet.GetIDispatch()) app.SetUseNames(GetDnsOption(worksheet) ? 1 : 0);
  } catch (...) {
  }
}

CMainDlg::~CMainDlg() {
  Excel::CExcelApplication& app = Excel::g_excelApp;
  try {
    app.PutCalculation(savedCalculation);
  } catch (...) {
  }
  // The model dialog was made from this dialog, so it goes first, while the constraint and
  // variable lists still hold their entries.
  modelDialog.reset();
  constraints.RemoveAll();
  variables.RemoveAll();
  // The open-dialog pointer: put back the one this dialog replaced when it still points here; when
  // a dialog made later replaced this one, that one will put back what this one replaced.
  try {
    CModelAddin& addin = GetModelAddin();
    CMainDlg* current = addin.GetOpenDialog();
    if (current == this) {
      addin.SetOpenDialog(m_replacedDialog);
    } else {
      // If B replaced A and C replaced B, destroying B finds C at the head and makes it point to
      // A. Otherwise C would later put back a dialog that no longer exists.
      for (CMainDlg* d = current; d != nullptr; d = d->m_replacedDialog)
        if (d->m_replacedDialog == this) {
          d->m_replacedDialog = m_replacedDialog;
          break;
        }
    }
  } catch (...) {
  }
  try {
    if (worksheet.GetIDispatch()) {
      // The sheet must be activated first, since Excel selects a range only on the active sheet.
      worksheet.Activate();
      if (selection.GetIDispatch()) selection.Select();
    }
  } catch (...) {
  }
  // A range picking still running in one of this dialog's edits ends with it.
  const CRefEdit* picking = GetPickingEdit();
  // Picking that runs in an edit outside this dialog is left alone.
  if (picking && (picking == &objectiveEdit || picking == &variablesEdit || picking == &formulaCellEdit))
    EndRangeSelection();
  if (m_siblingHeld) {
    try {
      if (Ambrel::CAddinHooks* hooks = Ambrel::GetAddinHooks()) hooks->NotifySiblingEnd();
    } catch (...) {
    }
  }
}

// The same calls serve both directions: dx decides whether the fields are written to the controls
// or read back from them, so a field matches what the user typed only after an exchange that
// saves.
void CMainDlg::DoDataExchange(CDataExchange* dx) {
  CSolverDialog::DoDataExchange(dx);
  DDX_Control(dx, kVariablesList, variablesList);
  DDX_Control(dx, kVariablesButton, variablesButton);
  DDX_Control(dx, kEngineCombo, engineCombo);
  DDX_Control(dx, kConstraintsList, constraintsList);
  DDX_Control(dx, kVariablesPicker, variablesPicker);
  DDX_Control(dx, kObjectivePicker, objectivePicker);
  DDX_Control(dx, kObjectiveEdit, objectiveEdit);
  DDX_Text(dx, kObjectiveEdit, objective.reference);
  DDX_Control(dx, kVariablesEdit, variablesEdit);
  DDX_Text(dx, kVariablesEdit, byChanging);
  DDX_Control(dx, kConstraintsLabel, constraintsLabel);
  DDX_Control(dx, kValueEdit, valueEdit);
  DDX_Text(dx, kValueEdit, valueOf);
  DDX_Check(dx, kGoalMax, goalMax);
  DDX_Check(dx, kGoalMin, goalMin);
  DDX_Check(dx, kGoalValueOf, goalValueOf);
  DDX_Control(dx, kFormulaCellEdit, formulaCellEdit);
  DDX_Control(dx, kFormulaCellPicker, formulaCellPicker);
  DDX_Text(dx, kFormulaCellEdit, objective.formulaCell);
}

void CMainDlg::FillEntryLists() {
  if (variablesList.GetSafeHwnd()) {
    variablesList.ResetContent();
    for (int i = 0; i < variables.GetSize(); ++i) {
      // The row number comes from AddString because a sorted list box may insert the line
      // elsewhere than at i.
      const int item = variablesList.AddString(variables[i]->reference.GetString());
      variablesList.SetItemDataPtr(item, variables[i]);
    }
  }
  if (constraintsList.GetSafeHwnd()) {
    constraintsList.ResetContent();
    for (int i = 0; i < constraints.GetSize(); ++i) {
      const VarConInfo& c = *constraints[i];
      const std::wstring line = std::wstring(c.reference.View()) +
                                ModelFormat::RelationListText(c.relation, std::wstring(c.rhs.View()));
      const int item = constraintsList.AddString(line.c_str());
      // Rows carry bare pointers to the entries, here and in the variables list, so the lists must
      // be filled again after entries are removed or replaced.
      constraintsList.SetItemDataPtr(item, constraints[i]);
    }
  }
}

// Returns how many engines are offered. Level 0 offers them all; a higher level keeps those that
// reach it for the model's type. With none left the result is 0 and the selection stays -1.
int CMainDlg::FillEngineCombo(bool rebuild, int level) {
  CModelAddin& addin = GetModelAddin();
  const std::vector<CEngineInfo*> engines = addin.GetEngineList(rebuild);
  engineItems.clear();
  engineSelection = -1;
  Excel::CExcelDisableScreenUpdating screen(&Excel::g_excelApp);
  bool integerModel = false;
  CString modelType;
  if (level != 0) {
    integerModel = HasIntegerConstraints();
    if (modelDialog) modelType = modelDialog->GetModelType();
  }
  for (CEngineInfo* engine : engines) {
    if (level != 0) {
      if (!EngineSuitsModelType(engine->m_capabilities, modelType, level)) continue;
      // Either of the two bits in the mask is enough for a model with integer constraints.
      if (integerModel && (engine->m_capabilities & kIntegerCapabilities) == 0) continue;
    }
    engineItems.push_back(engine);
  }
  if (engineCombo.GetSafeHwnd()) {
    engineCombo.ResetContent();
    for (CEngineInfo* engine : engineItems) {
      const int item = engineCombo.AddString(engine->m_engineName.c_str());
      engineCombo.SetItemDataPtr(item, engine);
    }
  }
  if (engineItems.empty()) return 0;
  // The engine's number in the full list, 1 when it cannot be read. It is compared with m_index
  // and not with the position in engineItems, because filtering shifts positions: with the first
  // of three engines dropped, the third sits at position 1.
  int n = 1;
  try {
    n = ModelEngineNumber(worksheet.GetIDispatch() ? worksheet : Excel::g_excelApp.GetActiveSheet(),
                          static_cast<int>(engines.size()));
  } catch (...) {
  }
  int selected = -1;
  for (int i = static_cast<int>(engineItems.size()); i-- > 0;) {
    if (engineItems[static_cast<size_t>(i)]->m_index != n) continue;
    if (LoadEngineSettings(*engineItems[static_cast<size_t>(i)])) {
      selected = i;
      break;
    }
  }
  // The first entry stands in when the model's engine was filtered out or its settings could not
  // be loaded.
  SelectEngineItem(selected < 0 ? 0 : selected);
  return static_cast<int>(engineItems.size());
}

// False only when the engine's workbook can be neither found nor opened. A settings macro that
// fails with a COM error is reported in a message box, yet the result is still true.
bool CMainDlg::LoadEngineSettings(CEngineInfo& engine) {
  CModelAddin& addin = GetModelAddin();
  if (engine.m_dialog) {
    addin.ReloadDialogOptions(engine);
    return true;
  }
  // An engine without an options dialog keeps its settings in its macro workbook; one that has
  // neither has nothing to load. The entry holds the workbook name without its length prefix.
  if (engine.m_workbookName.empty()) return true;
  const CString book(engine.m_workbookName.c_str());
  Excel::CExcelApplication& app = Excel::g_excelApp;
  try {
    if (!engine.m_workbookOpened) {
      // The lookup throws when no workbook of that name is open, and that exception is what leads
      // to opening it. A failure to open goes on to the outer catch.
      try {
        app.GetWorkbooks().GetItem(book.GetString());
      } catch (const Excel::CComException&) {
        // The user's sheet stays the active one (the engine's workbook serves the add-in only).
        CRestoreActiveWorksheet keep(app.GetActiveSheet().DetachDispatch());
        app.GetWorkbooks().Open((addin.GetAddinFolder() + L"\\" + book).GetString());
      }
      engine.m_workbookOpened = true;
    }
  } catch (Excel::CComException& failure) {
    MessageBoxW(nullptr, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
    return false;
  }
  CString macro;
  macro.Format(L"%s!GetEngineSettings", book.GetString());
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(macro.GetString());
  try {
    VARIANT result = app.Run(name);
    VariantClear(&result);
  } catch (Excel::CComException& failure) {
    MessageBoxW(nullptr, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
  }
  VariantClear(&name);  // also when the macro failed
  return true;
}

void CMainDlg::OnEngineSelChange() {
  engineSelection = GetEngineSelection();
  // The result is not used, so the user's choice stands even if its settings could not be loaded.
  if (CEngineInfo* engine = GetComboEngine()) LoadEngineSettings(*engine);
}

int CMainDlg::GetEngineSelection() const {
  return engineCombo.GetSafeHwnd() ? engineCombo.GetCurSel() : engineSelection;
}

void CMainDlg::SelectEngineItem(int index) {
  // Kept alongside the combo box, so that GetEngineSelection has an answer when there is no
  // window.
  engineSelection = index;
  if (engineCombo.GetSafeHwnd()) engineCombo.SetCurSel(index);
}

int CMainDlg::FindEngineComboIndex(const CEngineInfo* engine) const {
  if (engineCombo.GetSafeHwnd()) {
    for (int i = engineCombo.GetCount(); i-- > 0;)
      if (engineCombo.GetItemDataPtr(i) == engine) return i;
    return -1;
  }
  for (int i = static_cast<int>(engineItems.size()); i-- > 0;)
    if (engineItems[static_cast<size_t>(i)] == engine) return i;
  return -1;
}

CEngineInfo* CMainDlg::GetComboEngine() const {
  const int selection = GetEngineSelection();
  if (engineCombo.GetSafeHwnd())
    return selection < 0 ? nullptr : static_cast<CEngineInfo*>(engineCombo.GetItemDataPtr(selection));
  // Without a window nothing ties engineSelection to the size of engineItems, so both ends are
  // checked.
  if (selection < 0 || selection >= static_cast<int>(engineItems.size())) return nullptr;
  return engineItems[static_cast<size_t>(selection)];
}

bool CMainDlg::ApplyEngineOptions() {
  CModelAddin& addin = GetModelAddin();
  CEngineInfo* engine = nullptr;
  if (HasWindow()) {
    if (GetEngineSelection() < 0) return false;
    engine = GetComboEngine();
  } else {
    const std::vector<CEngineInfo*> engines = addin.GetEngineList();
    // Without a window the model's stored engine number decides. It counts from 1, so number 1
    // becomes position 0; a number below 1 gives false and one past the list throws.
    const int position = ModelEngineNumber(worksheet, static_cast<int>(engines.size())) - 1;
    if (position < 0) return false;
    if (position >= static_cast<int>(engines.size())) AfxThrowInvalidArgException();
    engine = engines[static_cast<size_t>(position)];
  }
  if (!engine) return false;
  for (const CEngineOption& option : engineOptions)
    addin.SetParamValue(*engine, std::wstring(option.name.View()), option.value);
  addin.ApplyDialogOptions(*engine);
  // Tells whether there were pending options, not whether anything was applied: ApplyDialogOptions
  // has run in either case.
  return !engineOptions.empty();
}
