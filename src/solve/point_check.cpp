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
// Engine information code 17: the feature of penalty engines (the evolutionary engine). They accept
// an equality whose squared relative deviation is within the precision, so the deviation itself
// within its root.
constexpr int32_t kPenaltyEngineInfo = 17;

// The size of each row's terms at x and their count (see CheckKeptPoint in point_check.h); for a
// linear row the sum of |a_j (x_j - z_j)| and |row(z)|, one term for each that is not 0. A move
// whose rows cannot be computed adds nothing: the row is then held the more strictly. A variable
// only goes to a value inside its bounds, where the engines evaluate the model. `evaluate` is left
// at x.
struct RowTerms {
  std::vector<double> magnitude;
  std::vector<int32_t> count;
};

RowTerms MeasureRowTerms(const FunctionEvaluator& evaluate, int32_t n, const double* x, const std::vector<double>& atX,
                         const double* lower, const double* upper, size_t m) {
  RowTerms terms{std::vector<double>(m, 0.0), std::vector<int32_t>(m, 0)};
  std::vector<double> rows(atX.size(), 0.0);
  auto add = [&](auto term) {
    for (size_t i = 0; i < m; ++i)
      if (const double t = term(i); std::isfinite(t) && t != 0) {
        terms.magnitude[i] += t;
        ++terms.count[i];
      }
  };
  const auto count = static_cast<size_t>(n);
  std::vector<double> reference(count), moved(x, x + count);
  for (size_t j = 0; j < count; ++j) reference[j] = std::clamp(0.0, lower[j], upper[j]);
  if (evaluate(reference.data(), rows.data())) add([&](size_t i) { return std::fabs(rows[i]); });
  for (size_t j = 0; j < count; ++j) {
    if (x[j] == reference[j]) continue;
    moved[j] = reference[j];
    if (evaluate(moved.data(), rows.data())) add([&](size_t i) { return std::fabs(atX[i] - rows[i]); });
    moved[j] = x[j];
  }
  evaluate(x, rows.data());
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

bool PointMeetsModel(int32_t m, const double* rows, const double* rowLower, const double* rowUpper, int32_t n,
                     const double* point, const double* lower, const double* upper, const int32_t* types,
                     double precision, double equalityPrecision, const double* rowAllowances) {
  for (int32_t i = 0; i < m; ++i) {
    const double low = rowLower ? rowLower[i] : -HUGE_VAL, high = rowUpper ? rowUpper[i] : HUGE_VAL;
    if (!WithinBounds(low, rows[i], high, low == high ? equalityPrecision : precision,
                      rowAllowances ? rowAllowances[i] : 0))
      return false;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (!WithinBounds(lower ? lower[j] : -HUGE_VAL, point[j], upper ? upper[j] : HUGE_VAL, precision)) return false;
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
  const RowTerms terms = MeasureRowTerms(evaluate, n, point, functions, lower, upper, rows);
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
  const double precision = std::max(GetOptionDouble(kOptPre, kLeastPrecision), kLeastPrecision);
  const bool penaltyEngine = HostGetEngineInfo(c, HostGetEngineIndex(c), kPenaltyEngineInfo) != 0;
  const double equalityPrecision = penaltyEngine ? std::sqrt(precision) : precision;
  KeptPoint verdict = KeptPoint::kUnevaluable;
  if (evaluate(x.data(), rows.data()))
    verdict = PointMeetsModelMeasured(c, evaluate, functions, rows, rowLower.data(), rowUpper.data(), run.variables,
                                      x.data(), lower.data(), upper.data(), run.varTypes, precision, equalityPrecision)
                  ? KeptPoint::kMeetsModel
                  : KeptPoint::kBreaksModel;
  c->statistics.functionEvals = evaluations;
  return verdict;
}
