// Counting and conditional statistics: COUNT, COUNTA, COUNTIF, COUNTIFS, AVERAGEIF, AVERAGEIFS and
// FREQUENCY. The conditional functions walk their ranges as SUMIF and SUMIFS do, and take a range
// criterion by implicit intersection with the cell being evaluated.
#include <algorithm>
#include <numeric>
#include <vector>

#include "interp/functions/core/argument_flattening.h"
#include "interp/functions/core/criteria.h"
#include "interp/functions/math/conditional_sums.h"
#include "interp/functions/math/elementary.h"
#include "interp/functions/math/sums.h"
#include "interp/functions/statistics/statistic_arguments.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/elementwise_grid.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"

namespace interp {

namespace {

// What COUNT and COUNTA take: range elements by kind, other arguments by kind, and a Boolean or
// text written in the formula itself.
struct CountRule {
  int32_t elementLow, elementHigh;    // kinds of range elements counted
  int32_t argumentLow, argumentHigh;  // kinds of other arguments counted
};

const TypedValue& CountBy(const FunctionCall& call, bool skipMarked, const CountRule& rule) {
  int64_t n = 0;
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    const int32_t k = a.kind();
    if (k == kKindRange) {
      ForEachHeld(a, [&](const TypedValue& e, int32_t r, int32_t c, int64_t cells) {
        if (e.kind() >= rule.elementLow && e.kind() <= rule.elementHigh &&
            !(skipMarked && IsMarkedCell(call.library, a, r, c)))
          n += cells;
        return true;
      });
      continue;
    }
    if (k == kKindBoolean && !ReadFromCell(a)) {
      ++n;
      continue;
    }
    if (k == kKindOmitted || (k >= rule.argumentLow && k <= rule.argumentHigh)) {
      if (skipMarked && IsMarkedCell(call.library, a, 0, 0)) continue;
      ++n;
    }
  }
  return call.context->Result().SetCount(n);
}

// The criteria pairs of COUNTIFS and AVERAGEIFS, from argument first on: the shape of the walk
// (lowered by every tested range) and each pair's criterion (null: none, which fails every cell).
struct CriteriaPairs {
  int32_t rows = 1, columns = 1;
  bool sameShape = true;  // every tested range has the shape's rows and columns
  std::vector<const TypedValue*> tested, criteria;

  bool Pass(int32_t r, int32_t c) const {
    for (size_t i = 0; i < tested.size(); ++i)
      if (!criteria[i] || !MatchCriterion(ElementOf(*tested[i], r, c), *criteria[i])) return false;
    return true;
  }
  // The walk over the tested ranges and the range taken beside them.
  ElementwiseGrid Walk(const TypedValue& taken) const {
    ElementwiseGrid grid(rows, columns);
    for (const TypedValue* t : tested) grid.Add(*t);
    grid.Add(taken);
    return grid;
  }
};

CriteriaPairs ReadPairs(const FunctionCall& call, int32_t first, const TypedValue& shape) {
  CriteriaPairs p;
  p.rows = RowsOf(shape);
  p.columns = ColumnsOf(shape);
  for (int32_t i = first; i + 1 < call.count; i += 2) {
    const TypedValue& tested = call.arg(i);
    p.sameShape = p.sameShape && RowsOf(tested) == RowsOf(shape) && ColumnsOf(tested) == ColumnsOf(shape);
    p.rows = std::min(p.rows, RowsOf(tested));
    p.columns = std::min(p.columns, ColumnsOf(tested));
    p.tested.push_back(&tested);
    p.criteria.push_back(CriterionValue(call.arg(i + 1), call.context));
  }
  return p;
}

// The averaged cells, as the spreadsheet takes them: numbers, payload kinds and errors; an element
// standing for several cells adds its value as many times.
bool AddAveraged(TypedValue& sum, const TypedValue& e, int64_t cells) {
  if (!IsNumericElement(e.kind())) return false;
  if (sum.kind() != kKindError) sum.Assign(AddValueTimes(sum, e, cells));
  return true;
}

const TypedValue& Mean(TypedValue& sum, int64_t n, InterpreterContext* context) {
  if (n == 0) return ErrorResult(context, kSheetErrorDiv0);
  if (sum.kind() == kKindError) return context->Result().Assign(sum);
  return InResultSlot(context, DivValueReal(sum, static_cast<double>(n)));
}

}  // namespace

const TypedValue& EvalCount(const FunctionCall& call, bool skipMarked) {
  return CountBy(call, skipMarked, {kKindInteger, kKindDependency, kKindInteger, kKindDependency});
}

const TypedValue& EvalCountA(const FunctionCall& call, bool skipMarked) {
  return CountBy(call, skipMarked, {kKindBoolean, kKindString, kKindBoolean, kKindString});
}

