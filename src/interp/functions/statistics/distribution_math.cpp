#include "interp/functions/statistics/distribution_math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "interp/uncertainty/distribution_cdfs.h"

namespace interp {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

double NormalLower(double z) {
  return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}
double NormalUpper(double z) {
  return 0.5 * std::erfc(z / std::numbers::sqrt2);
}
double NormalDensity(double z) {
  return std::exp(-0.5 * z * z) / std::sqrt(2 * std::numbers::pi);
}

double StandardNormalQuantile(double p) {
  if (std::isnan(p) || p < 0 || p > 1) return kNaN;
  if (p == 0) return -kInf;
  if (p == 1) return kInf;
  // Solved on the lower tail; the upper half by symmetry (1 - p is exact there).
  if (p > 0.5) return -StandardNormalQuantile(1 - p);
  double x = NormalQuantile(p);
  if (!std::isfinite(x)) return x;
  // Halley steps against the error function's complement, which keeps its relative precision
  // in the tail.
  for (int i = 0; i < 3; ++i) {
    const double e = NormalLower(x) - p;
    const double d = NormalDensity(x);
    if (d == 0) break;
    const double u = e / d;
    const double step = u / (1 + x * u / 2);
    x -= step;
    if (std::fabs(step) <= 1e-16 * std::fabs(x)) break;
  }
  return x;
}

namespace {

// ln Gamma(a) less its Stirling form (a - 1/2) ln a - a + ln(2 pi) / 2.
double StirlingRemainder(double a) {
  if (a < 16) return std::lgamma(a) - ((a - 0.5) * std::log(a) - a + 0.5 * std::log(2 * std::numbers::pi));
  const double r = 1 / (a * a);
  return (1.0 / 12 - r * (1.0 / 360 - r * (1.0 / 1260 - r * (1.0 / 1680 - r / 1188)))) / a;
}

// ln(1 + t) - t, without the cancellation near 0.
double Log1pMinusX(double t) {
  if (std::fabs(t) > 0.25) return std::log1p(t) - t;
  double term = t, sum = 0;
  for (int k = 2; k < 60; ++k) {
    term *= -t;
    const double add = term / k;
    sum += add;
    if (std::fabs(add) <= 1e-17 * std::fabs(sum)) break;
  }
  return sum;
}

// ln(x^a e^-x / Gamma(a + 1)), kept accurate for large a by the Stirling form.
double LogGammaPrefactor(double a, double x) {
  if (a < 10) return a * std::log(x) - x - std::lgamma(a + 1);
  return a * Log1pMinusX((x - a) / a) - 0.5 * std::log(2 * std::numbers::pi * a) - StirlingRemainder(a);
}

// The series and the continued fraction of the regularised incomplete gamma function, to full
// precision: P = D sum x^n / ((a + 1) ... (a + n)) below a + 1, Q = D a / (x + 1 - a - ...) above.
constexpr long kTermCap = 20000000;

double GammaSeries(double a, double x) {
  double term = 1, sum = 1;
  for (long n = 1; n < kTermCap; ++n) {
    term *= x / (a + n);
    sum += term;
    if (term <= 1e-17 * sum) return std::exp(LogGammaPrefactor(a, x)) * sum;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

double GammaFraction(double a, double x) {
  const double tiny = 1e-300;
  double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
  for (long i = 1; i < kTermCap; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1) <= 1e-16) return std::exp(LogGammaPrefactor(a, x) + std::log(a)) * h;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// ln B(a, b), by the Stirling forms when an argument is large.
double LogBeta(double a, double b) {
  if (a < b) std::swap(a, b);
  if (a < 10) return std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
  const double s = a + b;
  const double remainders = StirlingRemainder(a) + StirlingRemainder(b < 10 ? 10 : b) - StirlingRemainder(s);
  if (b >= 10)
    return 0.5 * std::log(2 * std::numbers::pi) + (a - 0.5) * std::log(a) + (b - 0.5) * std::log(b) -
           (s - 0.5) * std::log(s) + remainders;
  // ln Gamma(a + b) - ln Gamma(a) for a large and b small, then ln Gamma(b).
  const double difference =
      (a - 0.5) * std::log1p(b / a) + b * std::log(s) - b + StirlingRemainder(s) - StirlingRemainder(a);
  return std::lgamma(b) - difference;
}

// ln(x^a y^b / B(a, b)) with y = 1 - x given by the caller.
double LogBetaPrefactor(double a, double b, double x, double y) {
  const double s = a + b;
  if (a >= 10 && b >= 10) {
    // About the mode x0 = a / s: a ln(x / x0) + b ln(y / y0), whose first-order terms cancel.
    const double x0 = a / s, y0 = b / s;
    const double d = x < 0.5 ? x - x0 : y0 - y;
    return a * Log1pMinusX(d / x0) + b * Log1pMinusX(-d / y0) + 0.5 * std::log(a * b / s) -
           0.5 * std::log(2 * std::numbers::pi) - (StirlingRemainder(a) + StirlingRemainder(b) - StirlingRemainder(s));
  }
  const double lx = x > 0.5 ? std::log1p(-y) : std::log(x);
  const double ly = y > 0.5 ? std::log1p(-x) : std::log(y);
  return a * lx + b * ly - LogBeta(a, b);
}

// Lentz's continued fraction of I_x(a, b) times a B(a, b) / (x^a y^b).
double BetaFraction(double a, double b, double x) {
  const double tiny = 1e-300;
  const double qab = a + b, qap = a + 1, qam = a - 1;
  double c = 1, d = 1 - qab * x / qap;
  if (std::fabs(d) < tiny) d = tiny;
  d = 1 / d;
  double h = d;
  for (long m = 1; m < kTermCap; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + aa / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1) <= 1e-16) return h;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

double GammaLower(double a, double x) {
  if (std::isnan(a) || std::isnan(x) || !(a > 0)) return std::numeric_limits<double>::quiet_NaN();
  if (x <= 0) return 0;
  if (x == kInf) return 1;
  const double v = x < a + 1 ? GammaSeries(a, x) : 1 - GammaFraction(a, x);
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

double GammaUpper(double a, double x) {
  if (std::isnan(a) || std::isnan(x) || !(a > 0)) return std::numeric_limits<double>::quiet_NaN();
  if (x <= 0) return 1;
  if (x == kInf) return 0;
  const double v = x < a + 1 ? 1 - GammaSeries(a, x) : GammaFraction(a, x);
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

double BetaRatio(double a, double b, double x, double y) {
  if (std::isnan(x) || std::isnan(y) || !(a > 0) || !(b > 0)) return kNaN;
  if (x <= 0) return 0;
  if (y <= 0) return 1;
  // One parameter huge and the other small: the gamma limit with N = a + (b - 1) / 2, whose error
  // falls as 1 / N^2 and is below the double's precision here, where the fraction would need
  // sqrt(N) terms.
  if (std::max(a, b) >= 5e7 && std::min(a, b) <= 100) {
    if (a >= b) {
      const double lx = x > 0.5 ? std::log1p(-y) : std::log(x);
      return GammaUpper(b, -(a + (b - 1) / 2) * lx);
    }
    const double ly = y > 0.5 ? std::log1p(-x) : std::log(y);
    return GammaLower(a, -(b + (a - 1) / 2) * ly);
  }
  double v;
  if (x < (a + 1) / (a + b + 2))
    v = std::exp(LogBetaPrefactor(a, b, x, y)) * BetaFraction(a, b, x) / a;
  else
    v = 1 - std::exp(LogBetaPrefactor(b, a, y, x)) * BetaFraction(b, a, y) / b;
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

double BetaRatio(double a, double b, double x) {
  return BetaRatio(a, b, x, 1 - x);
}

double GammaDensity(double x, double alpha, double beta) {
  const double z = x / beta;
  return std::exp(LogGammaPrefactor(alpha, z)) * alpha / x;
}

double ChiSquareUpper(double x, double df) {
  return GammaUpper(df / 2, x / 2);
}

double FUpper(double x, double d1, double d2) {
  if (x <= 0) return 1;
  if (x == kInf) return 0;
  // The argument nearer 0 keeps its relative precision.
  const double w = d1 * x;
  return BetaRatio(d2 / 2, d1 / 2, d2 / (d2 + w), w / (d2 + w));
}

double FLower(double x, double d1, double d2) {
  if (x <= 0) return 0;
  if (x == kInf) return 1;
  const double w = d1 * x;
  return BetaRatio(d1 / 2, d2 / 2, w / (d2 + w), d2 / (d2 + w));
}

double StudentTwoTail(double t, double df) {
  const double t2 = t * t;
  if (std::isinf(t2)) return 0;
  return BetaRatio(df / 2, 0.5, df / (df + t2), t2 / (df + t2));
}

double StudentCentral(double t, double df) {
  const double t2 = t * t;
  if (std::isinf(t2)) return 1;
  return BetaRatio(0.5, df / 2, t2 / (df + t2), df / (df + t2));
}

double LogBinomial(double n, double k) {
  return -std::log(n + 1) - LogBeta(k + 1, n - k + 1);
}

double BinomialMass(double k, double n, double p) {
  if (k < 0 || k > n) return 0;
  if (p == 0) return k == 0 ? 1 : 0;
  if (p == 1) return k == n ? 1 : 0;
  // C(n, k) p^k q^(n - k) = p^(k + 1) q^(n - k + 1) / (B(k + 1, n - k + 1) p q (n + 1)).
  const double q = 1 - p;
  return std::exp(LogBetaPrefactor(k + 1, n - k + 1, p, q) - std::log(p) - std::log(q) - std::log(n + 1));
}

double BinomialLower(double k, double n, double p) {
  if (k < 0) return 0;
  if (k >= n) return 1;
  if (p == 0) return 1;
  if (p == 1) return 0;
  return BetaRatio(n - k, k + 1, 1 - p, p);
}

double Quantile(const ContinuousDistribution& d, double p, double q) {
  if (!(p >= 0 && p <= 1 && q >= 0 && q <= 1)) return kNaN;
  const bool onUpper = q < p;
  const double target = onUpper ? q : p;
  // g increases with x and changes sign at the quantile.
  auto g = [&](double x) { return onUpper ? target - d.upper(d.parameters, x) : d.lower(d.parameters, x) - target; };
  const double spread = d.spread > 0 && std::isfinite(d.spread) ? d.spread : 1;
  double lo = d.centre - spread, hi = d.centre + spread;
  const bool bounded = std::isfinite(d.supportLow);
  if (bounded && lo <= d.supportLow) lo = d.supportLow + (d.centre - d.supportLow) / 2;
  double glo = g(lo), ghi = g(hi);
  for (int i = 0; glo > 0 && i < 2100; ++i) {
    hi = lo;
    ghi = glo;
    if (bounded) {
      lo = d.supportLow + (lo - d.supportLow) / 16;
      if (lo - d.supportLow < 1e-300 * std::max(1.0, std::fabs(d.supportLow))) return d.supportLow;
    } else {
      lo -= spread * std::ldexp(1.0, i);
      if (!std::isfinite(lo)) return kNaN;
    }
    glo = g(lo);
  }
  for (int i = 0; ghi < 0 && i < 2100; ++i) {
    lo = hi;
    glo = ghi;
    hi += spread * std::ldexp(1.0, i);
    if (!std::isfinite(hi)) return kNaN;
    ghi = g(hi);
  }
  if (std::isnan(glo) || std::isnan(ghi) || glo > 0 || ghi < 0) return kNaN;
  if (glo == 0) return lo;
  if (ghi == 0) return hi;
  // Illinois false position, with a bisection (geometric while the bracket spans decades above a
  // support end) whenever a step does not halve the bracket.
  int side = 0;
  for (int i = 0; i < 400; ++i) {
    const double width = hi - lo;
    if (width <= 2e-16 * std::max(std::fabs(lo), std::fabs(hi)) || width <= 1e-300) break;
    double x = (lo * ghi - hi * glo) / (ghi - glo);
    if (i % 3 == 2 || !(x > lo && x < hi)) {
      const double base = bounded ? d.supportLow : 0;
      x = bounded && lo - base > 0 && (hi - base) > 8 * (lo - base) ? base + std::sqrt((lo - base) * (hi - base))
                                                                    : lo + width / 2;
    }
    const double gx = g(x);
    if (std::isnan(gx)) return kNaN;
    if (gx == 0) return x;
    if (gx < 0) {
      lo = x;
      glo = gx;
      if (side == -1) ghi /= 2;
      side = -1;
    } else {
      hi = x;
      ghi = gx;
      if (side == 1) glo /= 2;
      side = 1;
    }
  }
  return std::fabs(glo) < std::fabs(ghi) ? lo : hi;
}

}  // namespace interp
