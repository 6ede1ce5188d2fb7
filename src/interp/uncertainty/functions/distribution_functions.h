// The add-in's own distribution functions: one protocol for every member of the distribution
// table, and the property rows (shift, truncation, name, correlation, lock, seed, collection)
// that a call carries after its shape parameters.
#pragma once
#include <cstdint>

#include "interp/uncertainty/functions/simulation_support.h"

namespace interp::simulation {

// The member of the call's id: a structure value in the structure passes without a simulation,
// the registration during the dependency scan, otherwise one draw per trial.
R EvalDistribution(C call);

// The distribution mark of the call's entry (the structure passes).
void MarkUncertainFunction(C call);
// The registration: entry code and class 4, then the property rows from `firstProperty`; the
// slot an empty dependency value, or #NUM! for a refused row.
R RecordUncertainFunction(C call, int32_t code, int32_t firstProperty);

// Shift and truncation rows before a draw; false for a row it refuses. Bounds are recorded on the
// call's entry.
bool ApplyDrawProperties(C call, int32_t firstProperty, double& shift, double& lower, double& upper);
// The other rows during the registration; false for a row it refuses.
bool ApplyScanProperties(C call, int32_t firstProperty);

}  // namespace interp::simulation
