/*
 * Small numeric helpers without state: thin wrappers over the math library, a tolerant comparison
 * and range-checked truncation. The wrappers do not check their domain, so a logarithm of a
 * negative number comes back as a NaN.
 */
#include "interp/values/scalar_helpers.h"

#include <cmath>

namespace interp {

double AbsOfInteger(int32_t n) { return std::fabs(static_cast<double>(n)); }
double AsinInteger(int32_t n) { return std::asin(static_cast<double>(n)); }
double LnReal(double x) { return std::log(x); }
double LnInteger(int32_t n) { return std::log(static_cast<double>(n)); }
double PowIntegerReal(int32_t n, double x) { return std::pow(static_cast<double>(n), x); }

double SignReal(double x) {
  if (x < 0) return -1.0;
  if (x > 0) return 1.0;
  return 0.0;
}

double SquareReal(double x) { return x * x; }
double SqrtInteger(int32_t n) { return std::sqrt(static_cast<double>(n)); }

double ExpScaleShift(const double& x, const double& a, const double& b, const double& c) {
  return (std::exp(x * a) + b) * c;
}

double LogitReal(const double& x) { return std::log(x / (1.0 - x)); }

bool NearlyEqualValues(double v, double w) {
  constexpr double kTolerance = 1.4901161193848e-08;  // 2^-26
  // The difference is measured relative to v alone. With v = 0 the ratio is infinite or a NaN, the
  // test below fails, and the absolute test decides.
  const double r = std::fabs(v - w) / std::fabs(v);
  if (r < kTolerance) return true;
  return std::fabs(v) < kTolerance && std::fabs(w) < kTolerance;
}

bool TruncateToInt32(double x, int32_t& out) {
  if (!std::isfinite(x)) return false;
  const double t = std::trunc(x);
  // The range is tested after truncation, so 2147483647.9 passes and gives 2147483647, while
  // 2147483648.0 fails.
  if (t < -2147483648.0 || t > 2147483647.0) return false;
  out = static_cast<int32_t>(t);
  return true;
}

bool TruncateToInt64(double x, int64_t& out) {
  if (!std::isfinite(x)) return false;
  const double t = std::trunc(x);
  // 2^63 is the first double above the range; -2^63 is exactly representable and fits.
  if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return false;
  out = static_cast<int64_t>(t);
  return true;
}

}  // namespace interp
