// The distribution functions on plain numbers. Counts (trials, degrees of freedom, tails) are
// truncated toward zero as doubles after their domain test; quantiles are true quantiles down to
// the smallest probabilities, found by the search of distribution_math.
#include <algorithm>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>

#include "interp/functions/core/quiet_policy.h"
#include "interp/functions/statistics/distribution_math.h"
#include "interp/functions/statistics/statistic_arguments.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/uncertainty/gamma_beta_erf.h"
#include "interp/values/error_codes.h"
#include "interp/values/trial_vector.h"

namespace interp {

namespace {

// The shared exit for arguments outside a function's domain: callers return it directly, so #NUM!
// becomes their whole result.
const TypedValue& Num(InterpreterContext* context) {
  return ErrorResult(context, kSheetErrorNum);
}

// Degrees of freedom, cut to whole numbers: at least 1 and at most 1e10; F's below 1e10.
bool BadDegrees(double df, bool fisher = false) {
  // The test runs on the truncated value, so 1.9 passes as 1 and 0.9 is refused as 0. It is
  // written as a negation so that NaN, which fails every comparison, counts as bad. The cut value
  // is not handed back, so callers truncate again before computing.
  const double d = std::trunc(df);
  return !(d >= 1 && (fisher ? d < 1e10 : d <= 1e10));
}

// Parameter records of the quantile search.
double ChiLower(const double* p, double x) {
  // A chi-square variable with p[0] degrees of freedom is a gamma variable of shape p[0] / 2 and
  // scale 2, hence both halvings.
  return GammaLower(p[0] / 2, x / 2);
}
double ChiUpper(const double* p, double x) {
  return GammaUpper(p[0] / 2, x / 2);
}
// The record holds the numerator's degrees of freedom first and the denominator's second.
double FLowerAt(const double* p, double x) {
  return FLower(x, p[0], p[1]);
}
double FUpperAt(const double* p, double x) {
  return FUpper(x, p[0], p[1]);
}
// The record is shape, then scale; dividing x by the scale reduces the problem to the unit-scale
// incomplete gamma function.
double GammaLowerAt(const double* p, double x) {
  return GammaLower(p[0], x / p[1]);
}
double GammaUpperAt(const double* p, double x) {
  return GammaUpper(p[0], x / p[1]);
}
double BetaLowerAt(const double* p, double x) {
  return BetaRatio(p[0], p[1], x);
}
// The upper tail comes from the reflection 1 - I_x(a, b) = I_(1-x)(b, a), so the two shapes change
// places. For shapes 2 and 1 at x = 0.5 the lower tail is 0.25, and this gives I_0.5(1, 2) = 0.75.
double BetaUpperAt(const double* p, double x) {
  return BetaRatio(p[1], p[0], 1 - x);
}

}  // namespace

const TypedValue& EvalBetaDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[5] = {0, 0, 0, 0, 1};
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double x = v[0], alpha = v[1], beta = v[2];
  // An omitted argument can still take up a position in the call, so both the count and the kind
  // are checked before v[3] or v[4] replaces the default bounds 0 and 1.
  const double a = call.count > 3 && call.arg(3).kind() != kKindOmitted ? v[3] : 0;
  const double b = call.count > 4 && call.arg(4).kind() != kKindOmitted ? v[4] : 1;
  if (!(alpha > 0) || !(beta > 0) || !(a < b) || x < a || x > b) return Num(context);
  // The interval [a, b] is mapped onto [0, 1] first: x = 2 between 1 and 3 is evaluated at 0.5.
  // The test a < b above keeps the divisor from being zero.
  return FiniteResult(context, BetaRatio(alpha, beta, (x - a) / (b - a)));
}

