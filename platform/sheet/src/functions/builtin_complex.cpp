// Complex-number functions. A complex number travels as text, "3+4i" or "3-4j", each part with
// up to 15 significant digits; a number is a complex number without imaginary part. The result
// keeps the suffix of the arguments ("i" unless they wrote "j"); arguments mixing both are
// #VALUE!, and a text that reads as no complex number is #NUM!.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <numbers>
#include <optional>

#include "functions/builtins.h"
#include "functions/number_only.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;
using Complex = std::complex<double>;

// One signed decimal number at `pos` ("+1.5", "-2E-3", ".5"); false when there is none.
bool ReadNumber(std::wstring_view s, size_t& pos, double& out) {
  size_t p = pos;
  if (p < s.size() && (s[p] == L'+' || s[p] == L'-')) ++p;
  size_t digits = 0;
  while (p < s.size() && std::iswdigit(s[p])) ++p, ++digits;
  if (p < s.size() && s[p] == L'.') {
    ++p;
    while (p < s.size() && std::iswdigit(s[p])) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (p < s.size() && (s[p] == L'e' || s[p] == L'E')) {
    size_t q = p + 1;
    if (q < s.size() && (s[q] == L'+' || s[q] == L'-')) ++q;
    if (q < s.size() && std::iswdigit(s[q])) {
      while (q < s.size() && std::iswdigit(s[q])) ++q;
      p = q;
    }
  }
  out = std::wcstod(std::wstring(s.substr(pos, p - pos)).c_str(), nullptr);
  pos = p;
  return true;
}

bool IsSuffix(wchar_t ch) { return ch == L'i' || ch == L'j'; }

// "a", "bi", "a+bi", "a-i", "i", "-i" (and the same with j); no spaces.
bool ParseComplex(std::wstring_view s, Complex& z, wchar_t& suffix) {
  suffix = 0;
  size_t pos = 0;
  double first = 0;
  if (!ReadNumber(s, pos, first)) {
    // Only a unit imaginary part has no number: "i", "+i", "-i".
    const size_t sign = !s.empty() && (s[0] == L'+' || s[0] == L'-') ? 1 : 0;
    if (s.size() != sign + 1 || !IsSuffix(s[sign])) return false;
    z = {0, sign && s[0] == L'-' ? -1.0 : 1.0};
    suffix = s[sign];
    return true;
  }
  if (pos == s.size()) {
    z = {first, 0};
    return true;
  }
  if (IsSuffix(s[pos]) && pos + 1 == s.size()) {  // "4i"
    z = {0, first};
    suffix = s[pos];
    return true;
  }
  if (s[pos] != L'+' && s[pos] != L'-') return false;
  double imag = s[pos] == L'-' ? -1 : 1;
  if (pos + 1 < s.size() && IsSuffix(s[pos + 1])) ++pos;  // "3+i"
  else if (!ReadNumber(s, pos, imag)) return false;
  if (pos + 1 != s.size() || !IsSuffix(s[pos])) return false;
  z = {first, imag};
  suffix = s[pos];
  return true;
}

// One part with 15 significant digits, as the spreadsheet writes it ("1.5", "6.12323399573677E-17").
std::wstring Part(double v) {
  if (v == 0) return L"0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  return std::wstring(buf, buf + std::strlen(buf));
}

Operand ComplexText(Complex z, wchar_t suffix) {
  if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return Err(ErrorCode::Num);
  const double re = z.real(), im = z.imag();
  std::wstring out;
  if (re != 0) out = Part(re);
  if (im != 0) {
    if (im > 0 && !out.empty()) out += L'+';
    if (im == -1) out += L'-';
    else if (im != 1) out += Part(im);
    out += suffix ? suffix : L'i';
  }
  return Value::Str(out.empty() ? L"0" : out);
}

// Reads argument i as a complex number, merging its suffix into `suffix`; an error otherwise.
std::optional<ErrorCode> ReadComplexValue(const Value& v, Complex& z, wchar_t& suffix) {
  if (v.IsError()) return v.error();
  if (v.IsBoolean()) return ErrorCode::Value;
  if (v.IsNumber()) {
    z = {v.number(), 0};
    return std::nullopt;
  }
  // A blank or an empty text is no complex number.
  wchar_t own = 0;
  if (!ParseComplex(v.IsText() ? std::wstring_view(v.text()) : std::wstring_view(), z, own)) return ErrorCode::Num;
  if (own && suffix && own != suffix) return ErrorCode::Value;
  if (own) suffix = own;
  return std::nullopt;
}

// A function of one complex number.
template <typename F>
Operand Unary(CallContext& c, F f) {
  Complex z;
  wchar_t suffix = 0;
  if (auto e = ReadComplexValue(c.Scalar(0), z, suffix)) return Err(*e);
  return f(z, suffix);
}

// COMPLEX's parts are numbers: a logical value is #VALUE!, as any other value that is no number.
Operand ComplexFn(CallContext& c) {
  ErrorCode err = ErrorCode::Value;
  const std::optional<double> re = OnlyNumber(c.Scalar(0), err);
  if (!re) return Err(err);
  const std::optional<double> im = OnlyNumber(c.Scalar(1), err);
  if (!im) return Err(err);
  std::wstring suffix = c.IsMissing(2) ? L"i" : c.Text(2);
  if (suffix.empty()) suffix = L"i";
  if (suffix != L"i" && suffix != L"j") return Err(ErrorCode::Value);
  return ComplexText({*re, *im}, suffix[0]);
}

Operand ImAbs(CallContext& c) { return Unary(c, [](Complex z, wchar_t) { return Num(std::abs(z)); }); }
Operand ImReal(CallContext& c) { return Unary(c, [](Complex z, wchar_t) { return Num(z.real()); }); }
Operand ImAginary(CallContext& c) { return Unary(c, [](Complex z, wchar_t) { return Num(z.imag()); }); }
Operand ImArgument(CallContext& c) {
  return Unary(c, [](Complex z, wchar_t) { return z == 0.0 ? Err(ErrorCode::Div0) : Num(std::arg(z)); });
}
Operand ImConjugate(CallContext& c) {
  return Unary(c, [](Complex z, wchar_t s) { return ComplexText(std::conj(z), s); });
}
Operand ImCos(CallContext& c) { return Unary(c, [](Complex z, wchar_t s) { return ComplexText(std::cos(z), s); }); }
Operand ImSin(CallContext& c) { return Unary(c, [](Complex z, wchar_t s) { return ComplexText(std::sin(z), s); }); }
Operand ImExp(CallContext& c) { return Unary(c, [](Complex z, wchar_t s) { return ComplexText(std::exp(z), s); }); }

// Logarithms to a base: #NUM! at zero.
Operand Logarithm(CallContext& c, double base) {
  return Unary(c, [base](Complex z, wchar_t s) {
    if (z == 0.0) return Err(ErrorCode::Num);
    return ComplexText(std::log(z) / std::log(base), s);
  });
}
Operand ImLn(CallContext& c) { return Logarithm(c, std::numbers::e); }
Operand ImLog10(CallContext& c) { return Logarithm(c, 10); }
Operand ImLog2(CallContext& c) { return Logarithm(c, 2); }

// Powers and roots in polar form, as the spreadsheet computes them (so √−1 keeps its
// 6.12323399573677E-17 real part).
Complex Polar(Complex z, double n) {
  return std::polar(std::pow(std::abs(z), n), std::arg(z) * n);
}

Operand ImSqrt(CallContext& c) { return Unary(c, [](Complex z, wchar_t s) { return ComplexText(Polar(z, 0.5), s); }); }

Operand ImPower(CallContext& c) {
  const double n = c.Number(1);
  return Unary(c, [n](Complex z, wchar_t s) {
    if (z == 0.0) return n > 0 ? ComplexText(0, s) : Err(ErrorCode::Div0);
    return ComplexText(Polar(z, n), s);
  });
}

Operand Binary(CallContext& c, bool divide) {
  Complex a, b;
  wchar_t suffix = 0;
  if (auto e = ReadComplexValue(c.Scalar(0), a, suffix)) return Err(*e);
  if (auto e = ReadComplexValue(c.Scalar(1), b, suffix)) return Err(*e);
  if (!divide) return ComplexText(a - b, suffix);
  if (b == 0.0) return Err(ErrorCode::Div0);
  return ComplexText(a / b, suffix);
}
Operand ImSub(CallContext& c) { return Binary(c, false); }
Operand ImDiv(CallContext& c) { return Binary(c, true); }

// IMSUM and IMPRODUCT: every element of every argument; blank cells are left out.
Operand FoldComplex(CallContext& c, bool product) {
  Complex acc = product ? 1 : 0;
  wchar_t suffix = 0;
  for (size_t i = 0; i < c.ArgCount(); ++i)
    for (const Value& v : c.Array(i).items) {
      if (v.IsBlank()) continue;
      Complex z;
      if (auto e = ReadComplexValue(v, z, suffix)) return Err(*e);
      acc = product ? acc * z : acc + z;
    }
  return ComplexText(acc, suffix);
}
Operand ImSum(CallContext& c) { return FoldComplex(c, false); }
Operand ImProduct(CallContext& c) { return FoldComplex(c, true); }

}  // namespace

