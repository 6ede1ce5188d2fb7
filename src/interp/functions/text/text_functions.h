// The text functions. CHAR, CODE, CONCATENATE, EXACT, LEFT, LEN, LOWER, MID, REPLACE, RIGHT, T,
// UPPER and VALUE are computed here; CLEAN, DOLLAR, FIND, FIXED, PROPER, REPT, SEARCH, SUBSTITUTE,
// TEXT and TRIM are asked of the spreadsheet through the library's host (a failed call is
// #VALUE!). A value's text is the spreadsheet's (numbers in General format); letter case and
// case-blind comparison follow the spreadsheet's mapping of every letter. In the structure passes
// every argument is nonsmooth.
#pragma once

#include "interp/functions/core/function_library.h"

namespace interp {

enum class TextFunction : int32_t {
  Char, Clean, Code, Concatenate, Dollar, Exact, Find, Fixed, Left, Len, Lower, Mid, Proper, Replace, Rept, Right,
  Search, Substitute, T, Text, Trim, Upper, Value,
};

const TypedValue& EvalText(const FunctionCall& call, TextFunction function);

}  // namespace interp