const TypedValue& EvalBetaInv(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[5] = {0, 0, 0, 0, 1};
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double p = v[0], alpha = v[1], beta = v[2];
  const double a = call.count > 3 && call.arg(3).kind() != kKindOmitted ? v[3] : 0;
  const double b = call.count > 4 && call.arg(4).kind() != kKindOmitted ? v[4] : 1;
  if (!(p > 0 && p <= 1)) return Num(context);
  if (!(alpha > 0) || !(beta > 0) || !(a < b)) return Num(context);
  // At p = 1 the upper tail would be 0, which is reached only at the end of the support, so the
  // upper bound is returned without a search.
  if (p == 1) return FiniteResult(context, b);
  const double parameters[2] = {alpha, beta};
  const double mean = alpha / (alpha + beta);
  // The spread is half the distance from the mean to the nearer end, which keeps one step either
  // way inside (0, 1). Shapes 2 and 6 give mean 0.25 and spread 0.125, so the step runs from 0.125
  // to 0.375.
  const ContinuousDistribution d{BetaLowerAt, BetaUpperAt, parameters, 0, mean, std::min(mean, 1 - mean) / 2};
  const double z = Quantile(d, p, 1 - p);
  // A failed search returns NaN, which fails this test and becomes #NUM!. A good z is still on the
  // unit interval and is stretched to [a, b] below.
  if (!(z >= 0 && z <= 1)) return Num(context);
  return FiniteResult(context, a + z * (b - a));
}

const TypedValue& EvalBinomDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[4];
  if (!ReadScalarArguments(call, v)) return context->Result();
  // The sheet passes successes first and trials second. The limits are tested before the cut to
  // whole numbers, so 3.5 successes in 3.2 trials is refused although both would become 3.
  const double trials = v[1], successes = v[0], p = v[2];
  if (!(trials >= 0) || !(successes >= 0) || successes > trials || !(p >= 0 && p <= 1) || !std::isfinite(trials))
    return Num(context);
  const double n = std::floor(trials), k = std::floor(successes);
  // Any nonzero fourth argument selects the cumulative probability; zero selects the probability
  // of exactly k successes.
  if (v[3] != 0) return FiniteResult(context, BinomialLower(k, n, p));
  return FiniteResult(context, BinomialMass(k, n, p));
}

const TypedValue& EvalCritBinom(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[3];
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double trials = v[0], p = v[1], alpha = v[2];
  // Alpha and the probability may be 0 or 1: only values outside [0, 1] are #NUM!.
  if (!(trials >= 0) || !(trials < 9007199254740992.0) || !(alpha >= 0 && alpha <= 1) || !(p >= 0 && p <= 1))
    return Num(context);
  const double n = std::trunc(trials);
  // With alpha 0 the smallest count, 0, already satisfies the condition; with p = 0 all the
  // probability sits at 0.
  if (alpha == 0 || p == 0) return FiniteResult(context, 0);
  // With p = 1 all the probability sits at n. This must come before the recurrence, which takes
  // the logarithm of 1 - p and divides by it.
  if (p == 1) return FiniteResult(context, n);
  if (n <= 1000) {
    // Masses by recurrence from k = 0, in logarithms for the first one.
    double mass = std::exp(n * std::log1p(-p)), sum = 0;
    for (double k = 0; k <= n; ++k) {
      sum += mass;
      // The slight relaxation of alpha accepts a sum that rounding has left just short of it,
      // which would otherwise push the answer one count too high.
      if (sum >= alpha * (1 - 1e-15)) return FiniteResult(context, k);
      mass *= (n - k) / (k + 1) * p / (1 - p);
    }
    return FiniteResult(context, n);
  }
  // The smallest k with P(X <= k) >= alpha, by bisection on the distribution function.
  double lo = -1, hi = n;
  // Throughout, P(X <= lo) is below alpha and P(X <= hi) reaches it. The start satisfies this,
  // since lo = -1 stands for probability 0 with alpha above 0, and hi = n for probability 1. When
  // the two are adjacent, hi is the smallest count wanted. For n = 2000 the first midpoint is 999.
  while (hi - lo > 1) {
    const double mid = std::floor(lo + (hi - lo) / 2);
    const double f = BinomialLower(mid, n, p);
    // Every comparison with NaN is false, so without this test a failed evaluation would quietly
    // move lo upward and yield a wrong count.
    if (std::isnan(f)) return Num(context);
    if (f >= alpha)
      hi = mid;
    else
      lo = mid;
  }
  return FiniteResult(context, hi);
}

