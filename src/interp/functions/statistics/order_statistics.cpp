// Order statistics on plain numbers: MEDIAN, LARGE, SMALL, MODE, PERCENTILE, QUARTILE,
// PERCENTRANK, RANK, TRIMMEAN and PROB. Lists have no size limit; a list without numbers gives
// #NUM! where a value would have to be picked from it. A number that stands for many cells (a
// whole column's tail) is one run of the sorted list, found by its count: the work follows the
// numbers taken, not the cells they stand for.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>

#include "interp/functions/core/argument_flattening.h"
#include "interp/functions/statistics/statistic_arguments.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/values/error_codes.h"

namespace interp {

// The least probability PROB accepts.
constexpr double kProbLowest = 0;

namespace {

// The numbers in ascending order: each number taken is a run of as many positions as the cells it
// stands for, kept with the position after its last (0-based).
class Sorted {
 public:
  explicit Sorted(const CountedNumbers& v) {
    std::vector<size_t> order(v.values.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v.values[a] < v.values[b]; });
    int64_t end = 0;
    runs_.reserve(order.size());
    for (size_t i : order) runs_.push_back({v.values[i], end += v.cells[i]});
  }
  int64_t size() const { return runs_.empty() ? 0 : runs_.back().end; }
  bool empty() const { return runs_.empty(); }
  // The i-th smallest number, 0 <= i < size().
  double operator[](int64_t i) const {
    return std::upper_bound(runs_.begin(), runs_.end(), i, [](int64_t at, const Run& r) { return at < r.end; })->value;
  }
  double front() const { return runs_.front().value; }
  double back() const { return runs_.back().value; }
  // How many numbers are below x, and how many at most x.
  int64_t Below(double x) const { return EndBefore(std::lower_bound(runs_.begin(), runs_.end(), x, Less)); }
  int64_t AtMost(double x) const { return EndBefore(std::upper_bound(runs_.begin(), runs_.end(), x, Greater)); }
  // The sum of the numbers at positions first to last - 1, in order: a run's part at once.
  double Sum(int64_t first, int64_t last) const {
    double sum = 0;
    int64_t start = 0;
    for (const Run& r : runs_) {
      const int64_t from = std::max(start, first), to = std::min(r.end, last);
      if (to > from) sum += r.value * static_cast<double>(to - from);
      start = r.end;
    }
    return sum;
  }

 private:
  struct Run {
    double value;
    int64_t end;
  };
  static bool Less(const Run& r, double x) { return r.value < x; }
  static bool Greater(double x, const Run& r) { return x < r.value; }
  int64_t EndBefore(std::vector<Run>::const_iterator it) const {
    return it == runs_.begin() ? 0 : std::prev(it)->end;
  }
  std::vector<Run> runs_;
};

// Linear interpolation at position h (0-based) of the sorted list.
double Interpolate(const Sorted& s, double h) {
  const int64_t i = static_cast<int64_t>(std::floor(h));
  if (i + 1 >= s.size()) return s.back();
  return s[i] + (s[i + 1] - s[i]) * (h - static_cast<double>(i));
}

// LARGE and SMALL: a fractional k is taken to the next whole rank, as the spreadsheet does (0.5 is
// the first); k of 0 or less has no rank.
const TypedValue& Kth(const FunctionCall& call, bool largest) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  CountedNumbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  const TypedValue& kArgument = call.arg(1);
  if (kArgument.kind() == kKindRange) {
    // An array of ranks gives the array of their values: SUM(LARGE(A1:B2,{1,2})) adds the two
    // largest. It has the ranks' shape, tails included.
    if (PastArrayLimit(kArgument.Rows(), kArgument.Columns())) return ErrorResult(context, kSheetErrorNum);
    const Sorted s(v);
    const double n = static_cast<double>(s.size());
    TypedValue out(context);
    if (!out.ResizeAsHeld(kArgument)) return ErrorResult(context, kSheetErrorValue);
    for (int32_t r = 0; r < kArgument.HeldRows(); ++r)
      for (int32_t c = 0; c < kArgument.HeldColumns(); ++c) {
        const TypedValue& e = kArgument.HeldElement(r, c);
        double k = 0;
        if (e.kind() == kKindError) {
          out.HeldElement(r, c).Assign(e);
        } else if (!ScalarNumberOf(e, k) || !(k > 0) || !(std::ceil(k) <= n)) {
          out.HeldElement(r, c).SetError(kSheetErrorNum);
        } else {
          const auto rank = static_cast<int64_t>(std::ceil(k));
          out.HeldElement(r, c).SetReal(largest ? s[s.size() - rank] : s[rank - 1]);
        }
      }
    return context->Result().Assign(out);
  }
  if (kArgument.kind() == kKindError) return context->Result().Assign(kArgument);
  // A logical value typed in the call counts as its number; read from a cell it is no rank.
  const bool typedLogical = kArgument.kind() == kKindBoolean && !kArgument.cellReference();
  if (kArgument.kind() != kKindInteger && kArgument.kind() != kKindReal && !typedLogical)
    return ErrorResult(context, kSheetErrorNum);
  const double k = kArgument.real();
  const double n = static_cast<double>(v.count);
  if (!(k > 0) || !(std::ceil(k) <= n)) return ErrorResult(context, kSheetErrorNum);
  const auto rank = static_cast<int64_t>(std::ceil(k));
  const Sorted s(v);
  return FiniteResult(context, largest ? s[s.size() - rank] : s[rank - 1]);
}

}  // namespace

