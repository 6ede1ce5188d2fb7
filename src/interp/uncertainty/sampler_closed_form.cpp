// Continuous samplers whose inverse cumulative function has a closed form or a fast
// approximation (the normal quantile).
#include <algorithm>
#include <cmath>

#include "interp/uncertainty/sampler_protocol.h"

namespace interp {

using namespace sampling;

namespace {

// Draws from continuous distributions by turning one uniform number into a value through the
// inverse cumulative function. Most samplers follow one path: check the parameters, obtain u from
// TakeU, pass it with the bounds and the cumulative function to Truncate, then invert and add the
// shift. Because the shift comes last, bounds apply to the unshifted value. Bad parameters and
// failed bounds give NaN. SampleTriangGen first solves for a triangle and delegates to
// SampleTriangular, while SampleMyerson clips to its bounds instead of calling Truncate.
double Pi() { return std::acos(-1.0); }

}  // namespace

double DistributionSampler::SampleNormal(double mean, double sd, double lower, double upper, double shift, double u) {
  if (!Finite({mean, sd})) return kNaN;
  if (!(sd > 0)) return kNaN;
  u = TakeU(u);
  const CdfParams record[4] = {3, mean, sd, -1};
  if (Truncate(u, lower, upper, kNoLower, kNoUpper, Callback(NormalCdfAt, record)) == Bounds::kFailed) return kNaN;
  return mean + sd * NormalQuantile(u) + shift;
}

double DistributionSampler::SampleErf(double h, double lower, double upper, double shift, double u) {
  if (!Finite({h})) return kNaN;
  if (!(h > 0)) return kNaN;
  // A density proportional to exp(-(h x)^2) is a normal one with mean 0 and this standard
  // deviation, so h = 1 gives about 0.707.
  const double s = 1 / (h * std::sqrt(2.0));
  u = TakeU(u);
  const CdfParams record[4] = {3, 0, s, -1};
  if (Truncate(u, lower, upper, kNoLower, kNoUpper, Callback(NormalCdfAt, record)) == Bounds::kFailed) return kNaN;
  return s * NormalQuantile(u) + shift;
}

double DistributionSampler::SampleLognormal(double mean, double sd, double lower, double upper, double shift,
                                            double u) {
  if (!Finite({mean, sd})) return kNaN;
  if (!(sd > 0) || !(mean > 0)) return kNaN;
  // mean and sd describe the lognormal value itself and are converted to those of its logarithm.
  // With both equal to 1, sigma2 is ln 2, about 0.693, and mu about -0.347.
  const double sigma2 = std::log(1 + (sd / mean) * (sd / mean));
  const double mu = std::log(mean) - sigma2 / 2, sigma = std::sqrt(sigma2);
  u = TakeU(u);
  const CdfParams record[4] = {3, mu, sigma, -1};
  // A value lies below t exactly when its logarithm lies below ln t, so the normal function serves
  // with mu and sigma.
  auto cdf = [&record](double t, double* p) { return NormalCdfAt(record, std::log(t), p); };
  if (Truncate(u, lower, upper, 0, kNoUpper, cdf) == Bounds::kFailed) return kNaN;
  return std::exp(mu + sigma * NormalQuantile(u)) + shift;
}

double DistributionSampler::SampleLogistic(double a, double b, double lower, double upper, double shift, double u) {
  if (!Finite({a, b})) return kNaN;
  if (!(b > 0)) return kNaN;
  u = TakeU(u);
  auto cdf = Closed([=](double t) { return 1 / (1 + std::exp((a - t) / b)); });
  if (Truncate(u, lower, upper, kNoLower, kNoUpper, cdf) == Bounds::kFailed) return kNaN;
  // Solves F(t) = u for t: u = 0.5 gives a, and u = 0.75 gives a + b ln 3.
  return a - b * std::log(1 / u - 1) + shift;
}

double DistributionSampler::SampleLogLogistic(double g, double b, double k, double lower, double upper, double shift,
                                              double u) {
  if (!Finite({g, b, k})) return kNaN;
  if (!(b > 0) || !(k > 0)) return kNaN;
  u = TakeU(u);
  // At or below the location the power is undefined: F is NaN and that bound is not applied.
  auto cdf = Closed([=](double t) { return t > g ? 1 / (1 + std::pow((t - g) / b, -k)) : kNaN; });
  if (Truncate(u, lower, upper, kNoLower, kNoUpper, cdf) == Bounds::kFailed) return kNaN;
  // The odds u / (1 - u) are scaled by a power: with k = 2 and u = 0.8 they are 4, which gives g +
  // 2b. At u = 0.5 the result is g + b.
  return g + b * std::pow(u / (1 - u), 1 / k) + shift;
}

double DistributionSampler::SampleCauchy(double c, double lower, double upper, double shift, double u) {
  if (!Finite({c})) return kNaN;
  if (!(c > 0)) return kNaN;
  u = TakeU(u);
  auto cdf = Closed([=](double t) { return std::atan(t / c) / Pi() + 0.5; });
  if (Truncate(u, lower, upper, 0, kNoUpper, cdf) == Bounds::kFailed) return kNaN;
  // The tangent undoes the arctangent in cdf: u = 0.5 gives 0 and u = 0.75 gives c.
  return c * std::tan(Pi() * (u - 0.5)) + shift;
}

double DistributionSampler::SampleLaplace(double b, double lower, double upper, double shift, double u) {
  if (!Finite({b})) return kNaN;
  if (!(b > 0)) return kNaN;
  u = TakeU(u);
  auto cdf = Closed([=](double t) { return t < 0 ? 0.5 * std::exp(t / b) : 1 - 0.5 * std::exp(-t / b); });
  if (Truncate(u, lower, upper, 0, kNoUpper, cdf) == Bounds::kFailed) return kNaN;
  // Each half has its own inverse, and both meet at 0 for u = 0.5. For u = 0.25 the value is b ln
  // 0.5, about -0.693 b.
  return (u <= 0.5 ? b * std::log(2 * u) : -b * std::log(2 * (1 - u))) + shift;
}

double DistributionSampler::SampleExtremeValue(double a, double b, bool minimum, double lower, double upper,
                                               double shift, double u) {
  if (!Finite({a, b})) return kNaN;
  if (!(b > 0)) return kNaN;
  u = TakeU(u);
  Bounds bounds;
  if (minimum) {
    bounds = Truncate(u, lower, upper, kNoLower, kNoUpper,
                      Closed([=](double t) { return 1 - std::exp(-std::exp((t - a) / b)); }));
  } else {
    bounds = Truncate(u, lower, upper, kNoLower, kNoUpper,
                      Closed([=](double t) { return std::exp(-std::exp((a - t) / b)); }));
  }
  if (bounds == Bounds::kFailed) return kNaN;
  if (!minimum) return a - b * std::log(-std::log(u)) + shift;
  // The exact inverse of the minimum form needs 1 - u. Without active bounds u itself serves,
  // since both are equally uniform; changing this would alter the value obtained from a given u.
  const double v = bounds == Bounds::kActive ? 1 - u : u;
  return a + b * std::log(-std::log(v)) + shift;
}

double DistributionSampler::SampleExponential(double rate, double lower, double upper, double shift, double u) {
  if (!std::isfinite(rate) || !(rate > 0)) return kNaN;
  u = TakeU(u);
  const Bounds bounds =
      Truncate(u, lower, upper, 0, kNoUpper, Closed([=](double t) { return 1 - std::exp(-rate * t); }));
  if (bounds == Bounds::kFailed) return kNaN;
  // -ln(u) is just as exponential as -ln(1 - u), but only the latter inverts F, which active
  // bounds rely on. At rate 2 and u = 0.9 the unbounded draw is about 0.053 and the bounded one
  // about 1.151. The samplers below make the same choice.
  return -std::log(bounds == Bounds::kActive ? 1 - u : u) / rate + shift;
}

double DistributionSampler::SampleWeibull(double k, double c, double lower, double upper, double shift, double u) {
  if (!Finite({k, c})) return kNaN;
  if (!(k > 0) || !(c > 0)) return kNaN;
  u = TakeU(u);
  const Bounds bounds =
      Truncate(u, lower, upper, 0, kNoUpper, Closed([=](double t) { return 1 - std::exp(-std::pow(t / c, k)); }));
  if (bounds == Bounds::kFailed) return kNaN;
  // With k = 1 the power disappears and this is an exponential draw with mean c.
  return c * std::pow(-std::log(bounds == Bounds::kActive ? 1 - u : u), 1 / k) + shift;
}

double DistributionSampler::SamplePareto(double k, double b, double lower, double upper, double shift, double u) {
  if (!Finite({k, b})) return kNaN;
  if (!(k > 0) || !(b > 0)) return kNaN;
  u = TakeU(u);
  const Bounds bounds = Truncate(u, lower, upper, 0, kNoUpper, Closed([=](double t) { return 1 - std::pow(b / t, k); }));
  if (bounds == Bounds::kFailed) return kNaN;
  // Since the power in the divisor is at most 1, the draw before the shift is not below b. With b
  // = 1, k = 2 and u = 0.25 it is 2.
  return b / std::pow(bounds == Bounds::kActive ? 1 - u : u, 1 / k) + shift;
}

double DistributionSampler::SamplePareto2(double b, double q, double lower, double upper, double shift, double u) {
  if (!Finite({b, q})) return kNaN;
  if (!(b > 0) || !(q > 0)) return kNaN;
  u = TakeU(u);
  const Bounds bounds =
      Truncate(u, lower, upper, 0, kNoUpper, Closed([=](double t) { return 1 - std::pow(b / (b + t), q); }));
  if (bounds == Bounds::kFailed) return kNaN;
  // Subtracting b makes the values start at 0: b = 1, q = 2 and u = 0.25 give 2 - 1 = 1.
  return b / std::pow(bounds == Bounds::kActive ? 1 - u : u, 1 / q) - b + shift;
}

double DistributionSampler::SampleRayleigh(double b, double lower, double upper, double shift, double u) {
  if (!Finite({b})) return kNaN;
  if (!(b > 0)) return kNaN;
  u = TakeU(u);
  const Bounds bounds =
      Truncate(u, lower, upper, 0, kNoUpper, Closed([=](double t) { return 1 - std::exp(-t * t / (2 * b * b)); }));
  if (bounds == Bounds::kFailed) return kNaN;
  return std::sqrt(-2 * b * b * std::log(bounds == Bounds::kActive ? 1 - u : u)) + shift;
}

double DistributionSampler::SampleTriangular(double a, double m, double b, double lower, double upper, double shift,
                                             double u) {
  if (!Finite({a, m, b})) return kNaN;
  // The mode may coincide with either end, so the code below has to cope with m - a or b - m being
  // 0.
  if (!(a <= m && m <= b)) return kNaN;
  u = TakeU(u);
  auto cdf = Closed([=](double t) {
    // The order of these tests prevents division by 0: with a = m the second branch is not
    // reached, and with m = b the third is not.
    if (t <= a) return 0.0;
    if (t <= m) return (t - a) * (t - a) / ((b - a) * (m - a));
    if (t < b) return 1 - (b - t) * (b - t) / ((b - a) * (b - m));
    return 1.0;
  });
  if (Truncate(u, lower, upper, a, b, cdf) == Bounds::kFailed) return kNaN;
  // A triangle of zero width is a constant; returning here avoids dividing by b - a. The bounds
  // have already been checked by then.
  if (a == b) return b + shift;
  // r is F(m), where the two branches meet. For a = 0, m = 1, b = 4 it is 0.25, and u = 0.25 gives
  // 1 from either formula.
  const double r = (m - a) / (b - a);
  const double x = u <= r ? a + std::sqrt(u * (b - a) * (m - a)) : b - std::sqrt((1 - u) * (b - a) * (b - m));
  return x + shift;
}

double DistributionSampler::SampleTriangGen(double low, double mode, double high, double p1, double p2, double lower,
                                            double upper, double shift, double u) {
  if (!Finite({low, mode, high, p1, p2})) return kNaN;
  if (!(low < mode && mode < high) || !(p1 > 0 && p1 < 1) || !(p2 > 0 && p2 < 1) || !(p1 < p2)) return kNaN;
  // The probability r of the mode of the triangle whose p1-quantile is low and p2-quantile high.
  auto balance = [=](double x) {
    const double a = (1 - std::sqrt((1 - p2) / (1 - x))) * (mode - low);
    const double b = (1 - std::sqrt(p1 / x)) * (high - mode);
    return x - a / (a + b);
  };
  // At p1 the term b vanishes and balance is p1 - 1, below 0; at p2 the term a vanishes and
  // balance is p2, above 0. The root is therefore bracketed, and about 20 halvings at most reach
  // the tolerance.
  double e = p1, f = p2;
  while (std::fabs(e - f) >= 1e-6) {
    if (balance(e) * balance(f) > 0) return kNaN;
    const double mid = (e + f) / 2;
    if (balance(e) * balance(mid) > 0) e = mid;
    else f = mid;
  }
  const double r = e;
  // On the lower side F(low) = r ((low - minimum) / (mode - minimum))^2 = p1, and solving for
  // minimum gives the next line; the upper side mirrors it. For low = -1, mode = 0, high = 1, p1 =
  // 0.125 and p2 = 0.875, r is about 0.5, t and s about 0.5, and the ends about -2 and 2.
  const double t = std::sqrt(p1 / r), s = std::sqrt((1 - p2) / (1 - r));
  const double minimum = (low - t * mode) / (1 - t), maximum = (high - s * mode) / (1 - s);
  // u goes on as received, because SampleTriangular calls TakeU itself; calling it here too would
  // process u twice.
  return SampleTriangular(minimum, mode, maximum, lower, upper, shift, u);
}

double DistributionSampler::SampleMyerson(double low, double middle, double high, double lower, double upper,
                                          double shift, double u) {
  if (!Finite({low, middle, high})) return kNaN;
  if (!(high >= low)) return kNaN;
  // Keeps u away from 0 and 1, where the normal quantile is infinite.
  u = std::clamp(TakeU(u), 0.000001, 0.999999);
  const double z = NormalQuantile(u) / 0.67449;  // +-1 at the quartiles
  const double o = (high - middle) / (middle - low);
  double x;
  // The general formula divides by o - 1, so equal distances need this linear form.
  if (o == 1) {
    x = middle + z * (high - middle);
  } else {
    if (!(o > 0)) return kNaN;
    // Passes through the three given points: for 10, 20, 40, o is 2, so z = 1 gives 40, z = 0
    // gives 20 and z = -1 gives 10.
    x = middle + (std::pow(o, z) - 1) * (high - middle) / (o - 1);
  }
  // A bound may not cut into the range low..high. Draws beyond it are moved onto the bound, so
  // they gather there rather than being spread over the allowed range.
  if (lower > kNoLower) {
    if (lower > low) return kNaN;
    if (x < lower) x = lower;
  }
  if (upper < kNoUpper) {
    if (upper < high) return kNaN;
    if (x > upper) x = upper;
  }
  return x + shift;
}

}  // namespace interp