const TypedValue& EvalHypGeomDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[4];
  if (!ReadScalarArguments(call, v)) return context->Result();
  // The order is sample successes, number drawn, population successes, population size. The
  // support runs from max(0, draws - population + successes) to min(successes, draws).
  const double sample = v[0], draws = v[1], successes = v[2], population = v[3];
  if (!(sample >= 0) || !(population >= 0) || !(draws >= 0) || population < draws || !(successes >= 0) ||
      population < successes || sample > std::min(successes, draws) ||
      sample < std::max(0.0, draws - population + successes) || !std::isfinite(population))
    return Num(context);
  const double s = std::trunc(sample), n = std::trunc(draws), k = std::trunc(successes), total = std::trunc(population);
  // Truncation can move the support past a sample that was inside it. With sample 0.5, draws 3,
  // successes 3 and population 5.9 the lower limit is 0.1, but after the cut it is 3 - 5 + 3 = 1
  // while the sample is 0, so the probability is 0.
  if (s > std::min(k, n) || s < std::max(0.0, n - total + k)) return FiniteResult(context, 0);
  // Boost's mass keeps full precision where sums of log-binomials lose digits (near 1e9).
  if (total > 4294967295.0) return Num(context);
  // Boost takes the successes, the draws and the population, in that order. The limit on the total
  // keeps all the casts in range, because successes, draws and sample are no larger than the
  // population.
  const boost::math::hypergeometric_distribution<double, QuietPolicy> d(static_cast<unsigned>(k),
                                                                       static_cast<unsigned>(n),
                                                                       static_cast<unsigned>(total));
  return FiniteResult(context, boost::math::pdf(d, static_cast<unsigned>(s)));
}

const TypedValue& EvalChiDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[2];
  if (!ReadScalarArguments(call, v)) return context->Result();
  if (!(v[0] >= 0) || BadDegrees(v[1])) return Num(context);
  // The result is the upper tail, the probability of exceeding x, so it falls as x grows.
  return FiniteResult(context, ChiSquareUpper(v[0], std::trunc(v[1])));
}

const TypedValue& EvalChiInv(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[2];
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double p = v[0];
  if (!(p > 0 && p <= 1) || BadDegrees(v[1])) return Num(context);
  // The whole distribution lies above 0, so an upper tail of 1 answers 0 without a search.
  if (p == 1) return FiniteResult(context, 0);
  const double df[1] = {std::trunc(v[1])};
  // The search starts from the chi-square mean and standard deviation: 8 degrees of freedom give
  // centre 8 and spread 4.
  const ContinuousDistribution d{ChiLower, ChiUpper, df, 0, df[0], std::sqrt(2 * df[0])};
  // The caller's p is an upper tail, so it goes in as q and its complement as p. Swapping them
  // would return the opposite quantile.
  return FiniteResult(context, Quantile(d, 1 - p, p));
}

const TypedValue& EvalFDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[3];
  if (!ReadScalarArguments(call, v)) return context->Result();
  if (!(v[0] >= 0) || BadDegrees(v[1], true) || BadDegrees(v[2], true)) return Num(context);
  return FiniteResult(context, FUpper(v[0], std::trunc(v[1]), std::trunc(v[2])));
}

const TypedValue& EvalFInv(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[3];
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double p = v[0];
  if (!(p >= 0 && p <= 1) || BadDegrees(v[1], true) || BadDegrees(v[2], true)) return Num(context);
  // An upper tail of 0 is reached only at infinity, so there is no finite quantile to return.
  if (p == 0) return Num(context);
  if (p == 1) return FiniteResult(context, 0);
  const double df[2] = {std::trunc(v[1]), std::trunc(v[2])};
  // The mean of F is d2 / (d2 - 2) and exists only above two denominator degrees: 10 gives 1.25,
  // while 1 and 2 fall back to 1. The centre also serves as the spread, because the variance does
  // not exist up to four degrees.
  const double centre = df[1] > 2 ? df[1] / (df[1] - 2) : 1;
  const ContinuousDistribution d{FLowerAt, FUpperAt, df, 0, centre, centre};
  return FiniteResult(context, Quantile(d, 1 - p, p));
}

