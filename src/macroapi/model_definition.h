// The bodies of SolvOK and SolvOKDialog: the objective, goal, target value, variable cells and
// engine of the active sheet's model, each argument checked by itself and queued as its hidden name.
#pragma once

#include <ole2.h>

#include <cstdint>

namespace Ambrel::Macro {

// SetCell, MaxMinVal, Valueof, ByChange, Engine, EngineDesc. 0, or the position of the first
// argument refused (1 to 6), or kNamesRefused when the spreadsheet refused to write the names.
int32_t RunSolvOK(const VARIANT* arguments);
// The same, then the Solver Parameters dialog on the result; 1 after a failure.
int32_t RunSolvOKDialog(const VARIANT* arguments);

// SolvOK's answer when every argument was accepted but the spreadsheet refused the names' batch.
inline constexpr int32_t kNamesRefused = 7;

}  // namespace Ambrel::Macro
