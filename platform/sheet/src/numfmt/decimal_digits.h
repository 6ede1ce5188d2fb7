// Decimal digits of a number as the spreadsheet shows them: at most 15 significant digits,
// then rounded half away from zero at the shown place.
#pragma once

#include <string>

namespace sheet::numfmt {

// A non-negative finite number as 15 significant digits d1 d2 ... d15 and the power of ten of
// d1 (value = d1.d2...d15 x 10^exponent). Zero has all digits '0' and exponent 0.
struct Decimal15 {
  std::string digits;
  int exponent = 0;
  bool zero = true;
};
Decimal15 ToDecimal15(double magnitude);

// The number times 10^shift rounded half up to `decimals` fraction digits: integer digits
// without leading zeros ("" when the integer part is zero) and exactly `decimals` fraction
// digits.
struct FixedDigits {
  std::string integer;
  std::string fraction;
  bool IsZero() const;
};
FixedDigits RoundFixed(const Decimal15& number, int shift, int decimals);

}  // namespace sheet::numfmt
