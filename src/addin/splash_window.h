// The splash window shown while the spreadsheet starts: a captionless pop-up showing bitmap 161 at
// the bitmap's own size; it closes itself after 2000 ms. The window's user data is the picture it
// shows.
#pragma once

#include "windows.h"

inline constexpr UINT kSplashBitmapId = 161;

bool ShowSplashWindow();
void HideSplashWindow();
HWND GetSplashWindow();  // null when none is shown
