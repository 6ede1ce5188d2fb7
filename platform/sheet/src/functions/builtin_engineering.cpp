// Engineering functions: conversions between binary, octal, decimal and hexadecimal (ten digits,
// negative numbers in ten-digit two's complement), CONVERT over its unit table, DELTA, GESTEP,
// the error function and the Bessel functions (Boost.Math).
#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <cmath>
#include <optional>

#include "functions/builtins.h"
#include "functions/number_only.h"
#include "functions/unit_table.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;

// Boost.Math reports a domain error, a pole or an overflow as NaN or infinity (#NUM!), not as an
// exception.
namespace bp = boost::math::policies;
using QuietPolicy = bp::policy<bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
                               bp::overflow_error<bp::ignore_error>, bp::evaluation_error<bp::ignore_error>,
                               bp::promote_double<false>>;

// ---- number bases

// The digits of a base-`base` argument: a text of at most ten digits or a whole number written
// out; the tenth digit's top half makes it negative (two's complement). nullopt (#NUM!) for
// anything else; `err` is set for an argument that is an error or a logical value.
std::optional<int64_t> ReadBaseNumber(const Value& v, int base, ErrorCode& err) {
  err = ErrorCode::Num;
  std::wstring text;
  if (v.IsError()) {
    err = v.error();
    return std::nullopt;
  }
  if (v.IsBoolean()) {
    err = ErrorCode::Value;
    return std::nullopt;
  }
  if (v.IsNumber()) {
    const double d = v.number();
    if (d < 0 || d != std::trunc(d) || d >= 1e10) return std::nullopt;
    text = std::to_wstring(int64_t(d));
  } else if (v.IsText()) {
    text = v.text();
  }
  if (text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (wchar_t ch : text) {
    int digit = -1;
    if (ch >= L'0' && ch <= L'9') digit = ch - L'0';
    else if (ch >= L'a' && ch <= L'f') digit = ch - L'a' + 10;
    else if (ch >= L'A' && ch <= L'F') digit = ch - L'A' + 10;
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  const int64_t span = int64_t(std::pow(base, 10));
  if (text.size() == 10 && value >= span / 2) value -= span;
  return value;
}

// A whole number in base `base`: ten digits of two's complement when negative, otherwise its
// digits padded to `places` when given. #NUM! outside the ten-digit range or when the digits do
// not fit the places.
Operand WriteBaseNumber(CallContext& c, double number, int base, size_t placesArg) {
  const int64_t span = int64_t(std::pow(base, 10));
  if (!(number >= double(-span / 2)) || !(number < double(span / 2))) return Err(ErrorCode::Num);
  int64_t value = int64_t(number);
  const bool negative = value < 0;
  if (negative) value += span;
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring out;
  do {
    out.insert(out.begin(), kDigits[value % base]);
    value /= base;
  } while (value > 0);
  if (!negative && !c.IsMissing(placesArg)) {
    const double places = std::trunc(c.Number(placesArg));
    if (places < 1 || places > 10 || double(out.size()) > places) return Err(ErrorCode::Num);
    out.insert(0, size_t(places) - out.size(), L'0');
  }
  return Value::Str(out);
}

template <int From, int To>
Operand BaseToBase(CallContext& c) {
  ErrorCode err;
  auto v = ReadBaseNumber(c.Scalar(0), From, err);
  if (!v) return Err(err);
  if (To == 10) return Value::Num(double(*v));
  return WriteBaseNumber(c, double(*v), To, 1);
}

// A decimal number: a number or a text that reads as one; a logical value is #VALUE!.
template <int To>
Operand DecimalToBase(CallContext& c) {
  const Value& v = c.Scalar(0);
  double d;
  ErrorCode err;
  if (v.IsBoolean()) return Err(ErrorCode::Value);
  if (!CoerceToNumber(v, d, err)) return Err(err);
  return WriteBaseNumber(c, std::trunc(d), To, 1);
}

// ---- the rest

// DELTA and GESTEP: the two numbers compared (the second 0 when left out; a logical value is
// #VALUE!).
template <bool Equal>
Operand Step(CallContext& c) {
  ErrorCode err;
  const Value none;
  const std::optional<double> a = OnlyNumber(c.Scalar(0), err);
  const std::optional<double> b = a ? OnlyNumber(c.IsMissing(1) ? none : c.Scalar(1), err) : a;
  if (!b) return Err(err);
  return Value::Num((Equal ? *a == *b : *a >= *b) ? 1 : 0);
}

Operand ErfFn(CallContext& c) {
  const double lower = boost::math::erf(c.Number(0), QuietPolicy());
  if (c.IsMissing(1)) return Num(lower);
  return Num(boost::math::erf(c.Number(1), QuietPolicy()) - lower);
}
Operand ErfcFn(CallContext& c) { return Num(boost::math::erfc(c.Number(0), QuietPolicy())); }

// The Bessel functions of whole orders n ≥ 0 (cut to whole numbers); Y and K need x > 0.
template <int Kind>
Operand Bessel(CallContext& c) {
  const double x = c.Number(0), n = std::trunc(c.Number(1));
  if (n < 0 || ((Kind == 'K' || Kind == 'Y') && x <= 0)) return Err(ErrorCode::Num);
  switch (Kind) {
    case 'I': return Num(boost::math::cyl_bessel_i(n, x, QuietPolicy()));
    case 'J': return Num(boost::math::cyl_bessel_j(n, x, QuietPolicy()));
    case 'K': return Num(boost::math::cyl_bessel_k(n, x, QuietPolicy()));
    default: return Num(boost::math::cyl_neumann(n, x, QuietPolicy()));
  }
}

Operand Convert(CallContext& c) {
  ErrorCode err;
  const std::optional<double> x = OnlyNumber(c.Scalar(0), err);
  if (!x) return Err(err);
  auto from = FindUnit(c.Text(1)), to = FindUnit(c.Text(2));
  if (!from || !to || from->quantity != to->quantity) return Err(ErrorCode::NA);
  return Num(ConvertUnits(*x, *from, *to));
}

}  // namespace

std::span<const BuiltinDef> EngineeringFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"BESSELI", 2, 2, {K::Number}, false, Bessel<'I'>},
      {L"BESSELJ", 2, 2, {K::Number}, false, Bessel<'J'>},
      {L"BESSELK", 2, 2, {K::Number}, false, Bessel<'K'>},
      {L"BESSELY", 2, 2, {K::Number}, false, Bessel<'Y'>},
      {L"BIN2DEC", 1, 1, {K::Scalar}, false, BaseToBase<2, 10>},
      {L"BIN2HEX", 1, 2, {K::Scalar, K::Number}, false, BaseToBase<2, 16>},
      {L"BIN2OCT", 1, 2, {K::Scalar, K::Number}, false, BaseToBase<2, 8>},
      {L"CONVERT", 3, 3, {K::Scalar, K::Text, K::Text}, false, Convert},
      {L"DEC2BIN", 1, 2, {K::Scalar, K::Number}, false, DecimalToBase<2>},
      {L"DEC2HEX", 1, 2, {K::Scalar, K::Number}, false, DecimalToBase<16>},
      {L"DEC2OCT", 1, 2, {K::Scalar, K::Number}, false, DecimalToBase<8>},
      {L"DELTA", 1, 2, {K::Scalar}, false, Step<true>},
      {L"ERF", 1, 2, {K::Number}, false, ErfFn},
      {L"ERFC", 1, 1, {K::Number}, false, ErfcFn},
      {L"ERF.PRECISE", 1, 1, {K::Number}, false, ErfFn},
      {L"ERFC.PRECISE", 1, 1, {K::Number}, false, ErfcFn},
      {L"GESTEP", 1, 2, {K::Scalar}, false, Step<false>},
      {L"HEX2BIN", 1, 2, {K::Scalar, K::Number}, false, BaseToBase<16, 2>},
      {L"HEX2DEC", 1, 1, {K::Scalar}, false, BaseToBase<16, 10>},
      {L"HEX2OCT", 1, 2, {K::Scalar, K::Number}, false, BaseToBase<16, 8>},
      {L"OCT2BIN", 1, 2, {K::Scalar, K::Number}, false, BaseToBase<8, 2>},
      {L"OCT2DEC", 1, 1, {K::Scalar}, false, BaseToBase<8, 10>},
      {L"OCT2HEX", 1, 2, {K::Scalar, K::Number}, false, BaseToBase<8, 16>},
  };
  return table;
}

}  // namespace sheet::builtin
