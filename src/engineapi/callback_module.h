// How an engine finds the callbacks: the host names, once per process and before any engine's
// Load, the module that exports ordinals 11 to 53 (the add-in itself); engines resolve their
// table from it by ordinal, exactly as an engine library would from the add-in's module.
#pragma once

#include "engineapi/callbacks.h"
#include "win32/api.h"

namespace engine_api_detail {
inline HMODULE& CallbackModuleSlot() {
  static HMODULE module = nullptr;
  return module;
}
template <typename Fn>
void Resolve(HMODULE module, int ordinal, Fn& out) {
  out = reinterpret_cast<Fn>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
}
}  // namespace engine_api_detail

// Set by the host before it loads an engine; null clears it.
inline void SetEngineCallbackModule(HMODULE module) { engine_api_detail::CallbackModuleSlot() = module; }
inline HMODULE EngineCallbackModule() { return engine_api_detail::CallbackModuleSlot(); }

// Resolves every callback from the callback module; false when no module is set or when one of
// the callbacks every engine relies on (sizes, bounds, evaluation, progress) is missing.
inline bool BindEngineCallbacks(EngineCallbacks& table) {
  using engine_api_detail::Resolve;
  HMODULE m = EngineCallbackModule();
  table = EngineCallbacks{};
  if (!m) return false;
  Resolve(m, kHostSetupProblem, table.setupProblem);
  Resolve(m, kHostEndProblem, table.endProblem);
  Resolve(m, kHostGetEngineIndex, table.getEngineIndex);
  Resolve(m, kHostGetFeatureFlags, table.getFeatureFlags);
  Resolve(m, kHostGetEngineInfo, table.getEngineInfo);
  Resolve(m, kHostEvalFunctions, table.evalFunctions);
  Resolve(m, kHostEvalFunctionsStep, table.evalFunctionsStep);
  Resolve(m, kHostGetBounds, table.getBounds);
  Resolve(m, kHostGetIntVector, table.getIntVector);
  Resolve(m, kHostGetVarTypes, table.getVarTypes);
  Resolve(m, kHostGetAlldifferentGroups, table.getAlldifferentGroups);
  Resolve(m, kHostGetConeStructure, table.getConeStructure);
  Resolve(m, kHostGetInitialValues, table.getInitialValues);
  Resolve(m, kHostReserved25, table.reserved25);
  Resolve(m, kHostGetIntInfo, table.getIntInfo);
  Resolve(m, kHostGetDoubleOption, table.getDoubleOption);
  Resolve(m, kHostGetIntLimit, table.getIntLimit);
  Resolve(m, kHostGetNames, table.getNames);
  Resolve(m, kHostGetNamedInt, table.getNamedInt);
  Resolve(m, kHostGetNamedDouble, table.getNamedDouble);
  Resolve(m, kHostAdjustSlacks, table.adjustSlacks);
  Resolve(m, kHostProgress, table.progress);
  Resolve(m, kHostStoreReportData, table.storeReportData);
  Resolve(m, kHostPutStringTable, table.putStringTable);
  Resolve(m, kHostEvalTwoVariables, table.evalTwoVariables);
  Resolve(m, kHostEvalOneVariable, table.evalOneVariable);
  Resolve(m, kHostEvalObjectiveGradient, table.evalObjectiveGradient);
  Resolve(m, kHostGetLinearCoefficients, table.getLinearCoefficients);
  Resolve(m, kHostGetQuadraticObjective, table.getQuadraticObjective);
  Resolve(m, kHostEvalJacobian, table.evalJacobian);
  Resolve(m, kHostEnumDependents, table.enumDependents);
  Resolve(m, kHostEvalHessian, table.evalHessian);
  Resolve(m, kHostLocalSolve, table.localSolve);
  Resolve(m, kHostAlloc, table.alloc);
  Resolve(m, kHostFree, table.free);
  Resolve(m, kHostStoreSolutions, table.storeSolutions);
  return table.getIntInfo && table.getBounds && table.evalFunctions && table.progress && table.reserved25;
}
