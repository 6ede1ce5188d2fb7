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

// How far below the size kept from a variable's rows what they say at the point may fall, as a
// factor, and the kept size still stand.
constexpr double kRowsAgree = 2;

double OwnSize(const GrgState& s, int p) { return GrgOwnSize(s, p) * Unit(s, p); }

}  // namespace

double GrgOwnSize(const GrgState& s, int p) {
  double size = std::max({std::fabs(s.x[p]), Finite(s.lo[p]), Finite(s.hi[p])});
  if (p <= s.n && p < static_cast<int>(s.base.size())) size = std::max(size, std::fabs(s.base[p]));
  return size;
}

namespace {

// What the objective says of the size of variable j, in the user's units: how far j must move to
// reach the least of the objective along it, read from the parabola through the point, its rate
// there and one evaluation that far out as the value over the rate says (0 where the value or the
// rate is 0, or the model has no value there). The value over the rate alone counts any constant in
// the objective: 1E12 + (A1 - 1)^2 from 0 would make A1 a variable of 5E11. A fitted line's
// intercept at 0, with no bound and in no row, starts with a rate of 9.5E7 on a sum of squares of
// 2.4E14: 2.5E6 out, the intercept of 2.04E6 it is fitted to is within that.
double ObjectiveReach(GrgState& s, int j) {
  const double f = s.rows[s.m], rate = s.objGrad[j];
  double reach = std::fabs(f / rate);
  if (!(rate != 0 && std::isfinite(reach) && reach > 0)) return 0;
  // Downhill where the bounds allow it, else uphill.
  double step = rate < 0 ? reach : -reach;
  if (s.x[j] + step > s.hi[j] || s.x[j] + step < s.lo[j]) step = -step;
  if (s.x[j] + step > s.hi[j] || s.x[j] + step < s.lo[j]) return 0;
  std::vector<double> rows(s.rows.size(), 0.0);
  const double keep = s.x[j];
  s.x[j] = keep + step;
  const bool evaluated = GrgEvaluate(s, rows, true);
  s.x[j] = keep;
  if (!evaluated || s.stop || !std::isfinite(rows[s.m])) return 0;
  const double curvature = 2 * (rows[s.m] - f - rate * step) / (step * step);
  if (curvature > 0) reach = std::min(reach, std::fabs(rate) / curvature);
  return reach * Unit(s, j);
}

// A variable that automatic scaling could not size takes the power of two at or below its first
// size as its scale: its value (0) and infinite bounds are unchanged, its Jacobian column and its
// objective rate are in the new unit.
void ScaleBySize(GrgState& s, int j) {
  int exponent = 0;
  std::frexp(s.size[j], &exponent);
  const double scale = std::ldexp(1.0, exponent - 1), factor = scale / s.scale[j];
  s.scaleFromSize[j] = 0;
  if (factor == 1 || !std::isfinite(factor)) return;
  s.scale[j] = scale;
  for (int i = 1; i <= s.m; ++i) s.jac[i][j] *= factor;
  s.objGrad[j] *= factor;
  for (auto* v : {&s.x, &s.base, &s.previousPoint, &s.x0})
    if (j < static_cast<int>(v->size())) (*v)[j] /= factor;
  for (auto* v : {&s.lo, &s.hi})
    if (std::fabs((*v)[j]) < kInf) (*v)[j] /= factor;
}

}  // namespace

void GrgUpdateSizes(GrgState& s) {
  const int n = s.n, m = s.m;
  const bool first = s.size.empty();
  s.size.assign(n + m + 1, 0.0);
  if (first) s.startSize.assign(n + 1, 0.0), s.startFromRows.assign(n + 1, 0);
  const double objectiveUnit = Unit(s, n + m);
  // Variables: their own numbers; one that says nothing of its size (0, with no bound but 0) takes
  // it from the rows it enters, the bound each would reach on it alone (a budget of 1E11 for an
  // asset at 0); one that enters no such row from the objective (ObjectiveReach); else 1. A size
  // the model gave at the run's first sizes, to a variable whose own numbers said nothing then (0,
  // or within the square root of the precision of the bound its rows give it, as a quantity of
  // 2.5E-13 a parent subproblem left beside demands of 0.1, or one of 5.4 beside a capacity of
  // 1E8), is kept as its start would be (one from its rows while the rows at the point say it, or
  // its own numbers stay within the precision of what the rows say there): an
  // intercept that moved from 0 to 1.2E-7 on its first step is no variable of size 1.2E-7, nor is a
  // quantity that phase one left at 1.5E-8 beside demands of 1E8 (sized by that value, its rate of
  // -6.5E-6 a unit passed the optimality test 172 above the optimum of a lot-sizing subproblem); its
  // difference steps and tests read its size. (Whether a value says nothing beside its rows is
  // judged at the first sizes only: judged at every point, it took sizes from the ratio rows of a
  // portfolio, whose derivatives change along the run, and 14 of its runs ended "optimal" short of
  // the optimum.)
  for (int j = 1; j <= n; ++j) {
    const double own = OwnSize(s, j);
    const bool rowsKept = !first && s.startFromRows[j];
    double size = own, fromRows = 0;
    if (size == 0 || first || rowsKept) {
      for (int i = 1; i < m; ++i) {
        const double a = s.jac[i][j] * Unit(s, n + i) / Unit(s, j);
        if (a == 0 || !std::isfinite(a)) continue;
        for (const double bound : {s.lo[n + i], s.hi[n + i]})
          fromRows = std::max(fromRows, Finite(bound) * Unit(s, n + i) / std::fabs(a));
      }
    }
    if (size == 0) size = fromRows;
    if (first) {
      // The optimality test passes a rate whose change across the size is within the square root
      // of the precision of the largest change: sized by its own numbers, a variable below that
      // share of its rows' bound fails it only where what it gains across that bound is above the
      // largest (a quantity of 5.4 beside a capacity of 1E8 passed with a gain of 450 across it, 34
      // above a lot-sizing subproblem's optimum).
      const bool saysNothing = own <= std::sqrt(s.pre) * fromRows;
      const double given = !saysNothing ? 0.0 : fromRows > 0 ? fromRows : ObjectiveReach(s, j);
      s.startSize[j] = std::isfinite(given) ? given : 0.0;
      s.startFromRows[j] = saysNothing && fromRows > 0;
    }
    // A size from the rows stands while the rows at the point still say it, whatever the variable's
    // value: a quantity that moved to 3.5E4 beside a capacity of 1.2E8 is no variable of 3.5E4 (so
    // sized, its rate of -2.4E-7 a unit passed the optimality test 11.9 above a lot-sizing
    // subproblem's optimum). Within a factor of two: the first sizes' forward differences put that
    // capacity at 1.202E8. Where the rows say less now, it stands only while the variable's own
    // numbers are within the precision of what they say: the rows' derivatives at the start are no
    // sizes of a nonlinear row (SUMSQ(A1:A4) <= 50 at 0 differenced to 1E-6, a size of 5E7), and a
    // variable that moved to 0.25 beside it, where the rows say 100, is a variable of 0.25.
    const bool rowsSayIt = kRowsAgree * fromRows >= s.startSize[j];
    const bool stands = !rowsKept || rowsSayIt || own <= s.pre * fromRows;
    if (stands) size = std::max(size, s.startSize[j]);
    s.size[j] = size > 0 && std::isfinite(size) ? size : 1.0;
    if (s.scalingActive && j < static_cast<int>(s.scaleFromSize.size()) && s.scaleFromSize[j]) ScaleBySize(s, j);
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
