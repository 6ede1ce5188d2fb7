// The argument rule of the functions that compute on plain numbers only (rounding, integer,
// combinatorial and matrix functions): the first error argument is the result; texts are read as
// numbers, as the spreadsheet reads them; in the structure passes every dependence becomes
// nonsmooth; derivative, interval, per-trial and range arguments are refused with #VALUE!.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "interp/values/interpreter_context.h"

namespace interp {

// True with the arguments' numbers in out (an omitted or empty argument is 0); false when the
// result is already in the context's result slot.
bool ReadPlainArguments(std::initializer_list<const TypedValue*> arguments, double* out, InterpreterContext* context);

// One value as a plain number (kinds 0 to 4, or a text that reads as a number); false otherwise.
bool PlainNumberOf(const TypedValue& value, double& out);

// The real truncated toward zero into an int, refusing NaN, infinities and values outside the int
// range; the 64-bit form likewise.
bool WholeInt(double x, int32_t& out);

}  // namespace interp
