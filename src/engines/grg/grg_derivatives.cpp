// The GRG engine's Jacobian at the current point: forward or central differences through the
// host's evaluations (perturbing one variable at a time, so the host recomputes only what two
// variables change), or analytic entries through ordinal 46, optionally checked against the
// differences. Where a step's change of a row is lost in the rounding of a large value, those rows
// are differenced again over a longer step. Variables proved linear keep their columns; a check
// after the run confirms them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

constexpr int kLinearAfter = 3;
constexpr int kJacobianFlags = 0x500;  // objective included, negated for a maximised model
// A row's change over a difference step is lost in its rounding when it is within this many machine
// epsilons of the row's value (4 to 8 units in its last place): at 2E11 a step of 1E-6 changes
// nothing, whatever the derivative.
constexpr double kLostRoundings = 4;
// The longest step a difference lost in rounding is taken again with, times the variable's size
// (LongestStep).
constexpr double kLongestStep = 1e-2;

bool CountsLinear(const GrgState& s, int j) { return s.recognizeLinear && s.linearCount[j] >= kLinearAfter; }

void RefreshObjectiveGradient(GrgState& s, int j) { s.objGrad[j] = s.jac[s.m][j]; }

// Stores one difference column, comparing it with the stored one when linear variables are
// being recognised.
void StoreColumn(GrgState& s, int j, const std::vector<double>& column) {
  int from = 1;
  if (s.recognizeLinear && s.jacobianAvailable && s.linearCount[j] >= 0) {
    from = s.m + 1;
    for (int i = 1; i <= s.m; ++i)
      if (std::fabs(column[i] - s.jac[i][j]) > s.stp) {
        from = i;
        break;
      }
    s.linearCount[j] = from > s.m ? s.linearCount[j] + 1 : -1;
  }
  for (int i = from; i <= s.m; ++i) s.jac[i][j] = column[i];
  RefreshObjectiveGradient(s, j);
}

bool BeginDifferences(GrgState& s) {
  if (!s.recognizeLinear) return true;
  bool allLinear = true;
  for (int j = 1; j <= s.n; ++j) {
    if (s.jacobianAvailable) s.jac[s.m][j] = s.objGrad[j];
    else s.linearCount[j] = 0;
    allLinear = allLinear && CountsLinear(s, j);
  }
  return !(s.jacobianAvailable && allLinear);
}

bool ReportSetupProgress(GrgState& s, int j) {
  if (s.firstJacobianDone) return true;
  s.iteration = (j - 1) * s.m;
  return GrgReportIteration(s) == 0;
}

// The length of variable j's forward difference steps: the option's fraction of |x| and of the
// variable's size where that is below 1. A variable of 1E-3 moved by 1E-6 moves by a thousandth of
// itself, and the difference of a curved objective carries its curvature over that thousandth.
double ForwardLength(const GrgState& s, int j) {
  const double size = GrgSize(s, j), unit = size > 0 ? std::min(1.0, size) : 1.0;
  return s.stp * (std::fabs(s.x[j]) + unit);
}

// The length of its central difference steps: the option's fraction of |x| + 1, whose error
// relative to the slope is the square of the step over the variable's size, so no longer than the
// square root of the fraction times that size, where the forward step's error is the fraction. A
// decay's rate of 1E-6 moved by 1E-6 doubles, and a central difference over it reversed the
// slope's sign.
double CentralLength(const GrgState& s, int j) {
  const double size = GrgSize(s, j), reach = size > 0 ? size / std::sqrt(s.stp) : 1.0;
  return s.stp * (std::fabs(s.x[j]) + std::min(1.0, reach));
}

// A difference step of variable j that keeps it inside its bounds: forward, backward where the
// forward step would pass the upper bound, and in a box narrower than the step the longer way to
// a bound.
double DifferenceStep(const GrgState& s, int j) {
  const double x = s.x[j], h = ForwardLength(s, j);
  if (x + h <= s.hi[j]) return h;
  if (x - h >= s.lo[j]) return -h;
  return s.hi[j] - x >= x - s.lo[j] ? s.hi[j] - x : s.lo[j] - x;
}

