// Whether a point meets the model: the test that a result claiming "All constraints are satisfied"
// must pass. A value lies within its bounds to the model's precision, relative to the size of the
// bound (so that rows scaled in thousands are held to the same relative accuracy as rows near 1);
// an integer variable lies within that precision of a whole number. A penalty engine's equality
// rows are held to the root of the precision, as that engine accepts them.
//
// A row whose value is small beside its terms (1E5*(A1*A2-2) = 0) is held to the precision
// relative to its magnitude: its value carries the rounding of the terms, and an engine that works
// in relative terms, or in rows scaled by their size, accepts it within that much.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

struct EngineRunRecord;
struct SolveContext;

// `magnitude`: the size the tolerance is taken against where it exceeds both 1 and the bound's.
inline bool WithinBounds(double lower, double value, double upper, double precision, double magnitude = 0) {
  if (!std::isfinite(value)) return false;
  const bool aboveLower = !(value < lower - precision * std::max({1.0, std::fabs(lower), magnitude}));
  const bool belowUpper = !(value > upper + precision * std::max({1.0, std::fabs(upper), magnitude}));
  return aboveLower && belowUpper;
}

inline bool NearWhole(double value, double precision) {
  return std::fabs(value - std::round(value)) <= precision * std::max(1.0, std::fabs(value));
}

// Whether a point meets the model: each of the `m` rows lies within its bounds (an equality row,
// lower bound equal to upper, to `equalityPrecision`, any other to `precision`), each of the `n`
// variables within its bounds, and each integer variable (a nonzero type) near a whole number.
// A null bound array means no bound on that side; null `types` means no integer variables; null
// `rowMagnitudes` means that each row is held against its bounds' size alone.
bool PointMeetsModel(int32_t m, const double* rows, const double* rowLower, const double* rowUpper, int32_t n,
                     const double* point, const double* lower, const double* upper, const int32_t* types,
                     double precision, double equalityPrecision, const double* rowMagnitudes = nullptr);

// Computes every function value (the rows, then the objective) at a point; false when they cannot
// be computed.
using FunctionEvaluator = std::function<bool(const double* point, double* functions)>;

// PointMeetsModel at `point`, whose function values are `functions`, with a row that misses its
// bounds measured before it counts as broken, as CheckKeptPoint below measures it: `evaluate`
// computes the moved points (n + 2 evaluations, only then) and is left at `point`; a cell fault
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
// broken: its magnitude is the size of its terms at the point, that is how far the row moves as
// each variable in turn goes to its reference value (0, or the bound nearest 0), plus the row's
// value with all of them there. The rounding of a row's terms, and the tolerance of an engine that
// judges rows relative to their size or in scaled units, stay within that; a row missed by more,
// relative to its own terms, is broken whatever scale an engine chose for it. The measuring
// evaluations leave the road at the point again and count for no statistic. Not judged, and
// answered as meeting the model: slack-mode runs (their rows are elastic by design) and runs
// without a point or bounds.
KeptPoint CheckKeptPoint(const EngineRunRecord& run);