std::span<const BuiltinDef> ComplexFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"COMPLEX", 2, 3, {K::Scalar, K::Scalar, K::Text}, false, ComplexFn},
      {L"IMABS", 1, 1, {K::Scalar}, false, ImAbs},
      {L"IMAGINARY", 1, 1, {K::Scalar}, false, ImAginary},
      {L"IMARGUMENT", 1, 1, {K::Scalar}, false, ImArgument},
      {L"IMCONJUGATE", 1, 1, {K::Scalar}, false, ImConjugate},
      {L"IMCOS", 1, 1, {K::Scalar}, false, ImCos},
      {L"IMDIV", 2, 2, {K::Scalar}, false, ImDiv},
      {L"IMEXP", 1, 1, {K::Scalar}, false, ImExp},
      {L"IMLN", 1, 1, {K::Scalar}, false, ImLn},
      {L"IMLOG10", 1, 1, {K::Scalar}, false, ImLog10},
      {L"IMLOG2", 1, 1, {K::Scalar}, false, ImLog2},
      {L"IMPOWER", 2, 2, {K::Scalar, K::Number}, false, ImPower},
      {L"IMPRODUCT", 1, 255, {K::Array}, false, ImProduct},
      {L"IMREAL", 1, 1, {K::Scalar}, false, ImReal},
      {L"IMSIN", 1, 1, {K::Scalar}, false, ImSin},
      {L"IMSQRT", 1, 1, {K::Scalar}, false, ImSqrt},
      {L"IMSUB", 2, 2, {K::Scalar}, false, ImSub},
      {L"IMSUM", 1, 255, {K::Array}, false, ImSum},
  };
  return table;
}

}  // namespace sheet::builtin
