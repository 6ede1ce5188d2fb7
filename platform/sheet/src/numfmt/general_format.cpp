// The General format: as many digits as fit in 11 characters besides the sign, scientific
// with six significant digits for numbers of 12 or more integer digits, and for numbers below
// 0.0001 whose digits do not all fit in those 11 characters ("0.000000001" stays fixed).
#include <cmath>

#include "numfmt/decimal_digits.h"
#include "sheet/numfmt.h"

namespace sheet {
namespace {

constexpr int kWidth = 11;

void StripFractionZeros(std::string& fraction) {
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
}

std::wstring Scientific(const numfmt::Decimal15& number, const FormatSymbols& symbols) {
  int exponent = number.exponent;
  numfmt::FixedDigits mantissa = numfmt::RoundFixed(number, -exponent, 5);
  if (mantissa.integer.size() > 1) {  // 9.999996 rounded up to 10.00000
    ++exponent;
    mantissa = numfmt::RoundFixed(number, -exponent, 5);
  }
  StripFractionZeros(mantissa.fraction);
  std::wstring out(mantissa.integer.begin(), mantissa.integer.end());
  if (!mantissa.fraction.empty()) {
    out += symbols.decimal;
    out.append(mantissa.fraction.begin(), mantissa.fraction.end());
  }
  out += exponent < 0 ? L"E-" : L"E+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += L'0';
  out += std::to_wstring(magnitude);
  return out;
}

}  // namespace

std::wstring FormatGeneral(double value, const FormatSymbols& symbols) {
  if (std::isnan(value)) return L"#NUM!";
  if (std::isinf(value)) return L"#NUM!";
  if (value == 0) return L"0";
  const double magnitude = std::fabs(value);
  const numfmt::Decimal15 number = numfmt::ToDecimal15(magnitude);
  std::wstring body;
  bool scientific = false;
  numfmt::FixedDigits fixed;
  if (magnitude < 1) {
    // Below 0.0001 (after rounding to the six digits a scientific form would show) the leading
    // zeros would eat the digits.
    const numfmt::FixedDigits six = numfmt::RoundFixed(number, -number.exponent, 5);
    const int shownExponent = number.exponent + (six.integer.size() > 1 ? 1 : 0);
    scientific = shownExponent <= -5;
    fixed = numfmt::RoundFixed(number, 0, kWidth - 2);
    if (scientific) {
      // Fixed after all when "0." and nine decimals hold every significant digit.
      std::string significant = number.digits;
      StripFractionZeros(significant);
      const int decimalsNeeded = static_cast<int>(significant.size()) - 1 - number.exponent;
      scientific = decimalsNeeded > kWidth - 2;
    }
  } else {
    const int integerDigits = number.exponent + 1;
    scientific = integerDigits > kWidth;
    if (!scientific) {
      const int decimals = integerDigits >= kWidth - 1 ? 0 : kWidth - 1 - integerDigits;
      fixed = numfmt::RoundFixed(number, 0, decimals);
      scientific = static_cast<int>(fixed.integer.size()) > kWidth;
    }
  }
  if (scientific) {
    body = Scientific(number, symbols);
  } else {
    StripFractionZeros(fixed.fraction);
    body.assign(fixed.integer.begin(), fixed.integer.end());
    if (body.empty()) body = L"0";
    if (!fixed.fraction.empty()) {
      body += symbols.decimal;
      body.append(fixed.fraction.begin(), fixed.fraction.end());
    }
  }
  return value < 0 ? L"-" + body : body;
}

}  // namespace sheet
