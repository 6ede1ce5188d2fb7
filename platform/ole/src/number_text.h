// Numbers, booleans and dates as text, with the separators of a locale: the parsing and formatting
// rules behind VariantChangeType and the Var*FromStr / VarBstrFrom* helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ole2.h"

namespace ole {

struct NumberFormat {
  wchar_t decimal = L'.';
  wchar_t thousand = L',';
};
// LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and 0: the user's settings
// (win32::GetLocaleSettings); any other LCID: the separators of its language.
NumberFormat FormatFor(LCID lcid);

// A parsed number: exact when the text was an integer that fits 64 bits.
struct ParsedNumber {
  double real = 0;
  bool isInteger = false;
  bool negative = false;
  uint64_t magnitude = 0;  // the integer's magnitude when isInteger
};
// Spaces around, a sign, digits with thousands separators in the integer part, the decimal separator,
// an exponent (E or D); "&H" hexadecimal and "&O" octal. Nothing when the text is not a number.
std::optional<ParsedNumber> ParseNumber(std::wstring_view text, const NumberFormat& format);

// The shortest text that reads back to the same double, in fixed notation for exponents from -5 to
// 14 and as "1.5E+20" beyond, with the locale's decimal separator.
std::wstring FormatReal(double value, const NumberFormat& format);

// "True"/"False" (any case, spaces around); nothing otherwise.
std::optional<bool> ParseBoolWord(std::wstring_view text);

// Dates: days since 1899-12-30, the fraction the time of day (for negative dates the fraction still
// counts forward from midnight).
std::optional<DATE> ParseDate(std::wstring_view text);
std::wstring FormatDate(DATE value);
bool DateInRange(double value);

}  // namespace ole
