// Whether a point meets the model: the test that a result claiming "All constraints are satisfied"
// must pass. A value lies within its bounds to the model's precision, relative to the size of the
// bound (so that rows scaled in thousands are held to the same relative accuracy as rows near 1);
// an integer variable lies within that precision of a whole number. Equality rows are held to the
// same precision, whatever the engine.
//
// A row whose value is small beside its terms (1E12*(0.1*A1+0.2*A2-0.3) = 0) may miss its bound
// by what the rounding of those terms explains; a miss beyond that is a broken row, however large
// its terms (A1-A2 = 0 against >= 50 at A1 = A2 = 1E10 is broken).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

struct EngineRunRecord;
struct SolveContext;

// `allowance`: how far beyond each bound the value may lie where that exceeds the precision
// relative to the bound.
inline bool WithinBounds(double lower, double value, double upper, double precision, double allowance = 0) {
  if (!std::isfinite(value)) return false;
  const bool aboveLower = !(value < lower - std::max(precision * std::max(1.0, std::fabs(lower)), allowance));
  const bool belowUpper = !(value > upper + std::max(precision * std::max(1.0, std::fabs(upper)), allowance));
  return aboveLower && belowUpper;
}

inline bool NearWhole(double value, double precision) {
  return std::fabs(value - std::round(value)) <= precision * std::max(1.0, std::fabs(value));
}

// Whether a point meets the model: each of the `m` rows lies within its bounds (an equality row,
// lower bound equal to upper, to `equalityPrecision`, any other to `precision`, or within
// `rowAllowances` where that is wider), each of the `n` variables within its bounds, and each
// integer variable (a nonzero type) near a whole number. A null bound array means no bound on that
// side; null `types` means no integer variables; null `rowAllowances` means none.
bool PointMeetsModel(int32_t m, const double* rows, const double* rowLower, const double* rowUpper, int32_t n,
                     const double* point, const double* lower, const double* upper, const int32_t* types,
                     double precision, double equalityPrecision, const double* rowAllowances = nullptr);

// Computes every function value (the rows, then the objective) at a point; false when they cannot
// be computed.
using FunctionEvaluator = std::function<bool(const double* point, double* functions)>;

// PointMeetsModel at `point`, whose function values are `functions`, with a row that misses its
// bounds measured before it counts as broken, as CheckKeptPoint below measures it: `evaluate`
// computes the moved points (at most 2n + 1 evaluations, only then) and is left at `point`; a cell fault
// the measuring leaves on `context` (which may be null) is taken back, since those points are no
// points of the solve.
bool PointMeetsModelMeasured(SolveContext* context, const FunctionEvaluator& evaluate, int32_t m,
                             const std::vector<double>& functions, const double* rowLower, const double* rowUpper,
                             int32_t n, const double* point, const double* lower, const double* upper,
                             const int32_t* types, double precision, double equalityPrecision);

enum class KeptPoint : int32_t {
  kMeetsModel,   // every row, bound and integer constraint holds (or there is nothing to check)
  kBreaksModel,  // some row, bound or integer constraint does not hold
  kUnevaluable,  // the rows could not be computed at the point
};

// The run's current point checked on the run's own road (the evaluation and bounds the engine
// callbacks answer: a program's evaluator, the interpreter or the cells) with the model's
// precision. A row that misses its bounds by that precision is measured before it counts as
// broken: the size of its terms at the point, that is each variable's value times the row's rate
// of change in it there (for a linear row |a_j x_j|), the row's value, its bound and the part of
// the value those terms leave unexplained (a linear row's constant), and the count of those terms;
// never a value the row takes only away from the point. It may miss by the rounding those terms
// explain (a few roundings per term of half the machine epsilon), never by more. The
// measuring evaluations leave the road at the point again and count for no statistic. Not judged,
// and answered as meeting the model: slack-mode runs (their rows are elastic by design) and runs
// without a point or bounds.
KeptPoint CheckKeptPoint(const EngineRunRecord& run);
