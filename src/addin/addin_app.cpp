// The application object of Ambrel32.xll (see addin_app.h).
#include "addin/addin_app.h"

#include "addin/addin_hooks_impl.h"
#include "addin/com_module.h"
#include "addin/companion_workbook.h"
#include "addin/my_addin.h"
#include "addin/splash_window.h"
#include "dialogbase/solver_dialog.h"
#include "dialogs/dialog_solve.h"
#include "dialogs/options/model_dialog.h"
#include "dialogs/trial_display.h"
#include "hostbridge/addin_module.h"
#include "interp/frontend/interpreter_bridge.h"
#include "modelformat/event_listener.h"
#include "objectmodel/type_library.h"
#include "reports/report_writers.h"
#include "reports/structure_report.h"
#include "reports/transformation_report.h"
#include "solve/solve_context.h"

CExcelAddInApp theApp;


namespace {
// The solve context's pause: the Show Trial Solution dialog or the caller's ShowRef macro.
Ambrel::Macro::TrialSolutionDisplay g_trialDisplay;
}  // namespace

CExcelAddInApp::CExcelAddInApp() : CWinApp(L"Ambrel") {}

BOOL CExcelAddInApp::InitInstance() {
  CWinApp::InitInstance();
  SetRegistryKey(L"VelmoraSystems");
  m_module = m_hInstance ? m_hInstance : Ambrel::GetAddinModule();
  Ambrel::InstallAddinHooks();
  // The dialogs read and show numbers with the separator the menu click took from the host.
  CSolverDialog::SetDecimalSeparatorSource([] { return g_pAddin ? g_pAddin->decimalSeparator : L'\0'; });
  m_attached = SetupSolveContext(m_module, 1) != 0;
  if (SolveContext* context = GetSolveContext(); context && !context->ownInterpreter)
    interp::InstallInterpreterBridge(*context);
  if (SolveContext* context = GetSolveContext()) context->pause = &g_trialDisplay;
  Ambrel::Macro::InstallDialogSolve();
  Ambrel::Reports::InstallReportWriters();
  Ambrel::COMSDK::BuildTypeLibrary();
  ModelCheckServices& checks = GetModelCheckServices();
  checks.structureReport = [](const CString& modelType, bool convexity) {
    Ambrel::Reports::WriteStructureReport(convexity, modelType);
  };
  checks.transformationReport = [] { Ambrel::Reports::WriteTransformationReport(); };
  checks.openMacroWorkbook = [](bool quiet) { return OpenVbaMacroWorkbook(quiet, true); };
  checks.closeMacroWorkbook = [] { return CloseVbaMacroWorkbook(); };
  return m_attached;
}

int CExcelAddInApp::ExitInstance() {
  // A splash window left up would keep a timer and a window procedure of a module that is leaving.
  HideSplashWindow();
  if (!m_attached) return CWinApp::ExitInstance();
  m_attached = false;
  Ambrel::Macro::RemoveDialogSolve();
  if (SolveContext* context = GetSolveContext()) context->pause = nullptr;
  SetupSolveContext(m_module, 0);
  Ambrel::RemoveAddinHooks();
  CSolverDialog::SetDecimalSeparatorSource(nullptr);
  ClearDialogPositions();
  Excel::UnregisterEventHookClass();
  g_module.Term();
  return CWinApp::ExitInstance();
}

CString GetAddinModuleFullPath() {
  wchar_t path[512] = {};
  HMODULE module = theApp.GetModule() ? theApp.GetModule() : Ambrel::GetAddinModule();
  DWORD length = GetModuleFileNameW(module, path, 512);
  if (length == 0 || length >= 512) return CString();
  return CString(path);
}
