// Multistart: the local engine run from many sampled start points.
#include "solve/run_driver.h"

int32_t RunMultistart(EngineEntryPoint, EngineRunRecord* run) {
  return StrategyUnavailable(run, L"multistart is not available in this build");
}
