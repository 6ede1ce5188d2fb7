// A module built like the add-in as far as the solve core and the interpreter bridge go: the solve
// core with its callback exports by ordinal, the add-in's string table, and the interpreter bridge
// installed in the solve context as the add-in installs it. The tests reach the bridge object
// itself through one named export, so that each entry can be called as the core calls it.
#include <windows.h>

#include "addin_resources.inc"
#include "hostbridge/excel_application.h"
#include "interp/frontend/interpreter_bridge.h"
#include "modelformat/run_in_excel.h"
#include "solve/callback_exports.h"
#include "solve/solve_context.h"
#include "solve/solve_entry.h"

namespace {

BOOL ModuleEntry(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetupSolveContext(module, 1);
    if (SolveContext* context = GetSolveContext()) interp::InstallInterpreterBridge(*context);
  }
  if (reason == DLL_PROCESS_DETACH) {
    Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
    SetupSolveContext(module, 0);
  }
  return TRUE;
}

}  // namespace

extern "C" {

SolveContext* SolveTest_Attach(IDispatch* application) {
  Excel::g_excelApp.AttachDispatch(application, FALSE);
  SolveContext* context = GetSolveContext();
  if (context) context->application = application;
  return context;
}

int32_t SolveTest_RunInExcel(int32_t action) {
  try {
    return Ambrel::RunInExcel(action);
  } catch (...) {
    return 99999;
  }
}

const void* SolveTest_Buffer(int32_t index) { return GetSolveBuffer(index); }

interp::InterpreterBridge* BridgeTest_Bridge() {
  SolveContext* context = GetSolveContext();
  return context ? dynamic_cast<interp::InterpreterBridge*>(context->ownInterpreter.get()) : nullptr;
}

}  // extern "C"

namespace {
const WIN32_EXPORT kExports[] = {
    AMBREL_SOLVE_EXPORTS,
    AMBREL_ENGINE_CALLBACK_EXPORTS,
    {0, "SolveTest_Attach", WIN32_PROC(SolveTest_Attach)},
    {0, "SolveTest_RunInExcel", WIN32_PROC(SolveTest_RunInExcel)},
    {0, "SolveTest_Buffer", WIN32_PROC(SolveTest_Buffer)},
    {0, "BridgeTest_Bridge", WIN32_PROC(BridgeTest_Bridge)},
};
const WIN32_RESOURCE kResources[] = {AMBREL_ADDIN_RESOURCES};
}  // namespace

WIN32_DECLARE_MODULE_PACKED(ModuleEntry, kExports, kResources, ambrel_resources::kPackedResources,
                            ambrel_resources::kPackedBlock)
