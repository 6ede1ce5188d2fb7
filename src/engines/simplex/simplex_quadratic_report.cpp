// Multipliers of a quadratic solution: the rows active at the solution and the variables free of
// their bounds give normal equations for the multipliers (a least-squares fit when singular);
// the reduced gradient follows, and both go to the host with the first report record.
#include <cmath>

#include "engines/simplex/dense_factor.h"
#include "engines/simplex/simplex_host.h"
#include "engines/simplex/simplex_quadratic.h"
#include "engines/simplex/simplex_scaling.h"
#include "engines/simplex/simplex_sensitivity.h"
#include "engines/simplex/simplex_status.h"

namespace simplex {

namespace {

using Index = std::vector<int>;

bool ByNormalEquations(const Matrix& a, const Index& freeVars, const Index& active, const Vector& g, Vector& y) {
  if (freeVars.empty() || active.empty()) return true;
  if (freeVars.size() < active.size()) return false;
  const int k = static_cast<int>(active.size());
  DenseMatrix mtx(k + 1, Vector(k + 1, 0.0));
  Vector b(k + 1, 0.0);
  for (int i = 1; i <= k; ++i) {
    for (int j = 1; j <= k; ++j)
      for (int v : freeVars) mtx[i][j] += a[active[i - 1]][v] * a[active[j - 1]][v];
    for (int v : freeVars) b[i] += g[v] * a[active[i - 1]][v];
  }
  if (!LdlFactor(mtx, k)) return false;
  LdlSolve(mtx, k, b);
  for (int i = 1; i <= k; ++i) y[active[i - 1]] = b[i];
  return true;
}

// Least-squares multipliers through the singular value decomposition; `stop` takes the status of
// a progress answer that ended it.
bool BySvd(SimplexEngine& e, const Index& freeVars, const Index& active, const Vector& g, Vector& y, int& stop) {
  if (freeVars.empty() || active.empty()) return true;
  const Matrix& a = e.savedTableau;
  const int r = static_cast<int>(freeVars.size()), c = static_cast<int>(active.size());
  DenseMatrix b(r + 1, Vector(c + 1, 0.0)), v;
  Vector rhs(r + 1, 0.0), w, sol;
  for (int k = 1; k <= r; ++k) {
    for (int j = 1; j <= c; ++j) b[k][j] = a[active[j - 1]][freeVars[k - 1]];
    rhs[k] = g[freeVars[k - 1]];
  }
  if (!SvdDecompose([&] { return stop = SimplexPoll(e); }, b, r, c, w, v)) return false;
  SvdSolve(b, w, v, r, c, rhs, sol);
  for (int j = 1; j <= c; ++j) y[active[j - 1]] = sol[j];
  return true;
}

}  // namespace

int SimplexQuadraticReport(SimplexEngine& e) {
  const int n = e.n, m = e.m0;
  SimplexScaleX(e, e.point);
  SimplexScaleX(e, e.lower);
  SimplexScaleX(e, e.upper);
  SimplexScaleRows(e, e.functionValues);  // the row bounds are kept scaled from set-up on
  Vector g(n + 1, 0.0);
  // A stop answered while the gradient is computed ends the run as a stop in the decomposition
  // does; a gradient that cannot be had only loses the report.
  const int gradient = SimplexObjectiveGradient(e, e.point, g, true);
  if (gradient == kIterationStop || gradient == kUserStop || gradient == kTimeStop) return gradient;
  if (gradient != kSolved) return kSolved;
  const double p = e.precision;
  Index freeVars, active;
  for (int j = 1; j <= n; ++j)
    if (std::fabs(e.point[j] - e.lower[j]) > p && std::fabs(e.upper[j] - e.point[j]) > p) freeVars.push_back(j);
  for (int i = 1; i <= m; ++i)
    if (std::fabs(e.functionValues[i] - e.rowLower[i]) <= p || std::fabs(e.functionValues[i] - e.rowUpper[i]) <= p)
      active.push_back(i);
  const Matrix& a = e.savedTableau;
  Vector y(m + 2, 0.0);
  if (!ByNormalEquations(a, freeVars, active, g, y)) {
    y.assign(m + 2, 0.0);
    int stop = kSolved;
    BySvd(e, freeVars, active, g, y, stop);
    // A stop ends the run there: no report of multipliers the decomposition did not finish.
    if (stop != kSolved) return stop;
  }
  e.reducedCost.assign(n + 1, 0.0);
  for (int j = 1; j <= n; ++j) {
    double r = g[j];
    for (int i = 1; i <= m; ++i) r -= y[i] * a[i][j];
    e.reducedCost[j] = std::fabs(r) > p * (std::fabs(g[j]) + 1) ? r : 0.0;
  }
  e.dualValue = y;
  EngineReportRecord first{n,    e.lower.data() + 1, e.point.data() + 1,          e.upper.data() + 1,
                           e.reducedCost.data() + 1, m, e.rowLower.data() + 1, e.functionValues.data() + 1,
                           e.rowUpper.data() + 1, e.dualValue.data() + 1};
  SimplexReportToHost(e, 2, 1, &first, nullptr, false);
  return kSolved;
}

}  // namespace simplex
