// Probability distributions, their inverses and the tests built on them: normal and lognormal,
// exponential, gamma, beta, binomial, negative binomial, hypergeometric, Poisson, Weibull,
// chi-square, Student t and F, and the tests CHITEST, TTEST, FTEST, ZTEST and CONFIDENCE. The
// special functions (incomplete gamma and beta, their inverses) are Boost.Math's; each function
// checks its domain first as the spreadsheet documents it, and a result that is not finite is
// #NUM!. Counts (degrees of freedom, trials, successes) are cut to whole numbers.
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/weibull.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>

#include "functions/builtins.h"
#include "functions/statistics.h"

namespace sheet::stats {

namespace {

using K = ArgKind;
using builtin::Err;
using builtin::Num;

// Boost reports what it cannot compute as NaN or infinity instead of throwing; Num() turns both
// into #NUM!.
using Policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::rounding_error<boost::math::policies::ignore_error>>;

using Normal = boost::math::normal_distribution<double, Policy>;
using LogNormal = boost::math::lognormal_distribution<double, Policy>;
using Exponential = boost::math::exponential_distribution<double, Policy>;
using Gamma = boost::math::gamma_distribution<double, Policy>;
using Beta = boost::math::beta_distribution<double, Policy>;
using Binomial = boost::math::binomial_distribution<double, Policy>;
using NegBinomial = boost::math::negative_binomial_distribution<double, Policy>;
using Hypergeometric = boost::math::hypergeometric_distribution<double, Policy>;
using Poisson = boost::math::poisson_distribution<double, Policy>;
using Weibull = boost::math::weibull_distribution<double, Policy>;
using ChiSquared = boost::math::chi_squared_distribution<double, Policy>;
using StudentT = boost::math::students_t_distribution<double, Policy>;
using FisherF = boost::math::fisher_f_distribution<double, Policy>;

// Degrees of freedom beyond this are refused, as the spreadsheet does: above it for chi-square and
// t, from it on for F.
constexpr double kMaxFreedom = 1e10;

// Both ends count as probabilities here. A NaN fails each comparison, so it is refused like a
// value out of range.
bool InUnit(double p) { return p >= 0 && p <= 1; }
// For inverses that run to infinity at 0 or 1, such as the normal and Student t quantiles.
bool InOpenUnit(double p) { return p > 0 && p < 1; }
// Callers cut df to a whole number first, so 0.9 arrives as 0 and is refused while 1.9 counts as
// 1.
bool Freedom(double df) { return df >= 1 && df <= kMaxFreedom; }
bool FisherFreedom(double df) { return df >= 1 && df < kMaxFreedom; }

// cdf and pdf are found by argument-dependent lookup in Boost's namespace, so one template serves
// every distribution type used here. The caller checks the domain before constructing the
// distribution; Num() then catches a result that is not finite.
template <class D>
Operand DensityOrCdf(const D& d, double x, bool cumulative) {
  return Num(cumulative ? cdf(d, x) : pdf(d, x));
}

// The area above x, computed directly through Boost's complement instead of as 1 - cdf. For a
// standard normal at x = 10 the cdf rounds to 1 and the subtraction would give 0, while the
// complement gives about 7.6e-24.
template <class D>
double Upper(const D& d, double x) {
  return cdf(complement(d, x));
}

// The x whose upper tail has area p. Passing 1 - p to the plain quantile would lose small tails: 1
// - 1e-20 is already 1 in a double.
template <class D>
double UpperInverse(const D& d, double p) {
  return quantile(complement(d, p));
}

// ----- normal and lognormal

Operand NormDist(CallContext& c) {
  // Arguments are x, mean, standard deviation and the cumulative flag. Only the deviation is
  // restricted; x and the mean may have any sign.
  if (c.Number(2) <= 0) return Err(ErrorCode::Num);
  return DensityOrCdf(Normal(c.Number(1), c.Number(2)), c.Number(0), c.Boolean(3));
}

Operand NormInv(CallContext& c) {
  // The probability must lie strictly between 0 and 1, since the normal quantile is infinite at
  // both ends.
  if (!InOpenUnit(c.Number(0)) || c.Number(2) <= 0) return Err(ErrorCode::Num);
  return Num(quantile(Normal(c.Number(1), c.Number(2)), c.Number(0)));
}

Operand NormSDist(CallContext& c) { return Num(cdf(Normal(), c.Number(0))); }
Operand NormSDist2010(CallContext& c) { return DensityOrCdf(Normal(), c.Number(0), c.Boolean(1)); }
Operand Phi(CallContext& c) { return Num(pdf(Normal(), c.Number(0))); }
// The area between the mean and z, negative for z below 0: z = 1 gives about 0.3413 and z = 0
// gives 0.
Operand Gauss(CallContext& c) { return Num(cdf(Normal(), c.Number(0)) - 0.5); }

Operand NormSInv(CallContext& c) {
  if (!InOpenUnit(c.Number(0))) return Err(ErrorCode::Num);
  return Num(quantile(Normal(), c.Number(0)));
}

// Serves both LOGNORM.DIST, which has the cumulative flag as argument 3, and LOGNORMDIST, which
// takes three arguments; a missing flag therefore means cumulative. Arguments 1 and 2 are the mean
// and deviation of ln(x), so the mean may be negative while x may not.
Operand LogNormDist2010(CallContext& c) {
  if (c.Number(0) <= 0 || c.Number(2) <= 0) return Err(ErrorCode::Num);
  return DensityOrCdf(LogNormal(c.Number(1), c.Number(2)), c.Number(0), c.IsMissing(3) || c.Boolean(3));
}

Operand LogInv(CallContext& c) {
  if (!InOpenUnit(c.Number(0)) || c.Number(2) <= 0) return Err(ErrorCode::Num);
  return Num(quantile(LogNormal(c.Number(1), c.Number(2)), c.Number(0)));
}

// The half-width of the interval around a sample mean when the deviation is known. Half of alpha
// goes to each tail: alpha 0.05, deviation 2.5 and size 50 give 1.96 * 2.5 / 7.071, about 0.693.
Operand Confidence(CallContext& c) {
  const double alpha = c.Number(0), sd = c.Number(1), n = std::trunc(c.Number(2));
  if (!InOpenUnit(alpha) || sd <= 0 || n < 1) return Err(ErrorCode::Num);
  return Num(quantile(Normal(), 1 - alpha / 2) * sd / std::sqrt(n));
}

// As Confidence, but with the t quantile on n - 1 degrees of freedom, which is wider for small
// samples.
Operand ConfidenceT(CallContext& c) {
  const double alpha = c.Number(0), sd = c.Number(1), n = std::trunc(c.Number(2));
  if (!InOpenUnit(alpha) || sd <= 0 || n < 1) return Err(ErrorCode::Num);
  // One observation leaves zero degrees of freedom, for which no t distribution exists; this must
  // be caught before StudentT(n - 1) is built.
  if (n == 1) return Err(ErrorCode::Div0);
  return Num(quantile(StudentT(n - 1), 1 - alpha / 2) * sd / std::sqrt(n));
}

// ----- exponential, gamma, beta, Weibull

Operand ExponDist(CallContext& c) {
  // Argument 1 is the rate, not the mean, so the mean of the distribution is its reciprocal.
  if (c.Number(0) < 0 || c.Number(1) <= 0) return Err(ErrorCode::Num);
  return DensityOrCdf(Exponential(c.Number(1)), c.Number(0), c.Boolean(2));
}

Operand GammaDist(CallContext& c) {
  if (c.Number(0) < 0 || c.Number(1) <= 0 || c.Number(2) <= 0) return Err(ErrorCode::Num);
  // The exponential case's density starts at 1 / beta.
  if (c.Number(0) == 0 && c.Number(1) == 1 && !c.Boolean(3)) return Num(1 / c.Number(2));
  // Argument 1 is the shape and argument 2 the scale, so the mean is their product.
  return DensityOrCdf(Gamma(c.Number(1), c.Number(2)), c.Number(0), c.Boolean(3));
}

Operand GammaInv(CallContext& c) {
  if (!InUnit(c.Number(0)) || c.Number(1) <= 0 || c.Number(2) <= 0) return Err(ErrorCode::Num);
  return Num(quantile(Gamma(c.Number(1), c.Number(2)), c.Number(0)));
}

// Works on the logarithm directly, so it still has a value where GammaFn overflows a double (from
// about 172 on).
Operand GammaLn(CallContext& c) {
  if (c.Number(0) <= 0) return Err(ErrorCode::Num);
  return Num(boost::math::lgamma(c.Number(0), Policy()));
}

Operand GammaFn(CallContext& c) {
  const double x = c.Number(0);
  // The gamma function has poles at zero and the negative whole numbers. Other negative values
  // pass: -1.5 gives about 2.363.
  if (x <= 0 && x == std::trunc(x)) return Err(ErrorCode::Num);
  return Num(boost::math::tgamma(x, Policy()));
}

// The beta distribution on [A, B] (arguments `lo`, `hi`; 0 and 1 when omitted).
bool BetaBounds(const CallContext& c, size_t lo, size_t hi, double& a, double& b) {
  // Besides filling in the bounds, this checks the two shape parameters, which every caller has as
  // arguments 1 and 2. Requiring a < b strictly also keeps the callers' division by b - a away
  // from zero.
  a = c.IsMissing(lo) ? 0 : c.Number(lo);
  b = c.IsMissing(hi) ? 1 : c.Number(hi);
  return a < b && c.Number(1) > 0 && c.Number(2) > 0;
}

// The positions of the bounds are passed in because BETA.DIST has its cumulative flag as argument
// 3, which moves the bounds from 3 and 4 to 4 and 5.
Operand BetaDistOf(CallContext& c, bool cumulative, size_t lo, size_t hi) {
  double a, b;
  const double x = c.Number(0);
  if (!BetaBounds(c, lo, hi, a, b) || x < a || x > b) return Err(ErrorCode::Num);
  const Beta d(c.Number(1), c.Number(2));
  const double t = (x - a) / (b - a);
  // Rescaling to the unit interval leaves a cumulative probability as it is but stretches the
  // density, which must be divided by the width. For x = 2 on [1, 3] with shapes 8 and 10, t is
  // 0.5 and the unit density 2.967 becomes 1.484.
  return Num(cumulative ? cdf(d, t) : pdf(d, t) / (b - a));
}

Operand BetaDist(CallContext& c) { return BetaDistOf(c, true, 3, 4); }
Operand BetaDist2010(CallContext& c) { return BetaDistOf(c, c.Boolean(3), 4, 5); }

Operand BetaInv(CallContext& c) {
  double a, b;
  const double p = c.Number(0);
  // A probability of 0 is refused, while 1 is accepted and gives the upper bound.
  if (!BetaBounds(c, 3, 4, a, b) || p <= 0 || p > 1) return Err(ErrorCode::Num);
  // The quantile lies in [0, 1] and is mapped back to [a, b], the reverse of the scaling in
  // BetaDistOf.
  return Num(a + (b - a) * quantile(Beta(c.Number(1), c.Number(2)), p));
}

// Argument 1 is the shape and argument 2 the scale; both must be positive, while x may be 0.
Operand WeibullDist(CallContext& c) {
  if (c.Number(0) < 0 || c.Number(1) <= 0 || c.Number(2) <= 0) return Err(ErrorCode::Num);
  return DensityOrCdf(Weibull(c.Number(1), c.Number(2)), c.Number(0), c.Boolean(3));
}

// ----- discrete distributions

Operand BinomDist(CallContext& c) {
  const double s = std::trunc(c.Number(0)), n = std::trunc(c.Number(1)), p = c.Number(2);
  // A negative number of trials needs no test of its own: with s at least 0, it fails s > n.
  if (s < 0 || s > n || !InUnit(p)) return Err(ErrorCode::Num);
  return DensityOrCdf(Binomial(n, p), s, c.Boolean(3));
}

// The probability of s to s2 successes, both ends included. Without s2 the range shrinks to the
// single count s. The trials come first here, unlike in BinomDist.
Operand BinomDistRange(CallContext& c) {
  const double n = std::trunc(c.Number(0)), p = c.Number(1), s = std::trunc(c.Number(2));
  const double s2 = c.IsMissing(3) ? s : std::trunc(c.Number(3));
  if (n < 0 || !InUnit(p) || s < 0 || s > n || s2 < s || s2 > n) return Err(ErrorCode::Num);
  const Binomial d(n, p);
  // The count below the range is s - 1, so a range of 45 to 50 is cdf(50) - cdf(44). With s = 0
  // that would ask for the cdf at -1, outside the distribution's domain, so nothing is subtracted.
  return Num(s == 0 ? cdf(d, s2) : cdf(d, s2) - cdf(d, s - 1));
}

// The smallest count whose cumulative binomial probability reaches alpha.
Operand CritBinom(CallContext& c) {
  const double n = std::trunc(c.Number(0)), p = c.Number(1), alpha = c.Number(2);
  if (n < 0 || !InUnit(p) || !InUnit(alpha)) return Err(ErrorCode::Num);
  const Binomial d(n, p);
  // Bisection over whole counts; the answer stays within [lo, hi], because the cdf never falls as
  // the count grows and is 1 at n. For n = 6, p = 0.5 and alpha = 0.75: cdf(3) = 0.656 is too
  // small, so lo = 4; cdf(5) = 0.984 sets hi = 5; cdf(4) = 0.891 sets hi = 4, and 4 is returned.
  double lo = 0, hi = n;
  while (lo < hi) {
    const double mid = std::floor((lo + hi) / 2);
    if (cdf(d, mid) >= alpha) hi = mid;
    else lo = mid + 1;
  }
  return Num(lo);
}

// The probability of f failures before success number s, or of at most f when cumulative. At least
// one success is needed, while f may be 0.
Operand NegBinomDistOf(CallContext& c, bool cumulative) {
  const double f = std::trunc(c.Number(0)), s = std::trunc(c.Number(1)), p = c.Number(2);
  if (f < 0 || s < 1 || !InUnit(p)) return Err(ErrorCode::Num);
  return DensityOrCdf(NegBinomial(s, p), f, cumulative);
}

Operand NegBinomDist(CallContext& c) { return NegBinomDistOf(c, false); }
Operand NegBinomDist2010(CallContext& c) { return NegBinomDistOf(c, c.Boolean(3)); }

// Arguments are the successes in the sample, the sample size, the successes in the population and
// the population size.
Operand HypGeomDistOf(CallContext& c, bool cumulative) {
  const double s = std::trunc(c.Number(0)), n = std::trunc(c.Number(1));
  const double m = std::trunc(c.Number(2)), total = std::trunc(c.Number(3));
  if (total <= 0 || n <= 0 || n > total || m <= 0 || m > total) return Err(ErrorCode::Num);
  // The sample cannot hold more successes than it has items or than the population has, nor fewer
  // than are forced on it. With a population of 10 holding 5 successes, a sample of 8 leaves out
  // only 2 items and so has at least 3.
  if (s < 0 || s > std::min(n, m) || s < std::max(0.0, n - total + m)) return Err(ErrorCode::Num);
  // Must precede the conversions below, as a double too large for unsigned has no defined
  // conversion. The other counts were shown to be no larger than total, so testing total covers
  // them.
  if (total > 4294967295.0) return Err(ErrorCode::Num);
  const Hypergeometric d{unsigned(m), unsigned(n), unsigned(total)};
  return Num(cumulative ? cdf(d, unsigned(s)) : pdf(d, unsigned(s)));
}

Operand HypGeomDist(CallContext& c) { return HypGeomDistOf(c, false); }
Operand HypGeomDist2010(CallContext& c) { return HypGeomDistOf(c, c.Boolean(4)); }

Operand PoissonDist(CallContext& c) {
  const double x = std::trunc(c.Number(0)), mean = c.Number(1);
  if (x < 0 || mean < 0) return Err(ErrorCode::Num);
  // With mean 0 the whole probability sits at x = 0: the cumulative value is 1 for every accepted
  // x, the density 1 at 0 and 0 elsewhere.
  if (mean == 0) return Num(c.Boolean(2) || x == 0 ? 1 : 0);
  // The cumulative sum loses its digits for means beyond 1e12 (a mean of 1e15 gave 0.0126 where
  // the value is 0.5): refused rather than wrong.
  if (c.Boolean(2) && mean > 1e12) return Err(ErrorCode::Num);
  return DensityOrCdf(Poisson(mean), x, c.Boolean(2));
}

// ----- chi-square, t and F

Operand ChiDist(CallContext& c) {
  // The upper tail, used for CHIDIST and CHISQ.DIST.RT; ChiSqDist gives the lower one.
  const double x = c.Number(0), df = std::trunc(c.Number(1));
  if (x < 0 || !Freedom(df)) return Err(ErrorCode::Num);
  return Num(Upper(ChiSquared(df), x));
}

Operand ChiInv(CallContext& c) {
  const double p = c.Number(0), df = std::trunc(c.Number(1));
  if (!InUnit(p) || !Freedom(df)) return Err(ErrorCode::Num);
  // The inverse of ChiDist; ChiSqInv below reads p as the lower tail instead, so the two agree
  // when one gets p and the other 1 - p.
  return Num(UpperInverse(ChiSquared(df), p));
}

Operand ChiSqDist(CallContext& c) {
  const double x = c.Number(0), df = std::trunc(c.Number(1));
  if (x < 0 || !Freedom(df)) return Err(ErrorCode::Num);
  return DensityOrCdf(ChiSquared(df), x, c.Boolean(2));
}

Operand ChiSqInv(CallContext& c) {
  const double p = c.Number(0), df = std::trunc(c.Number(1));
  if (!InUnit(p) || !Freedom(df)) return Err(ErrorCode::Num);
  return Num(quantile(ChiSquared(df), p));
}

// Sums (actual - expected)^2 / expected over the cells and returns the upper tail of chi-square at
// that sum, so a small result means a poor fit. Error values in either array are returned first,
// those of the actual values ahead of those of the expected ones.
Operand ChiTest(CallContext& c) {
  const ValueArray& actual = c.Array(0);
  const ValueArray& expected = c.Array(1);
  if (auto e = FirstError(actual)) return Err(*e);
  if (auto e = FirstError(expected)) return Err(*e);
  // Cells are paired by position below, which needs equal shapes and not just equal counts.
  if (actual.rows != expected.rows || actual.cols != expected.cols) return Err(ErrorCode::NA);
  double chi = 0;
  for (size_t i = 0; i < actual.items.size(); ++i) {
    const Value& a = actual.items[i];
    const Value& e = expected.items[i];
    // A pair in which either side is not a number adds nothing to the sum. The degrees of freedom
    // come from the shape of the arrays, so they do not change with it.
    if (!a.IsNumber() || !e.IsNumber()) continue;
    if (e.number() == 0) return Err(ErrorCode::Div0);
    if (e.number() < 0) return Err(ErrorCode::Num);
    chi += (a.number() - e.number()) * (a.number() - e.number()) / e.number();
  }
  const double r = actual.rows, k = actual.cols;
  // A single row or column has its length less one; a table has (rows - 1) * (columns - 1). Four
  // cells in a row give 3, and a table of 3 by 2 gives 2.
  const double df = r == 1 ? k - 1 : (k == 1 ? r - 1 : (r - 1) * (k - 1));
  if (df < 1) return Err(ErrorCode::Num);  // a single cell has no degree of freedom
  return Num(Upper(ChiSquared(df), chi));
}

// Negative x is refused, and the tails argument doubles as the factor: by symmetry the two-tailed
// probability is twice the upper tail.
Operand TDist(CallContext& c) {
  const double x = c.Number(0), df = std::trunc(c.Number(1)), tails = std::trunc(c.Number(2));
  if (x < 0 || !Freedom(df) || (tails != 1 && tails != 2)) return Err(ErrorCode::Num);
  return Num(tails * Upper(StudentT(df), x));
}

// The lower tail or the density; x may be negative here, unlike in TDist and TDist2T.
Operand TDist2010(CallContext& c) {
  const double df = std::trunc(c.Number(1));
  if (!Freedom(df)) return Err(ErrorCode::Num);
  return DensityOrCdf(StudentT(df), c.Number(0), c.Boolean(2));
}

Operand TDist2T(CallContext& c) {
  const double x = c.Number(0), df = std::trunc(c.Number(1));
  if (x < 0 || !Freedom(df)) return Err(ErrorCode::Num);
  return Num(2 * Upper(StudentT(df), x));
}

Operand TDistRT(CallContext& c) {
  const double df = std::trunc(c.Number(1));
  if (!Freedom(df)) return Err(ErrorCode::Num);
  // Signed x is accepted: below 0 the upper tail exceeds one half.
  return Num(Upper(StudentT(df), c.Number(0)));
}

// TINV and T.INV.2T: the two-tailed inverse.
Operand TInv(CallContext& c) {
  const double p = c.Number(0), df = std::trunc(c.Number(1));
  if (p <= 0 || p > 1 || !Freedom(df)) return Err(ErrorCode::Num);
  // Each tail gets half of p, so the result is never negative; p = 1 puts one half in each tail
  // and gives 0.
  return Num(UpperInverse(StudentT(df), p / 2));
}

// The lower-tail inverse, negative for p below 0.5, in contrast to TInv, which splits p over both
// tails.
Operand TInv2010(CallContext& c) {
  const double p = c.Number(0), df = std::trunc(c.Number(1));
  if (!InOpenUnit(p) || !Freedom(df)) return Err(ErrorCode::Num);
  return Num(quantile(StudentT(df), p));
}

Operand FDist(CallContext& c) {
  const double x = c.Number(0), d1 = std::trunc(c.Number(1)), d2 = std::trunc(c.Number(2));
  // Both degrees of freedom are tested after truncation; d1 belongs to the numerator and d2 to the
  // denominator, and swapping them changes the result.
  if (x < 0 || !FisherFreedom(d1) || !FisherFreedom(d2)) return Err(ErrorCode::Num);
  return Num(Upper(FisherF(d1, d2), x));
}

Operand FDist2010(CallContext& c) {
  const double x = c.Number(0), d1 = std::trunc(c.Number(1)), d2 = std::trunc(c.Number(2));
  if (x < 0 || !FisherFreedom(d1) || !FisherFreedom(d2)) return Err(ErrorCode::Num);
  return DensityOrCdf(FisherF(d1, d2), x, c.Boolean(3));
}

// The upper-tail inverse of F, from the inverse of the complemented incomplete beta function,
// which gives x and 1 - x together (1 - x is not computed from x, so small tails keep their digits).
Operand FInv(CallContext& c) {
  const double p = c.Number(0), d1 = std::trunc(c.Number(1)), d2 = std::trunc(c.Number(2));
  if (!InUnit(p) || !FisherFreedom(d1) || !FisherFreedom(d2)) return Err(ErrorCode::Num);
  // Receives 1 - x from ibetac_inv.
  double y = 0;
  const double x = boost::math::ibetac_inv(d1 / 2, d2 / 2, p, &y, Policy());
  // The beta variable is x = d1 * F / (d1 * F + d2), solved here for F. With d1 = 6, d2 = 4 and x
  // = 0.75, F is 4 * 0.75 / (6 * 0.25) = 2. At p = 0, y is 0 and the quotient infinite, which
  // Num() turns into #NUM!; at p = 1, x is 0 and so is F.
  return Num(d2 * x / (d1 * y));
}

// Takes p as the lower tail, where FInv takes it as the upper.
Operand FInv2010(CallContext& c) {
  const double p = c.Number(0), d1 = std::trunc(c.Number(1)), d2 = std::trunc(c.Number(2));
  if (!InUnit(p) || !FisherFreedom(d1) || !FisherFreedom(d2)) return Err(ErrorCode::Num);
  return Num(quantile(FisherF(d1, d2), p));
}

// ----- tests on samples

Operand FTest(CallContext& c) {
  const auto a = c.Numbers(0), b = c.Numbers(1);
  if (a.size() < 2 || b.size() < 2) return Err(ErrorCode::Div0);
  const double va = SquaredDeviations(a) / double(a.size() - 1), vb = SquaredDeviations(b) / double(b.size() - 1);
  // A zero vb would divide by zero below; a zero va is refused as well, which keeps the test
  // symmetric in its two samples.
  if (va == 0 || vb == 0) return Err(ErrorCode::Div0);
  const FisherF d(double(a.size() - 1), double(b.size() - 1));
  const double f = va / vb;
  // Doubling the smaller tail makes the order of the samples irrelevant: swapping them turns f
  // into 1 / f and exchanges the tails.
  return Num(2 * std::min(cdf(d, f), Upper(d, f)));
}

Operand ZTest(CallContext& c) {
  const auto x = c.Numbers(0);
  if (x.empty()) return Err(ErrorCode::NA);
  const double n = double(x.size());
  double sigma;
  // Without a given deviation the sample's own is used, with n - 1 as divisor, so two values are
  // needed. With a given one, a single value is enough.
  if (c.IsMissing(2)) {
    if (x.size() < 2) return Err(ErrorCode::Div0);
    sigma = std::sqrt(SquaredDeviations(x) / (n - 1));
  } else {
    sigma = c.Number(2);
  }
  // Zero arises when all values of the sample are equal or when 0 is passed; only a passed
  // deviation can be negative.
  if (sigma <= 0) return Err(sigma == 0 ? ErrorCode::Div0 : ErrorCode::Num);
  // One-tailed: a sample mean above the tested one gives a result below 0.5, a mean below it a
  // result above 0.5.
  return Num(Upper(Normal(), (Mean(x) - c.Number(1)) / (sigma / std::sqrt(n))));
}

// Each type reduces the samples to a statistic t and its degrees of freedom df, and the last line
// turns these into a probability. Type 1 compares pairs, type 2 assumes equal variances and type 3
// allows unequal ones.
Operand TTest(CallContext& c) {
  const ValueArray& a = c.Array(0);
  const ValueArray& b = c.Array(1);
  if (auto e = FirstError(a)) return Err(*e);
  if (auto e = FirstError(b)) return Err(*e);
  const double tails = std::trunc(c.Number(2)), type = std::trunc(c.Number(3));
  if ((tails != 1 && tails != 2) || type < 1 || type > 3) return Err(ErrorCode::Num);
  double t, df;
  if (type == 1) {
    std::vector<double> xs, ys;
    if (auto e = CollectPairs(a, b, xs, ys)) return Err(*e);
    std::vector<double> d(xs.size());
    // The paired test is a one-sample test on the differences, with a mean of zero as the
    // hypothesis.
    for (size_t i = 0; i < xs.size(); ++i) d[i] = xs[i] - ys[i];
    const double n = double(d.size());
    if (n < 2) return Err(ErrorCode::Div0);
    const double sd = std::sqrt(SquaredDeviations(d) / (n - 1));
    // Equal differences in all pairs have no spread, and t would divide by zero.
    if (sd == 0) return Err(ErrorCode::Div0);
    t = Mean(d) / (sd / std::sqrt(n));
    df = n - 1;
  } else {
    // Unlike the paired type, the samples are reduced to their numbers separately and may differ
    // in length.
    const std::vector<double> x = NumbersOf(a), y = NumbersOf(b);
    const double n1 = double(x.size()), n2 = double(y.size());
    if (n1 < 2 || n2 < 2) return Err(ErrorCode::Div0);
    const double v1 = SquaredDeviations(x) / (n1 - 1), v2 = SquaredDeviations(y) / (n2 - 1);
    if (type == 2) {
      df = n1 + n2 - 2;
      // The variances are weighted by their degrees of freedom: sizes 3 and 5 with variances 4 and
      // 1 give (2 * 4 + 4 * 1) / 6 = 2.
      const double pooled = ((n1 - 1) * v1 + (n2 - 1) * v2) / df;
      if (pooled == 0) return Err(ErrorCode::Div0);
      t = (Mean(x) - Mean(y)) / std::sqrt(pooled * (1 / n1 + 1 / n2));
    } else {
      const double q1 = v1 / n1, q2 = v2 / n2;
      // Happens only when both samples are constant; one constant sample still leaves a usable
      // spread.
      if (q1 + q2 == 0) return Err(ErrorCode::Div0);
      t = (Mean(x) - Mean(y)) / std::sqrt(q1 + q2);
      // The Welch-Satterthwaite approximation, usually not a whole number and deliberately passed
      // on uncut. Two samples of 5 with equal variances give the 8 of type 2; if one of them is
      // constant, it falls to 4.
      df = (q1 + q2) * (q1 + q2) / (q1 * q1 / (n1 - 1) + q2 * q2 / (n2 - 1));
    }
  }
  // The absolute value makes the order of the samples irrelevant, also for one tail.
  return Num(tails * Upper(StudentT(df), std::fabs(t)));
}

}  // namespace

std::span<const BuiltinDef> DistributionFunctions() {
  // Each entry holds the name, the least and greatest number of arguments, their kinds, a flag and
  // the handler. The last kind listed stands for the arguments after it: T.TEST lists three kinds,
  // yet its handler reads arguments 2 and 3 as numbers. Names that look alike can differ in tail:
  // T.INV is lower-tailed and TINV two-tailed, F.INV lower-tailed and FINV upper-tailed.
  static constexpr BuiltinDef table[] = {
      {L"BETA.DIST", 4, 6, {K::Number, K::Number, K::Number, K::Boolean, K::Number}, false, BetaDist2010},
      {L"BETA.INV", 3, 5, {K::Number}, false, BetaInv},
      {L"BETADIST", 3, 5, {K::Number}, false, BetaDist},
      {L"BETAINV", 3, 5, {K::Number}, false, BetaInv},
      {L"BINOM.DIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, BinomDist},
      {L"BINOM.DIST.RANGE", 3, 4, {K::Number}, false, BinomDistRange},
      {L"BINOM.INV", 3, 3, {K::Number}, false, CritBinom},
      {L"BINOMDIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, BinomDist},
      {L"CHIDIST", 2, 2, {K::Number}, false, ChiDist},
      {L"CHIINV", 2, 2, {K::Number}, false, ChiInv},
      {L"CHISQ.DIST", 3, 3, {K::Number, K::Number, K::Boolean}, false, ChiSqDist},
      {L"CHISQ.DIST.RT", 2, 2, {K::Number}, false, ChiDist},
      {L"CHISQ.INV", 2, 2, {K::Number}, false, ChiSqInv},
      {L"CHISQ.INV.RT", 2, 2, {K::Number}, false, ChiInv},
      {L"CHISQ.TEST", 2, 2, {K::Array}, false, ChiTest},
      {L"CHITEST", 2, 2, {K::Array}, false, ChiTest},
      {L"CONFIDENCE", 3, 3, {K::Number}, false, Confidence},
      {L"CONFIDENCE.NORM", 3, 3, {K::Number}, false, Confidence},
      {L"CONFIDENCE.T", 3, 3, {K::Number}, false, ConfidenceT},
      {L"CRITBINOM", 3, 3, {K::Number}, false, CritBinom},
      {L"EXPON.DIST", 3, 3, {K::Number, K::Number, K::Boolean}, false, ExponDist},
      {L"EXPONDIST", 3, 3, {K::Number, K::Number, K::Boolean}, false, ExponDist},
      {L"F.DIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, FDist2010},
      {L"F.DIST.RT", 3, 3, {K::Number}, false, FDist},
      {L"F.INV", 3, 3, {K::Number}, false, FInv2010},
      {L"F.INV.RT", 3, 3, {K::Number}, false, FInv},
      {L"F.TEST", 2, 2, {K::Numbers}, false, FTest},
      {L"FDIST", 3, 3, {K::Number}, false, FDist},
      {L"FINV", 3, 3, {K::Number}, false, FInv},
      {L"FTEST", 2, 2, {K::Numbers}, false, FTest},
      {L"GAMMA", 1, 1, {K::Number}, false, GammaFn},
      {L"GAMMA.DIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, GammaDist},
      {L"GAMMA.INV", 3, 3, {K::Number}, false, GammaInv},
      {L"GAMMADIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, GammaDist},
      {L"GAMMAINV", 3, 3, {K::Number}, false, GammaInv},
      {L"GAMMALN", 1, 1, {K::Number}, false, GammaLn},
      {L"GAMMALN.PRECISE", 1, 1, {K::Number}, false, GammaLn},
      {L"GAUSS", 1, 1, {K::Number}, false, Gauss},
      {L"HYPGEOM.DIST", 5, 5, {K::Number, K::Number, K::Number, K::Number, K::Boolean}, false, HypGeomDist2010},
      {L"HYPGEOMDIST", 4, 4, {K::Number}, false, HypGeomDist},
      {L"LOGINV", 3, 3, {K::Number}, false, LogInv},
      {L"LOGNORM.DIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, LogNormDist2010},
      {L"LOGNORM.INV", 3, 3, {K::Number}, false, LogInv},
      {L"LOGNORMDIST", 3, 3, {K::Number}, false, LogNormDist2010},
      {L"NEGBINOM.DIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, NegBinomDist2010},
      {L"NEGBINOMDIST", 3, 3, {K::Number}, false, NegBinomDist},
      {L"NORM.DIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, NormDist},
      {L"NORM.INV", 3, 3, {K::Number}, false, NormInv},
      {L"NORM.S.DIST", 2, 2, {K::Number, K::Boolean}, false, NormSDist2010},
      {L"NORM.S.INV", 1, 1, {K::Number}, false, NormSInv},
      {L"NORMDIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, NormDist},
      {L"NORMINV", 3, 3, {K::Number}, false, NormInv},
      {L"NORMSDIST", 1, 1, {K::Number}, false, NormSDist},
      {L"NORMSINV", 1, 1, {K::Number}, false, NormSInv},
      {L"PHI", 1, 1, {K::Number}, false, Phi},
      {L"POISSON", 3, 3, {K::Number, K::Number, K::Boolean}, false, PoissonDist},
      {L"POISSON.DIST", 3, 3, {K::Number, K::Number, K::Boolean}, false, PoissonDist},
      {L"T.DIST", 3, 3, {K::Number, K::Number, K::Boolean}, false, TDist2010},
      {L"T.DIST.2T", 2, 2, {K::Number}, false, TDist2T},
      {L"T.DIST.RT", 2, 2, {K::Number}, false, TDistRT},
      {L"T.INV", 2, 2, {K::Number}, false, TInv2010},
      {L"T.INV.2T", 2, 2, {K::Number}, false, TInv},
      {L"T.TEST", 4, 4, {K::Array, K::Array, K::Number}, false, TTest},
      {L"TDIST", 3, 3, {K::Number}, false, TDist},
      {L"TINV", 2, 2, {K::Number}, false, TInv},
      {L"TTEST", 4, 4, {K::Array, K::Array, K::Number}, false, TTest},
      {L"WEIBULL", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, WeibullDist},
      {L"WEIBULL.DIST", 4, 4, {K::Number, K::Number, K::Number, K::Boolean}, false, WeibullDist},
      {L"Z.TEST", 2, 3, {K::Numbers, K::Number}, false, ZTest},
      {L"ZTEST", 2, 3, {K::Numbers, K::Number}, false, ZTest},
  };
  // The span refers to the table itself, which stays valid after the return because it is static.
  return table;
}

}  // namespace sheet::stats
