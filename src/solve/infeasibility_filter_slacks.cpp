// The slack rows of the slack modes: built at problem set-up so that every constraint row is
// elastic, bounded for the engines, and adjusted by the filter through ordinal 34.
#include <cstdlib>
#include <vector>

#include "solve/infeasibility_filter.h"
#include "solve/model_reader.h"
#include "solve/solve_context.h"

namespace {

// Ordinal 34's service in the context. One context per process, on one thread: one adjuster.
class SlackRowAdjuster final : public SlackAdjuster {
 public:
  SolveContext* context = nullptr;
  int32_t Adjust(int32_t variable, int32_t row, intptr_t word, double* point) override {
    // Answers 0, the same as when nothing was adjusted, until BuildSlackRows has set the context.
    return context ? AdjustSlacks(*context, variable, row, word, point) : 0;
  }
};

SlackRowAdjuster& Adjuster() {
  static SlackRowAdjuster adjuster;
  return adjuster;
}

int32_t ConstraintRows(const SolveContext& c) {
  return GetRowCount(c) - (HasObjectiveRow(c) ? 1 : 0);
}

}  // namespace

bool BuildSlackRows(SolveContext& c) {
  SlackState& s = c.slack;
  s.count = 0;
  s.rows.clear();
  s.values.clear();
  // Slack k is variable first + k, directly behind the model's own variables, so the variable
  // count must not change while the slacks stand.
  s.first = GetVariableCount(c);
  if (s.mode == 0) return true;
  const int32_t rows = ConstraintRows(c);
  const size_t total = static_cast<size_t>(GetRowCount(c));
  std::vector<double> lower(total + 1), upper(total + 1);
  if (total > 0 && !GetConstraintBounds(c, lower.data(), upper.data(), -kEngineInfinity, kEngineInfinity)) return false;
  // Rows are stored from 1 so that the sign can carry the slack's direction; a row 0 could not be
  // negated. An equality needs both directions and any other row one, so rows bounded [2, 2], at
  // most 5 and at least 1 give the list 1, -1, -2, 3.
  for (int32_t r = 1; r <= rows; ++r) {
    const double lo = lower[static_cast<size_t>(r - 1)], up = upper[static_cast<size_t>(r - 1)];
    if (lo == up) {
      s.rows.push_back(r);
      s.rows.push_back(-r);
    } else if (up < kEngineInfinity) {
      s.rows.push_back(-r);
    } else {
      s.rows.push_back(r);
    }
  }
  s.count = static_cast<int32_t>(s.rows.size());
  s.values.assign(s.rows.size(), 0.0);
  Adjuster().context = &c;
  c.slackAdjuster = &Adjuster();
  return true;
}

void FreeSlackRows(SolveContext& c) {
  c.slack = SlackState{};
  // Only the adjuster of this file is withdrawn; a different one in the context stays.
  if (c.slackAdjuster == &Adjuster()) c.slackAdjuster = nullptr;
  Adjuster().context = nullptr;
}

void FillSlackBounds(const SolveContext& c, double* lower, double* upper, double* rowLower, double* rowUpper) {
  const SlackState& s = c.slack;
  if (s.mode == 0) return;
  for (int32_t k = 0; k < s.count; ++k) {
    if (lower) lower[s.first + k] = 0;
    if (upper) upper[s.first + k] = kEngineInfinity;
  }
  // Without an objective row the row arrays need one more entry, at index GetRowCount, which is
  // left unbounded.
  if (!HasObjectiveRow(c)) {
    const int32_t objectiveRow = GetRowCount(c);
    if (rowLower) rowLower[objectiveRow] = -kEngineInfinity;
    if (rowUpper) rowUpper[objectiveRow] = kEngineInfinity;
  }
}

// With variable >= 0 the named slack and its equality partner are set to 0. Otherwise row counts
// from 0: a nonzero fix writes 0, and a zero fix writes kEngineInfinity, but only where the
// slack's value is 0 now. Returns 1 when something was written, else 0.
int32_t AdjustSlacks(SolveContext& c, int32_t variable, int32_t row, intptr_t fix, double* values) {
  const SlackState& s = c.slack;
  if (s.mode == 0 || !values) return 0;
  auto rowOf = [&](int32_t k) { return std::abs(s.rows[static_cast<size_t>(k)]); };
  if (variable >= 0) {
    const int32_t k = variable - s.first;
    if (k < 0 || k >= s.count) return 0;
    values[variable] = 0;
    // The two slacks of an equality row are neighbours: +r then -r.
    if (k + 1 < s.count && rowOf(k + 1) == rowOf(k)) values[variable + 1] = 0;
    if (k > 0 && rowOf(k - 1) == rowOf(k)) values[variable - 1] = 0;
    return 1;
  }
  int32_t k = 0;
  while (k < s.count && rowOf(k) != row + 1) ++k;
  if (k == s.count) return 0;
  double& first = values[s.first + k];
  double value = 0;
  if (fix == 0) {
    if (first != 0) return 0;
    value = kEngineInfinity;
  }
  first = value;
  if (k + 1 < s.count && rowOf(k + 1) == row + 1) values[s.first + k + 1] = value;
  return 1;
}
