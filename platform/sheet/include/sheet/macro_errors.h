// Numbers of the macro language's errors that end every running procedure and script, not only the
// one they arose in (sheet/module_code.h, sheet/object_script.h).
#pragma once

namespace sheet {

inline constexpr long kOutOfStackSpace = 28;  // procedures nested past the runner's limit
inline constexpr long kOutOfMemory = 7;
inline constexpr long kCodeInterrupted = 18;  // the break key stopped the procedure

}  // namespace sheet
