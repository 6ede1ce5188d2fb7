// Trial values read from worksheet data: zymslurp (a column of a data table, trial by trial),
// zymsip (the cells of a range in row-major order) and zymsimparam (an element by the current
// simulation number).
#pragma once

#include "interp/uncertainty/functions/simulation_support.h"

namespace interp::simulation {

R EvalSlurp(C call);
R EvalSip(C call);
R EvalSimulationParameter(C call);  // zymsimparam, risksimtable and xlsim_param

}  // namespace interp::simulation