const TypedValue& EvalMedian(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  CountedNumbers v;
  if (!GatherNumbers(call, 0, call.count - 1, v)) return context->Result();
  if (v.count < 1) return ErrorResult(context, kSheetErrorNum);
  const Sorted s(v);
  return FiniteResult(context, Interpolate(s, (static_cast<double>(s.size()) - 1) / 2));
}

const TypedValue& EvalLarge(const FunctionCall& call) {
  return Kth(call, true);
}
const TypedValue& EvalSmall(const FunctionCall& call) {
  return Kth(call, false);
}

const TypedValue& EvalMode(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  CountedNumbers v;
  if (!GatherNumbers(call, 0, call.count - 1, v)) return context->Result();
  // The most frequent value; of several, the one that occurs first (a number taken for many cells
  // occurs first where it is taken).
  std::map<double, std::pair<int64_t, size_t>> seen;  // value -> (count, first position)
  for (size_t i = 0; i < v.values.size(); ++i) {
    auto [it, fresh] = seen.try_emplace(v.values[i], 0, i);
    it->second.first += v.cells[i];
  }
  int64_t bestCount = 1;
  size_t bestFirst = 0;
  double best = 0;
  for (const auto& [value, cf] : seen)
    if (cf.first > bestCount || (cf.first == bestCount && bestCount > 1 && cf.second < bestFirst)) {
      bestCount = cf.first;
      bestFirst = cf.second;
      best = value;
    }
  if (bestCount < 2) return ErrorResult(context, kSheetErrorNA);
  return FiniteResult(context, best);
}

const TypedValue& EvalPercentile(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double k;
  if (!ReadNumberArgument(call.arg(1), k, context)) return context->Result();
  CountedNumbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  if (v.count < 1 || !(k >= 0 && k <= 1)) return ErrorResult(context, kSheetErrorNum);
  const Sorted s(v);
  return FiniteResult(context, Interpolate(s, k * (static_cast<double>(s.size()) - 1)));
}

const TypedValue& EvalQuartile(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double quart;
  if (!ReadNumberArgument(call.arg(1), quart, context)) return context->Result();
  if (!(quart >= 0 && quart < 5)) return ErrorResult(context, kSheetErrorNum);
  CountedNumbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  if (v.count < 1) return ErrorResult(context, kSheetErrorNum);
  const double c = std::trunc(quart);
  const Sorted s(v);
  return FiniteResult(context, Interpolate(s, c / 4 * (static_cast<double>(s.size()) - 1)));
}

