// The splash window shown while the spreadsheet starts; it closes itself after 2000 ms.
#pragma once

#include "windows.h"

bool ShowSplashWindow();
void HideSplashWindow();
HWND GetSplashWindow();  // null when none is shown
