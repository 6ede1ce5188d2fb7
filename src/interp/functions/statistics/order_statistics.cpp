// Order statistics on plain numbers: MEDIAN, LARGE, SMALL, MODE, PERCENTILE, QUARTILE,
// PERCENTRANK, RANK, TRIMMEAN and PROB. Lists have no size limit; a list without numbers gives
// #NUM! where a value would have to be picked from it.
#include <algorithm>
#include <cmath>
#include <map>

#include "interp/functions/core/argument_flattening.h"
#include "interp/functions/statistics/statistic_arguments.h"
#include "interp/functions/statistics/statistics.h"
#include "interp/values/error_codes.h"

namespace interp {

// The least probability PROB accepts.
constexpr double kProbLowest = 0;

namespace {

using Numbers = std::vector<double>;  // 1-based, element 0 unused

// The sorted numbers, 0-based.
std::vector<double> Sorted(const Numbers& v) {
  std::vector<double> s(v.begin() + 1, v.end());
  std::sort(s.begin(), s.end());
  return s;
}

// Linear interpolation at position h (0-based) of the sorted list.
double Interpolate(const std::vector<double>& s, double h) {
  const size_t i = static_cast<size_t>(std::floor(h));
  if (i + 1 >= s.size()) return s.back();
  return s[i] + (s[i + 1] - s[i]) * (h - static_cast<double>(i));
}

// LARGE and SMALL: a fractional k is taken to the next whole rank, as the spreadsheet does (0.5 is
// the first); k of 0 or less has no rank.
const TypedValue& Kth(const FunctionCall& call, bool largest) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  Numbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  const TypedValue& kArgument = call.arg(1);
  if (kArgument.kind() == kKindRange) {
    // An array of ranks gives the array of their values: SUM(LARGE(A1:B2,{1,2})) adds the two largest.
    const std::vector<double> s = Sorted(v);
    const double n = static_cast<double>(s.size());
    TypedValue out(context);
    if (!out.ResizeRange(kArgument.Rows(), kArgument.Columns())) return ErrorResult(context, kSheetErrorValue);
    for (int32_t r = 0; r < kArgument.Rows(); ++r)
      for (int32_t c = 0; c < kArgument.Columns(); ++c) {
        const TypedValue& e = kArgument.Element(r, c);
        double k = 0;
        if (e.kind() == kKindError) {
          out.Element(r, c).Assign(e);
        } else if (!ScalarNumberOf(e, k) || !(k > 0) || !(std::ceil(k) <= n)) {
          out.Element(r, c).SetError(kSheetErrorNum);
        } else {
          const size_t rank = static_cast<size_t>(std::ceil(k));
          out.Element(r, c).SetReal(largest ? s[s.size() - rank] : s[rank - 1]);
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
  const double n = static_cast<double>(v.size() - 1);
  if (!(k > 0) || !(std::ceil(k) <= n)) return ErrorResult(context, kSheetErrorNum);
  const size_t rank = static_cast<size_t>(std::ceil(k));
  std::vector<double> s = Sorted(v);
  return FiniteResult(context, largest ? s[s.size() - rank] : s[rank - 1]);
}

}  // namespace

const TypedValue& EvalMedian(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  Numbers v;
  if (!GatherNumbers(call, 0, call.count - 1, v)) return context->Result();
  if (v.size() < 2) return ErrorResult(context, kSheetErrorNum);
  const std::vector<double> s = Sorted(v);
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
  Numbers v;
  if (!GatherNumbers(call, 0, call.count - 1, v)) return context->Result();
  // The most frequent value; of several, the one that occurs first.
  std::map<double, std::pair<size_t, size_t>> seen;  // value -> (count, first position)
  for (size_t i = 1; i < v.size(); ++i) {
    auto [it, fresh] = seen.try_emplace(v[i], 0, i);
    ++it->second.first;
  }
  size_t bestCount = 1, bestFirst = 0;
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
  Numbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  if (v.size() < 2 || !(k >= 0 && k <= 1)) return ErrorResult(context, kSheetErrorNum);
  const std::vector<double> s = Sorted(v);
  return FiniteResult(context, Interpolate(s, k * (static_cast<double>(s.size()) - 1)));
}

const TypedValue& EvalQuartile(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double quart;
  if (!ReadNumberArgument(call.arg(1), quart, context)) return context->Result();
  if (!(quart >= 0 && quart < 5)) return ErrorResult(context, kSheetErrorNum);
  Numbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  if (v.size() < 2) return ErrorResult(context, kSheetErrorNum);
  const double c = std::trunc(quart);
  const std::vector<double> s = Sorted(v);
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
  Numbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  if (v.size() < 2) return ErrorResult(context, kSheetErrorNum);
  const std::vector<double> s = Sorted(v);
  const double n = static_cast<double>(s.size());
  // An x outside the numbers has no rank; one number ranks itself at 1.
  if (x < s.front() || x > s.back()) return ErrorResult(context, kSheetErrorNA);
  if (n == 1) return context->Result().SetReal(1.0);
  const auto below = std::lower_bound(s.begin(), s.end(), x);
  const auto above = std::upper_bound(s.begin(), s.end(), x);
  const bool occurs = below != above;
  const double l = static_cast<double>(below - s.begin()) + (occurs ? 1 : 0);
  double rank;
  if (occurs) {
    rank = (l - 1) / (n - 1);
  } else {
    const double h = *(below - 1), f = *below;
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
  Numbers v;
  if (!GatherNumbers(call, 1, 1, v)) return context->Result();
  int32_t better = 0;
  bool found = false;
  for (size_t i = 1; i < v.size(); ++i) {
    if (v[i] == number) found = true;
    if (order == 0 ? v[i] > number : v[i] < number) ++better;
  }
  if (!found) return ErrorResult(context, kSheetErrorNA);
  return context->Result().SetInteger(better + 1);
}

const TypedValue& EvalTrimMean(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (MergeNonsmoothStructure(call.count, call.arguments, context)) return context->Result();
  double percent;
  if (!ReadNumberArgument(call.arg(1), percent, context)) return context->Result();
  if (!(percent >= 0 && percent < 1)) return ErrorResult(context, kSheetErrorNum);
  Numbers v;
  if (!GatherNumbers(call, 0, 0, v)) return context->Result();
  const std::vector<double> s = Sorted(v);
  if (s.empty()) return ErrorResult(context, kSheetErrorNum);
  size_t t = static_cast<size_t>(std::trunc(static_cast<double>(s.size()) * percent));
  if (t % 2 == 1) --t;
  const size_t k = t / 2;
  double sum = 0;
  for (size_t i = k; i < s.size() - k; ++i) sum += s[i];
  return FiniteResult(context, sum / static_cast<double>(s.size() - 2 * k));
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