const TypedValue& EvalPercentRank(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double x, significance = 3;
  if (!ReadNumberArgument(call.arg(1), x, context)) return context->Result();
  const bool given = call.count > 2 && call.arg(2).kind() != kKindOmitted;
  if (given && !ReadNumberArgument(call.arg(2), significance, context)) return context->Result();
  if (!(significance >= 1) || significance > 308) return ErrorResult(context, kSheetErrorNum);
  const double digits = std::trunc(significance);
  CountedNumbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  if (v.count < 1) return ErrorResult(context, kSheetErrorNum);
  const Sorted s(v);
  const double n = static_cast<double>(s.size());
  // An x outside the numbers has no rank; one number ranks itself at 1.
  if (x < s.front() || x > s.back()) return ErrorResult(context, kSheetErrorNA);
  if (n == 1) return context->Result().SetReal(1.0);
  const int64_t below = s.Below(x);
  const bool occurs = s.AtMost(x) > below;
  const double l = static_cast<double>(below) + (occurs ? 1 : 0);
  double rank;
  if (occurs) {
    rank = (l - 1) / (n - 1);
  } else {
    const double h = s[below - 1], f = s[below];
    const double r = (l - 1) / (n - 1);
    rank = r + (l / (n - 1) - r) * (x - h) / (f - h);
  }
  // Cut (not rounded) to the significant digits; a product that lies within rounding of a whole
  // number is that number, so 0.29 keeps its two digits.
  const double scale = std::pow(10.0, digits);
  double scaled = rank * scale;
  const double nearest = std::round(scaled);
  if (std::fabs(scaled - nearest) <= 1e-9 * std::max(1.0, std::fabs(scaled))) scaled = nearest;
  const double result = std::trunc(scaled) / scale;
  if (!std::isfinite(result)) return ErrorResult(context, kSheetErrorNA);
  return context->Result().SetReal(result);
}

const TypedValue& EvalRank(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double number, order = 0;
  if (!ReadNumberArgument(call.arg(0), number, context)) return context->Result();
  if (call.count > 2 && call.arg(2).kind() != kKindOmitted && !ReadNumberArgument(call.arg(2), order, context))
    return context->Result();
  CountedNumbers v;
  if (!GatherNumbers(call, 1, 1, v)) return context->Result();
  int64_t better = 0;
  bool found = false;
  for (size_t i = 0; i < v.values.size(); ++i) {
    if (v.values[i] == number) found = true;
    if (order == 0 ? v.values[i] > number : v.values[i] < number) better += v.cells[i];
  }
  if (!found) return ErrorResult(context, kSheetErrorNA);
  return context->Result().SetCount(better + 1);
}

const TypedValue& EvalTrimMean(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double percent;
  if (!ReadNumberArgument(call.arg(1), percent, context)) return context->Result();
  if (!(percent >= 0 && percent < 1)) return ErrorResult(context, kSheetErrorNum);
  CountedNumbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  const Sorted s(v);
  if (s.empty()) return ErrorResult(context, kSheetErrorNum);
  auto t = static_cast<int64_t>(std::trunc(static_cast<double>(s.size()) * percent));
  if (t % 2 == 1) --t;
  const int64_t k = t / 2;
  return FiniteResult(context, s.Sum(k, s.size() - k) / static_cast<double>(s.size() - 2 * k));
}

const TypedValue& EvalProb(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double lower, upper;
  if (!ReadNumberArgument(call.arg(2), lower, context)) return context->Result();
  upper = lower;
  if (call.count > 3 && call.arg(3).kind() != kKindOmitted && !ReadNumberArgument(call.arg(3), upper, context))
    return context->Result();
  NumberArray xs, ps;
  if (const TypedValue& s = FlattenNumberPairs(call.arg(0), call.arg(1), kFlattenTextIsNum, xs, ps, context);
      s.kind() == kKindError)
    return s;
  double total = 0, inside = 0;
  for (size_t i = 1; i < ps.size(); ++i) {
    if (!(ps[i] >= kProbLowest && ps[i] <= 1)) return ErrorResult(context, kSheetErrorNum);
    total += ps[i];
    if (xs[i] >= lower && xs[i] <= upper) inside += ps[i];
  }
  if (!(std::fabs(total - 1) <= 3e-7)) return ErrorResult(context, kSheetErrorNum);
  return FiniteResult(context, inside);
}

}  // namespace interp