const TypedValue& EvalCountIf(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  const TypedValue& range = call.arg(0);
  const TypedValue* criterion = CriterionValue(call.arg(1), context);
  int64_t n = 0;
  if (criterion) {
    ElementwiseGrid grid(RowsOf(range), ColumnsOf(range));
    grid.Add(range);
    grid.ForEach([&](int32_t r, int32_t c, int64_t cells) {
      n += MatchCriterion(ElementOf(range, r, c), *criterion) ? cells : 0;
      return true;
    });
  }
  return context->Result().SetCount(n);
}

const TypedValue& EvalCountIfs(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  // With no pair at all there is nothing to count.
  if (call.count == 0 || call.count % 2 != 0) return ErrorResult(context, kSheetErrorValue);
  const CriteriaPairs pairs = ReadPairs(call, 0, call.arg(0));
  if (!pairs.sameShape) return ErrorResult(context, kSheetErrorValue);  // ranges of different sizes
  int64_t n = 0;
  pairs.Walk(call.arg(0)).ForEach([&](int32_t r, int32_t c, int64_t cells) {
    n += pairs.Pass(r, c) ? cells : 0;
    return true;
  });
  return context->Result().SetCount(n);
}

const TypedValue& EvalAverageIf(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  const TypedValue& range = call.arg(0);
  const bool hasAverage = call.count > 2 && call.arg(2).kind() != kKindOmitted;
  const TypedValue& averaged = hasAverage ? call.arg(2) : range;
  // The averaged cells join as smooth: the tested variables take each one in or leave it out.
  if (context->mode == 15 && MergeLinearityArgsNonsmooth2(range, call.arg(1))) {
    if (hasAverage) LinearitySmoothArg(averaged);
    return context->Result();
  }
  if (context->mode == 16 && MergeDependencyArgsNonsmooth2(range, call.arg(1))) {
    if (hasAverage) DependencySmoothArg(averaged);
    return context->Result();
  }
  // The range is a reference: an array of values is #VALUE!.
  if (range.kind() == kKindRange && !range.cellReference()) return ErrorResult(context, kSheetErrorValue);
  const TypedValue* criterion = CriterionValue(call.arg(1), context);
  if (!criterion) return ErrorResult(context, kSheetErrorDiv0);
  int32_t rows = RowsOf(range), columns = ColumnsOf(range);
  if (hasAverage) {
    rows = std::min(rows, RowsOf(averaged));
    columns = std::min(columns, ColumnsOf(averaged));
  }
  TypedValue sum(context);
  sum.SetReal(0.0);
  int64_t n = 0;
  ElementwiseGrid grid(rows, columns);
  grid.Add(range);
  grid.Add(averaged);
  grid.ForEach([&](int32_t r, int32_t c, int64_t cells) {
    if (MatchCriterion(ElementOf(range, r, c), *criterion) && AddAveraged(sum, ElementOf(averaged, r, c), cells))
      n += cells;
    return true;
  });
  return Mean(sum, n, context);
}

const TypedValue& EvalAverageIfs(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  if (call.count < 3 || (call.count - 1) % 2 != 0) return ErrorResult(context, kSheetErrorValue);
  const TypedValue& averaged = call.arg(0);
  const CriteriaPairs pairs = ReadPairs(call, 1, averaged);
  if (!pairs.sameShape) return ErrorResult(context, kSheetErrorValue);
  TypedValue sum(context);
  sum.SetReal(0.0);
  int64_t n = 0;
  pairs.Walk(averaged).ForEach([&](int32_t r, int32_t c, int64_t cells) {
    if (pairs.Pass(r, c) && AddAveraged(sum, ElementOf(averaged, r, c), cells)) n += cells;
    return true;
  });
  return Mean(sum, n, context);
}

const TypedValue& EvalFrequency(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  NumberArray data, bins;
  if (const TypedValue& s = FlattenNumbers(call.arg(0), kFlattenSkipText, data, context, false); s.kind() == kKindError)
    return s;
  if (const TypedValue& s = FlattenNumbers(call.arg(1), kFlattenSkipText, bins, context, false); s.kind() == kKindError)
    return s;
  const int32_t b = static_cast<int32_t>(bins.size()) - 1;
  // Bins in ascending order; of equal bins the first one given takes the values.
  std::vector<int32_t> order(static_cast<size_t>(b));
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int32_t i, int32_t j) { return bins[i] < bins[j]; });
  std::vector<int32_t> counts(static_cast<size_t>(b) + 2, 0);
  for (size_t i = 1; i < data.size(); ++i) {
    const double x = data[i];
    // The first bin in ascending order that is not below x, else the last element.
    auto it = std::lower_bound(order.begin(), order.end(), x, [&](int32_t k, double v) { return bins[k] < v; });
    ++counts[it == order.end() ? static_cast<size_t>(b) + 1 : static_cast<size_t>(*it)];
  }
  TypedValue& slot = context->Result();
  if (!slot.ResizeRange(b + 1, 1)) return ErrorResult(context, kSheetErrorValue);
  for (int32_t i = 1; i <= b + 1; ++i) slot.Element(i - 1, 0).SetInteger(counts[static_cast<size_t>(i)]);
  return slot;
}

}  // namespace interp
