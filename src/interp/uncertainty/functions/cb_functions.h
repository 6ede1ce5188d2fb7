// The cb. compatibility distribution functions (ids 1201 to 1228).
#pragma once

#include "interp/uncertainty/functions/simulation_support.h"

namespace interp::simulation {

R EvalCbFunction(C call);

}  // namespace interp::simulation
