// Coercion of an argument value to what a type letter needs: a number, a boolean, a text or a
// grid of numbers. The value is already dereferenced (no Ref or SRef here).
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "xlcall.h"

namespace sheet::capi::detail {

// Why a value cannot be used. `passOn` marks an error value given as the argument, which becomes
// the call's result; otherwise the result is #VALUE!.
struct Refusal {
  int errorCode = xlerrValue;
  std::string reason;
  bool passOn = false;
};

template <class T>
using Coerced = std::variant<T, Refusal>;

struct NumberGrid {
  long long rows = 0;
  long long columns = 0;
  std::vector<double> values;  // row after row
};

Coerced<double> ToNumber(const XLOPER12& value);
Coerced<bool> ToBoolean(const XLOPER12& value);
Coerced<std::wstring> ToText(const XLOPER12& value);
Coerced<NumberGrid> ToNumberGrid(const XLOPER12& value);

// The general format of a number as a text ("1.5", "1E+20").
std::wstring NumberToText(double number);

}  // namespace sheet::capi::detail