// The rounding a difference of row values a and b cannot tell from a change.
double LostChange(double a, double b) {
  return kLostRoundings * std::numeric_limits<double>::epsilon() * std::max(std::fabs(a), std::fabs(b));
}

bool Lost(double a, double b) { return std::fabs(b - a) <= LostChange(a, b); }

// How many times longer than `width` variable j's difference of the objective (values a and b) must
// be for its rounding not to move what the optimality test reads: the rate's error across the
// variable's size, in the user's units, against what the test excuses in that reading, the square
// root of the precision times the rate across the size and the change the user could see (1: it
// does not). A holding cost of 2E-6 a unit on a quantity of size 1E8, over a step of 1E-6 on an
// objective of 4500, is off by a fifth: across 1E8 a reduced gradient of -2.15E-7 a unit read
// +5.40E-7 and passed 8.6 above a subproblem's optimum. A change lost in the rounding is judged so
// too, by the rate it may hide (2 places of an objective of 4940 over a step of 1E-6 read a rate of
// 1.5E-6 a unit as 1.82E-6, and across a size of 1.16E7 a subproblem passed 3.7 above its optimum),
// unless a longer step found the objective flat in j; before the first sizes there is no yardstick.
double ObjectiveStepFactor(const GrgState& s, int j, double a, double b, double width) {
  if (s.size.empty() || !(s.objectiveSize > 0) || !std::isfinite(a) || !std::isfinite(b)) return 1;
  if (Lost(a, b) && s.flat.size() == static_cast<size_t>(s.m + 1) && s.flat[s.m][j]) return 1;
  const double unit = s.scalingActive ? s.scale[s.n + s.m] / s.scale[j] : 1.0;
  const double across = unit / std::fabs(width) * GrgUserSize(s, j);
  const double moved = LostChange(a, b) * across;
  const double matters = std::sqrt(s.pre) * std::fabs(b - a) * across + GrgVisibleChange(s);
  return moved > matters ? moved / matters : 1.0;
}

// Whether row i's difference over `width` is taken again over a longer step: its change is lost in
// its rounding, or for the objective, that rounding moves the optimality test (ObjectiveStepFactor).
bool Retaken(const GrgState& s, int i, int j, double a, double b, double width) {
  return Lost(a, b) || (i == s.m && ObjectiveStepFactor(s, j, a, b, width) > 1);
}

std::vector<std::vector<char>>& FlatRows(GrgState& s) {
  if (s.flat.size() != static_cast<size_t>(s.m + 1) || s.flat[0].size() != static_cast<size_t>(s.n + 1))
    s.flat.assign(s.m + 1, std::vector<char>(s.n + 1, 0));
  return s.flat;
}

// How many times longer than `width` a difference of variable j must be so that no row's change
// that matters is lost in the row's rounding (1: none is). A lost change hides a derivative up to
// its rounding over the width; it matters where that, in the user's units, exceeds the square root
// of the precision times the largest derivative the column resolves, or the precision itself where
// it resolves none (the optimality test's own measures). A row a longer step found flat hides
// nothing; one this step changes is no longer flat. Rows a and b are at the two ends.
double LostStepFactor(GrgState& s, int j, const std::vector<double>& a, const std::vector<double>& b, double width) {
  auto& flat = FlatRows(s);
  const double variableUnit = s.scalingActive ? s.scale[j] : 1.0;
  double resolved = 0, hidden = 0;
  for (int i = 1; i <= s.m; ++i) {
    if (!std::isfinite(a[i]) || !std::isfinite(b[i])) continue;
    const double unit = (s.scalingActive ? s.scale[s.n + i] : 1.0) / variableUnit / std::fabs(width);
    if (!Lost(a[i], b[i])) {
      resolved = std::max(resolved, std::fabs(b[i] - a[i]) * unit);
      flat[i][j] = 0;
    } else if (!flat[i][j]) {
      hidden = std::max(hidden, LostChange(a[i], b[i]) * unit);
    }
  }
  const double matters = std::max(s.pre, std::sqrt(s.pre) * resolved);
  const double objective = ObjectiveStepFactor(s, j, a[s.m], b[s.m], width);
  return std::max(hidden > matters ? hidden / matters : 1.0, objective);
}

