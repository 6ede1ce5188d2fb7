// Complex-number texts. Numbers are read with the C library's conversion in the "C" locale, so
// the decimal point is always ".".
#include "interp/uncertainty/complex_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace interp {

namespace {

bool IsSuffix(wchar_t c) { return c == L'i' || c == L'j'; }

// Reads a number at position `from`; `end` receives the position after it (from when none).
double ReadNumber(const std::wstring& text, size_t from, size_t* end) {
  const wchar_t* begin = text.c_str() + from;
  wchar_t* stop = nullptr;
  const double v = std::wcstod(begin, &stop);
  *end = from + static_cast<size_t>(stop - begin);
  return v;
}

// One part of a complex-number text: up to 15 significant digits, in exponent form from 1E-05
// down and from 1E+15 up ("%.15G", as the complex functions of the spreadsheet write it; plain
// number texts switch to the exponent form only below 1E-09).
std::wstring PartText(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", v);
  return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

bool ParseComplexText(std::wstring_view view, double* re, double* im, std::wstring* suffix) {
  *suffix = L"i";
  const std::wstring text(view);
  if (text.empty()) {
    *re = *im = 0;
    return true;
  }
  if (IsSuffix(text[0])) {
    if (text.size() != 1) return false;
    *re = 0;
    *im = 1;
    *suffix = text.substr(0, 1);
    return true;
  }
  size_t e = 0;
  const double r = ReadNumber(text, 0, &e);
  if (!std::isfinite(r)) return false;
  if (e == text.size()) {
    *re = r;
    *im = 0;
    return true;
  }
  if (IsSuffix(text[e])) {
    if (e + 1 != text.size()) return false;
    *re = 0;
    *im = r;
    *suffix = text.substr(e, 1);
    return true;
  }
  size_t f = 0;
  const double s = ReadNumber(text, e, &f);
  if (!std::isfinite(s)) return false;
  const bool signThenLetter = f + 2 == text.size() && IsSuffix(text[f + 1]);
  if (signThenLetter && (text[f] == L'-' || text[f] == L'+')) {
    *re = r;
    *im = text[f] == L'-' ? -1 : 1;
    *suffix = text.substr(f + 1, 1);
    return true;
  }
  if (f > e && f + 1 == text.size() && IsSuffix(text[f])) {
    *re = r;
    *im = s;
    *suffix = text.substr(f, 1);
    return true;
  }
  return false;
}

bool FormatComplexText(double re, double im, std::wstring_view suffix, std::wstring* out) {
  if (suffix.size() != 1 || !IsSuffix(suffix[0])) return false;
  if (!std::isfinite(re) || !std::isfinite(im)) return false;  // no text names such a number
  if (im == 0) {
    *out = re == 0 ? L"0" : PartText(re);
    return true;
  }
  std::wstring text;
  if (re != 0) {
    text = PartText(re);
    if (im > 0) text += L'+';
  }
  if (im == -1) text += L'-';
  else if (im != 1) text += PartText(im);
  text += suffix;
  *out = text;
  return true;
}

bool ComplexTextArgument(std::wstring_view text, double* angle, bool* zero) {
  double re = 0, im = 0;
  std::wstring suffix;
  if (!ParseComplexText(text, &re, &im, &suffix)) return false;
  *zero = re == 0 && im == 0;
  *angle = *zero ? 0 : std::atan2(im, re);
  return true;
}

bool ComplexTextAbs(std::wstring_view text, double* modulus) {
  double re = 0, im = 0;
  std::wstring suffix;
  if (!ParseComplexText(text, &re, &im, &suffix)) return false;
  const double m = std::max(std::fabs(re), std::fabs(im)), s = std::min(std::fabs(re), std::fabs(im));
  const double r = m == 0 ? 0 : m * std::sqrt(1 + (s / m) * (s / m));
  if (!std::isfinite(r)) return false;
  *modulus = r;
  return true;
}

}  // namespace interp
