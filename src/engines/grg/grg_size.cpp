// The sizes GRG judges "small" against, in the user's units: one per position (variable or row
// slack) and one for the objective, kept by GrgUpdateSizes after every Jacobian. A tolerance or
// threshold that reads them means the same in a scaled run as in an unscaled one, and the same for
// a model written in other units.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

double Unit(const GrgState& s, int p) { return s.scalingActive ? s.scale[p] : 1.0; }

double Finite(double v) { return std::fabs(v) < kInf ? std::fabs(v) : 0.0; }

double OwnSize(const GrgState& s, int p) { return GrgOwnSize(s, p) * Unit(s, p); }

}  // namespace

double GrgOwnSize(const GrgState& s, int p) {
  double size = std::max({std::fabs(s.x[p]), Finite(s.lo[p]), Finite(s.hi[p])});
  if (p <= s.n && p < static_cast<int>(s.base.size())) size = std::max(size, std::fabs(s.base[p]));
  return size;
}

void GrgUpdateSizes(GrgState& s) {
  const int n = s.n, m = s.m;
  s.size.assign(n + m + 1, 0.0);
  const double objectiveUnit = Unit(s, n + m);
  // Variables: their own numbers; one that says nothing of its size (0, with no bound but 0) takes
  // it from the rows it enters, the bound each would reach on it alone (a budget of 1E11 for an
  // asset at 0); one that enters no such row has size 1.
  for (int j = 1; j <= n; ++j) {
    double size = OwnSize(s, j);
    if (size == 0) {
      for (int i = 1; i < m; ++i) {
        const double a = s.jac[i][j] * Unit(s, n + i) / Unit(s, j);
        if (a == 0 || !std::isfinite(a)) continue;
        for (const double bound : {s.lo[n + i], s.hi[n + i]})
          size = std::max(size, Finite(bound) * Unit(s, n + i) / std::fabs(a));
      }
    }
    s.size[j] = size > 0 && std::isfinite(size) ? size : 1.0;
  }
  // Row slacks: the row's value and bounds, and its terms over the variables' sizes, which do not
  // vanish at a vertex where the variables do (a row whose bound is 0, at the origin).
  for (int i = 1; i <= m; ++i) {
    const int p = n + i;
    double terms = 0;
    for (int j = 1; j <= n; ++j) terms += std::fabs(s.jac[i][j] * Unit(s, p) / Unit(s, j)) * s.size[j];
    const double value = std::fabs(s.rows[i]) * Unit(s, p);
    s.size[p] = std::max({value, Finite(s.lo[p]) * Unit(s, p), Finite(s.hi[p]) * Unit(s, p), terms});
  }
  // The objective: the change its variables could make across their sizes, or what the run has
  // changed it by so far where that is more (at an optimum of 0 its rates and value vanish, and
  // nothing would be small beside them). Its value adds only what its rounding hides: a constant
  // of 2.2E12 beside a variable on [0, 10] hides a change of 1E-3, not one of 10.
  const double f = s.violatedRows ? s.trueObjective : s.rows[m];
  double terms = 0;
  for (int j = 1; j <= n; ++j) terms += std::fabs(s.objGrad[j] / Unit(s, j)) * s.size[j];
  s.objectiveSize = std::max(terms, std::fabs(f - s.startObjective)) * objectiveUnit;
  s.objectiveRounding = 4 * std::numeric_limits<double>::epsilon() * std::fabs(f) * objectiveUnit;
}

double GrgVisibleChange(const GrgState& s) { return std::max(s.pre * s.objectiveSize, s.objectiveRounding); }

double GrgUserSize(const GrgState& s, int p) {
  return p < static_cast<int>(s.size.size()) ? s.size[p] : OwnSize(s, p);
}

double GrgSize(const GrgState& s, int p) { return GrgUserSize(s, p) / Unit(s, p); }

}  // namespace grg
