// Text functions beyond the core set: CLEAN and REPLACE, and the number-to-text conversions
// DOLLAR and FIXED (rounded, then shown through the number-format engine).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "functions/builtins.h"
#include "sheet/numfmt.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;

Operand Clean(CallContext& c) {
  std::wstring out;
  for (wchar_t ch : c.Text(0))
    if (ch >= 32) out += ch;
  return Value::Str(std::move(out));
}

Operand Replace(CallContext& c) {
  const std::wstring& t = c.Text(0);
  const double start = std::trunc(c.Number(1)), count = std::trunc(c.Number(2));
  if (start < 1 || count < 0) return Err(ErrorCode::Value);
  const size_t s = start > double(t.size()) ? t.size() : size_t(start) - 1;
  const size_t k = count > double(t.size() - s) ? t.size() - s : size_t(count);
  return Value::Str(t.substr(0, s) + c.Text(3) + t.substr(s + k));
}

// The value rounded half away from zero to `decimals` places (to the left when negative), after
// cutting it to 15 significant digits.
double RoundTo(double x, int decimals) {
  char buf[40];
  const double p = std::pow(10.0, std::abs(decimals));
  if (decimals >= 0 && !std::isfinite(x * p)) return x;  // no digits at those places to round
  std::snprintf(buf, sizeof buf, "%.15g", decimals >= 0 ? x * p : x / p);
  const double r = std::round(std::strtod(buf, nullptr));
  return decimals >= 0 ? r / p : r * p;
}

// The number part of a format code with thousands groups (or not) and `decimals` places.
std::wstring NumberCode(bool groups, int decimals) {
  std::wstring code = groups ? L"#,##0" : L"0";
  if (decimals > 0) code += L"." + std::wstring(size_t(decimals), L'0');
  return code;
}

// The text of a number shown through a format holds at most 255 characters: a number too large for
// that (1E+308 has 309 digits) is #VALUE!, not a text.
constexpr size_t kMaxFormattedLength = 255;

Operand Formatted(double rounded, const std::wstring& code) {
  if (!std::isfinite(rounded)) return Err(ErrorCode::Num);
  std::wstring text = FormatNumber(rounded, code);
  if (text.size() > kMaxFormattedLength) return Err(ErrorCode::Value);
  return Value::Str(std::move(text));
}

Operand Dollar(CallContext& c) {
  const double d = c.IsMissing(1) ? 2 : std::trunc(c.Number(1));
  if (d > 127) return Err(ErrorCode::Value);
  const int decimals = int(std::max(d, -127.0));
  const std::wstring n = L"$" + NumberCode(true, decimals);
  return Formatted(RoundTo(c.Number(0), decimals), n + L";(" + n + L")");
}

Operand Fixed(CallContext& c) {
  const double d = c.IsMissing(1) ? 2 : std::trunc(c.Number(1));
  if (d > 127) return Err(ErrorCode::Value);
  const int decimals = int(std::max(d, -127.0));
  const bool noCommas = !c.IsMissing(2) && c.Boolean(2);
  return Formatted(RoundTo(c.Number(0), decimals), NumberCode(!noCommas, decimals));
}

}  // namespace

std::span<const BuiltinDef> TextFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"CLEAN", 1, 1, {K::Text}, false, Clean},
      {L"DOLLAR", 1, 2, {K::Number}, false, Dollar},
      {L"FIXED", 1, 3, {K::Number, K::Number, K::Boolean}, false, Fixed},
      {L"REPLACE", 4, 4, {K::Text, K::Number, K::Number, K::Text}, false, Replace},
  };
  return table;
}

}  // namespace sheet::builtin