const TypedValue& EvalGammaDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[4];
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double x = v[0], alpha = v[1], beta = v[2];
  if (!(x >= 0) || !(alpha > 0) || !(beta > 0)) return Num(context);
  // A nonzero fourth argument asks for the cumulative value, which is settled before the special
  // treatment of x = 0; that treatment concerns the density alone, since GammaDensity requires x >
  // 0.
  if (v[3] != 0) return FiniteResult(context, GammaLower(alpha, x / beta));
  if (x == 0) {
    // The density at 0: 0 above shape 1, 1 / beta at shape 1, unbounded below.
    if (alpha > 1) return FiniteResult(context, 0);
    if (alpha == 1) return FiniteResult(context, 1 / beta);
    return Num(context);
  }
  return FiniteResult(context, GammaDensity(x, alpha, beta));
}

const TypedValue& EvalGammaInv(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[3];
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double p = v[0], alpha = v[1], beta = v[2];
  if (!(p >= 0 && p <= 1) || !(alpha > 0) || !(beta > 0)) return Num(context);
  if (p == 0) return FiniteResult(context, 0);
  // The support has no upper end, so probability 1 has no finite quantile.
  if (p == 1) return Num(context);
  // A shape beyond 1e15 is normal to far below the doubles' precision: the Wilson-Hilferty cube.
  if (alpha > 1e15) {
    // The cube root of a gamma variable divided by its shape is close to normal, with mean 1 - 1 /
    // (9 alpha) and standard deviation 1 / (3 sqrt(alpha)). So t is the quantile of that cube
    // root, and cubing it and multiplying by alpha * beta returns to the original scale.
    const double t = 1 - 1 / (9 * alpha) + StandardNormalQuantile(p) / (3 * std::sqrt(alpha));
    return FiniteResult(context, alpha * beta * t * t * t);
  }
  const double parameters[2] = {alpha, beta};
  // The centre is the mean and the spread the standard deviation: shape 4 and scale 3 give 12 and
  // 6.
  const ContinuousDistribution d{GammaLowerAt, GammaUpperAt, parameters, 0, alpha * beta, std::sqrt(alpha) * beta};
  return FiniteResult(context, Quantile(d, p, 1 - p));
}

const TypedValue& EvalGammaLn(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue& x = call.arg(0);
  // A true return means the result slot already holds the answer, so nothing more may be computed.
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  if (x.kind() == kKindTrialVector) {
    const TrialVector& in = x.PayloadAs<TrialVector>();
    // Trials are numbered from 1. One that is not positive becomes NaN in its own place and leaves
    // the others usable, whereas a single non-positive number below refuses the whole call with
    // #NUM!.
    TrialVector out(context);
    if (!out.Resize(in.count(), context)) return ErrorResult(context, kSheetErrorValue);
    for (int32_t i = 1; i <= in.count(); ++i)
      out.at(i) = in.at(i) > 0 ? std::lgamma(in.at(i)) : std::numeric_limits<double>::quiet_NaN();
    TypedValue& slot = context->Result();
    if (!slot.SetTrialVector(out)) return ErrorResult(context, kSheetErrorValue);
    return slot;
  }
  double v;
  if (!ReadScalarArguments({&x}, &v, context)) return context->Result();
  if (!(v > 0)) return Num(context);
  return FiniteResult(context, std::lgamma(v));
}

const TypedValue& EvalConfidence(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double v[3];
  // Each argument is tested for an error and then for its kind before the next one is looked at.
  for (int32_t i = 0; i < 3; ++i)
    if (!ReadNumberArgument(call.arg(i), v[i], context)) return context->Result();
  const double alpha = v[0], sd = v[1], size = v[2];
  if (!(alpha > 0 && alpha < 1) || !(sd > 0) || !(size >= 1)) return Num(context);
  // The quantile of alpha / 2 is negative because alpha / 2 is below one half, so the sign is
  // turned. Working from the small lower tail avoids rounding in 1 - alpha / 2. Alpha 0.05 gives z
  // of about 1.96, so deviation 10 and size 100 give a half-width of about 1.96.
  const double z = -StandardNormalQuantile(alpha / 2);
  return FiniteResult(context, sd / std::sqrt(std::trunc(size)) * z);
}

const TypedValue& EvalNormDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[4];
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double sd = v[2];
  if (!(sd > 0)) return Num(context);
  const double z = (v[0] - v[1]) / sd;
  if (v[3] != 0) return FiniteResult(context, NormalLower(z));
  // The density is per unit of z, so it is divided by the deviation to make it per unit of x.
  return FiniteResult(context, NormalDensity(z) / sd);
}