// The longest step of variable j for a difference lost in rounding: kLongestStep times its size,
// |x| + 1 or its largest finite bound. A variable at 0 whose bound is 8E13 (beside an objective of
// 3.7E14, whose last place is 0.06) is moved far enough to show a derivative of 3, not by 0.01.
double LongestStep(const GrgState& s, int j) {
  return kLongestStep * std::max(std::fabs(s.x[j]) + 1, GrgPositionSize(s, j));
}

// The longer step of variable j for a difference of `size` lost in rounding: `factor` times as long
// but at most LongestStep, the way `sign` says where the bounds allow, else the other way, else the
// longer way to a bound. 0 where that is no longer than `size`.
double LongerStep(const GrgState& s, int j, double size, double factor, double sign) {
  if (!(factor > 1)) return 0;
  const double x = s.x[j], h = std::min(size * factor, LongestStep(s, j));
  const auto inside = [&](double step) { return x + step >= s.lo[j] && x + step <= s.hi[j]; };
  double step = s.hi[j] - x >= x - s.lo[j] ? s.hi[j] - x : s.lo[j] - x;
  if (inside(sign * h)) step = sign * h;
  else if (inside(-sign * h)) step = -sign * h;
  return std::fabs(step) > size ? step : 0;
}

// The rows with variable j moved by h from its value, the host holding the point but for the
// variable `previous` (restored here) and j; previous 0 passes the whole point. An error value
// there is taken as a failed step when `tolerated`; otherwise it ends the run with stop code 9.
bool EvaluateMoved(GrgState& s, std::vector<double>& rows, int previous, int j, double h, bool tolerated) {
  const double keep = s.x[j];
  s.x[j] = keep + h;
  const bool ok = previous == 0 ? GrgEvaluate(s, rows, tolerated) : GrgEvaluateTwo(s, rows, previous, j, tolerated);
  s.x[j] = keep;
  return ok && !s.stop;
}

// One side of a central difference; where the model gives an error value there, the side
// shrinks to the current point (`failed` is set), leaving a one-sided difference.
bool CentralSide(GrgState& s, std::vector<double>& rows, int previous, int j, double& offset, bool& failed) {
  if (EvaluateMoved(s, rows, previous, j, offset, offset != 0)) return true;
  if (s.stop) return false;
  failed = true;
  offset = 0;
  return EvaluateMoved(s, rows, j, j, 0, false);
}

// A one-sided difference of variable j against the base rows: the step of DifferenceStep, and
// where the model gives an error value there, the same step the other way when the bounds allow.
bool OneSidedDifference(GrgState& s, int previous, int j, double& h) {
  h = DifferenceStep(s, j);
  if (h == 0) return true;
  const bool otherWay = s.x[j] - h >= s.lo[j] && s.x[j] - h <= s.hi[j];
  if (EvaluateMoved(s, s.rowsPert, previous, j, h, otherWay)) return true;
  if (s.stop || !otherWay) return false;
  h = -h;
  return EvaluateMoved(s, s.rowsPert, j, j, h, false);
}

// The forward (or backward) difference column of variable j: the step of OneSidedDifference, and
// for the rows whose change that loses in their rounding, the difference over a longer step
// (LostStepFactor, LongerStep); an error value at the longer step keeps the first difference. A row
// the same at all three points is flat in j: later differences of j do not take it again.
// `moved`: the host holds variable j perturbed.
bool ForwardColumn(GrgState& s, int previous, int j, std::vector<double>& column, bool& moved) {
  double h = 0;
  if (!OneSidedDifference(s, previous, j, h)) return false;
  moved = h != 0;
  for (int i = 1; i <= s.m; ++i) column[i] = h != 0 ? (s.rowsPert[i] - s.rowsBase[i]) / h : 0.0;
  if (h == 0) return true;
  const double longer =
      LongerStep(s, j, std::fabs(h), LostStepFactor(s, j, s.rowsBase, s.rowsPert, h), h > 0 ? 1.0 : -1.0);
  if (longer == 0) return true;
  std::vector<double> rows(s.rowsPert.size(), 0.0);
  if (!EvaluateMoved(s, rows, j, j, longer, true)) return !s.stop;
  for (int i = 1; i <= s.m; ++i)
    if (Retaken(s, i, j, s.rowsBase[i], s.rowsPert[i], h)) {
      column[i] = (rows[i] - s.rowsBase[i]) / longer;
      s.flat[i][j] = rows[i] == s.rowsBase[i] && rows[i] == s.rowsPert[i];
    }
  return true;
}

