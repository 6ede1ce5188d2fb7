// Statistical functions: the "A" forms of the averages, extremes and deviations; variances and
// deviations; order statistics (MEDIAN, MODE, LARGE, SMALL, RANK, PERCENTILE, QUARTILE,
// PERCENTRANK, TRIMMEAN); moments (AVEDEV, DEVSQ, GEOMEAN, HARMEAN, KURT, SKEW); paired data
// (CORREL, COVAR, ...); FREQUENCY, PROB, STANDARDIZE, FISHER, PERMUT; and the multi-criteria
// COUNTIFS, AVERAGEIFS, MAXIFS and MINIFS. The table at the end takes in the distribution and
// regression families.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "functions/aggregate.h"
#include "functions/builtins.h"
#include "functions/criteria.h"
#include "functions/statistics.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;
using stats::Mean;
using stats::SquaredDeviations;

// Every number of the SUM-style arguments [from, to).
std::vector<double> AllNumbers(const CallContext& c, size_t from = 0, size_t to = SIZE_MAX) {
  std::vector<double> x;
  // The upper limit is clamped to the argument count, so the default SIZE_MAX means "to the last
  // argument".
  for (size_t i = from; i < std::min(to, c.ArgCount()); ++i) {
    auto n = c.Numbers(i);
    x.insert(x.end(), n.begin(), n.end());
  }
  return x;
}

// Aggregate gives a Value that may hold something other than a number. Numbers go through Num like
// the other results here, and anything else is passed on as it is.
Operand FromValue(const Value& v) { return v.IsNumber() ? Num(v.number()) : Operand(v); }

// ----- the "A" forms and the variances

Operand AAggregate(CallContext& c, AggregateKind kind) {
  std::vector<double> x;
  // An error from CollectA becomes the result of the function, and nothing is aggregated.
  if (auto e = stats::CollectA(c, 0, c.ArgCount(), x)) return Err(*e);
  return FromValue(Aggregate(kind, x, double(x.size())));
}

Operand AverageA(CallContext& c) { return AAggregate(c, AggregateKind::Average); }
Operand MaxA(CallContext& c) { return AAggregate(c, AggregateKind::Max); }
Operand MinA(CallContext& c) { return AAggregate(c, AggregateKind::Min); }
Operand StDevA(CallContext& c) { return AAggregate(c, AggregateKind::StDev); }
Operand StDevPA(CallContext& c) { return AAggregate(c, AggregateKind::StDevP); }
Operand VarA(CallContext& c) { return AAggregate(c, AggregateKind::Var); }
Operand VarPA(CallContext& c) { return AAggregate(c, AggregateKind::VarP); }

// Unlike AAggregate, this takes its values from c.Numbers by way of AllNumbers and has no error
// path of its own, so any error result comes from Aggregate.
Operand NumbersAggregate(CallContext& c, AggregateKind kind) {
  const std::vector<double> x = AllNumbers(c);
  return FromValue(Aggregate(kind, x, double(x.size())));
}

Operand StDev(CallContext& c) { return NumbersAggregate(c, AggregateKind::StDev); }
Operand StDevP(CallContext& c) { return NumbersAggregate(c, AggregateKind::StDevP); }
Operand Var(CallContext& c) { return NumbersAggregate(c, AggregateKind::Var); }
Operand VarP(CallContext& c) { return NumbersAggregate(c, AggregateKind::VarP); }

// ----- moments

Operand AveDev(CallContext& c) {
  const std::vector<double> x = AllNumbers(c);
  if (x.empty()) return Err(ErrorCode::Num);
  const double m = Mean(x);
  double s = 0;
  // For 1, 2 and 6 the mean is 3 and the distances are 2 + 1 + 3 = 6, so the result is 6 / 3 = 2.
  for (double v : x) s += std::fabs(v - m);
  return Num(s / double(x.size()));
}

Operand DevSq(CallContext& c) {
  const std::vector<double> x = AllNumbers(c);
  if (x.empty()) return Err(ErrorCode::Num);
  return Num(SquaredDeviations(x));
}

// Averages the logarithms and raises e to the result, because the plain product of many values
// could overflow or vanish to zero. For 2 and 8 this gives exp((ln 2 + ln 8) / 2) = 4.
Operand GeoMean(CallContext& c) {
  const std::vector<double> x = AllNumbers(c);
  if (x.empty()) return Err(ErrorCode::Num);
  double s = 0;
  for (double v : x) {
    // Zero and negative values have no real logarithm, so a single one fails the whole call.
    if (v <= 0) return Err(ErrorCode::Num);
    s += std::log(v);
  }
  return Num(std::exp(s / double(x.size())));
}

