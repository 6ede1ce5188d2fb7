// Digit generation shared by every number renderer. The spreadsheet keeps 15 significant
// digits of a number for display, so 2.675 shows as 2.68 with two decimals although its binary
// value lies just below: digits are first taken to 15 places, then rounded half up.
#include "numfmt/decimal_digits.h"

#include <cstdio>
#include <cstdlib>

namespace sheet::numfmt {

Decimal15 ToDecimal15(double magnitude) {
  Decimal15 out;
  if (!(magnitude > 0)) {
    out.digits.assign(15, '0');
    return out;
  }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
  // buffer: d.dddddddddddddde[+-]xx
  out.digits.reserve(15);
  const char* p = buffer;
  for (; *p != 'e' && *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9') out.digits.push_back(*p);
  }
  out.exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
  out.zero = false;
  return out;
}

bool FixedDigits::IsZero() const {
  if (!integer.empty()) return false;
  for (char c : fraction) {
    if (c != '0') return false;
  }
  return true;
}

FixedDigits RoundFixed(const Decimal15& number, int shift, int decimals) {
  FixedDigits out;
  if (decimals < 0) decimals = 0;
  if (number.zero) {
    out.fraction.assign(static_cast<size_t>(decimals), '0');
    return out;
  }
  const int digitCount = static_cast<int>(number.digits.size());
  const int integerLength = number.exponent + 1 + shift;  // digits before the point
  // Far below the last shown place: nothing survives rounding.
  if (integerLength < -decimals - 1) {
    out.fraction.assign(static_cast<size_t>(decimals), '0');
    return out;
  }
  std::string all;  // integer digits then fraction digits, point after `pointAt`
  int pointAt;
  if (integerLength <= 0) {
    all.assign(static_cast<size_t>(-integerLength), '0');
    all += number.digits;
    pointAt = 0;
  } else {
    all = number.digits;
    if (integerLength > digitCount) all.append(static_cast<size_t>(integerLength - digitCount), '0');
    pointAt = integerLength;
  }
  const int keep = pointAt + decimals;
  bool roundUp = false;
  if (static_cast<int>(all.size()) > keep) {
    roundUp = all[static_cast<size_t>(keep)] >= '5';
    all.resize(static_cast<size_t>(keep));
  } else {
    all.append(static_cast<size_t>(keep) - all.size(), '0');
  }
  if (roundUp) {
    int i = keep - 1;
    for (; i >= 0; --i) {
      if (all[static_cast<size_t>(i)] == '9') {
        all[static_cast<size_t>(i)] = '0';
      } else {
        ++all[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) {
      all.insert(all.begin(), '1');
      ++pointAt;
    }
  }
  out.integer = all.substr(0, static_cast<size_t>(pointAt));
  out.fraction = all.substr(static_cast<size_t>(pointAt));
  size_t firstNonZero = out.integer.find_first_not_of('0');
  out.integer = firstNonZero == std::string::npos ? std::string() : out.integer.substr(firstNonZero);
  return out;
}

}  // namespace sheet::numfmt