// The central difference column's rows lost in rounding over the sides up and down taken again over
// longer sides; an error value at either keeps the first difference.
bool LongerCentralSides(GrgState& s, int j, double size, double up, double down, std::vector<double>& column) {
  const double factor = LostStepFactor(s, j, s.rowsBase, s.rowsPert, up - down);
  if (!(factor > 1)) return true;
  const double x = s.x[j], longer = std::min(size * factor, LongestStep(s, j));
  const double longerUp = std::max(std::min(longer, s.hi[j] - x), 0.0);
  const double longerDown = std::min(std::max(-longer, s.lo[j] - x), 0.0);
  if (!(longerUp - longerDown > up - down)) return true;
  std::vector<double> above(s.rowsPert.size(), 0.0), below(s.rowsPert.size(), 0.0);
  if (!EvaluateMoved(s, above, j, j, longerUp, true) || !EvaluateMoved(s, below, j, j, longerDown, true))
    return !s.stop;
  for (int i = 1; i <= s.m; ++i)
    if (Retaken(s, i, j, s.rowsBase[i], s.rowsPert[i], up - down)) {
      column[i] = (above[i] - below[i]) / (longerUp - longerDown);
      s.flat[i][j] = above[i] == below[i] && above[i] == s.rowsPert[i];  // not just symmetric
    }
  return true;
}

void EndJacobian(GrgState& s) {
  s.jacobianAvailable = true;
  if (!s.firstJacobianDone) {
    s.firstJacobianDone = true;
    s.iteration = 0;
  }
}

void JacobianForward(GrgState& s) {
  if (!BeginDifferences(s)) return;
  if (!GrgEvaluateAgain(s, s.rowsBase)) return;
  std::vector<double> column(s.m + 1, 0.0);
  for (int j = 1; j <= s.n; ++j) {
    if (!ReportSetupProgress(s, j)) return;
    if (s.fixed[j]) {
      std::fill(column.begin(), column.end(), 0.0);
    } else if (CountsLinear(s, j)) {
      RefreshObjectiveGradient(s, j);
      continue;
    } else {
      bool moved = false;
      const bool ok = ForwardColumn(s, s.lastPerturbed, j, column, moved);
      if (moved) s.lastPerturbed = j;
      if (!ok) return;
    }
    StoreColumn(s, j, column);
  }
  EndJacobian(s);
}

void JacobianCentral(GrgState& s) {
  BeginDifferences(s);
  bool first = true;
  std::vector<double> column(s.m + 1, 0.0);
  for (int j = 1; j <= s.n; ++j) {
    if (!ReportSetupProgress(s, j)) return;
    if (s.fixed[j]) {
      std::fill(column.begin(), column.end(), 0.0);
    } else if (CountsLinear(s, j)) {
      RefreshObjectiveGradient(s, j);
      continue;
    } else {
      const double size = CentralLength(s, j);
      double up = size, down = -size;
      if (s.x[j] + up > s.hi[j]) up = s.hi[j] - s.x[j];
      if (s.x[j] + down < s.lo[j]) down = s.lo[j] - s.x[j];
      up = std::max(up, 0.0);
      down = std::min(down, 0.0);
      // The host may still hold the line search's last trial, not the current point: the
      // first evaluation passes the whole point. Both sides meeting an error value is an error
      // of the model.
      bool failedUp = false, failedDown = false;
      const bool ok = CentralSide(s, s.rowsPert, first ? 0 : s.lastPerturbed, j, up, failedUp) &&
                      CentralSide(s, s.rowsBase, j, j, down, failedDown);
      first = false;
      s.lastPerturbed = j;
      if (!ok) return;
      if (failedUp && failedDown) {
        s.stop = kEvaluationFailed;
        return;
      }
      const double width = up - down;
      for (int i = 1; i <= s.m; ++i) column[i] = width != 0 ? (s.rowsPert[i] - s.rowsBase[i]) / width : 0.0;
      if (width != 0 && !failedUp && !failedDown && !LongerCentralSides(s, j, size, up, down, column)) return;
    }
    StoreColumn(s, j, column);
  }
  EndJacobian(s);
}

