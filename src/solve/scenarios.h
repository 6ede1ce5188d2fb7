// Scenario data of models with robust_num 1 or 2: the change cells (scen_change), one value array
// per scenario (scen_value1, scen_value2 ...), applying and storing a scenario in the cells, and
// writing the arrays back to their hidden names when the problem ends.
#pragma once

#include <cstdint>

struct SolveContext;

// Reads scen_num, scen_change and the value arrays; drops everything and fails on a negative count,
// a missing or empty scen_change, or an array of the wrong size.
bool ReadScenarios(SolveContext& context);
void FreeScenarios(SolveContext& context);
int32_t ScenarioCount(const SolveContext& context);
// Writes scenario i's values (0-based) into the change cells.
bool ApplyScenario(SolveContext& context, int32_t scenario);
// Reads the change cells into scenario i's array.
bool StoreScenario(SolveContext& context, int32_t scenario);
// Copies between scenario i's values and `values` for the change cells whose variable number lies
// in [first, first + count): values[number - first]. A value that is not a number reads as 0.
void ReadScenarioPart(const SolveContext& context, int32_t scenario, int32_t first, int32_t count, double* values);
void WriteScenarioPart(SolveContext& context, int32_t scenario, int32_t first, int32_t count, const double* values);
// Every scenario's array to its scen_value name; true when every write succeeded.
bool WriteBackScenarios(SolveContext& context);