Operand HarMean(CallContext& c) {
  const std::vector<double> x = AllNumbers(c);
  if (x.empty()) return Err(ErrorCode::Num);
  double s = 0;
  for (double v : x) {
    // Zero would divide by zero in the next step, and negative values are refused with it. For 2
    // and 6 the sum is 1/2 + 1/6 = 2/3, and the result is 2 / (2/3) = 3.
    if (v <= 0) return Err(ErrorCode::Num);
    s += 1 / v;
  }
  return Num(double(x.size()) / s);
}

// Sum of ((x - mean) / sd)^power, sd the sample (or population) deviation; nullopt when sd is 0.
std::optional<double> StandardMoment(std::span<const double> x, int power, bool population) {
  const double n = double(x.size());
  const double m = Mean(x);
  const double sd = std::sqrt(SquaredDeviations(x) / (population ? n : n - 1));
  // Written as a negation so that a NaN deviation, such as 0 / 0 from a single value in the sample
  // form, is refused along with zero.
  if (!(sd > 0)) return std::nullopt;
  double s = 0;
  for (double v : x) s += std::pow((v - m) / sd, power);
  return s;
}

Operand Kurt(CallContext& c) {
  const std::vector<double> x = AllNumbers(c);
  const double n = double(x.size());
  // The formula divides by n - 3, so three values or fewer have no result.
  if (n < 4) return Err(ErrorCode::Div0);
  const auto s = StandardMoment(x, 4, false);
  if (!s) return Err(ErrorCode::Div0);
  // The first factor and the subtracted term both correct for sample size. For 1, 2, 3, 4 the
  // moment sum is 3.69, the factor 20 / 6 and the subtracted term 27 / 2, giving 12.3 - 13.5 =
  // -1.2.
  return Num(n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * *s - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
}

Operand Skew(CallContext& c) {
  const std::vector<double> x = AllNumbers(c);
  const double n = double(x.size());
  // The factor below divides by n - 2, so at least three values are needed.
  if (n < 3) return Err(ErrorCode::Div0);
  const auto s = StandardMoment(x, 3, false);
  if (!s) return Err(ErrorCode::Div0);
  // For 1, 1 and 4 the squared deviation is 3 and the cubes sum to 6, so the moment sum is 6 /
  // 3^1.5 = 1.155. Times 3 / (2 * 1) that gives about 1.732.
  return Num(n / ((n - 1) * (n - 2)) * *s);
}

Operand SkewP(CallContext& c) {
  const std::vector<double> x = AllNumbers(c);
  // Only the empty list needs a test here. A single value has deviation 0, which StandardMoment
  // reports as nullopt.
  if (x.empty()) return Err(ErrorCode::Div0);
  const auto s = StandardMoment(x, 3, true);
  if (!s) return Err(ErrorCode::Div0);
  return Num(*s / double(x.size()));
}

// ----- order statistics

Operand MedianOf(std::vector<double> x) {
  if (x.empty()) return Err(ErrorCode::Num);
  const size_t h = x.size() / 2;
  // Puts the value of sorted position h in place, with nothing larger before it and nothing
  // smaller after it, which costs less than a full sort. The list is a by-value parameter, so the
  // reordering stays local.
  std::nth_element(x.begin(), x.begin() + ptrdiff_t(h), x.end());
  if (x.size() % 2) return Num(x[h]);
  const double upper = x[h];
  // With an even count, the lower middle value is the largest of the front part, which is not
  // itself sorted. For 1, 3, 5, 9, h is 2, upper is 5 and lower is 3, giving 4.
  const double lower = *std::max_element(x.begin(), x.begin() + ptrdiff_t(h));
  // Adding half the gap avoids the overflow that lower + upper could cause with two huge values of
  // the same sign.
  return Num(lower + (upper - lower) / 2);
}

Operand Median(CallContext& c) { return MedianOf(AllNumbers(c)); }

// The values that occur most often (at least twice), in the order of their first occurrence.
std::vector<double> Modes(std::span<const double> x) {
  std::map<double, size_t> counts;
  for (double v : x) ++counts[v];
  size_t best = 1;
  for (const auto& [v, n] : counts) best = std::max(best, n);
  std::vector<double> out;
  // When no value repeats there is no mode, and the empty list tells the callers to answer NA.
  if (best < 2) return out;
  // Walks the input rather than the map, because the map would give the values in ascending order.
  for (double v : x) {
    auto it = counts.find(v);
    if (it != counts.end() && it->second == best) {
      out.push_back(v);
      // Erasing the entry keeps later occurrences from being listed again. The input 7, 3, 3, 7
      // gives 7, 3.
      counts.erase(it);
    }
  }
  return out;
}

Operand Mode(CallContext& c) {
  const auto m = Modes(AllNumbers(c));
  // The first entry is the mode that occurs first in the data, so among tied values the order of
  // the arguments decides.
  return m.empty() ? Err(ErrorCode::NA) : Num(m[0]);
}

Operand ModeMult(CallContext& c) {
  const auto m = Modes(AllNumbers(c));
  if (m.empty()) return Err(ErrorCode::NA);
  auto out = std::make_shared<ValueArray>(int32_t(m.size()), 1);
  for (size_t i = 0; i < m.size(); ++i) out->items[i] = Value::Num(m[i]);
  return Value::Arr(std::move(out));
}

// The k-th largest (or smallest); k is rounded up to a whole position.
Operand KthOf(std::vector<double> x, double kth, bool largest) {
  const double k = std::ceil(kth);
  // These limits must hold before the index is computed, since it is unsigned and would wrap for k
  // below 1 or above the count.
  if (x.empty() || k < 1 || k > double(x.size())) return Err(ErrorCode::Num);
  // With five values and k = 2, the largest form picks sorted index 3 and the smallest form index
  // 1.
  const size_t i = largest ? x.size() - size_t(k) : size_t(k) - 1;
  std::nth_element(x.begin(), x.begin() + ptrdiff_t(i), x.end());
  return Num(x[i]);
}

Operand KthOf(CallContext& c, bool largest) {
  return KthOf(std::vector<double>(c.Numbers(0).begin(), c.Numbers(0).end()), c.Number(1), largest);
}

Operand Large(CallContext& c) { return KthOf(c, true); }
Operand Small(CallContext& c) { return KthOf(c, false); }

// Needs no sorting: it counts the values that come before x in the chosen direction and those
// equal to it.
Operand RankOf(CallContext& c, bool average) {
  const double x = c.Number(0);
  // A missing or zero third argument ranks from the largest down, and any other number ranks from
  // the smallest up.
  const bool ascending = !c.IsMissing(2) && c.Number(2) != 0;
  double before = 0, equal = 0;
  for (double v : c.Numbers(1)) {
    if (v == x) ++equal;
    else if (ascending ? v < x : v > x) ++before;
  }
  // x has to occur in the data, compared exactly; a value lying between two entries has no rank.
  if (equal == 0) return Err(ErrorCode::NA);
  // In 9, 7, 7, 5 the value 7 has one before it and two equal. The plain rank is 2, and the
  // average of the shared places 2 and 3 is 1 + 3 / 2 = 2.5.
  return Num(average ? before + (equal + 1) / 2 : before + 1);
}

Operand Rank(CallContext& c) { return RankOf(c, false); }
Operand RankAvg(CallContext& c) { return RankOf(c, true); }

// The value at 0-based position h of the sorted data, interpolating between neighbours.
double AtPosition(std::vector<double>& x, double h) {
  // The caller must ensure that x is not empty and that h lies between 0 and size - 1, as nothing
  // is checked here. The list is reordered in place.
  const size_t lo = size_t(std::floor(h));
  std::nth_element(x.begin(), x.begin() + ptrdiff_t(lo), x.end());
  const double a = x[lo];
  // A whole position needs no neighbour. The size test also keeps the min_element range below from
  // being empty.
  if (lo + 1 >= x.size() || h == double(lo)) return a;
  // All values behind position lo are at least a, so the smallest of them is the next one in
  // sorted order.
  const double b = *std::min_element(x.begin() + ptrdiff_t(lo) + 1, x.end());
  return a + (h - double(lo)) * (b - a);
}

Operand PercentileInc(std::vector<double> x, double k) {
  // The empty test also protects the next line, where size() - 1 is unsigned and would wrap.
  if (x.empty() || k < 0 || k > 1) return Err(ErrorCode::Num);
  // For 10, 20, 30, 40 and k = 0.25 the position is 0.75, which gives 10 + 0.75 * 10 = 17.5.
  return Num(AtPosition(x, k * double(x.size() - 1)));
}

Operand PercentileExc(std::vector<double> x, double k) {
  const double n = double(x.size());
  if (x.empty() || k <= 0 || k >= 1) return Err(ErrorCode::Num);
  // Places the data at ranks 1 to n out of n + 1, then shifts to a 0-based position. For 10, 20,
  // 30, 40 and k = 0.25 this is 0.25 * 5 - 1 = 0.25, giving 12.5.
  const double h = k * (n + 1) - 1;
  // A k too close to 0 or 1 falls outside the data. With four values, k = 0.1 gives position -0.5
  // and so an error. This check keeps the promise AtPosition relies on.
  if (h < 0 || h > n - 1) return Err(ErrorCode::Num);
  return Num(AtPosition(x, h));
}

// Makes a copy, because the order statistics sort or partially reorder the list they work on.
std::vector<double> FirstNumbers(const CallContext& c) { return {c.Numbers(0).begin(), c.Numbers(0).end()}; }

Operand Percentile(CallContext& c) { return PercentileInc(FirstNumbers(c), c.Number(1)); }
Operand PercentileExcFn(CallContext& c) { return PercentileExc(FirstNumbers(c), c.Number(1)); }

Operand QuartileIncOf(std::vector<double> x, double quart) {
  // Fractions are dropped, so 1.9 means the first quartile. 0 gives the minimum and 4 the maximum.
  const double q = std::trunc(quart);
  if (q < 0 || q > 4) return Err(ErrorCode::Num);
  return PercentileInc(std::move(x), q / 4);
}

Operand QuartileExcOf(std::vector<double> x, double quart) {
  const double q = std::trunc(quart);
  // Only 1, 2 and 3 are left, since the exclusive form has no value at the ends 0 and 1.
  if (q <= 0 || q >= 4) return Err(ErrorCode::Num);
  return PercentileExc(std::move(x), q / 4);
}

Operand Quartile(CallContext& c) { return QuartileIncOf(FirstNumbers(c), c.Number(1)); }
Operand QuartileExc(CallContext& c) { return QuartileExcOf(FirstNumbers(c), c.Number(1)); }

// PERCENTRANK: the 0-based position of x among the sorted data (the count of smaller values; a
// value between two neighbours interpolates between their positions, the lower counted at its last
// occurrence), as a fraction of n - 1 (inclusive) or, counted from 1, of n + 1 (exclusive); cut
// to `significance` digits.
Operand PercentRankOf(CallContext& c, bool exclusive) {
  std::vector<double> x = FirstNumbers(c);
  const double v = c.Number(1);
  const double digits = c.IsMissing(2) ? 3 : std::trunc(c.Number(2));
  if (x.empty() || digits < 1) return Err(ErrorCode::Num);
  std::sort(x.begin(), x.end());
  const double n = double(x.size());
  // Keeps v within the data, so the search below finds an element. If that element differs from v,
  // there is also one before it, which makes above - 1 valid.
  if (v < x.front() || v > x.back()) return Err(ErrorCode::NA);
  const auto above = std::lower_bound(x.begin(), x.end(), v);
  double rank = double(above - x.begin());
  if (*above != v) {
    const double a = *(above - 1), b = *above;
    // In 1, 2, 2, 4 with v = 3, above is at index 3 between 2 and 4. The rank becomes 3 + 0.5 - 1
    // = 2.5, halfway between the last 2 at position 2 and the 4 at position 3.
    rank += (v - a) / (b - a) - 1;
  }
  double p;
  // A single value in the inclusive form would give 0 / 0, so it is set to 1. For the rank 2.5
  // among four values, inclusive gives 2.5 / 3, cut to 0.833, and exclusive gives 3.5 / 5 = 0.7.
  if (exclusive) p = (rank + 1) / (n + 1);
  else p = n == 1 ? 1 : rank / (n - 1);
  const double scale = std::pow(10.0, digits);
  // Cut, not rounded; a hair of tolerance keeps 0.3 from becoming 0.299.
  return Num(std::floor(p * scale * (1 + 1e-14)) / scale);
}

Operand PercentRank(CallContext& c) { return PercentRankOf(c, false); }
Operand PercentRankExc(CallContext& c) { return PercentRankOf(c, true); }

Operand TrimMean(CallContext& c) {
  std::vector<double> x = FirstNumbers(c);
  const double p = c.Number(1);
  // With p below 1, twice the cut stays below the count, so at least one value remains to average.
  if (x.empty() || p < 0 || p >= 1) return Err(ErrorCode::Num);
  // The excluded count is rounded down to an even number, half from each end.
  const size_t cut = size_t(std::floor(double(x.size()) * p / 2));
  // Sorting puts the extremes at both ends, where subspan drops them. Ten values with p = 0.3 give
  // 1.5, so one value goes from each end and eight are averaged.
  std::sort(x.begin(), x.end());
  return Num(Mean(std::span<const double>(x).subspan(cut, x.size() - 2 * cut)));
}

Operand Frequency(CallContext& c) {
  const auto data = c.Numbers(0);
  const auto bins = c.Numbers(1);
  // Bins may come in any order. The search needs them sorted, while the counts must go back to the
  // original places, so order maps sorted index to original index.
  std::vector<size_t> order(bins.size());
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps equal bins in their given order. The search below finds the first of them,
  // so that one takes all the counts and its duplicates stay at 0.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bins[a] < bins[b]; });
  std::vector<double> sorted(bins.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = bins[order[i]];
  // The extra last cell counts the values above every bin. With no bins at all it is the only cell
  // and counts all the data.
  std::vector<double> counts(bins.size() + 1, 0);
  for (double v : data) {
    // Finds the first bin not below v, so each bin includes its own upper limit.
    const size_t i = size_t(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
    // With bins 20, 10 and data 5, 10, 15, 25, the bin 10 gets two, the bin 20 gets one and the
    // overflow cell gets one, so the result is 1, 2, 1.
    counts[i < order.size() ? order[i] : bins.size()] += 1;
  }
  auto out = std::make_shared<ValueArray>(int32_t(counts.size()), 1);
  for (size_t i = 0; i < counts.size(); ++i) out->items[i] = Value::Num(counts[i]);
  return Value::Arr(std::move(out));
}

Operand Prob(CallContext& c) {
  const ValueArray& xs = c.Array(0);
  const ValueArray& ps = c.Array(1);
  if (auto e = stats::FirstError(xs)) return Err(*e);
  if (auto e = stats::FirstError(ps)) return Err(*e);
  if (xs.items.size() != ps.items.size()) return Err(ErrorCode::NA);
  const double lower = c.Number(2);
  // Without an upper limit, only the values equal to the lower one count.
  const double upper = c.IsMissing(3) ? lower : c.Number(3);
  double total = 0, in = 0;
  for (size_t i = 0; i < xs.items.size(); ++i) {
    const Value& x = xs.items[i];
    const Value& p = ps.items[i];
    // A pair without a numeric probability is skipped. One with a numeric probability but a
    // non-numeric x still adds to the total, though never to the result.
    if (!p.IsNumber()) continue;
    if (p.number() < 0 || p.number() > 1) return Err(ErrorCode::Num);
    total += p.number();
    if (x.IsNumber() && x.number() >= lower && x.number() <= upper) in += p.number();
  }
  // The probabilities must sum to 1. The tolerance allows for rounding, as when ten times 0.1 does
  // not add up to exactly 1.
  if (std::fabs(total - 1) > 1e-7) return Err(ErrorCode::Num);
  return Num(in);
}

Operand Standardize(CallContext& c) {
  if (c.Number(2) <= 0) return Err(ErrorCode::Num);
  return Num((c.Number(0) - c.Number(1)) / c.Number(2));
}

Operand Fisher(CallContext& c) {
  const double x = c.Number(0);
  // The inverse hyperbolic tangent is infinite at -1 and 1 and undefined beyond them.
  if (x <= -1 || x >= 1) return Err(ErrorCode::Num);
  return Num(std::atanh(x));
}

Operand FisherInv(CallContext& c) { return Num(std::tanh(c.Number(0))); }

Operand Permut(CallContext& c) {
  const double n = std::trunc(c.Number(0)), k = std::trunc(c.Number(1));
  if (n == 0 && k == 0) return Num(1);  // no item chosen from none: one arrangement
  if (n <= 0 || k < 0 || n < k) return Err(ErrorCode::Num);
  double p = 1;
  // Multiplies n, n - 1 and so on for k factors: 5 and 2 give 5 * 4 = 20. With k = 0 the loop does
  // not run and the result is 1.
  for (double i = 0; i < k; ++i) {
    p *= n - i;
    // Leaving as soon as the product overflows also spares a huge k from running through all its
    // steps.
    if (!std::isfinite(p)) return Err(ErrorCode::Num);
  }
  return Num(p);
}

Operand PermutationA(CallContext& c) {
  const double n = std::trunc(c.Number(0)), k = std::trunc(c.Number(1));
  if (n < 0 || k < 0) return Err(ErrorCode::Num);
  // Items may repeat, so each of the k places has n choices: 3 and 2 give 9. std::pow gives 1 for
  // 0 to the power 0.
  return Num(std::pow(n, k));
}

// ----- paired data

// The numeric pairs of arguments y and x, or the error to give.
std::optional<ErrorCode> Pairs(const CallContext& c, size_t y, size_t x, stats::PairSums& s) {
  std::vector<double> ys, xs;
  // On an error s is left untouched, so callers must test the result before they read it.
  if (auto e = stats::ReadPairs(c.Raw(y), c.Raw(x), ys, xs)) return e;
  s = stats::SumsOf(ys, xs);
  return std::nullopt;
}

Operand Correl(CallContext& c) {
  stats::PairSums s;
  if (auto e = Pairs(c, 0, 1, s)) return Err(*e);
  // A side whose values are all equal has no spread, and the correlation would divide by zero.
  if (s.sxx == 0 || s.syy == 0) return Err(ErrorCode::Div0);
  return Num(s.sxy / std::sqrt(s.sxx * s.syy));
}

Operand Rsq(CallContext& c) {
  stats::PairSums s;
  if (auto e = Pairs(c, 0, 1, s)) return Err(*e);
  if (s.sxx == 0 || s.syy == 0) return Err(ErrorCode::Div0);
  // This is the square of what Correl computes, reached without taking the root.
  return Num(s.sxy * s.sxy / (s.sxx * s.syy));
}

Operand CovarianceP(CallContext& c) {
  stats::PairSums s;
  if (auto e = Pairs(c, 0, 1, s)) return Err(*e);
  if (s.n < 1) return Err(ErrorCode::Div0);
  return Num(s.sxy / s.n);
}

Operand CovarianceS(CallContext& c) {
  stats::PairSums s;
  if (auto e = Pairs(c, 0, 1, s)) return Err(*e);
  // The sample form divides by n - 1 and so needs two pairs, where CovarianceP manages with one.
  if (s.n < 2) return Err(ErrorCode::Div0);
  return Num(s.sxy / (s.n - 1));
}

Operand Slope(CallContext& c) {
  stats::PairSums s;
  if (auto e = Pairs(c, 0, 1, s)) return Err(*e);
  // Only the spread of x matters here; if y is constant, the slope is simply 0.
  if (s.sxx == 0) return Err(ErrorCode::Div0);
  return Num(s.sxy / s.sxx);
}

Operand Intercept(CallContext& c) {
  stats::PairSums s;
  if (auto e = Pairs(c, 0, 1, s)) return Err(*e);
  if (s.sxx == 0) return Err(ErrorCode::Div0);
  // The fitted line passes through the point of the two means, which fixes its height at x = 0.
  return Num(s.meanY - s.sxy / s.sxx * s.meanX);
}

Operand Steyx(CallContext& c) {
  stats::PairSums s;
  if (auto e = Pairs(c, 0, 1, s)) return Err(*e);
  // The residual is divided by n - 2, so two pairs are not enough.
  if (s.n < 3 || s.sxx == 0) return Err(ErrorCode::Div0);
  // The difference is the squared error left over by the fitted line. For points exactly on a
  // line, rounding can push it slightly below zero, and max keeps the square root from giving NaN.
  return Num(std::sqrt(std::max(0.0, s.syy - s.sxy * s.sxy / s.sxx) / (s.n - 2)));
}

Operand Forecast(CallContext& c) {
  stats::PairSums s;
  // Argument 0 is the x to predict for, so the known values start one place later than in the
  // other paired functions.
  if (auto e = Pairs(c, 1, 2, s)) return Err(*e);
  if (s.sxx == 0) return Err(ErrorCode::Div0);
  const double b = s.sxy / s.sxx;
  return Num(s.meanY + b * (c.Number(0) - s.meanX));
}

// ----- multi-criteria functions: COUNTIFS (range, criterion, ...) and the aggregates of a target
// range over the cells whose criteria ranges meet their criteria.

struct Criteria {
  // The two lists run in parallel: tests[i] applies to the cells of ranges[i].
  std::vector<RangeRef> ranges;
  std::vector<Value> tests;
};

// The (range, criterion) pairs from argument `from` on; false when one is not a single area.
bool ReadCriteria(const CallContext& c, size_t from, Criteria& out) {
  // The difference is unsigned, so from must not exceed the argument count. An odd remainder means
  // a range without its criterion.
  if ((c.ArgCount() - from) % 2 != 0) return false;
  for (size_t i = from; i + 1 < c.ArgCount(); i += 2) {
    if (c.Raw(i).AreaCount() != 1) return false;
    out.ranges.push_back(c.Raw(i).area(0));
    out.tests.push_back(c.Scalar(i + 1));
  }
  // Success guarantees at least one pair, which is why CountIfs may use ranges[0] unchecked. After
  // a failure, out may hold some of the pairs.
  return !out.ranges.empty();
}

Operand CountIfs(CallContext& c) {
  Criteria k;
  if (!ReadCriteria(c, 0, k)) return Err(ErrorCode::Value);
  // The ranges may lie in different places or sheets but must have the same size, since cells are
  // matched by their position within each range.
  const Area& shape = k.ranges[0].area;
  for (const RangeRef& r : k.ranges)
    if (r.area.Rows() != shape.Rows() || r.area.Cols() != shape.Cols()) return Err(ErrorCode::Value);
  std::vector<Criterion> tests(k.tests.begin(), k.tests.end());
  // Positions (offsets into the shape) stored in any range: only they can differ from blank.
  std::vector<int64_t> stored;
  for (const RangeRef& r : k.ranges)
    r.sheet->store().ForEachStored(r.area, [&](int32_t row, int32_t col) {
      // Numbers the positions row by row from the range's own corner, so that cells of different
      // ranges become comparable. In a shape three columns wide, the second row's third cell is 1
      // * 3 + 2 = 5.
      stored.push_back(int64_t(row - r.area.row1) * shape.Cols() + (col - r.area.col1));
    });
  std::sort(stored.begin(), stored.end());
  // A position stored in several ranges must appear once, or it would be counted twice here and
  // subtracted twice from the blanks below.
  stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
  double count = 0;
  for (int64_t offset : stored) {
    // Turns the offset back into row and column distances, which are then applied to each range's
    // corner.
    const int32_t dr = int32_t(offset / shape.Cols()), dc = int32_t(offset % shape.Cols());
    bool all = true;
    for (size_t i = 0; i < tests.size() && all; ++i) {
      const RangeRef& r = k.ranges[i];
      // All criteria must hold, so the loop ends at the first that fails.
      all = tests[i].Matches(r.sheet->store().Get(r.area.row1 + dr, r.area.col1 + dc));
    }
    count += all;
  }
  const bool blanksMatch =
      std::all_of(tests.begin(), tests.end(), [](const Criterion& t) { return t.Matches(Value()); });
  // Positions stored in no range are blank in all of them, so they match together or not at all.
  // In a shape of 100 cells with 8 stored positions, 92 are added at once, without a visit to
  // each.
  if (blanksMatch) count += double(shape.Count()) - double(stored.size());
  return Num(count);
}

// The numbers of the target (argument 0) at the selected cells, or the error to give.
std::optional<ErrorCode> SelectedNumbers(CallContext& c, std::vector<double>& out) {
  Criteria k;
  // The criteria pairs start after the target, at argument 1.
  if (c.Raw(0).AreaCount() != 1 || !ReadCriteria(c, 1, k)) return ErrorCode::Value;
  const RangeRef& target = c.Raw(0).area(0);
  const CellStore& store = target.sheet->store();
  std::optional<ErrorCode> error;
  const bool ok = ForEachSelected(target, k.ranges, k.tests, [&](int32_t row, int32_t col) {
    const CellKind kind = store.Kind(row, col);
    // Cells that are neither numbers nor errors are passed over. The first error met is kept while
    // the scan goes on, and its code is read from the cell's number.
    if (kind == CellKind::Number) out.push_back(store.NumberAt(row, col));
    else if (kind == CellKind::Error && !error) error = ErrorCode(int32_t(store.NumberAt(row, col)));
  });
  // A failed selection takes precedence over any error found in the target cells.
  if (!ok) return ErrorCode::Value;
  return error;
}

Operand AverageIfs(CallContext& c) {
  std::vector<double> x;
  if (auto e = SelectedNumbers(c, x)) return Err(*e);
  // No selected number means there is nothing to divide by.
  if (x.empty()) return Err(ErrorCode::Div0);
  return Num(Mean(x));
}

Operand MaxIfs(CallContext& c) {
  std::vector<double> x;
  if (auto e = SelectedNumbers(c, x)) return Err(*e);
  // The list may be empty here, and the result for that case is left to Aggregate.
  return FromValue(Aggregate(AggregateKind::Max, x, 0));
}

Operand MinIfs(CallContext& c) {
  std::vector<double> x;
  if (auto e = SelectedNumbers(c, x)) return Err(*e);
  return FromValue(Aggregate(AggregateKind::Min, x, 0));
}

// Each entry's argument kinds must agree with how its handler reads them: Correl uses c.Raw, while
// Large uses c.Numbers and c.Number. Several names share a handler, so a change to CovarianceP
// affects both COVAR and COVARIANCE.P.
std::span<const BuiltinDef> StatisticalTable() {
  static constexpr BuiltinDef table[] = {
      {L"AVEDEV", 1, 255, {K::Numbers}, false, AveDev},
      {L"AVERAGEA", 1, 255, {K::Raw}, false, AverageA},
      {L"AVERAGEIFS", 3, 255, {K::Reference, K::Reference, K::Scalar}, false, AverageIfs, 2},
      {L"CORREL", 2, 2, {K::Raw}, false, Correl},
      {L"COUNTIFS", 2, 255, {K::Reference, K::Scalar}, false, CountIfs, 2},
      {L"COVAR", 2, 2, {K::Raw}, false, CovarianceP},
      {L"COVARIANCE.P", 2, 2, {K::Raw}, false, CovarianceP},
      {L"COVARIANCE.S", 2, 2, {K::Raw}, false, CovarianceS},
      {L"DEVSQ", 1, 255, {K::Numbers}, false, DevSq},
      {L"FISHER", 1, 1, {K::Number}, false, Fisher},
      {L"FISHERINV", 1, 1, {K::Number}, false, FisherInv},
      {L"FORECAST", 3, 3, {K::Number, K::Raw}, false, Forecast},
      {L"FORECAST.LINEAR", 3, 3, {K::Number, K::Raw}, false, Forecast},
      {L"FREQUENCY", 2, 2, {K::Numbers}, false, Frequency},
      {L"GEOMEAN", 1, 255, {K::Numbers}, false, GeoMean},
      {L"HARMEAN", 1, 255, {K::Numbers}, false, HarMean},
      {L"INTERCEPT", 2, 2, {K::Raw}, false, Intercept},
      {L"KURT", 1, 255, {K::Numbers}, false, Kurt},
      {L"LARGE", 2, 2, {K::Numbers, K::Number}, false, Large},
      {L"MAXA", 1, 255, {K::Raw}, false, MaxA},
      {L"MAXIFS", 3, 255, {K::Reference, K::Reference, K::Scalar}, false, MaxIfs, 2},
      {L"MEDIAN", 1, 255, {K::Numbers}, false, Median},
      {L"MINA", 1, 255, {K::Raw}, false, MinA},
      {L"MINIFS", 3, 255, {K::Reference, K::Reference, K::Scalar}, false, MinIfs, 2},
      {L"MODE", 1, 255, {K::Numbers}, false, Mode},
      {L"MODE.MULT", 1, 255, {K::Numbers}, false, ModeMult},
      {L"MODE.SNGL", 1, 255, {K::Numbers}, false, Mode},
      {L"PEARSON", 2, 2, {K::Raw}, false, Correl},
      {L"PERCENTILE", 2, 2, {K::Numbers, K::Number}, false, Percentile},
      {L"PERCENTILE.EXC", 2, 2, {K::Numbers, K::Number}, false, PercentileExcFn},
      {L"PERCENTILE.INC", 2, 2, {K::Numbers, K::Number}, false, Percentile},
      {L"PERCENTRANK", 2, 3, {K::Numbers, K::Number}, false, PercentRank},
      {L"PERCENTRANK.EXC", 2, 3, {K::Numbers, K::Number}, false, PercentRankExc},
      {L"PERCENTRANK.INC", 2, 3, {K::Numbers, K::Number}, false, PercentRank},
      {L"PERMUT", 2, 2, {K::Number}, false, Permut},
      {L"PERMUTATIONA", 2, 2, {K::Number}, false, PermutationA},
      {L"PROB", 3, 4, {K::Array, K::Array, K::Number}, false, Prob},
      {L"QUARTILE", 2, 2, {K::Numbers, K::Number}, false, Quartile},
      {L"QUARTILE.EXC", 2, 2, {K::Numbers, K::Number}, false, QuartileExc},
      {L"QUARTILE.INC", 2, 2, {K::Numbers, K::Number}, false, Quartile},
      {L"RANK", 2, 3, {K::Number, K::Numbers, K::Number}, false, Rank},
      {L"RANK.AVG", 2, 3, {K::Number, K::Numbers, K::Number}, false, RankAvg},
      {L"RANK.EQ", 2, 3, {K::Number, K::Numbers, K::Number}, false, Rank},
      {L"RSQ", 2, 2, {K::Raw}, false, Rsq},
      {L"SKEW", 1, 255, {K::Numbers}, false, Skew},
      {L"SKEW.P", 1, 255, {K::Numbers}, false, SkewP},
      {L"SLOPE", 2, 2, {K::Raw}, false, Slope},
      {L"SMALL", 2, 2, {K::Numbers, K::Number}, false, Small},
      {L"STANDARDIZE", 3, 3, {K::Number}, false, Standardize},
      {L"STDEV", 1, 255, {K::Numbers}, false, StDev},
      {L"STDEV.P", 1, 255, {K::Numbers}, false, StDevP},
      {L"STDEV.S", 1, 255, {K::Numbers}, false, StDev},
      {L"STDEVA", 1, 255, {K::Raw}, false, StDevA},
      {L"STDEVP", 1, 255, {K::Numbers}, false, StDevP},
      {L"STDEVPA", 1, 255, {K::Raw}, false, StDevPA},
      {L"STEYX", 2, 2, {K::Raw}, false, Steyx},
      {L"TRIMMEAN", 2, 2, {K::Numbers, K::Number}, false, TrimMean},
      {L"VAR", 1, 255, {K::Numbers}, false, Var},
      {L"VAR.P", 1, 255, {K::Numbers}, false, VarP},
      {L"VAR.S", 1, 255, {K::Numbers}, false, Var},
      {L"VARA", 1, 255, {K::Raw}, false, VarA},
      {L"VARP", 1, 255, {K::Numbers}, false, VarP},
      {L"VARPA", 1, 255, {K::Raw}, false, VarPA},
  };
  // The table has static storage, so the returned span stays valid after the call.
  return table;
}

}  // namespace

// The distributions' and regressions' definitions follow these (stats::DistributionFunctions,
// stats::RegressionFunctions), in the table of all built-in functions.
std::span<const BuiltinDef> StatisticalFunctions() { return StatisticalTable(); }

}  // namespace sheet::builtin

namespace sheet::stats {

// Offers the same order statistics for numbers already collected, without a CallContext. It shares
// the helpers of the worksheet functions, so a change to their limits or error codes shows up here
// too. k is ignored for the median and the mode.
Value OrderStatistic(OrderKind kind, std::vector<double> x, double k) {
  using namespace builtin;
  Operand r;
  switch (kind) {
    case OrderKind::Median: r = MedianOf(std::move(x)); break;
    case OrderKind::Mode: {
      // Modes only reads the list, so it is not moved as in the other cases.
      const auto m = Modes(x);
      r = m.empty() ? Err(ErrorCode::NA) : Num(m[0]);
      break;
    }
    case OrderKind::Large: r = KthOf(std::move(x), k, true); break;
    case OrderKind::Small: r = KthOf(std::move(x), k, false); break;
    case OrderKind::PercentileInc: r = PercentileInc(std::move(x), k); break;
    case OrderKind::QuartileInc: r = QuartileIncOf(std::move(x), k); break;
    case OrderKind::PercentileExc: r = PercentileExc(std::move(x), k); break;
    case OrderKind::QuartileExc: r = QuartileExcOf(std::move(x), k); break;
  }
  return r.value;
}

}  // namespace sheet::stats
