// The twelve conversions between binary, octal, decimal and hexadecimal notation. Binary, octal
// and hexadecimal numbers have at most ten digits; negative numbers are written in ten-digit
// two's complement (10, 30 and 40 bits). An input may be a text of the digits of its base (a
// decimal input: a number text); binary and octal inputs given as numbers have their decimal
// digits read as digits of the base. Every double is checked before it becomes an integer: NaN,
// infinities and values out of range give #NUM!.
#include <cmath>
#include <cstdint>
#include <string>
#include <cwctype>

#include "interp/functions/engineering/engineering.h"
#include "interp/values/error_codes.h"
#include "interp/values/operand_rules.h"

namespace interp {

namespace {

const TypedValue& Fail(InterpreterContext* context, int32_t n) {
  return context->Result().SetError(n);
}

constexpr bool NumberKind(int32_t k) {
  return k == kKindEmpty || k == kKindInteger || k == kKindReal;
}

// The decimal text of a whole number x in [lo, hi], or false.
bool WholeText(double x, double lo, double hi, std::wstring& text) {
  if (!(x >= lo && x <= hi) || x != std::trunc(x)) return false;
  text = std::to_wstring(static_cast<int64_t>(x));
  return true;
}

// The value of digits in a base (letters for 16), or false for another character.
bool DigitsValue(const std::wstring& text, int32_t base, double& v) {
  v = 0;
  for (wchar_t ch : text) {
    int32_t d;
    if (ch >= L'0' && ch <= L'9')
      d = ch - L'0';
    else if (base == 16 && ch >= L'A' && ch <= L'F')
      d = ch - L'A' + 10;
    else if (base == 16 && ch >= L'a' && ch <= L'f')
      d = ch - L'a' + 10;
    else
      return false;
    if (d >= base) return false;
    v = v * base + d;
  }
  return true;
}

// The digits of a binary or octal input: a text as it is, a number by its decimal digits.
bool InputText(const TypedValue& x, double largest, std::wstring& text) {
  if (x.kind() != kKindString) return WholeText(x.real(), 0, largest, text);
  text = x.text();
  return true;
}

// The input value of a conversion from base `from` (to base `to`, which decides the negative
// leading digits of octal and hexadecimal inputs). False when the input is no number of the base.
bool ReadInput(const TypedValue& x, int32_t from, int32_t to, double& v) {
  std::wstring text;
  switch (from) {
    case 2:
      if (!InputText(x, 1111111111, text) || text.size() > 10 || !DigitsValue(text, 2, v)) return false;
      if (v > 511) v -= 1024;
      return true;
    case 8: {
      if (!InputText(x, 7777777777.0, text) || text.size() > 10 || !DigitsValue(text, 8, v)) return false;
      const bool negative = text.size() == 10 && (to == 2 ? text[0] == L'7' : text[0] >= L'4');
      if (negative) v -= 1073741824.0;  // 8^10
      return true;
    }
    case 16: {
      if (x.kind() == kKindString)
        text = x.text();
      else if (!WholeText(x.real(), INT32_MIN, INT32_MAX, text))
        return false;
      if (text.size() > 10 || !DigitsValue(text, 16, v)) return false;
      const wchar_t lead = text.empty() ? L'0' : static_cast<wchar_t>(std::towupper(text[0]));
      const bool negative = text.size() == 10 && (to == 2 || to == 8 ? lead == L'F' : (lead >= L'8' && lead <= L'9') || lead >= L'A');
      if (negative) v -= 1099511627776.0;  // 16^10
      return true;
    }
    default:
      v = x.real();
      return true;
  }
}

// Whether v lies in the range the conversion accepts.
bool InRange(double v, int32_t from, int32_t to) {
  if (to == 2) return v >= -512 && v <= 511;
  if (to == 8 && from == 10) return v > -536870913.0 && v < 536870912.0;
  if (to == 8 && from == 16) return v >= -536870912.0 && v <= 536870911.0;
  if (to == 16 && from == 10) return v > -549755813889.0 && v < 549755813888.0;
  return std::isfinite(v);
}

// The ten-digit two's complement digits of n in base 2, 8 or 16.
std::wstring Digits(int64_t n, int32_t base) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  uint64_t u;
  if (base == 2)
    u = static_cast<uint64_t>(n < 0 ? n + 1024 : n);
  else if (base == 8)
    u = static_cast<uint32_t>(static_cast<int32_t>(n));
  else
    u = static_cast<uint64_t>(n);
  std::wstring out;
  do {
    out.insert(out.begin(), kDigits[u % static_cast<uint64_t>(base)]);
    u /= static_cast<uint64_t>(base);
  } while (u != 0);
  if (out.size() > 10) out.erase(0, out.size() - 10);
  return out;
}

}  // namespace

const TypedValue& EvalBaseConversion(const FunctionCall& call, int32_t from, int32_t to) {
  InterpreterContext* c = call.context;
  if (MergeStructureOrTakeError(call)) return c->Result();
  const TypedValue& x = call.arg(0);
  // A text is read as digits of the base, or from decimal as a number text.
  TypedValue number(c);
  const TypedValue* input = &x;
  if (from == 10 && x.kind() == kKindString) {
    if (!ConvertText(x, number)) return Fail(c, kSheetErrorValue);
    input = &number;
  } else if (!NumberKind(x.kind()) && x.kind() != kKindString) {
    return Fail(c, kSheetErrorValue);
  }
  // An empty number of places is left out, as an omitted one: BIN2HEX(1110,) is "E".
  const bool places = call.count > 1 && call.arg(1).kind() != kKindOmitted;
  if (places && !NumberKind(call.arg(1).kind())) return Fail(c, kSheetErrorValue);
  double v;
  if (!ReadInput(*input, from, to, v) || !InRange(v, from, to)) return Fail(c, kSheetErrorNum);
  if (to == 10) return c->Result().SetReal(v);
  const int64_t n = static_cast<int64_t>(std::trunc(v));
  const bool negative = from == 10 ? (to == 2 ? n < 0 : input->real() < 0) : v < 0;
  std::wstring text = Digits(n, to);
  if (places) {
    const double p = std::trunc(call.arg(1).real());
    if (!(p > 0 && p <= 10) || (p < static_cast<double>(text.size()) && !negative)) return Fail(c, kSheetErrorNum);
    if (!negative) text.insert(0, static_cast<size_t>(p) - text.size(), L'0');
  }
  return c->Result().SetString(text);
}

}  // namespace interp
