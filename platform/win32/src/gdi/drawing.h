// What the drawing code offers the rest of the stand-in.
#pragma once

#include <string_view>

#include "win32/user.h"

namespace win32::detail {
// DeleteObject of a brush, pen or font; false when the handle is none of those.
bool DeleteDrawingObject(HGDIOBJ object);
// The fixed metrics: a character is (height * 6 + 12) / 13 pixels wide.
SIZE MeasureText(LONG fontHeight, std::wstring_view text);
// Drops a destroyed window's paint log and pixels.
void ForgetWindowDrawing(HWND hwnd);
}  // namespace win32::detail
