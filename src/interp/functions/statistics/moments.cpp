// Means, moments and extremes of a list of values, computed with the value arithmetic so that
// per-trial vectors, derivatives, intervals and structure classes flow through. Variances are
// taken about the mean (two passes), which keeps their digits when the values are large and
// close together.
#include <cmath>

#include "interp/functions/core/max_min.h"
#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/functions/statistics/statistic_arguments.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/trial_vector.h"

namespace interp {

namespace {

// Adds term, taken for `cells` values, to sum: a term that stands for many values is added once,
// times their count.
void AddTerm(TypedValue& sum, TypedValue& term, int64_t cells) {
  // The term is scaled in place, so callers must refill it before the next use. A term of 3
  // standing for 4 cells adds 12.
  if (cells != 1) term.Assign(MulRealValue(static_cast<double>(cells), term));
  sum.Assign(AddValueValue(sum, term));
}

// The sum of the values (the first error among them wins), into out.
void SumOf(const ValueList& list, TypedValue& out) {
  // Starting from zero means that an empty list sums to 0 without an error, so callers must test
  // for emptiness themselves.
  out.SetReal(0.0);
  TypedValue term(out.context());
  for (size_t i = 0; i < list.values.size(); ++i) {
    if (list.cells[i] == 1) {
      out.Assign(AddValueValue(out, *list.values[i]));
    } else {
      // The value is copied first because AddTerm scales its term in place and must not alter the
      // listed value. A value for a single cell needs no scaling and skips the copy.
      term.Assign(*list.values[i]);
      AddTerm(out, term, list.cells[i]);
    }
    // Stopping at once keeps the first error as the result.
    if (out.kind() == kKindError) return;
  }
}

// The sum of squared deviations about the mean, and the mean; false with the error in out when
// a value or an operation failed.
bool Deviations(const ValueList& list, TypedValue& mean, TypedValue& out) {
  SumOf(list, mean);
  if (mean.kind() == kKindError) {
    out.Assign(mean);
    return false;
  }
  // The divisor is the list's count and not its number of entries, since one entry can stand for
  // several cells. Callers must rule out an empty list first. A value 2 for one cell and 5 for two
  // cells give 12 / 3 = 4.
  mean.Assign(DivValueReal(mean, static_cast<double>(list.count)));
  TypedValue d(mean.context());
  out.SetReal(0.0);
  for (size_t i = 0; i < list.values.size(); ++i) {
    d.Assign(SubValueValue(*list.values[i], mean));
    // The deviation is squared before AddTerm applies the cell count; the other order would square
    // the count too. With mean 4, the value 2 once and 5 twice give 4 + 2 * 1 = 6.
    d.Assign(Square(d));
    AddTerm(out, d, list.cells[i]);
    if (out.kind() == kKindError) return false;
  }
  return true;
}

// The values of every argument by the selection; false with the result in the slot: a written
// text that is no number, or the first error among the values.
bool TakeValues(const FunctionCall& call, bool allValues, bool skipMarked, ValueList& list) {
  if (!GatherValues(call, 0, call.count - 1, allValues, skipMarked, list)) return false;
  // Errors are looked for before the callers test how many values there are, so a lone error value
  // is returned as itself and not as #DIV/0!.
  for (const TypedValue* v : list.values)
    if (v->kind() == kKindError) {
      call.context->Result().Assign(*v);
      return false;
    }
  return true;
}

// The sample forms divide the squared deviations by n - 1 and the population forms by n; the
// deviation forms then take the square root.
enum class Spread { SampleVariance, PopulationVariance, SampleDeviation, PopulationDeviation };

const TypedValue& SpreadOf(const FunctionCall& call, bool allValues, bool skipMarked, Spread spread) {
  InterpreterContext* context = call.context;
  ValueList list;
  if (!TakeValues(call, allValues, skipMarked, list)) return context->Result();
  const double n = static_cast<double>(list.count);
  const bool sample = spread == Spread::SampleVariance || spread == Spread::SampleDeviation;
  // The sample forms need two values, since with one the divisor n - 1 would be zero; the
  // population forms need only one.
  if (n < (sample ? 2 : 1)) return ErrorResult(context, kSheetErrorDiv0);
  TypedValue mean(context), ss(context);
  // On failure ss holds the error, so it is what gets moved to the result slot.
  if (!Deviations(list, mean, ss)) return InResultSlot(context, ss);
  // For the values 2, 5 and 5 the sum of squares is 6, which gives a sample variance of 3 and a
  // population variance of 2.
  ss.Assign(DivValueReal(ss, sample ? n - 1 : n));
  if (spread == Spread::SampleDeviation || spread == Spread::PopulationDeviation)
    return InResultSlot(context, EvalSqrt(ss));
  return InResultSlot(context, ss);
}

const TypedValue& MeanOf(const FunctionCall& call, bool allValues, bool skipMarked) {
  InterpreterContext* context = call.context;
  ValueList list;
  if (!TakeValues(call, allValues, skipMarked, list)) return context->Result();
  TypedValue sum(context);
  SumOf(list, sum);
  if (sum.kind() == kKindError) return InResultSlot(context, sum);
  // An empty list has summed to 0 without complaint, so it must be caught here before the division
  // by its count.
  if (list.values.empty()) return ErrorResult(context, kSheetErrorDiv0);
  return InResultSlot(context, DivValueReal(sum, static_cast<double>(list.count)));
}

// A value that must be positive for GEOMEAN and HARMEAN; false with #NUM! in the slot.
bool RefusesNonPositive(const TypedValue& v, InterpreterContext* context) {
  // Returns true when the value is refused, with #NUM! already in the slot, so the caller returns
  // the slot at once.
  if (CompareWithReal(v, 0, kCompareLessEqual)) {
    context->Result().SetError(kSheetErrorNum);
    return true;
  }
  // One trial at or below zero refuses the whole vector, and the unsupported vector is also
  // recorded against the current cell.
  if (v.kind() == kKindTrialVector && TrialVectorAnyCompare(v, 0, kCompareLessEqual)) {
    RecordError(context, kInterpUnsupportedVector, L"", context->currentCell);
    context->Result().SetError(kSheetErrorNum);
    return true;
  }
  return false;
}

enum class Shape { Skew, Kurtosis };

const TypedValue& ShapeOf(const FunctionCall& call, Shape shape) {
  InterpreterContext* context = call.context;
  ValueList list;
  if (!TakeValues(call, false, false, list)) return context->Result();
  const double n = static_cast<double>(list.count);
  // These minimums keep the correction factors below finite: skewness divides by n - 2 and
  // kurtosis also by n - 3.
  if (n < (shape == Shape::Kurtosis ? 4 : 3)) return ErrorResult(context, kSheetErrorDiv0);
  TypedValue mean(context), s(context);
  if (!Deviations(list, mean, s)) return InResultSlot(context, s);
  // From here on s is no longer the sum of squares but the sample standard deviation, with divisor
  // n - 1, by which each deviation is scaled.
  s.Assign(DivValueReal(s, n - 1));
  s.Assign(EvalSqrt(s));
  if (s.kind() == kKindError) return InResultSlot(context, s);
  // Equal values have no spread, and the division of each deviation by s would fail.
  if (CompareWithReal(s, 0, kCompareEqual)) return ErrorResult(context, kSheetErrorDiv0);
  // In a trial vector a single trial with zero spread is enough to refuse the whole result.
  if (s.kind() == kKindTrialVector && TrialVectorAnyCompare(s, 0, kCompareEqual)) {
    RecordError(context, kInterpUnsupportedVector, L"", context->currentCell);
    return ErrorResult(context, kSheetErrorDiv0);
  }
  TypedValue sum(context), z(context);
  sum.SetReal(0.0);
  for (size_t i = 0; i < list.values.size(); ++i) {
    z.Assign(SubValueValue(*list.values[i], mean));
    z.Assign(DivValueValue(z, s));
    // The scaled deviation is raised to its power before the cell count is applied, so that the
    // count stays a plain weight.
    z.Assign(PowerInt(z, shape == Shape::Kurtosis ? 4 : 3));
    AddTerm(sum, z, list.cells[i]);
  }
  // The factor n / ((n - 1)(n - 2)) corrects for the sample size. The values 2, 5 and 5 have cubes
  // summing to about -1.155, and the factor 1.5 makes the skewness about -1.732.
  if (shape == Shape::Skew) return InResultSlot(context, MulRealValue(n / (n - 1) / (n - 2), sum));
  // The result is excess kurtosis: c1 scales the sum of fourth powers and c2 takes away the level
  // of a normal distribution. For 1, 2, 3 and 4 the sum is 3.69, c1 is 3.333 and c2 is 13.5, which
  // gives -1.2.
  const double c1 = n * (n + 1) / (n - 1) / (n - 2) / (n - 3);
  const double c2 = 3 * (n - 1) * (n - 1) / (n - 2) / (n - 3);
  sum.Assign(MulRealValue(c1, sum));
  return InResultSlot(context, SubValueReal(sum, c2));
}

}  // namespace

// The plain forms pass allValues as false and let the caller choose whether marked values are
// skipped. The forms ending in A pass it as true and do not skip marked values.
const TypedValue& EvalAverage(const FunctionCall& call, bool skipMarked) {
  return MeanOf(call, false, skipMarked);
}
const TypedValue& EvalAverageA(const FunctionCall& call) {
  return MeanOf(call, true, false);
}
const TypedValue& EvalVar(const FunctionCall& call, bool skipMarked) {
  return SpreadOf(call, false, skipMarked, Spread::SampleVariance);
}
const TypedValue& EvalVarP(const FunctionCall& call, bool skipMarked) {
  return SpreadOf(call, false, skipMarked, Spread::PopulationVariance);
}
const TypedValue& EvalVarA(const FunctionCall& call) {
  return SpreadOf(call, true, false, Spread::SampleVariance);
}
const TypedValue& EvalVarPA(const FunctionCall& call) {
  return SpreadOf(call, true, false, Spread::PopulationVariance);
}
const TypedValue& EvalStdev(const FunctionCall& call, bool skipMarked) {
  return SpreadOf(call, false, skipMarked, Spread::SampleDeviation);
}
const TypedValue& EvalStdevP(const FunctionCall& call, bool skipMarked) {
  return SpreadOf(call, false, skipMarked, Spread::PopulationDeviation);
}
const TypedValue& EvalStdevA(const FunctionCall& call) {
  return SpreadOf(call, true, false, Spread::SampleDeviation);
}
const TypedValue& EvalStdevPA(const FunctionCall& call) {
  return SpreadOf(call, true, false, Spread::PopulationDeviation);
}

const TypedValue& EvalDevSq(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  ValueList list;
  if (!TakeValues(call, false, false, list)) return context->Result();
  // The test must precede Deviations, which divides by the count. A single value is accepted here,
  // since nothing is divided by n - 1.
  if (list.values.empty()) return ErrorResult(context, kSheetErrorNum);
  TypedValue mean(context), ss(context);
  // The returned flag is not needed: ss holds either the sum or the error, and both are returned
  // the same way.
  Deviations(list, mean, ss);
  return InResultSlot(context, ss);
}

const TypedValue& EvalAveDev(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  ValueList list;
  if (!TakeValues(call, false, false, list)) return context->Result();
  TypedValue mean(context), sum(context), d(context);
  SumOf(list, mean);
  if (mean.kind() == kKindError) return InResultSlot(context, mean);
  if (list.values.empty()) return ErrorResult(context, kSheetErrorNum);  // no number to deviate from
  const double n = static_cast<double>(list.count);
  mean.Assign(DivValueReal(mean, n));
  sum.SetReal(0.0);
  for (size_t i = 0; i < list.values.size(); ++i) {
    d.Assign(SubValueValue(*list.values[i], mean));
    // Absolute values keep deviations on opposite sides of the mean from cancelling. The values 2,
    // 5 and 5 deviate by 2, 1 and 1, so the result is 4 / 3.
    d.Assign(EvalAbs(d));
    AddTerm(sum, d, list.cells[i]);
  }
  return InResultSlot(context, DivValueReal(sum, n));
}

const TypedValue& EvalGeoMean(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  ValueList list;
  if (!TakeValues(call, false, false, list)) return context->Result();
  if (list.values.empty()) return ErrorResult(context, kSheetErrorNum);
  // The mean of the logarithms: no product overflows. Only errors this call records refuse it.
  const int32_t errorsBefore = context->errorCount;
  TypedValue sum(context), term(context);
  sum.SetReal(0.0);
  for (size_t i = 0; i < list.values.size(); ++i) {
    // The value is tested before its logarithm is taken, so zero and negative numbers do not reach
    // EvalLn.
    if (RefusesNonPositive(*list.values[i], context)) return context->Result();
    term.Assign(EvalLn(*list.values[i]));
    AddTerm(sum, term, list.cells[i]);
  }
  // Dividing the summed logarithms by the count and taking the exponential gives the root of the
  // product: for 2 and 8 the sum is ln 16, its half is ln 4, and the result is 4.
  sum.Assign(DivValueReal(sum, static_cast<double>(list.count)));
  sum.Assign(EvalExp(sum));
  if (context->errorCount > errorsBefore) return ErrorResult(context, kSheetErrorNum);
  return InResultSlot(context, sum);
}

const TypedValue& EvalHarMean(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  ValueList list;
  if (!TakeValues(call, false, false, list)) return context->Result();
  // An empty list answers #N/A here, while EvalGeoMean answers #NUM!.
  if (list.values.empty()) return ErrorResult(context, kSheetErrorNA);
  TypedValue sum(context), term(context);
  sum.SetReal(0.0);
  for (size_t i = 0; i < list.values.size(); ++i) {
    if (RefusesNonPositive(*list.values[i], context)) return context->Result();
    term.Assign(DivRealValue(1.0, *list.values[i]));
    AddTerm(sum, term, list.cells[i]);
  }
  // The count is divided by the sum of reciprocals: 2 and 6 give 1/2 + 1/6 = 2/3, and 2 divided by
  // that is 3.
  sum.Assign(DivRealValue(static_cast<double>(list.count), sum));
  // For an error value, real() yields the error code, so a failed division by a zero sum is
  // reported as #NUM!; other errors pass through unchanged.
  if (sum.kind() == kKindError && sum.real() == kErrorDiv0) return ErrorResult(context, kSheetErrorNum);
  return InResultSlot(context, sum);
}

const TypedValue& EvalKurt(const FunctionCall& call) {
  return ShapeOf(call, Shape::Kurtosis);
}
const TypedValue& EvalSkew(const FunctionCall& call) {
  return ShapeOf(call, Shape::Skew);
}

namespace {

// MAX and MIN fold the values through the two-value operations, starting from the first value.
const TypedValue& Extreme(const FunctionCall& call, bool skipMarked, bool isMax) {
  InterpreterContext* context = call.context;
  ValueList list;
  // Error values are not screened out here as TakeValues would do; the fold below stops as soon as
  // the running best becomes an error.
  if (!GatherValues(call, 0, call.count - 1, false, skipMarked, list)) return context->Result();
  // With no values to compare, the result is 0 and not an error.
  if (list.values.empty()) return context->Result().SetReal(0.0);
  TypedValue best(context);
  best.Assign(*list.values.front());
  // A scalar first value is rewritten as a real, so the result does not keep the kind that value
  // happened to have.
  if (IsScalarKind(best.kind())) best.SetReal(best.real());
  for (size_t i = 1; i < list.values.size() && best.kind() != kKindError; ++i)
    best.Assign(isMax ? MaxValueValue(*list.values[i], best) : MinValueValue(*list.values[i], best));
  if (IsScalarKind(best.kind()) && !std::isfinite(best.real())) return ErrorResult(context, kSheetErrorNum);
  return InResultSlot(context, best);
}

// MAXA and MINA on plain numbers: Booleans count 0 or 1 and texts 0.
const TypedValue& ExtremeA(const FunctionCall& call, bool isMax) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  ValueList list;
  if (!GatherValues(call, 0, call.count - 1, true, false, list)) return context->Result();
  bool any = false;
  double best = 0;
  for (const TypedValue* v : list.values) {
    // Values are checked in list order, so an error is returned only if no earlier value had an
    // unsupported kind.
    if (v->kind() == kKindError) return context->Result().Assign(*v);
    // Per-trial vectors and other non-scalar kinds have no single number to compare here, so they
    // answer #VALUE!.
    if (!IsScalarKind(v->kind())) return ErrorResult(context, kSheetErrorValue);
    const double x = v->real();
    // The flag makes the first value replace the initial 0 whatever its sign: the maximum of -3
    // and -1 is -1, not 0. With an empty list the 0 stays and is returned.
    if (!any || (isMax ? x >= best : x <= best)) best = x;
    any = true;
  }
  return FiniteResult(context, best);
}

}  // namespace

const TypedValue& EvalMax(const FunctionCall& call, bool skipMarked) {
  return Extreme(call, skipMarked, true);
}
const TypedValue& EvalMin(const FunctionCall& call, bool skipMarked) {
  return Extreme(call, skipMarked, false);
}
const TypedValue& EvalMaxA(const FunctionCall& call) {
  return ExtremeA(call, true);
}
const TypedValue& EvalMinA(const FunctionCall& call) {
  return ExtremeA(call, false);
}

}  // namespace interp
