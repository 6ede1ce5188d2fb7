// The one clock behind GetTickCount, GetSystemTime/GetLocalTime, Sleep, message times and timers.
#pragma once

#include "win32/types.h"

namespace win32::detail {

ULONGLONG NowTickMs();
long long NowUnixMs();
// Moves a driven clock forward (no-op on the real clock); used by Sleep and GetMessage.
void AdvanceDrivenClock(ULONGLONG milliseconds);

}  // namespace win32::detail
