// The check of the point a run keeps (see point_check.h).
#include "solve/point_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engineapi/records.h"
#include "modelformat/model_format.h"
#include "solve/engine_callbacks.h"
#include "solve/hidden_options.h"
#include "solve/solve_context.h"

namespace {

// The dialogs write 1e-6 as the precision; a smaller one an engine may not reach in every row.
constexpr double kLeastPrecision = 1e-6;

// The size of each row's terms at x and their count (see CheckKeptPoint in point_check.h). The
// term of a variable is |x_j| times the row's rate of change in it at x, taken over a move of x_j
// by a small fraction of itself: for a linear row exactly |a_j x_j|; for any row the size its terms
// have at x, never a value the row takes only elsewhere (1E15*(A1-1)^2 adds nothing at A1 = 1).
// Of the rates on the two sides and their mean the smallest in size is taken, so that a jump
// beside x (an IF) or a symmetric kink at it (an ABS) adds nothing either; a variable on a bound
// is moved inwards only. The remaining terms: the row's value, its bound, and what the value
// leaves unexplained by the variables' terms (a linear row's constant, or the term of a fixed
// variable), one each that is not 0. A move whose rows cannot be computed adds nothing: the row is
// then held the more strictly. `evaluate` is left at x.
struct RowTerms {
  std::vector<double> magnitude;
  std::vector<int32_t> count;
};

// The fraction of |x_j| by which a variable moves: small enough that a row's curvature adds little
// (1E15*(A1-1)^2 at A1 = 1 + 1E-6 has a term of 2E9; the move adds 5E5), large enough that the
// rounding of the row's other terms (u S at each value) adds a negligible u S / 1E-8 to a rate.
constexpr double kTermMove = 1e-8;

RowTerms MeasureRowTerms(const FunctionEvaluator& evaluate, int32_t n, const double* x, const std::vector<double>& atX,
                         const double* lower, const double* upper, const double* rowLower, const double* rowUpper,
                         size_t m) {
  RowTerms terms{std::vector<double>(m, 0.0), std::vector<int32_t>(m, 0)};
  auto add = [&](size_t i, double t) {
    if (std::isfinite(t) && t != 0) {
      terms.magnitude[i] += t;
      ++terms.count[i];
    }
  };
  // The value less the variables' signed terms: a linear row's constant and fixed variables.
  std::vector<double> unexplained(atX.begin(), atX.begin() + static_cast<std::ptrdiff_t>(m));
  std::vector<double> up(atX.size(), 0.0), down(atX.size(), 0.0);
  std::vector<double> moved(x, x + n);
  bool evaluatedElsewhere = false;
  // The row's change over a move of x_j to `to`, per fraction kTermMove of x_j; false when the move
  // leaves the bounds or its rows cannot be computed.
  auto rateTowards = [&](size_t j, double to, std::vector<double>& rows) {
    if (to < lower[j] || to > upper[j] || to == x[j]) return false;
    moved[j] = to;
    evaluatedElsewhere = true;
    const bool computed = evaluate(moved.data(), rows.data());
    moved[j] = x[j];
    if (!computed) return false;
    const double fraction = (to - x[j]) / x[j];
    for (size_t i = 0; i < m; ++i) rows[i] = (rows[i] - atX[i]) / fraction;
    return true;
  };
  for (size_t j = 0; j < static_cast<size_t>(n); ++j) {
    if (x[j] == 0 || !std::isfinite(x[j])) continue;
    const double step = kTermMove * std::fabs(x[j]);
    const bool hasUp = rateTowards(j, x[j] + step, up), hasDown = rateTowards(j, x[j] - step, down);
    for (size_t i = 0; i < m; ++i) {
      double rate;  // signed: the term a_j x_j
      if (hasUp && hasDown) {
        // up holds the rate over +step (per fraction of x_j), down over -step; the mean is central.
        const double sides[] = {up[i], down[i], 0.5 * (up[i] + down[i])};
        rate = *std::min_element(std::begin(sides), std::end(sides),
                                 [](double a, double b) { return std::fabs(a) < std::fabs(b); });
      } else if (hasUp || hasDown) {
        rate = hasUp ? up[i] : down[i];
      } else {
        continue;
      }
      if (!std::isfinite(rate)) continue;
      add(i, std::fabs(rate));
      unexplained[i] -= rate;
    }
  }
  for (size_t i = 0; i < m; ++i) {
    add(i, std::fabs(atX[i]));
    const double low = rowLower ? rowLower[i] : -HUGE_VAL, high = rowUpper ? rowUpper[i] : HUGE_VAL;
    // The bound the value misses: the nearer one.
    const double bound = std::fabs(atX[i] - low) <= std::fabs(atX[i] - high) ? low : high;
    if (std::fabs(bound) < 1e30) add(i, std::fabs(bound));
    add(i, std::fabs(unexplained[i]));
  }
  if (evaluatedElsewhere) {
    std::vector<double> rows(atX.size(), 0.0);
    evaluate(x, rows.data());
  }
  return terms;
}

// What the rounding of a row's terms explains. A term is computed with a few roundings (a product,
// a quotient, the subtraction of a constant: up to three) and added into the row with one more, each
// within half the machine epsilon of the sizes involved; t terms of total size S, each carrying
// r roundings, and their sum leave the row within (r + t - 1) u S <= r t u S (u = epsilon / 2).
constexpr double kRoundingsPerTerm = 4;
double RoundingAllowance(double magnitude, int32_t terms) {
  return kRoundingsPerTerm * terms * 0.5 * std::numeric_limits<double>::epsilon() * magnitude;
}

}  // namespace