const TypedValue& EvalNormInv(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[3];
  if (!ReadScalarArguments(call, v)) return context->Result();
  // The ends 0 and 1 are refused because their quantiles are infinite.
  if (!(v[0] > 0 && v[0] < 1) || !(v[2] > 0)) return Num(context);
  return FiniteResult(context, v[1] + v[2] * StandardNormalQuantile(v[0]));
}

const TypedValue& EvalNormSDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double z;
  if (!ReadScalarArguments(call, &z)) return context->Result();
  return FiniteResult(context, NormalLower(z));
}

const TypedValue& EvalNormSInv(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double p;
  if (!ReadScalarArguments(call, &p)) return context->Result();
  if (!(p > 0 && p < 1)) return Num(context);
  return FiniteResult(context, StandardNormalQuantile(p));
}

const TypedValue& EvalLogNormDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[3];
  if (!ReadScalarArguments(call, v)) return context->Result();
  if (!(v[0] > 0) || !(v[2] > 0)) return Num(context);
  // A z beyond the doubles lies in a tail: 0 or 1.
  const double z = (std::log(v[0]) - v[1]) / v[2];
  // Infinite operands can cancel into NaN, which has no tail to belong to and must be caught
  // before the infinity test below.
  if (std::isnan(z)) return Num(context);
  return FiniteResult(context, std::isinf(z) ? (z > 0 ? 1.0 : 0.0) : NormalLower(z));
}

const TypedValue& EvalTDist(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[3];
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double x = v[0], df = std::trunc(v[1]), tails = std::trunc(v[2]);
  // A negative x is refused, as the spreadsheet does: its one-tailed value would be the other
  // tail's.
  if (!(x >= 0) || BadDegrees(df) || (tails != 1 && tails != 2)) return Num(context);
  // By symmetry each tail holds half of the two-tailed probability, so x = 0 gives 1 for two tails
  // and 0.5 for one.
  return FiniteResult(context, StudentTwoTail(x, df) / (tails == 1 ? 2 : 1));
}

const TypedValue& EvalTInv(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  double v[2];
  if (!ReadScalarArguments(call, v)) return context->Result();
  const double p = v[0], df = std::trunc(v[1]);
  if (!(p > 0 && p <= 1) || BadDegrees(df)) return Num(context);
  if (p == 1) return FiniteResult(context, 0);
  // The upper quantile of p / 2 itself, to the far tail (6.4E+299 for p = 1E-300 and one degree).
  const boost::math::students_t_distribution<double, QuietPolicy> d(df);
  // The argument p is shared by both tails, so each gets p / 2. Passing it as a complement matters
  // for tiny p, where 1 - p / 2 would round to 1 and lose the quantile.
  return FiniteResult(context, boost::math::quantile(boost::math::complement(d, p / 2)));
}

const TypedValue& EvalPermut(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double v[2];
  for (int32_t i = 0; i < 2; ++i)
    if (!ReadNumberArgument(call.arg(i), v[i], context)) return context->Result();
  const double n = v[0], k = v[1];
  // Choosing nothing from nothing counts as one arrangement; it is answered here because the next
  // test refuses n = 0.
  if (n == 0 && k == 0) return context->Result().SetInteger(1);
  if (!(n > 0) || !(k >= 0) || k > n || !std::isfinite(n)) return Num(context);
  const double ni = std::trunc(n), ki = std::trunc(k);
  double r;
  if (ki <= 200) {
    r = 1;
    // The product n (n - 1) ... has k factors, so 5 and 2 give 5 * 4 = 20, and k = 0 leaves 1. The
    // loop stops once the product overflows, and the test below turns that into #NUM!.
    for (double i = 0; i < ki && std::isfinite(r); ++i) r *= ni - i;
  } else {
    // Longer products are taken as n! / (n - k)! through logarithms, and the rounding removes the
    // fraction the exponential leaves.
    r = std::round(std::exp(std::lgamma(ni + 1) - std::lgamma(ni - ki + 1)));
  }
  if (!std::isfinite(r)) return Num(context);
  // Only results that fit a 32-bit integer are cast to one; larger ones are stored as reals.
  if (r < 2147483647.0) return context->Result().SetInteger(static_cast<int32_t>(r));
  return context->Result().SetReal(r);
}

}  // namespace interp
