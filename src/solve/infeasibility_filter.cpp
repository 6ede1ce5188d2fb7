// The infeasibility filter: an irreducible set of conflicting constraints.
#include "solve/run_driver.h"

int32_t RunInfeasibilityFilter(EngineEntryPoint, EngineRunRecord* run) {
  return StrategyUnavailable(run, L"the infeasibility filter is not available in this build");
}
