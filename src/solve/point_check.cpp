// The check of the point a run keeps (see point_check.h).
#include "solve/point_check.h"

#include <cmath>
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

}  // namespace

bool PointMeetsModel(int32_t m, const double* rows, const double* rowLower, const double* rowUpper, int32_t n,
                     const double* point, const double* lower, const double* upper, const int32_t* types,
                     double precision, double equalityPrecision) {
  for (int32_t i = 0; i < m; ++i) {
    const double low = rowLower ? rowLower[i] : -HUGE_VAL, high = rowUpper ? rowUpper[i] : HUGE_VAL;
    if (!WithinBounds(low, rows[i], high, low == high ? equalityPrecision : precision)) return false;
  }
  for (int32_t j = 0; j < n; ++j) {
    if (!WithinBounds(lower ? lower[j] : -HUGE_VAL, point[j], upper ? upper[j] : HUGE_VAL, precision)) return false;
    if (types && types[j] != 0 && !NearWhole(point[j], precision)) return false;
  }
  return true;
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
  const int32_t evaluated = HostEvalFunctions(c, x.data(), rows.data());
  c->statistics.functionEvals = evaluations;
  if (!evaluated) return KeptPoint::kUnevaluable;
  const double precision = std::max(GetOptionDouble(kOptPre, kLeastPrecision), kLeastPrecision);
  const bool penaltyEngine = HostGetEngineInfo(c, HostGetEngineIndex(c), kPenaltyEngineInfo) != 0;
  const double equalityPrecision = penaltyEngine ? std::sqrt(precision) : precision;
  return PointMeetsModel(functions, rows.data(), rowLower.data(), rowUpper.data(), run.variables, x.data(),
                         lower.data(), upper.data(), run.varTypes, precision, equalityPrecision)
             ? KeptPoint::kMeetsModel
             : KeptPoint::kBreaksModel;
}
