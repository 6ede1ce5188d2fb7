// The Solve and Options commands of the Solver Parameters dialog and the Solver Results dialog of
// every solve a user finishes (see dialog_solve.h).
#include "dialogs/dialog_solve.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "dialogs/results_dialog.h"
#include "dialogs/scenario_dialog.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/excel_workbook.h"
#include "hostbridge/safe_array.h"
#include "macroapi/finish_hooks.h"
#include "macroapi/macro_args.h"
#include "macroapi/macro_exports.h"
#include "macroapi/result_messages.h"
#include "macroapi/solve_finish.h"
#include "model/main_dialog_commands.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "model/model_queries.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "modelformat/run_in_excel.h"
#include "solve/engine_list.h"
#include "solve/solve_context.h"

namespace Ambrel::Macro {
namespace {

constexpr UINT kIdsSolveRecorded = 4028;  // "SolverSolve"
constexpr int32_t kResultInfeasible = 5;
constexpr int32_t kActionRestore = 2;
constexpr int32_t kActionProblemSizes = 10;
constexpr UINT kSimpleBeep = 0xFFFFFFFF;

// The Solver Results dialog the Solver Parameters dialog keeps for its whole life, so that its
// return-to-dialog box carries from one solve to the next.
class CResultsHolder final : public CResultsPanel {
 public:
  explicit CResultsHolder(CWnd* parent) : dialog(parent) {}
  CResults dialog;
};

CResults& ResultsOf(CMainDlg& owner) {
  auto* holder = dynamic_cast<CResultsHolder*>(owner.results.get());
  if (!holder) {
    owner.results = std::make_unique<CResultsHolder>(&owner);
    holder = static_cast<CResultsHolder*>(owner.results.get());
  }
  return holder->dialog;
}

bool ReportsWanted() {
  return GetNameNumber(ModelFormat::Name(kOptRep).c_str(), Excel::g_excelApp.GetActiveSheet(), 0) != 1;
}

void ShowFailure(HWND owner, const CString& text) {
  MessageBoxW(owner, text.GetString(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
}

// A one-dimensional VT_I4 array of the values (lower bound 0) in `storage`, as a VARIANT that
// borrows it; empty when it cannot be made.
VARIANT IntVector(const std::vector<int32_t>& values, CSafeArray& storage) {
  VARIANT v;
  VariantInit(&v);
  const LONG bounds[2] = {0, static_cast<LONG>(values.size())};  // lower bound, element count
  if (values.empty() || FAILED(storage.Create(1, VT_I4, bounds))) return v;
  for (LONG i = 0; i < bounds[1]; ++i) {
    LONG value = values[static_cast<size_t>(i)];
    if (FAILED(SafeArrayPutElement(storage.GetArray(), &i, &value))) return v;
  }
  v.vt = VT_ARRAY | VT_I4;
  v.parray = storage.GetArray();
  return v;
}

// OK of Solver Results: SolvFinish with the keep-final value, and the chosen reports when there are
// any. A failing finish is told: the values have been kept or restored all the same.
void FinishFromDialog(HWND owner, const CResults::Finish& chosen) {
  VARIANT arguments[4];
  for (VARIANT& v : arguments) VariantInit(&v);
  arguments[0] = IntResult(chosen.keepFinal);
  CSafeArray reports;
  arguments[1] = IntVector(chosen.reports, reports);
  if (arguments[1].vt != VT_EMPTY) arguments[2] = IntResult(chosen.outline ? 1 : 0);
  if (RunSolvFinish(arguments) != 0) ShowFinishFailure(owner);
}

// solver_rlx put back to 0 however the command leaves its solve loop, once this command set it.
class RelaxedScope {
 public:
  RelaxedScope() = default;
  RelaxedScope(const RelaxedScope&) = delete;
  RelaxedScope& operator=(const RelaxedScope&) = delete;
  ~RelaxedScope() {
    if (!m_set) return;
    try {
      SetRelaxed(0);
    } catch (...) {
    }
  }
  void Set() {
    SetRelaxed(1);
    m_set = true;
  }
  bool IsSet() const { return m_set; }

 private:
  bool m_set = false;
};

// Runs a macro of the engine's own workbook; its failure is shown and answers false.
bool RunEngineMacro(CMainDlg& dialog, CEngineInfo& engine, const wchar_t* macro) {
  try {
    if (!engine.m_workbookOpened) EnsureEngineWorkbookOpen(engine);
    VARIANT result = Excel::g_excelApp.Run(Excel::CArg::Text(EngineMacro(engine, macro).GetString()).Get());
    VariantClear(&result);
    return true;
  } catch (Excel::CComException& failure) {
    ShowFailure(dialog.GetSafeHwnd(), failure.GetErrorMessage());
    return false;
  }
}

// Fills Solver Results for the last result.
void PrepareResults(CResults& results, int32_t lastResult, bool offerRelaxed) {
  results.UpdateResultText(GetSolveResultMessage());
  results.keepSolution = 1;
  results.restoreValues = 0;
  results.solveRelaxed = 0;
  results.offerRelaxed = offerRelaxed;
  results.reportsEnabled = ReportsWanted();
  results.reportNames.clear();
  GetEngineReportNames(lastResult, results.reportNames);
  results.defaultNames.clear();
  results.defaultPositions.clear();
}

void SolveCommand(CMainDlg& dialog) {
  if (dialog.HasWindow() && !dialog.UpdateData(TRUE)) return;
  CHideWindow hide(&dialog, TRUE);
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  CModelAddin& addin = GetModelAddin();
  addin.ClearShowRefMacro();
  // A model that could not be written is never solved: the names would not be the dialog's.
  if (!dialog.WriteModelNames()) return;
  try {
    if (!dialog.RecordSolverOK()) return;
    CEngineInfo* engine = dialog.GetComboEngine();
    if (!engine) {
      ::MessageBeep(kSimpleBeep);
      return;
    }
    if (engine->m_dialog) {
      engine->ApplyDialogOptions();
    } else if (!RunEngineMacro(dialog, *engine, L"SaveEngineSettings")) {
      return;
    }
    if (dialog.modelDialog) dialog.modelDialog->ApplyOptions();
    const bool relaxedBefore =
        GetNameNumber(ModelFormat::Name(kOptRlx).c_str(), Excel::g_excelApp.GetActiveSheet(), 0) == 1;
    if (!CheckModelDefined()) return;

    CResults& results = ResultsOf(dialog);
    SetDialogFinish(results, dialog.GetSafeHwnd());
    RelaxedScope relaxed;
    while (true) {
      Excel::g_excelApp.RecordMacro(LoadAddinString(kIdsSolveRecorded).GetString());
      const int32_t lastResult = SolveUnderBeginCheck();
      const bool offer =
          lastResult == kResultInfeasible && HasIntegerConstraints() && !relaxedBefore && !relaxed.IsSet();
      PrepareResults(results, lastResult, offer);
      ::MessageBeep(kSimpleBeep);
      if (results.DoModal() != IDOK) {
        dialog.CloseAsOk();
        return;
      }
      if (offer && results.solveRelaxed) {
        relaxed.Set();
        continue;
      }
      break;
    }
  } catch (Excel::CComException& failure) {
    ShowFailure(dialog.GetSafeHwnd(), failure.GetErrorMessage());
    return;
  }
  if (!ResultsOf(dialog).returnToParameters) dialog.CloseAsOk();
}

// The four problem sizes of result buffer 0 after action 10; zeros when it does not hold them.
std::array<int32_t, 4> ProblemSizes() {
  std::array<int32_t, 4> sizes{};
  if (GetSolveBufferSize(0) >= sizeof(sizes))
    if (const auto* words = static_cast<const int32_t*>(GetSolveBuffer(0))) std::copy_n(words, 4, sizes.begin());
  return sizes;
}

// The options round of an engine with its own macro workbook: its ShowOptions macro until it
// answers neither Save_model nor Load_model. True when a model was loaded (a new round follows).
bool ShowWorkbookEngineOptions(CMainDlg& dialog, CEngineInfo& engine) {
  try {
    if (!engine.m_workbookOpened) EnsureEngineWorkbookOpen(engine);
  } catch (Excel::CComException& failure) {
    ShowFailure(dialog.GetSafeHwnd(), failure.GetErrorMessage());
    return false;
  }
  Excel::CExcelWorksheet sheet = dialog.worksheet.GetIDispatch() ? dialog.worksheet : Excel::g_excelApp.GetActiveSheet();
  if (GetNameNumber(ModelFormat::kFormulaStyleName, sheet, 0) == 1) dialog.ApplyEngineOptions();
  RunEngineMacro(dialog, engine, L"GetEngineSettings");
  engine.m_workbookOpened = true;
  try {
    CSafeArray limitStorage, sizeStorage;
    const VARIANT limits = IntVector({engine.m_maxVariables, engine.m_maxConstraints, engine.m_thirdLimit,
                                      engine.m_maxIntegers}, limitStorage);
    RunInExcel(kActionProblemSizes);
    const std::array<int32_t, 4> problem = ProblemSizes();
    const VARIANT sizes = IntVector({problem.begin(), problem.end()}, sizeStorage);
    while (true) {
      Excel::g_excelApp.PutScreenUpdating(TRUE);
      VARIANT answer = Excel::g_excelApp.Run4(Excel::CArg::Text(EngineMacro(engine, L"ShowOptions").GetString()).Get(),
                                              IntResult(engine.m_word6), IntResult(engine.m_word7), limits, sizes);
      Excel::g_excelApp.PutScreenUpdating(TRUE);
      const CString text = answer.vt == VT_BSTR && answer.bstrVal ? CString(answer.bstrVal) : CString();
      VariantClear(&answer);
      const CMainDialogCommands& commands = GetMainDialogCommands();
      if (text.CompareNoCase(L"Save_model") == 0) {
        if (commands.showSaveModel) commands.showSaveModel(dialog);
        continue;
      }
      if (text.CompareNoCase(L"Load_model") == 0) return commands.showLoadModel && commands.showLoadModel(dialog);
      return false;
    }
  } catch (Excel::CComException& failure) {
    ShowFailure(dialog.GetSafeHwnd(), failure.GetErrorMessage());
  }
  return false;
}

void OptionsCommand(CMainDlg& dialog) {
  if (dialog.HasWindow() && !dialog.UpdateData(TRUE)) return;
  dialog.WriteModelNames();
  try {
    if (!dialog.RecordSolverOK()) return;
  } catch (Excel::CComException& failure) {
    ShowFailure(dialog.GetSafeHwnd(), failure.GetErrorMessage());
    return;
  }
  CHideWindow hide(&dialog, TRUE);
  while (true) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    dialog.reopenOptions = false;
    CEngineInfo* engine = dialog.GetComboEngine();
    if (!engine) {
      ::MessageBeep(kSimpleBeep);
      return;
    }
    bool again = false;
    if (engine->m_dialog) {
      if (auto* window = dynamic_cast<CDialog*>(engine->m_dialog.get())) window->DoModal();
    } else {
      again = ShowWorkbookEngineOptions(dialog, *engine);
    }
    if (!again && !dialog.reopenOptions) return;
  }
}

// The macro solve's Solver Results: the same dialog, answered by its members.
ResultsDialogAnswer MacroResultsDialog(const ResultsDialogRequest& request) {
  CResults results(nullptr);
  results.UpdateResultText(request.message);
  results.keepSolution = request.choice == kKeepSolution;
  results.restoreValues = request.choice == kRestoreValues;
  results.solveRelaxed = request.choice == kSolveRelaxed;
  results.outlineReports = request.outline;
  results.offerRelaxed = request.offerRelaxed;
  results.reportsEnabled = ReportsWanted();
  results.reportNames = request.reports;
  results.defaultNames = request.selectedNames;
  results.defaultPositions.assign(request.selectedIndices.begin(), request.selectedIndices.end());
  ResultsDialogAnswer answer;
  answer.ok = results.DoModal() == IDOK;
  answer.choice = results.solveRelaxed ? kSolveRelaxed : results.restoreValues ? kRestoreValues : kKeepSolution;
  answer.outline = results.outlineReports != 0;
  for (int32_t k : results.chosenReports)
    if (k >= 1 && k <= static_cast<int32_t>(request.reports.size()))
      answer.reports.push_back(request.reports[static_cast<size_t>(k - 1)]);
  return answer;
}

// Save Scenario's changing cells: the open dialog's variable blocks on its sheet, else the active
// sheet's hidden variable names.
std::optional<ScenarioCells> ModelChangingCells() {
  ScenarioCells cells;
  if (CMainDlg* open = GetModelAddin().GetOpenDialog()) {
    cells.sheet = open->worksheet.GetIDispatch() ? open->worksheet : Excel::g_excelApp.GetActiveSheet();
    for (int i = 0; i < open->variables.GetSize(); ++i) cells.references.push_back(open->variables[i]->reference);
    return cells;
  }
  cells.sheet = Excel::g_excelApp.GetActiveSheet();
  CMainDlg model(nullptr);
  model.ReadModelNames(cells.sheet);
  for (int i = 0; i < model.variables.GetSize(); ++i) cells.references.push_back(model.variables[i]->reference);
  return cells;
}

}  // namespace

void SetDialogFinish(CResults& results, HWND owner) {
  results.finish = [owner](const CResults::Finish& chosen) { FinishFromDialog(owner, chosen); };
  results.restore = [] { RunInExcel(kActionRestore); };
}

void InstallDialogSolve() {
  CMainDialogCommands& commands = GetMainDialogCommands();
  commands.solve = SolveCommand;
  commands.showEngineOptions = OptionsCommand;
  SetResultsDialog(MacroResultsDialog);
  SetScenarioCellsSource(ModelChangingCells);
}

void RemoveDialogSolve() {
  CMainDialogCommands& commands = GetMainDialogCommands();
  commands.solve = nullptr;
  commands.showEngineOptions = nullptr;
  SetResultsDialog(nullptr);
  SetScenarioCellsSource(nullptr);
}

}  // namespace Ambrel::Macro
