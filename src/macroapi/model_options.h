// The bodies of SolvModel (the fourteen model options of the Solver Model dialog), SolvModelCheck
// (the model diagnosis) and SolvReset (an empty model, every engine's defaults, default model
// options and the first engine).
#pragma once

#include <ole2.h>

#include <cstdint>

namespace Ambrel::Macro {

// 0, the position of the first refused argument, or -1 after a failure.
int32_t RunSolvModel(const VARIANT* arguments);
// 0; 1 when Transformed does not convert to a Boolean; -1 after a failure.
int32_t RunSolvModelCheck(const VARIANT* arguments);
// 0, or -1 after a failure.
int32_t RunSolvReset();

// The options of a newly made Solver Model dialog, written as SolverModel writes them.
int32_t WriteDefaultModelOptions();

}  // namespace Ambrel::Macro
