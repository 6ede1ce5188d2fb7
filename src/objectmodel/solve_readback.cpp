// Results of a solve as the object model's blocks read them (see solve_readback.h).
#include "objectmodel/solve_readback.h"

#include <algorithm>

#include "solve/result_records.h"
#include "solve/solve_context.h"

namespace Ambrel::COMSDK {
namespace {

// Turns the solve core's report record into the figures that the object model shows.
// CurrentReportRecord checks the buffer, VariableResults and RowResults pick one element's figures
// from it, and ReadInfeasibleSubset collects the bounds and rows marked by an infeasibility run.
// The functions keep no state and only read the record, so callers have to use it while the solve
// core still holds it.
constexpr double kFinite = 1e30;

// An index of -1, which the order map uses for a position without a solve-core variable, gives 0
// here like an index past the end.
double At(const double* array, int32_t count, int32_t i) {
  return array && i >= 0 && i < count ? array[i] : 0.0;
}

}  // namespace

const ReportRecord* CurrentReportRecord() {
  // Kind and size are both checked before the cast; a smaller buffer would let the fields be read
  // past its end.
  if (GetSolveBufferKind(1) != ResultBufferKind::ReportRecord || GetSolveBufferSize(1) < sizeof(ReportRecord))
    return nullptr;
  return static_cast<const ReportRecord*>(GetSolveBuffer(1));
}

ElementResults VariableResults(const ReportRecord* r, bool population, int32_t d) {
  ElementResults out;
  if (!r || !r->hasFirst) return out;
  const double first = At(r->variableValues, r->n, d);
  out.mean = first;
  if (!r->hasSecond) {
    if (!population) out.dual = first;
    return out;
  }
  // The same three arrays have two meanings. With a=10, b=4 and c=3, a population run gives
  // deviation 10, maximum 4 and minimum 3; otherwise the range is 10-3=7 to 10+4=14.
  const double a = At(r->perVariable[0], r->p, d), b = At(r->perVariable[1], r->p, d),
               c = At(r->perVariable[2], r->p, d);
  if (population) {
    out.stdDev = a;
    out.maximum = b;
    out.minimum = c;
  } else {
    out.dual = first;
    out.dualLower = a - c;  // objective coefficient less its allowable decrease
    out.dualUpper = a + b;
  }
  return out;
}

ElementResults RowResults(const ReportRecord* r, bool population, int32_t k) {
  ElementResults out;
  if (!r || !r->hasFirst) return out;
  const double first = At(r->rowExtra, r->m, k);
  out.mean = first;
  if (!r->hasSecond) {
    if (!population) out.dual = first;
    return out;
  }
  // The first figure is limited by the count `m`, these three by `q`.
  const double a = At(r->perRow[0], r->q, k), b = At(r->perRow[1], r->q, k), c = At(r->perRow[2], r->q, k);
  if (population) {
    out.stdDev = a;
    out.maximum = b;
    out.minimum = c;
  } else {
    out.dual = first;
    out.dualLower = a - c;  // right side less its allowable decrease
    out.dualUpper = a + b;
  }
  return out;
}

std::optional<InfeasibleSubset> ReadInfeasibleSubset(const ReportRecord* r) {
  if (!r || !r->hasFirst || r->n < 0 || r->m < 0 || r->boundCount < 0) return std::nullopt;
  if ((r->n > 0 && (!r->lower || !r->upper)) || (r->boundCount > 0 && !r->boundItems) ||
      (r->m > 0 && (!r->rowLower || !r->rowUpper || !r->rowValues || !r->rowExtra)))
    return std::nullopt;
  InfeasibleSubset s;
  for (int32_t i = 0; i < r->boundCount; ++i) {
    const int32_t d = r->boundItems[i].variable;
    if (d < 0 || d >= r->n) continue;
    // Limits of 1e30 or more in size count as infinite. A variable between 0 and 10 has two finite
    // sides and gets kIisFixed; one with only the 10 gets kIisUpperBound.
    const bool upper = r->upper[d] < kFinite, lower = r->lower[d] > -kFinite;
    if (!upper && !lower) continue;
    // A cell with a lower and an upper bound item is one variable of the subset.
    if (std::find(s.boundIndices.begin(), s.boundIndices.end(), d) != s.boundIndices.end()) continue;
    s.boundIndices.push_back(d);
    s.boundStatus.push_back(upper && lower ? kIisFixed : upper ? kIisUpperBound : kIisLowerBound);
  }
  for (int32_t i = 0; i < r->m; ++i) {
    if (r->rowExtra[i] == 0) continue;
    s.constraintIndices.push_back(i);
    // For row limits 5 and 10, a value of 3 lies under the upper limit and gives kIisLowerBound; a
    // value of 12 gives kIisUpperBound. Only when neither test holds, as with 5, 5 and 5, is the
    // row fixed.
    s.constraintStatus.push_back(r->rowUpper[i] > r->rowValues[i]   ? kIisLowerBound
                                 : r->rowLower[i] < r->rowValues[i] ? kIisUpperBound
                                                                    : kIisFixed);
  }
  return s;
}

}  // namespace Ambrel::COMSDK
