// The add-in with one engine past the built-in ones, for tests: built from Ambrel32.xll's own
// sources and this file. When the module loads it registers engine index 3, "Test Engine": the
// library EngineTest.DLL in the module folder, served by the macro workbook EngineTest.xla. A few
// exports let a test change that entry, record the reports and the Save Model and Load Model
// dialogs the add-in asks for, and run the Solver Parameters dialog's Solve and Options commands on
// a dialog without a window.
#include <afxwin.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/options/model_dialog.h"
#include "hostbridge/excel_application.h"
#include "macroapi/finish_hooks.h"
#include "model/main_dialog_commands.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "modelformat/name_reads.h"
#include "solve/engine_table.h"
#include "solve/solve_context.h"
#include "solve/transformation_list.h"

namespace {

constexpr int32_t kTestEngineIndex = 3;

[[maybe_unused]] const bool g_registered =
    RegisterLibraryEngine(kTestEngineIndex, L"EngineTest.DLL", L"EngineTest.xla", L"Test Engine");

// Until the model build transforms models itself, a model check on a sheet whose hidden name
// enginetest_transformation is 1 leaves the lists such a build leaves: three artificial variables
// (of IF, ABS and MAX) and two artificial constraints, of a model of 2 variables and 1 constraint.
[[maybe_unused]] const bool g_transformationSupplied = [] {
  ModelCheckServices& checks = GetModelCheckServices();
  checks.run = [run = checks.run](int32_t action) {
    const int32_t result = run(action);
    SolveContext* context = GetSolveContext();
    if (result != 0 || !context) return result;
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    if (GetNameNumber(L"enginetest_transformation", sheet, 0) != 1) return result;
    const std::wstring at = sheet.GetName().GetString() + std::wstring(L"!");
    StoreTransformationList(*context, kAddedVariablesBuffer, 2,
                            {{kAddedBinary, kOriginIf, at + L"$B$1"},
                             {kAddedContinuous, kOriginAbs, at + L"$B$2"},
                             {kAddedBinary, kOriginMax, at + L"$B$3"}});
    StoreTransformationList(*context, kAddedConstraintsBuffer, 1,
                            {{kAddedLessEqual, kOriginIf, at + L"$B$1"}, {kAddedGreaterEqual, kOriginMax, at + L"$B$3"}});
    return result;
  };
  return true;
}();

// What the add-in asked of the recording hooks, in order: "save", "load", and the reports as
// "<kind>:<outline>:<first>:<second>".
std::vector<std::wstring> g_requests;
bool g_loadAnswer = false;

}  // namespace

extern "C" {

// Registers (or with an empty file removes) an engine past the built-in ones and rebuilds the
// add-in's engine list; 1 when taken.
int32_t EngineAddin_Register(int32_t index, const wchar_t* file, const wchar_t* workbook, const wchar_t* name) {
  try {
    if (!RegisterLibraryEngine(index, file ? file : L"", workbook ? workbook : L"", name ? name : L"")) return 0;
    GetModelAddin().GetEngineList(true);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Installs recording Save Model and Load Model dialogs (Load answers `loadAnswer`) and a recording
// writer for every report kind; the requests recorded so far are forgotten.
void EngineAddin_Record(int32_t loadAnswer) {
  g_requests.clear();
  g_loadAnswer = loadAnswer != 0;
  CMainDialogCommands& commands = GetMainDialogCommands();
  commands.showSaveModel = [](CMainDlg&) { g_requests.push_back(L"save"); };
  commands.showLoadModel = [](CMainDlg&) {
    g_requests.push_back(L"load");
    const bool loaded = g_loadAnswer;
    g_loadAnswer = false;  // one model is loaded; the next round shows the options again
    return loaded;
  };
  using namespace Ambrel::Macro;
  for (int kind = 0; kind <= static_cast<int>(ReportKind::Solutions); ++kind)
    SetReportWriter(static_cast<ReportKind>(kind), [](const ReportCall& call) {
      g_requests.push_back(std::wstring(ReportTitle(call.kind)) + L":" + std::to_wstring(call.outline ? 1 : 0) +
                           L":" + std::to_wstring(call.first) + L":" + std::to_wstring(call.second));
      return true;
    });
}

// The requests recorded since EngineAddin_Record, joined by "|".
int32_t EngineAddin_Requests(wchar_t* out, int32_t size) {
  std::wstring joined;
  for (const std::wstring& r : g_requests) joined += (joined.empty() ? L"" : L"|") + r;
  if (size <= 0) return 0;
  const size_t n = std::min(joined.size(), static_cast<size_t>(size - 1));
  joined.copy(out, n);
  out[n] = 0;
  return static_cast<int32_t>(joined.size());
}

// The Solver Parameters dialog's Solve (0) or Options (1) command on a dialog without a window that
// holds the active sheet's model and engine; 1 when it ran, 0 when it is not installed, -1 when it
// failed.
int32_t EngineAddin_DialogCommand(int32_t command) {
  try {
    const CMainDialogCommands& commands = GetMainDialogCommands();
    const auto& run = command == 0 ? commands.solve : commands.showEngineOptions;
    if (!run) return 0;
    CMainDlg dialog(nullptr);
    dialog.ReadModelNames(Excel::g_excelApp.GetActiveSheet());
    dialog.FillEngineCombo(false, 0);
    run(dialog);
    return 1;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
