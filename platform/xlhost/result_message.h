// The message an add-in gives a solve's result code, read from the add-in module's own string
// table, as its Solver Results dialog shows it: text 1300 + code for codes 0 to 24, text 1747 for
// 999. A code without a plain text there (a module without those strings, a text that is only a
// format such as that of code 12) has no message.
#pragma once
#include <string>

#include "windows.h"

namespace xlhost {

std::wstring ResultMessage(HMODULE addin, int code);

}  // namespace xlhost
