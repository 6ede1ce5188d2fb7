// The distribution callbacks and their inverses. Discrete inverses that search take the ceiling of
// the root of the continuous cumulative function, which interpolates between whole numbers.
#include "interp/uncertainty/distribution_cdfs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "interp/functions/kernels/root_finding.h"

namespace interp {

namespace {

// Computes cumulative probabilities, tails and some densities of statistical distributions, and
// inverts several of them. The callbacks share one signature: a parameter record, a point and an
// output, with a status returned. Parameters are read from p[1] on; the records built here put the
// number of parameters in p[0]. Inverses that search hand a callback and record to SolveCdf, which
// reaches the root finder through CallCdf, while the others use a closed form, a rational
// approximation or a running sum.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Holds borrowed pointers only, so the record must outlive the solve.
struct CdfObjective {
  CdfCallback f;
  const CdfParams* params;
};

// Adapts a callback to the solver's untyped interface; the pointer must be to a CdfObjective, as
// SolveCdf passes.
int CallCdf(const void* objective, double x, double* value) {
  auto* o = static_cast<const CdfObjective*>(objective);
  return o->f(o->params, x, value);
}

double Pi() { return std::acos(-1.0); }

// Phi(z) = 0.5 + 0.5 erf(z / sqrt 2), taken from the upper incomplete gamma function on the side
// of the smaller tail so that tail probabilities keep their relative accuracy.
int Phi(double z, double* out) {
  double q = 0;
  // Q(0.5, z^2 / 2) is the probability of both tails beyond |z|. For z = -1.96 it is about 0.05,
  // and half of it, 0.025, is the result.
  const int status = IncompleteGammaQ(0.5, z * z / 2, &q);
  if (status == kStatusOk) *out = z < 0 ? 0.5 * q : 1 - 0.5 * q;
  return status;
}

// Turns an overflowed or undefined density into a failure status and leaves the output untouched.
int WriteFinite(double v, double* out) {
  if (!std::isfinite(v)) return kStatusNumericFailure;
  *out = v;
  return kStatusOk;
}

// The probability of i successes in a sample of n from a population of N holding K.
double HypergeometricTerm(double n, double k, double population, double i) {
  // Working in logarithms keeps huge binomial coefficients from overflowing before they cancel.
  return std::exp(LogBinomialCoefficient(k, i) + LogBinomialCoefficient(population - k, n - i) -
                  LogBinomialCoefficient(population, n));
}

}  // namespace

int SolveCdf(double a, double b, CdfCallback f, const CdfParams* params, double target, double* root) {
  const CdfObjective objective{f, params};
  return SolveBracketed(a, b, &objective, CallCdf, target, root);
}

int BetaCdfAt(const CdfParams* p, double x, double* out) {
  // Maps the interval from p[3] to p[4] onto 0 to 1: x = 3 on 2 to 6 gives 0.25. The two ends must
  // differ.
  const double t = (x - p[3]) / (p[4] - p[3]);
  double v = 0;
  if (!IncompleteBetaRatio(p[1], p[2], t, &v)) return kStatusNumericFailure;
  *out = v;
  return kStatusOk;
}

// Gives the upper tail, not the lower: at x = 0 the ratio's argument is 1 and the result is 1, and
// it falls as x grows.
int FDistCdfAt(const CdfParams* p, double x, double* out) {
  double v = 0;
  if (!IncompleteBetaRatio(p[2] / 2, p[1] / 2, p[2] / (p[2] + p[1] * x), &v)) return kStatusNumericFailure;
  *out = v;
  return kStatusOk;
}

// Gives the probability beyond |x| in both tails, or in one when p[2] is 1; x enters only squared,
// so its sign has no effect.
int StudentTCdfAt(const CdfParams* p, double x, double* out) {
  double v = 0;
  if (!IncompleteBetaRatio(p[1] / 2, 0.5, p[1] / (p[1] + x * x), &v)) return kStatusNumericFailure;
  *out = p[2] == 1 ? v / 2 : v;
  return kStatusOk;
}

int StudentCdfAt(const CdfParams* p, double x, double* out) {
  if (!(p[1] >= 1)) return kStatusInvalidArgument;
  double v = 0;
  if (!IncompleteBetaRatio(p[1] / 2, 0.5, p[1] / (p[1] + x * x), &v)) return kStatusNumericFailure;
  *out = x > 0 ? 1 - v / 2 : v / 2;
  return kStatusOk;
}

// This is the upper tail, which falls from 1 at x = 0.
int ChiSquareTailAt(const CdfParams* p, double x, double* out) { return IncompleteGammaQ(p[1] / 2, x / 2, out); }

int GammaCdfAt(const CdfParams* p, double x, double* out) {
  const double alpha = p[1], beta = p[2];
  // A nonzero p[3] selects the cumulative probability, zero the density.
  if (p[3] != 0) return IncompleteGammaP(alpha, x / beta, out);
  // The logarithm of 0 is not finite, so the density at 0 is returned as 0 without evaluating the
  // formula.
  if (x == 0) {
    *out = 0;
    return kStatusOk;
  }
  return WriteFinite(std::exp((alpha - 1) * std::log(x) - x / beta - alpha * std::log(beta) - LogGamma(alpha)), out);
}

int NormalCdfAt(const CdfParams* p, double x, double* out) {
  const double z = (x - p[1]) / p[2];
  // As in GammaCdfAt, p[3] equal to 0 asks for the density.
  if (p[3] == 0) return WriteFinite(std::exp(-z * z / 2) / (p[2] * std::sqrt(2 * Pi())), out);
  return Phi(z, out);
}

int StandardNormalCdfAt(const CdfParams*, double x, double* out) { return Phi(x, out); }

int InverseGaussianCdfAt(const CdfParams* p, double x, double* out) {
  const double mu = p[1], lambda = p[2], r = std::sqrt(lambda / x);
  double a = 0, b = 0;
  if (int status = Phi(r * (x / mu - 1), &a)) return status;
  if (int status = Phi(-r * (x / mu + 1), &b)) return status;
  // exp(2 lambda / mu) overflows long before the product does: multiply in logarithms.
  *out = a + (b > 0 ? std::exp(2 * lambda / mu + std::log(b)) : 0);
  return kStatusOk;
}

int Pearson5CdfAt(const CdfParams* p, double x, double* out) {
  if (x <= 0) {
    *out = 0;
    return kStatusOk;
  }
  double v = 0;
  // The variable is the reciprocal of a gamma variable, so being at most x means the gamma
  // variable is at least p[2] / x; hence the complement below.
  const int status = IncompleteGammaP(p[1], p[2] / x, &v);
  if (status == kStatusOk) *out = 1 - v;
  return status;
}

int Pearson6CdfAt(const CdfParams* p, double x, double* out) {
  if (x <= 0) {
    *out = 0;
    return kStatusOk;
  }
  double v = 0;
  // x / (x + p[3]) carries the positive axis onto 0 to 1; x = p[3] lands on 0.5.
  if (!IncompleteBetaRatio(p[1], p[2], x / (x + p[3]), &v)) return kStatusNumericFailure;
  *out = v;
  return kStatusOk;
}

int GeometricCdfAt(const CdfParams* p, double x, double* out) {
  // The negated comparisons also reject NaN.
  if (!(x >= 1) || !(p[1] > 0) || !(p[1] <= 1)) return kStatusInvalidArgument;
  *out = 1 - std::pow(1 - p[1], x + 1);
  return kStatusOk;
}

int LogarithmicCdfAt(const CdfParams* p, double x, double* out) {
  const double theta = p[1];
  if (!(x >= 1) || !(theta > 0) || !(theta < 1)) return kStatusInvalidArgument;
  // Normalizes the series, since theta^i / i summed over i >= 1 is -log(1 - theta). For theta =
  // 0.5, c is about 1.4427 and the first term about 0.7213.
  const double c = -1 / std::log(1 - theta);
  const double n = std::trunc(x);
  double sum = 0, power = 1;
  for (double i = 1; i <= n; ++i) {
    power *= theta;
    const double term = c * power / i;
    if (sum + term == sum) break;  // the remaining terms no longer change the sum
    sum += term;
  }
  *out = sum;
  return kStatusOk;
}

int BinomialCdfAt(const CdfParams* p, double x, double* out) {
  const double prob = p[1], trials = p[2];
  if (!(trials >= 0) || !(x >= 0) || !(x <= trials) || !(prob >= 0) || !(prob <= 1)) return kStatusInvalidArgument;
  const double n = std::floor(trials), k = std::floor(x);
  // Flooring can make k equal n, as with trials 2.5 and x 2.2; that case must leave here because
  // the beta function's first parameter n - k would be 0.
  if (prob == 0 || k >= n) *out = 1;
  else if (k == 0) *out = std::pow(1 - prob, n);
  else *out = IncompleteBetaValue(n - k, k + 1, 1 - prob);
  return kStatusOk;
}

int NegBinomialCdfAt(const CdfParams* p, double x, double* out) {
  // Counts failures before success number p[2]. Negative counts return 0 because k + 1 would no
  // longer be a positive parameter.
  const double k = std::floor(x);
  *out = k < 0 ? 0 : IncompleteBetaValue(std::floor(p[2]), k + 1, p[1]);
  return kStatusOk;
}

int PoissonCdfAt(const CdfParams* p, double x, double* out) {
  // The sum of the terms 0 to k equals Q(k + 1, lambda); k = 0 gives exp(-lambda).
  const double k = std::floor(x);
  *out = k < 0 ? 0 : IncompleteGammaQValue(k + 1, p[1]);
  return kStatusOk;
}

int HypergeometricCdfAt(const CdfParams* p, double x, double* out) {
  if (!(p[1] >= 0) || !(p[2] >= 0) || !(p[3] >= 0) || p[3] < p[1] || p[3] < p[2]) return kStatusNumericFailure;
  const double n = std::trunc(p[1]), k = std::trunc(p[2]), population = std::trunc(p[3]);
  // A negative count has no probability below it (truncating |x| would count it as positive).
  if (x < 0) {
    *out = 0;
    return kStatusOk;
  }
  const double i0 = std::trunc(x);
  // The sample must hold at least lo successes when the failures run out: n = 5, K = 6, N = 8
  // leaves two failures, so lo is 3 and hi is 5.
  const double lo = std::max(0.0, n + k - population), hi = std::min(n, k);
  if (i0 < lo) *out = 0;
  else if (i0 > hi) *out = 1;
  else {
    double sum = 0;
    for (double i = lo; i <= i0; ++i) sum += HypergeometricTerm(n, k, population, i);
    *out = sum;
  }
  return kStatusOk;
}

// Takes the success count first and the probability second, the reverse of NegBinomialCdfAt.
int NegBinomialContinuousCdfAt(const CdfParams* p, double x, double* out) {
  *out = IncompleteBetaValue(p[1], x + 1, p[2]);
  return kStatusOk;
}

int PoissonContinuousCdfAt(const CdfParams* p, double x, double* out) {
  *out = IncompleteGammaQValue(x + 1, p[1]);
  return kStatusOk;
}

// p[2] is the probability of failure here, and x must stay below p[1] to keep the first parameter
// positive.
int BinomialContinuousCdfAt(const CdfParams* p, double x, double* out) {
  *out = IncompleteBetaValue(p[1] - x, x + 1, p[2]);
  return kStatusOk;
}

int InverseStandardNormal(double p, double* out) {
  if (!(p > 0) || !(p < 1)) return kStatusInvalidArgument;
  // Extreme probabilities get fixed values instead of a search; what remains has its root well
  // inside -10 to 10.
  if (p <= 1e-7) {
    *out = -5000000;
    return kStatusOk;
  }
  if (p >= 0.9999999) {
    *out = 5000000;
    return kStatusOk;
  }
  const CdfParams record[1] = {0};
  return SolveCdf(-10, 10, StandardNormalCdfAt, record, p, out);
}

// Picks a rational approximation by region, one for the centre and one shared by both tails, then
// refines the result once against Phi.
double NormalQuantile(double p) {
  static const double a[] = {-39.69683028665376, 220.9460984245205, -275.9285104469687,
                             138.357751867269,   -30.66479806614716, 2.506628277459239};
  static const double b[] = {-54.47609879822406, 161.5858368580409, -155.6989798598866,
                             66.80131188771972,  -13.28068155288572};
  static const double c[] = {-0.007784894002430293, -0.3223964580411365, -2.400758277161838,
                             -2.549732539343734,    4.374664141464968,   2.938163982698783};
  static const double d[] = {0.007784695709041462, 0.3224671290700398, 2.445134137142996, 3.754408661907416};
  if (p == 0) return -kInf;
  if (p == 1) return kInf;
  if (!(p > 0 && p < 1)) return kNaN;
  auto tail = [&](double q) {
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  };
  double x;
  if (p < 0.02425) {
    x = tail(std::sqrt(-2 * std::log(p)));
  } else if (p <= 0.97575) {
    const double q = p - 0.5, r = q * q;
    x = q * (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  } else {
    // The upper tail is the mirrored lower tail, with 1 - p in place of p.
    x = -tail(std::sqrt(-2 * std::log(1 - p)));
  }
  double cdf = 0;
  if (Phi(x, &cdf) != kStatusOk) return x;
  // One Halley step: u is the error in probability divided by the normal density at x, and the
  // denominator corrects for curvature.
  const double e = cdf - p;
  const double u = e * std::sqrt(2 * Pi()) * std::exp(x * x / 2);
  if (!std::isfinite(u)) return x;  // exp(x^2 / 2) overflows below p of about 1e-300
  return x - u / (1 + x * u / 2);
}

int GeometricInverse(const CdfParams* p, double u, double* out) {
  // With p[1] = 0.5 and u = 0.6 the quotient is about 1.32, so the result is 1, whose cumulative
  // probability 0.75 covers u.
  if (!(u >= 0) || !(u <= 1)) return kStatusInvalidArgument;
  *out = u == 1 ? kInf : std::floor(std::log(1 - u) / std::log(1 - p[1]));
  return kStatusOk;
}

int NegBinomialInverse(const CdfParams* p, double u, double* out) {
  if (!(u >= 0) || !(u <= 1)) return kStatusInvalidArgument;
  const double prob = p[1], s = std::floor(p[2]);
  // prob^s is the probability of no failures, so any u up to it maps to 0 and the search below
  // starts under its target.
  if (u <= std::pow(prob, s)) {
    *out = 0;
    return kStatusOk;
  }
  const CdfParams record[3] = {2, s, prob};
  double root = 0;
  if (SolveCdf(0, 1e30, NegBinomialContinuousCdfAt, record, u, &root) != 0) return kStatusNumericFailure;
  *out = std::ceil(root);
  return kStatusOk;
}

int PoissonInverse(const CdfParams* p, double u, double* out) {
  if (!(u >= 0) || !(u <= 1)) return kStatusInvalidArgument;
  const double lambda = p[1];
  // exp(-lambda) is the probability of a zero count, which already covers such a u.
  if (u <= std::exp(-lambda)) {
    *out = 0;
    return kStatusOk;
  }
  const CdfParams record[2] = {1, lambda};
  double root = 0;
  if (SolveCdf(0, 1e30, PoissonContinuousCdfAt, record, u, &root) != 0) return kStatusNumericFailure;
  *out = std::ceil(root);
  return kStatusOk;
}

int BinomialInverse(const CdfParams* p, double u, double* out) {
  if (!(u >= 0) || !(u <= 1)) return kStatusInvalidArgument;
  const double prob = p[1], n = std::floor(p[2]);
  // The probabilities at 0 and at n are settled first, which leaves a target the bracket 0 to n -
  // 1 can reach. With n = 2 and prob = 0.5, u = 0.2 gives 0 and u = 0.9 gives 2.
  if (u == 0 || u <= std::pow(1 - prob, n)) *out = 0;
  else if (u == 1 || u >= 1 - std::pow(prob, n)) *out = n;
  else {
    const CdfParams record[3] = {2, n, 1 - prob};
    double root = 0;
    if (SolveCdf(0, n - 1, BinomialContinuousCdfAt, record, u, &root) != 0) return kStatusNumericFailure;
    *out = std::ceil(root);
  }
  return kStatusOk;
}

int HypergeometricInverse(const CdfParams* p, double u, double* out) {
  if (!(u >= 0) || !(u <= 1)) return kStatusInvalidArgument;
  const double n = p[1], k = p[2], population = p[3];
  const double lo = std::max(0.0, n + k - population), hi = std::min(n, k);
  // Both ends are handled apart: at u = 0 the loop would not run and i - 1 would fall below lo,
  // and at u = 1 rounding could decide where the sum stops.
  if (u == 1) *out = hi;
  else if (u == 0) *out = lo;
  else {
    const double tn = std::trunc(n), tk = std::trunc(k), tp = std::trunc(population);
    double cum = 0, i = lo;
    while (cum < u) {
      cum += HypergeometricTerm(tn, tk, tp, i);
      i += 1;
      // Stops at the last possible count even if rounding leaves the sum short of u. Since i has
      // already moved on, the answer is i - 1.
      if (i > hi) break;
    }
    *out = i - 1;
  }
  return kStatusOk;
}

}  // namespace interp
