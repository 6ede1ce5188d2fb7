// The truncation step shared by the sampling methods (internal to the sampler's sources).
#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>

#include "interp/uncertainty/distribution_cdfs.h"
#include "interp/uncertainty/distribution_sampler.h"

namespace interp::sampling {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kNoUpper = 1e30;
inline constexpr double kNoLower = -1e30;

enum class Bounds { kNone, kActive, kFailed };

// Parameters that are not finite make every family's draw NaN (before anything is drawn).
inline bool Finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Truncation is active when lower > lowSentinel or upper < highActive. Active: lower >= upper
// fails; p_lo = F(lower) when lower > lowSentinel (else 0), p_hi = F(upper) when upper < 1e30
// (else 1); a failing F fails; u is mapped into [p_lo, p_hi] when both lie in [0, 1] in order.
// cdf is int(double t, double* p).
template <class Cdf>
Bounds Truncate(double& u, double lower, double upper, double lowSentinel, double highActive, Cdf cdf) {
  if (!(lower > lowSentinel) && !(upper < highActive)) return Bounds::kNone;
  if (lower >= upper) return Bounds::kFailed;
  double pLo = 0, pHi = 1;
  if (lower > lowSentinel && cdf(lower, &pLo) != 0) return Bounds::kFailed;
  if (upper < kNoUpper && cdf(upper, &pHi) != 0) return Bounds::kFailed;
  if (DistributionSampler::InRange01(pLo) && DistributionSampler::InRange01(pHi) && pHi > pLo)
    u = pLo + u * (pHi - pLo);
  return Bounds::kActive;
}

// A cumulative function given as a closed form; never fails (NaN values make the mapping lapse).
template <class F>
auto Closed(F f) {
  return [f](double t, double* p) {
    *p = f(t);
    return 0;
  };
}

// A callback of distribution_cdfs.h over a record.
inline auto Callback(CdfCallback f, const CdfParams* record) {
  return [f, record](double t, double* p) { return f(record, t, p); };
}

// Element i (1-based) of an array given with a zero-based flag.
struct Elements {
  const double* p;
  bool zeroBased;
  bool present() const { return p != nullptr; }
  double operator[](int i) const { return p[zeroBased ? i - 1 : i]; }
};

}  // namespace interp::sampling