namespace {

// A bound at the engines' infinity (1E30) is none: the objective's row and a free variable carry it,
// and an objective of 1E35 (maximise 1E35 A1 with A1 <= 1) broke no row of the model, yet the run
// answered "could not find a feasible solution".
double Lower(const double* bounds, int32_t k) {
  return bounds && bounds[k] > -kEngineInfinity ? bounds[k] : -HUGE_VAL;
}
double Upper(const double* bounds, int32_t k) { return bounds && bounds[k] < kEngineInfinity ? bounds[k] : HUGE_VAL; }

}  // namespace

bool PointMeetsModel(int32_t m, const double* rows, const double* rowLower, const double* rowUpper, int32_t n,
                     const double* point, const double* lower, const double* upper, const int32_t* types,
                     double precision, double equalityPrecision, const double* rowAllowances) {
  for (int32_t i = 0; i < m; ++i) {
    const double low = Lower(rowLower, i), high = Upper(rowUpper, i);
    if (!WithinBounds(low, rows[i], high, low == high ? equalityPrecision : precision,
                      rowAllowances ? rowAllowances[i] : 0))
      return false;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (!WithinBounds(Lower(lower, j), point[j], Upper(upper, j), precision)) return false;
    if (types && types[j] != 0 && !NearWhole(point[j], precision)) return false;
  }
  return true;
}

bool PointMeetsModelMeasured(SolveContext* context, const FunctionEvaluator& evaluate, int32_t m,
                             const std::vector<double>& functions, const double* rowLower, const double* rowUpper,
                             int32_t n, const double* point, const double* lower, const double* upper,
                             const int32_t* types, double precision, double equalityPrecision) {
  auto meets = [&](int32_t rowCount, const double* allowances) {
    return PointMeetsModel(rowCount, functions.data(), rowLower, rowUpper, n, point, lower, upper, types, precision,
                           equalityPrecision, allowances);
  };
  if (meets(m, nullptr)) return true;
  // Variables and integers first: no allowance of a row mends those.
  if (!meets(0, nullptr)) return false;
  const auto rows = static_cast<size_t>(m);
  const std::optional<CellFault> fault = context ? std::optional<CellFault>(context->cellFault) : std::nullopt;
  const RowTerms terms = MeasureRowTerms(evaluate, n, point, functions, lower, upper, rowLower, rowUpper, rows);
  if (fault) context->cellFault = *fault;
  std::vector<double> allowances(rows);
  for (size_t i = 0; i < rows; ++i) allowances[i] = RoundingAllowance(terms.magnitude[i], terms.count[i]);
  return meets(m, allowances.data());
}

KeptPoint CheckKeptPoint(const EngineRunRecord& run) {
  SolveContext* c = run.context;
  if (!c || !run.point || run.variables <= 0 || c->slack.mode != 0) return KeptPoint::kMeetsModel;
  const auto n = static_cast<size_t>(run.variables);
  const int32_t functions = HostGetIntInfo(c, 1);
  if (functions < 0) return KeptPoint::kMeetsModel;
  const size_t m = static_cast<size_t>(functions);
  std::vector<double> lower(n), upper(n), rowLower(m + 1), rowUpper(m + 1), rows(m + 1, 0.0);
  if (!HostGetBounds(c, lower.data(), upper.data(), rowLower.data(), rowUpper.data())) return KeptPoint::kMeetsModel;
  const std::vector<double> x(run.point, run.point + n);
  // The check is no evaluation of the engine's: the run's statistics stay as the engine left them.
  const int32_t evaluations = c->statistics.functionEvals;
  const FunctionEvaluator evaluate = [c](const double* point, double* values) {
    return HostEvalFunctions(c, point, values) != 0;
  };
  // Every engine's point is held to the same precision, equalities included: a penalty engine
  // polishes the equalities of the point it keeps (its fitness accepts a larger miss).
  const double precision = std::max(GetOptionDouble(kOptPre, kLeastPrecision), kLeastPrecision);
  const double equalityPrecision = precision;
  KeptPoint verdict = KeptPoint::kUnevaluable;
  if (evaluate(x.data(), rows.data()))
    verdict = PointMeetsModelMeasured(c, evaluate, functions, rows, rowLower.data(), rowUpper.data(), run.variables,
                                      x.data(), lower.data(), upper.data(), run.varTypes, precision, equalityPrecision)
                  ? KeptPoint::kMeetsModel
                  : KeptPoint::kBreaksModel;
  c->statistics.functionEvals = evaluations;
  return verdict;
}
