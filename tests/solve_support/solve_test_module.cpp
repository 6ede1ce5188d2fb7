// A module built like the add-in as far as the solve core goes: it links the solve core, exports
// the engine callbacks by ordinal and carries the add-in's string table; a few named exports let a
// test arrange what Solve and the later layers would (Application object, pause answers, engine
// slots, restore, the size record).
#include <windows.h>

#include <cwchar>

#include "addin_resources.inc"
#include "hostbridge/excel_application.h"
#include "solve/callback_exports.h"
#include "solve/cell_transfer.h"
#include "solve/solve_context.h"
#include "solve_support/solve_control.h"

namespace {

class ScriptedPause : public TrialSolutionPause {
 public:
  int32_t answer = 0;
  SolveTestPauseLog log{};
  int32_t Show(int32_t reason, int32_t stopCode) override {
    ++log.count;
    log.lastReason = reason;
    log.lastStopCode = stopCode;
    return answer;
  }
};

ScriptedPause g_pause;

BOOL ModuleEntry(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetupSolveContext(module, 1);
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

void SolveTest_SetPause(int32_t answer) {
  SolveContext* context = GetSolveContext();
  if (!context) return;
  g_pause.log = {};
  g_pause.answer = answer;
  context->pause = answer < 0 ? nullptr : &g_pause;
}

SolveTestPauseLog SolveTest_PauseLog() { return g_pause.log; }

void SolveTest_SetSlot(int32_t index, int32_t features, int32_t capabilities, int32_t maxVariables,
                       int32_t maxConstraints, int32_t current) {
  SolveContext* context = GetSolveContext();
  if (!context || index < 0 || index >= kEngineSlotCount) return;
  EngineSlot& slot = context->slots[static_cast<size_t>(index)];
  slot.features = features;
  slot.capabilities = capabilities;
  slot.maxVariables = maxVariables;
  slot.maxConstraints = maxConstraints;
  if (current) context->currentEngine = index;
}

int32_t SolveTest_Restore() {
  SolveContext* context = GetSolveContext();
  return context ? RestoreOriginalValues(*context) : 0;
}

int32_t SolveTest_Discard() {
  SolveContext* context = GetSolveContext();
  if (!context) return 0;
  DiscardOriginalValues(*context);
  return 1;
}

int32_t SolveTest_StoreSizes(int32_t* four) {
  SolveContext* context = GetSolveContext();
  if (!context) return 13;
  const int32_t rc = StoreProblemSizes(context);
  if (const auto* buffer = static_cast<const int32_t*>(GetSolveBuffer(0)))
    for (int i = 0; i < 4; ++i) four[i] = buffer[i];
  return rc;
}

int32_t SolveTest_StatusLine(wchar_t* buffer, int32_t size) {
  SolveContext* context = GetSolveContext();
  if (!context || size <= 0) return 0;
  std::wcsncpy(buffer, context->status.lastLine.c_str(), static_cast<size_t>(size - 1));
  buffer[size - 1] = 0;
  return static_cast<int32_t>(context->status.lastLine.size());
}

int32_t SolveTest_ResolveCount(int32_t count) {
  SolveContext* context = GetSolveContext();
  if (!context) return 0;
  context->progress.resolveCount = count;
  return 1;
}

}  // extern "C"

namespace {
const WIN32_EXPORT kExports[] = {
    AMBREL_ENGINE_CALLBACK_EXPORTS,
    {0, "SolveTest_Attach", WIN32_PROC(SolveTest_Attach)},
    {0, "SolveTest_SetPause", WIN32_PROC(SolveTest_SetPause)},
    {0, "SolveTest_PauseLog", WIN32_PROC(SolveTest_PauseLog)},
    {0, "SolveTest_SetSlot", WIN32_PROC(SolveTest_SetSlot)},
    {0, "SolveTest_Restore", WIN32_PROC(SolveTest_Restore)},
    {0, "SolveTest_Discard", WIN32_PROC(SolveTest_Discard)},
    {0, "SolveTest_StoreSizes", WIN32_PROC(SolveTest_StoreSizes)},
    {0, "SolveTest_StatusLine", WIN32_PROC(SolveTest_StatusLine)},
    {0, "SolveTest_ResolveCount", WIN32_PROC(SolveTest_ResolveCount)},
};
const WIN32_RESOURCE kResources[] = {AMBREL_ADDIN_RESOURCES};
}  // namespace

WIN32_DECLARE_MODULE(ModuleEntry, kExports, kResources)
