// The model functions and the simulation functions of results and progress.
#pragma once

#include "interp/uncertainty/functions/simulation_support.h"

namespace interp::simulation {

R EvalZymCon(C call);     // zymcon, zymengine: the Integer 0
R EvalZymVar(C call);     // the number of cells argument 1 refers to
R EvalZymObj(C call);     // argument 1
R EvalZymOption(C call);  // zymoption, zymmodel: argument 2
R EvalZymOutput(C call);  // argument 1 when it is the only one, else 0
R EvalZymCollect(C call);  // the collection row {1} during the dependency scan, else 0
R EvalZymCertify(C call);
R EvalZymCurrentTrial(C call);
R EvalZymCurrentSim(C call);

}  // namespace interp::simulation