// The entry callback of ordinal 46. In the checked modes an entry that disagrees with its
// difference is refused and the difference stays. The comparison is in the host's (unscaled)
// terms, so that scaling does not change which entries pass.
int32_t GrgStoreJacobianEntry(SolveContext*, void* data, int32_t row, int32_t column, double value, double* difference) {
  auto& s = *static_cast<GrgState*>(data);
  const int i = row + 1, j = column + 1;
  if (i < 1 || i > s.m || j < 1 || j > s.n) return 1;
  const double toScaled = s.scalingActive ? s.scale[j] / s.scale[s.n + i] : 1.0;
  if ((s.derivativeMode == 3 || s.derivativeMode == 4) && !s.fixed[j] && difference) {
    const double fd = s.jac[i][j] / toScaled;
    *difference = fd;
    if (std::fabs((fd - value) / (value + 1)) > 1e-4) return 0;
  }
  s.jac[i][j] = value * toScaled;
  return 1;
}

void JacobianAnalytic(GrgState& s) {
  if (!s.firstJacobianDone) {
    s.iteration = 1;
    if (GrgReportIteration(s)) return;
  }
  std::vector<double> p(s.n + 1, 0.0);
  for (int j = 1; j <= s.n; ++j) p[j] = s.scalingActive ? s.x[j] * s.scale[j] : s.x[j];
  // Entries the host does not pass stay zero rather than stale (the checked modes keep the
  // differences they compare with).
  if (s.derivativeMode == 2 || s.derivativeMode >= 5)
    for (int i = 1; i <= s.m; ++i) std::fill(s.jac[i].begin(), s.jac[i].end(), 0.0);
  EngineJacobianEntry entry = GrgStoreJacobianEntry;
  const bool ok = s.host.evalJacobian && s.host.evalJacobian(s.context, &s, reinterpret_cast<void*>(entry), 0,
                                                             p.data() + 1, kJacobianFlags);
  if (!ok) {
    GrgPoll(s);
    if (!s.stop) s.stop = kDerivativesFailed;
    return;
  }
  for (int j = 1; j <= s.n; ++j) RefreshObjectiveGradient(s, j);
  EndJacobian(s);
}

}  // namespace

double GrgDifferenceLength(const GrgState& s, int j) { return ForwardLength(s, j); }

void GrgJacobian(GrgState& s) {
  s.forwardDifferences = false;
  switch (s.derivativeMode) {
    case 0:
      s.forwardDifferences = !s.centralFallback;
      if (s.forwardDifferences) JacobianForward(s);
      else JacobianCentral(s);
      break;
    case 1: JacobianCentral(s); break;
    case 2: JacobianAnalytic(s); break;
    case 3:
    case 4:
      if (s.derivativeMode == 3) JacobianForward(s);
      else JacobianCentral(s);
      if (!s.stop) JacobianAnalytic(s);
      break;
    case 5:
    case 6:
      JacobianAnalytic(s);
      if (s.stop == kEvaluationFailed || s.stop == kDerivativesFailed) {
        s.stop = 0;
        s.forwardDifferences = s.derivativeMode == 5 && !s.centralFallback;
        if (s.forwardDifferences) JacobianForward(s);
        else JacobianCentral(s);
      }
      break;
    default: s.stop = kBadProblem; break;
  }
}

bool GrgCheckLinearVariables(GrgState& s) {
  if (!GrgEvaluate(s, s.rowsBase)) return false;
  int previous = 1;
  std::vector<double> column(s.m + 1, 0.0);
  for (int j = 1; j <= s.n; ++j) {
    if (!CountsLinear(s, j)) continue;
    bool moved = false;
    if (!ForwardColumn(s, previous, j, column, moved)) return false;
    if (!moved) continue;
    previous = j;
    for (int i = 1; i <= s.m; ++i) {
      const double stored = i == s.m ? s.objGrad[j] : s.jac[i][j];
      if (std::fabs(column[i] - stored) > s.stp) return false;
    }
  }
  return true;
}

}  // namespace grg
