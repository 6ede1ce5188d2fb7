// The tests over samples: CHITEST, FTEST, TTEST and ZTEST, on plain numbers.
#include <cmath>

#include "interp/functions/core/argument_flattening.h"
#include "interp/functions/statistics/distribution_math.h"
#include "interp/functions/statistics/statistic_arguments.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/uncertainty/sample_statistics.h"
#include "interp/values/error_codes.h"

namespace interp {

namespace {

// The arrays hold their numbers from index 1 with slot 0 as filler, so a size of 4 means three
// numbers.
int Count(const NumberArray& a) {
  return static_cast<int>(a.size()) - 1;
}

}  // namespace

const TypedValue& EvalChiTest(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  const TypedValue& actual = call.arg(0);
  NumberArray a, e;
  // Observed and expected values are gathered together, so a[i] and e[i] stay partners under one
  // index.
  const TypedValue& status = FlattenNumberPairs(actual, call.arg(1), kFlattenSkipText, a, e, context);
  if (status.kind() == kKindError) return status;
  double chi = 0;
  for (int i = 1; i <= Count(a); ++i) {
    if (e[i] == 0) return ErrorResult(context, kSheetErrorDiv0);
    chi += (a[i] - e[i]) * (a[i] - e[i]) / e[i];
  }
  // The degrees of freedom come from the shape of the first range, not from the number of pairs
  // gathered. An argument that is no range leaves 0 and ends in #NUM!.
  double df = 0;
  if (actual.kind() == kKindRange) {
    const double rows = actual.Rows(), columns = actual.Columns();
    // A 3 by 4 table gives 2 * 3 = 6 and a single row of 5 gives 4. A single cell takes the first
    // branch and gives 0, which is refused below.
    df = columns == 1 ? rows - 1 : rows == 1 ? columns - 1 : (rows - 1) * (columns - 1);
  }
  if (!(df >= 1) || !std::isfinite(chi)) return ErrorResult(context, kSheetErrorNum);
  return FiniteResult(context, ChiSquareUpper(chi, df));
}

const TypedValue& EvalFTest(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  NumberArray x, y;
  if (const TypedValue& s = FlattenNumbers(call.arg(0), kFlattenSkipText, x, context, false); s.kind() == kKindError)
    return s;
  if (const TypedValue& s = FlattenNumbers(call.arg(1), kFlattenSkipText, y, context, false); s.kind() == kKindError)
    return s;
  const int k = Count(x), m = Count(y);
  // A variance needs at least two numbers, and a and b below must be at least 1.
  if (k < 2 || m < 2) return ErrorResult(context, kSheetErrorDiv0);
  const double s = SampleVariance(k, x.data(), false), t = SampleVariance(m, y.data(), false);
  if (std::isnan(s) || std::isnan(t)) return ErrorResult(context, kSheetErrorDiv0);
  if (!std::isfinite(s) || !std::isfinite(t)) return ErrorResult(context, kSheetErrorNum);
  // A sample without spread leaves no ratio to test.
  if (s == 0 || t == 0) return ErrorResult(context, kSheetErrorDiv0);
  double f, a, b;
  // The larger variance goes on top and its degrees of freedom move with it, so f is at least 1.
  // With s = 2 and t = 8, f is 4, a is m - 1 and b is k - 1.
  if (s > t) {
    f = s / t;
    a = k - 1;
    b = m - 1;
  } else {
    f = t / s;
    a = m - 1;
    b = k - 1;
  }
  const double p = 2 * FUpper(f, a, b);
  // With unequal sample sizes the upper tail can exceed one half even though f is at least 1. A
  // tail of 0.52 doubles to 1.04 and is folded back to 0.96.
  return FiniteResult(context, p > 1 ? 2 - p : p);
}

const TypedValue& EvalTTest(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double tails, type;
  if (!ReadNumberArgument(call.arg(2), tails, context) || !ReadNumberArgument(call.arg(3), type, context))
    return context->Result();
  // Fractions are dropped before the checks, so 2.9 tails count as 2.
  tails = std::trunc(tails);
  type = std::trunc(type);
  if (tails != 1 && tails != 2) return ErrorResult(context, kSheetErrorNum);
  NumberArray x, y;
  // The paired test needs partners under one index. The other two types gather each sample alone,
  // so their lengths may differ.
  if (type == 1) {
    if (const TypedValue& s = FlattenNumberPairs(call.arg(0), call.arg(1), kFlattenSkipText, x, y, context);
        s.kind() == kKindError)
      return s;
  } else if (type == 2 || type == 3) {
    if (const TypedValue& s = FlattenNumbers(call.arg(0), kFlattenSkipText, x, context, false); s.kind() == kKindError)
      return s;
    if (const TypedValue& s = FlattenNumbers(call.arg(1), kFlattenSkipText, y, context, false); s.kind() == kKindError)
      return s;
  } else {
    return ErrorResult(context, kSheetErrorNum);
  }
  const int nx = Count(x), ny = Count(y);
  double t, df;
  if (type == 1) {
    // The paired test is the one-sample test of the differences.
    NumberArray d(1, 0.0);
    for (int i = 1; i <= nx; ++i) d.push_back(x[i] - y[i]);
    const double md = ArrayMean(nx, d.data(), false), vd = SampleVariance(nx, d.data(), false);
    if (std::isnan(md) || std::isnan(vd)) return ErrorResult(context, kSheetErrorDiv0);
    df = nx - 1;
    // Differences that are all 0 give 0 / 0 here; the NaN check after the branches turns that into
    // #DIV/0!.
    t = md / std::sqrt(vd / nx);
  } else {
    const double mx = ArrayMean(nx, x.data(), false), my = ArrayMean(ny, y.data(), false);
    const double vx = SampleVariance(nx, x.data(), false), vy = SampleVariance(ny, y.data(), false);
    // Two NaN variances give #DIV/0!. A single one passes this test and becomes #NUM! at the
    // finiteness check that follows.
    if (std::isnan(mx) || std::isnan(my) || (std::isnan(vx) && std::isnan(vy)))
      return ErrorResult(context, kSheetErrorDiv0);
    if (!std::isfinite(mx) || !std::isfinite(my) || !std::isfinite(vx) || !std::isfinite(vy))
      return ErrorResult(context, kSheetErrorNum);
    if (type == 2) {
      df = nx + ny - 2.0;
      // Both variances are pooled, weighted by their degrees of freedom; samples of 3 and 5
      // numbers give df = 6.
      t = (mx - my) / std::sqrt(((ny - 1) * vy + (nx - 1) * vx) / df * (1.0 / ny + 1.0 / nx));
    } else {
      const double a = vy / ny, b = vx / nx, s = a + b;
      // The Welch-Satterthwaite formula, whose result need not be whole. Two samples of 4 with
      // variance 4 give a = b = 1, s = 2 and df = 4 / (1/3 + 1/3) = 6.
      df = s * s / (a * a / (ny - 1) + b * b / (nx - 1));
      t = (mx - my) / std::sqrt(s);
    }
  }
  if (std::isnan(t) || std::isnan(df)) return ErrorResult(context, kSheetErrorDiv0);
  if (!(df > 0)) return ErrorResult(context, kSheetErrorNum);
  // The sign of t is dropped, so one tail is half of the two-tailed probability whichever mean is
  // larger.
  return FiniteResult(context, StudentTwoTail(std::fabs(t), df) / (tails == 1 ? 2 : 1));
}

const TypedValue& EvalZTest(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double x, sigma = 0;
  if (!ReadNumberArgument(call.arg(1), x, context)) return context->Result();
  // A third argument left empty between separators counts as not given, so the deviation is then
  // estimated from the sample.
  const bool given = call.count > 2 && call.arg(2).kind() != kKindOmitted;
  if (given && !ReadNumberArgument(call.arg(2), sigma, context)) return context->Result();
  NumberArray v;
  if (const TypedValue& s = FlattenNumbers(call.arg(0), kFlattenSkipText, v, context, false); s.kind() == kKindError)
    return s;
  const int n = Count(v);
  if (n == 0) return ErrorResult(context, kSheetErrorNA);
  const double m = ArrayMean(n, v.data(), false);
  double s = given ? sigma : SampleStdDev(n, v.data(), false);
  if (!given && n == 1) return ErrorResult(context, kSheetErrorDiv0);
  // Numbers without spread divide by a deviation of 0.
  if (std::isnan(s) || s == 0) return ErrorResult(context, kSheetErrorDiv0);
  // Zero was answered above, so this catches a negative or infinite deviation.
  if (!(s > 0) || !std::isfinite(s)) return ErrorResult(context, kSheetErrorNum);
  // The distance of the mean in standard errors: mean 5 against x = 4 with s = 2 and n = 16 gives
  // 1 / 0.5 = 2.
  const double w = (m - x) / (s / std::sqrt(static_cast<double>(n)));
  if (!std::isfinite(w)) return ErrorResult(context, kSheetErrorNum);
  return FiniteResult(context, NormalUpper(w));
}

}  // namespace interp
