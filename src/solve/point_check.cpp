// The check of the point a run keeps (see point_check.h).
#include "solve/point_check.h"

#include <algorithm>
#include <cmath>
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

// The size of each row's terms at x (see CheckKeptPoint in point_check.h); for a linear row the sum
// of |a_j (x_j - z_j)| and |row(z)|. A move whose rows cannot be computed adds nothing: the row is
// then held the more strictly. A variable only goes to a value inside its bounds, where the engines
// evaluate the model. `evaluate` is left at x.
std::vector<double> RowMagnitudes(const FunctionEvaluator& evaluate, int32_t n, const double* x,
                                  const std::vector<double>& atX, const double* lower, const double* upper, size_t m) {
  std::vector<double> magnitude(m, 0.0), rows(atX.size(), 0.0);
  auto add = [&](auto term) {
    for (size_t i = 0; i < m; ++i)
      if (const double t = term(i); std::isfinite(t)) magnitude[i] += t;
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
  return magnitude;
}

}  // namespace

bool PointMeetsModel(int32_t m, const double* rows, const double* rowLower, const double* rowUpper, int32_t n,
                     const double* point, const double* lower, const double* upper, const int32_t* types,
                     double precision, double equalityPrecision, const double* rowMagnitudes) {
  for (int32_t i = 0; i < m; ++i) {
    const double low = rowLower ? rowLower[i] : -HUGE_VAL, high = rowUpper ? rowUpper[i] : HUGE_VAL;
    if (!WithinBounds(low, rows[i], high, low == high ? equalityPrecision : precision,
                      rowMagnitudes ? rowMagnitudes[i] : 0))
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
  auto meets = [&](int32_t rowCount, const double* magnitudes) {
    return PointMeetsModel(rowCount, functions.data(), rowLower, rowUpper, n, point, lower, upper, types, precision,
                           equalityPrecision, magnitudes);
  };
  if (meets(m, nullptr)) return true;
  // Variables and integers first: no magnitude of a row mends those.
  if (!meets(0, nullptr)) return false;
  const std::optional<CellFault> fault = context ? std::optional<CellFault>(context->cellFault) : std::nullopt;
  const std::vector<double> magnitudes =
      RowMagnitudes(evaluate, n, point, functions, lower, upper, static_cast<size_t>(m));
  if (fault) context->cellFault = *fault;
  return meets(m, magnitudes.data());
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
