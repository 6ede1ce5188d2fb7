// The property functions (ids 1352 to 1359 and 1366).
#pragma once

#include "interp/uncertainty/functions/simulation_support.h"

namespace interp::simulation {

R EvalPropertyFunction(C call);

}  // namespace interp::simulation
