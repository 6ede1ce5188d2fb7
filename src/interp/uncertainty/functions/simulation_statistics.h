// Statistics of simulated quantities and the cb. result functions.
#pragma once

#include "interp/uncertainty/functions/simulation_support.h"

namespace interp::simulation {

// The entry protocol of the functions that read trial values: true when the slot holds the
// answer (the structure merge without trials; during the dependency scan an empty dependency
// value when an argument depends on the model, else the Integer 0).
bool StatisticEntry(C call);

R EvalSimulationStatistic(C call);  // ids 1339 to 1350 and 1370 to 1379
R EvalCbResult(C call);             // ids 1251 to 1254
R EvalCbRunPreferences(C call);     // #NAME?
R EvalCbIterations(C call);         // #NAME?, the Integer 0 during the dependency scan

}  // namespace interp::simulation
