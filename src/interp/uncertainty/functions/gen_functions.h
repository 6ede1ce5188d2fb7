// The gen_ compatibility functions (ids 1101 to 1117) and xlsim_param (1150).
#pragma once

#include "interp/uncertainty/functions/simulation_support.h"

namespace interp::simulation {

R EvalGenFunction(C call);

}  // namespace interp::simulation
