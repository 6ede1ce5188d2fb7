// The worksheet functions of the simulation families (ids 1101 to 1406): the add-in's own
// distribution, property, statistic and model functions with their "risk" aliases, the gen_ and
// cb. compatibility families, and the functions that read trial values from worksheet data.
// Only the model functions (1401 to 1406) are known to the catalogue without a family bit.
#pragma once
#include <cstdint>

#include "interp/functions/core/function_library.h"

namespace interp {

// The body of a simulation-family id, null when the id has none.
FunctionBody FindSimulationBody(int16_t id);

}  // namespace interp
