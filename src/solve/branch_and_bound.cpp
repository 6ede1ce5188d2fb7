// Branch and bound over the integer variables, around the engine's solve entry.
#include "solve/run_driver.h"

int32_t RunBranchAndBound(EngineEntryPoint, EngineRunRecord* run) {
  return StrategyUnavailable(run, L"branch and bound over integer variables is not available in this build");
}
