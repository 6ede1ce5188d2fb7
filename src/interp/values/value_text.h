// Values as text: the text join & and the texts of numbers, Booleans and strings that the join
// and the text functions use. Numbers are written as the spreadsheet's General format writes
// them: up to 15 significant digits, no trailing zeros, exponent form from 1E+15 up and below
// 1E-9.
#pragma once
#include <string>

#include "interp/values/typed_value.h"

namespace interp {

// The longest text a value may hold.
constexpr size_t kMaxTextLength = 32767;

std::wstring GeneralNumberText(double x);

// Appends the text of a scalar or String value; false (nothing appended) for the kinds that have
// no text of their own (text blocks, ranges, errors).
bool AppendValueText(const TypedValue& value, std::wstring& out);

// The text of a value as a String in the result slot ("TRUE"/"FALSE", numbers as above, a String
// itself, the empty text for every other kind).
const TypedValue& ValueToText(const TypedValue& value);

// x & y in the result slot.
const TypedValue& ConcatValues(const TypedValue& x, const TypedValue& y);

}  // namespace interp
