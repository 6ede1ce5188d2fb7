// The GRG engine's search direction over the superbasic variables (quasi-Newton while the set is
// small, conjugate gradients otherwise), the upkeep of the superbasic set, the tangent of the
// basic variables with the ratio test, and the basis change on a degenerate step.
#include <algorithm>
#include <cmath>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

// The relative error a rate computed from differenced derivatives may carry.
constexpr double kTangentNoise = 1e-7;

int BoundOf(const GrgState& s, int p) { return s.boundStatus[p]; }

bool Blocked(const GrgState& s, int slot) {
  const int p = s.order[slot];
  const int b = BoundOf(s, p);
  return (b == -1 && s.d[slot] < 0) || (b == 1 && s.d[slot] > 0) || (b == 2 && s.d[slot] != 0);
}

void GatherGradient(GrgState& s) {
  s.g.assign(s.n + s.m + 2, 0.0);
  for (int k = 1; k <= s.superbasics; ++k) s.g[k] = s.reduced[s.order[k]];
}

void SteepestDescent(GrgState& s) {
  s.d.assign(s.n + s.m + 2, 0.0);
  for (int k = 1; k <= s.superbasics; ++k) s.d[k] = -s.g[k];
}

void ConjugateGradient(GrgState& s) {
  double gg = 0, pp = 0;
  for (int k = 1; k <= s.superbasics; ++k) gg += s.g[k] * s.g[k];
  for (int k = 1; k <= s.superbasics; ++k) pp += s.gPrevious[k] * s.gPrevious[k];
  if (!s.resetFlag && s.cgSteps <= s.superbasics && pp > kZero && s.d.size() >= s.g.size()) {
    const double beta = gg / pp;
    for (int k = 1; k <= s.superbasics; ++k) s.d[k] = beta * s.d[k] - s.g[k];
    ++s.cgSteps;
  } else {
    s.cgSteps = 0;
    SteepestDescent(s);
  }
}

void ResetFactor(GrgState& s, int size) {
  s.factor.Reset(size);
  s.factorLevel = 1;
  s.factorFresh = true;
}

// The update needs a step taken and curvature along it (d'y > 0 once d'g > 0.99 d'gPrevious with
// d'gPrevious < 0); it sets no floor on the step or the slopes themselves. Their sizes follow the
// objective's units and the direction's length: a decay fit whose sum of squares is 1E4 and whose
// rate is 2E-6 takes steps of 1E-16 along directions of 1E9, and a floor of 1E-15 there discarded
// every update, leaving steepest descent in the user's units, which moves only the rate.
void QuasiNewtonUpdate(GrgState& s) {
  const int sb = s.superbasics;
  if (s.iteration > 0 && !s.basisChanged && !s.resetFlag && s.factor.Size() == sb && s.alpha > 0) {
    double dgp = 0, dy = 0, dg = 0;
    std::vector<double> y(sb + 1, 0.0);
    for (int k = 1; k <= sb; ++k) {
      y[k] = s.g[k] - s.gPrevious[k];
      dgp += s.d[k] * s.gPrevious[k];
      dy += s.d[k] * y[k];
      dg += s.d[k] * s.g[k];
    }
    if (dg > 0.99 * dgp && dgp < 0 && s.alpha * dy > 0) {
      // The first update after a start lowers the start (the identity: a curvature of 1 per unit)
      // to the curvature met along the step, y'y / s'y, where that is less: an equilibrium of
      // species in millions of moles has curvatures of 1E-6, and from the identity every step was a
      // millionth of the Newton step in every direction the updates had not yet probed; unscaled, it
      // ended 3000 above the least energy. Raising it is left to the updates: a start too flat
      // only makes the first steps long, which the line search shortens.
      // A step whose rates changed by no more than their differences resolve met no curvature (a
      // face of optima whose reduced gradients are 1E-10 beside returns of 0.09): the start stays.
      double level = 1;
      bool measured = false;
      for (int k = 1; k <= sb && s.factorFresh && !measured; ++k)
        measured = GrgRateResolved(s, s.order[k], y[k], kTangentNoise);
      if (measured) {
        double yy = 0;
        for (int k = 1; k <= sb; ++k) yy += y[k] * y[k];
        const double gamma = yy / (s.alpha * dy);
        if (gamma < 1 && gamma > 0) {
          level = std::sqrt(gamma);
          s.factor.Scale(level);
          s.factorLevel = level;
        }
      }
      s.factorFresh = false;
      const double fy = 1 / std::sqrt(s.alpha * dy), fg = level / std::sqrt(std::fabs(dgp));
      for (int k = 1; k <= sb; ++k) y[k] *= fy;
      std::vector<double> gp(sb + 1, 0.0);
      for (int k = 1; k <= sb; ++k) gp[k] = s.gPrevious[k] * fg;
      s.factor.Update(y);
      if (!s.factor.Downdate(gp)) {
        ResetFactor(s, sb);
        s.resetFlag = true;
      }
    }
    return;
  }
  ResetFactor(s, std::min(sb, s.qnCapacity));
  s.resetFlag = true;
}

void FormDirection(GrgState& s, bool quasiNewton) {
  if (quasiNewton) {
    s.d.assign(s.n + s.m + 2, 0.0);
    s.factor.SolveNegative(s.g, s.d);
  } else {
    ConjugateGradient(s);
  }
}

// The slope along the direction in the user's units while scaling is active (a move times the
// variable's scale, a derivative times the objective's scale over it: the objective's scale in all):
// an objective scaled by its start of 2E10 left a slope of -1 per unit at -3E-21, which passed for
// no descent at all. A slope below that floor still descends where a step that moves each
// superbasic variable by at most its size changes the objective by more than the user could see: a
// cost of 3E-7 on a variable scaled by its bound of 0.01 has a slope of -5E-18. The phase-one
// objective, a sum of violations, is judged against the size of the slope's terms: a ratio row
// SUMPRODUCT(x, risk) / SUM(x) over amounts of 1E11 falls by 1E-11 per unit of each amount, a slope
// of -5E-21 that is a descent all the same.
// The change the user could see is judged, as the optimality test judges it, by what the positions
// that may move can change: a variable held on its bound by its rate's sign changes nothing. Beside
// A2 on [0, 1E6] held at 0 by its unit cost, the fall of -1E-9 A1^2 at A1 = 1 (a rate of -2E-9
// across A1's 1E6, -2E-3) passed for none, and the run ended with 2 at -1E-9 where -1000 is right.
bool DescentHolds(const GrgState& s) {
  double sum = 0, terms = 0, reach = kInf, across = 0;
  for (int k = 1; k <= s.superbasics; ++k) {
    if (Blocked(s, k)) continue;
    sum += s.d[k] * s.g[k], terms += std::fabs(s.d[k] * s.g[k]);
    across += std::fabs(s.g[k]) * GrgSize(s, s.order[k]);
    if (s.d[k] != 0) reach = std::min(reach, GrgSize(s, s.order[k]) / std::fabs(s.d[k]));
  }
  if (s.violatedRows) return sum < -kZero * terms;
  const double unit = s.scalingActive ? s.scale[s.n + s.m] : 1.0;
  sum *= unit;
  const double moved = std::fabs(s.rows[s.m] - s.startObjective) * unit;
  const double visible = std::min(GrgVisibleChange(s),
                                  std::max(s.pre * std::max(across * unit, moved), s.objectiveRounding));
  return sum < -kZero || (reach < kInf && sum < -kZero * terms && sum * reach < -visible);
}

// Moves superbasic slot k to just past the end of the set.
void MoveOut(GrgState& s, int k, bool quasiNewton) {
  const int p = s.order[k];
  const double dk = s.d[k], gk = s.g[k];
  for (int q = k; q < s.superbasics; ++q) {
    s.order[q] = s.order[q + 1];
    s.d[q] = s.d[q + 1];
    s.g[q] = s.g[q + 1];
    s.gPrevious[q] = s.gPrevious[q + 1];
  }
  s.order[s.superbasics] = p;
  s.d[s.superbasics] = dk;
  s.g[s.superbasics] = gk;
  if (quasiNewton && s.factor.Size() >= k) s.factor.DeleteColumn(k);
  --s.superbasics;
}

}  // namespace

bool GrgQuasiNewtonInUse(const GrgState& s) { return s.qnCapacity > 0 && s.superbasics <= s.qnCapacity; }

void GrgDropSuperbasic(GrgState& s, int slot) {
  if (s.gPrevious.size() < s.g.size()) s.gPrevious.resize(s.g.size(), 0.0);
  MoveOut(s, slot, GrgQuasiNewtonInUse(s));
}

void GrgDirection(GrgState& s) {
  s.noDirection = false;
  GatherGradient(s);
  if (s.gPrevious.size() < s.g.size()) s.gPrevious.resize(s.g.size(), 0.0);
  if (s.d.size() < s.g.size()) s.d.resize(s.g.size(), 0.0);
  bool restart = s.restartRequested || s.superbasics == 0;
  bool quasiNewton = GrgQuasiNewtonInUse(s);
  if (s.phaseOneEnded) s.resetFlag = true;
  s.phaseOneEnded = false;
  if (!restart) {
    if (quasiNewton) {
      QuasiNewtonUpdate(s);
      if (s.factor.Size() != s.superbasics) {
        ResetFactor(s, s.superbasics);
        s.resetFlag = true;
      }
      FormDirection(s, true);
    } else {
      if (!s.endedNormally || s.basisChanged) s.resetFlag = true;
      FormDirection(s, false);
    }
    const bool skipTest = quasiNewton && s.factor.SmallestDiagonal() >= kZero && DescentHolds(s);
    while (!skipTest && !DescentHolds(s)) {
      if (s.resetFlag) {
        // Even steepest descent does not descend: the superbasic variables are stationary. That
        // says nothing of the nonbasic ones, so the restart below lets them join before the run
        // may end without a direction.
        restart = true;
        break;
      }
      s.resetFlag = true;
      if (quasiNewton) ResetFactor(s, s.superbasics);
      FormDirection(s, quasiNewton);
    }
    if (!restart) s.resetFlag = false;
  }
  // Blocked superbasics leave the set, last first.
  for (int k = s.superbasics; k >= 1; --k)
    if (Blocked(s, k)) MoveOut(s, k, quasiNewton && !restart);
  quasiNewton = GrgQuasiNewtonInUse(s);
  // Nonbasic positions with a large enough reduced gradient of the right sign join.
  double threshold = 0;
  if (!restart && s.superbasics > 0) {
    double sum = 0;
    int count = 0;
    for (int k = 1; k <= s.superbasics; ++k)
      if (std::fabs(s.g[k]) > s.pre) sum += s.g[k] * s.g[k], ++count;
    threshold = count ? std::sqrt(sum) / count : 0.0;
  }
  bool joined = false;
  for (size_t q = s.superbasics + 1; q < s.order.size(); ++q) {
    const int p = s.order[q];
    if (p <= s.n ? s.fixed[p] != 0 : s.rowType[p - s.n] == kEqualityRow) continue;
    const double gp = s.reduced[p];
    const int b = BoundOf(s, p);
    if ((b == -1 && -gp <= 0) || (b == 1 && -gp >= 0) || b == 2) continue;
    if (std::fabs(gp) < (p > s.n ? 100 * threshold : threshold) || gp == 0) continue;
    const int slot = ++s.superbasics;
    std::swap(s.order[slot], s.order[q]);
    s.g[slot] = gp;
    s.d[slot] = -gp;
    s.gPrevious[slot] = 0;
    // A joining variable takes the start's level, and the direction that level gives it.
    if (quasiNewton && !restart && s.superbasics <= s.qnCapacity) {
      s.factor.Append(s.factorLevel);
      s.d[slot] = -gp / (s.factorLevel * s.factorLevel);
    }
    joined = true;
  }
  // A restart after steepest descent itself found no descent has no direction left, unless the
  // steepest-descent step was only asked for (by the convergence test, before it calls a run
  // converged): after a failed search that step is the restart's own. Read as "no direction", it
  // was never tried, and a quasi-Newton matrix spoilt by a variable leaving 0 with a rate of 2E19
  // (x^0.3) left a profit of -4.3E20 called converged where 5.8E17 is right.
  const bool asked = s.steepestAsked;
  s.steepestAsked = false;
  if (restart) {
    if (!joined && s.resetFlag && !asked) {
      s.noDirection = true;
      return;
    }
    SteepestDescent(s);
    s.resetFlag = true;
    if (GrgQuasiNewtonInUse(s)) ResetFactor(s, s.superbasics);
    s.restartRequested = false;
  } else if (GrgQuasiNewtonInUse(s) && s.factor.Size() != s.superbasics) {
    ResetFactor(s, s.superbasics);
    s.resetFlag = true;
  }
  if (s.superbasics == 0) {
    s.noDirection = true;
    return;
  }
  for (int k = 1; k <= s.superbasics; ++k) s.gPrevious[k] = s.g[k];
}

std::vector<double> GrgBindingRates(const GrgState& s) {
  const int nb = static_cast<int>(s.binding.size());
  std::vector<double> v(nb, 0.0);
  for (int i = 0; i < nb; ++i) {
    const int row = s.binding[i];
    for (int k = 1; k <= s.superbasics; ++k) {
      const int p = s.order[k];
      if (p <= s.n) v[i] += s.jac[row][p] * s.d[k];
      else if (p == s.n + row) v[i] -= s.d[k];
    }
  }
  return v;
}

void GrgTangentAndRatio(GrgState& s) {
  const int nb = static_cast<int>(s.binding.size());
  const std::vector<double> w = GrgBindingRates(s);
  s.tangent.assign(nb, 0.0);
  for (int k = 0; k < nb; ++k) {
    double terms = 0;
    for (int i = 0; i < nb; ++i) {
      s.tangent[k] -= s.binv[k][i] * w[i];
      terms += std::fabs(s.binv[k][i] * w[i]);
    }
    // A rate that is only what the derivatives' differences leave of its terms is none: the slack
    // of a row the others imply (a transport's last balance) moved at -2.5E-9 beside terms of 12,
    // blocked every step at once, and the pivot it asked for made the basis singular.
    if (std::fabs(s.tangent[k]) <= kTangentNoise * terms) s.tangent[k] = 0;
  }
  // Every other rate is one, however small in the engine's units: a basic variable scaled by 2^36
  // at its bound 0 moves at 2E-18 along a variable scaled by 1, and left out of the ratio test it
  // failed every trial that moved that variable by its precision.
  double limit = kInf;
  for (int k = 0; k < nb; ++k) {
    const int p = s.basic[k];
    const double t = s.tangent[k];
    if (t == 0) continue;
    const double tolerance = GrgTolerance(s, p);
    const double step = t > 0 ? (s.hi[p] + tolerance - s.x[p]) / t : (s.x[p] - s.lo[p] + tolerance) / (-t);
    limit = std::min(limit, step);
  }
  s.blockingBasic = -1;
  s.stepToBasicBound = kInf;
  s.degenerate = false;
  if (limit >= kInf) return;
  double largest = -1;
  for (int k = 0; k < nb; ++k) {
    const int p = s.basic[k];
    const double t = s.tangent[k];
    if (t == 0) continue;
    const double exact = t > 0 ? (s.hi[p] - s.x[p]) / t : (s.x[p] - s.lo[p]) / (-t);
    if (exact <= limit && std::fabs(t) >= largest) {
      largest = std::fabs(t);
      s.blockingBasic = k;
      s.stepToBasicBound = exact;
    }
  }
  // A short step is degenerate only when the point stays where it is. The step length alone
  // depends on how d is scaled: a basic slack of a row written in large units blocks after a
  // step of 1e-7 that still carries the superbasics across hundreds of units, and calling that
  // degenerate pivots between two bases until the count of degenerate steps ends the run. Nor is
  // a move nil by its absolute length: in a model whose variables are millionths a move of 8E-7
  // crosses a tenth of the box, so each superbasic's move is measured against its own size (one
  // at 0 whose only finite bound is 0 has none: any move of it is a move).
  s.degenerate = s.blockingBasic >= 0 && s.stepToBasicBound <= kDegenerateStep;
  for (int k = 1; k <= s.superbasics && s.degenerate; ++k) {
    const double size = GrgPositionSize(s, s.order[k]);
    s.degenerate = s.stepToBasicBound * std::fabs(s.d[k]) <= kDegenerateStep * std::min(1.0, size);
  }
}

void GrgPivotSuperbasic(GrgState& s) {
  const int r = s.blockingBasic, nb = static_cast<int>(s.binding.size());
  if (r < 0 || s.superbasics == 0) return;
  auto column = [&](int p) {
    std::vector<double> a(nb, 0.0);
    for (int k = 0; k < nb; ++k)
      for (int i = 0; i < nb; ++i) {
        const int row = s.binding[i];
        const double entry = p <= s.n ? s.jac[row][p] : (p == s.n + row ? -1.0 : 0.0);
        a[k] += s.binv[k][i] * entry;
      }
    return a;
  };
  int enterSlot = 1;
  if (s.superbasics > 1) {
    std::vector<double> h(s.superbasics + 1, 0.0);
    double big = 0;
    for (int k = 1; k <= s.superbasics; ++k) {
      h[k] = std::fabs(column(s.order[k])[r]);
      big = std::max(big, h[k]);
    }
    double far = -1;
    for (int k = 1; k <= s.superbasics; ++k) {
      if (h[k] < 0.1 * big || h[k] == 0) continue;
      const int p = s.order[k];
      const double dist = std::min(s.x[p] - s.lo[p], s.hi[p] - s.x[p]);
      if (dist >= far) far = dist, enterSlot = k;
    }
  }
  const int entering = s.order[enterSlot];
  const std::vector<double> a = column(entering);
  if (std::fabs(a[r]) <= kZero) return;
  const double pivot = a[r];
  for (double& v : s.binv[r]) v /= pivot;
  for (int k = 0; k < nb; ++k) {
    if (k == r || a[k] == 0) continue;
    for (int i = 0; i < nb; ++i) s.binv[k][i] -= a[k] * s.binv[r][i];
  }
  const int leaving = s.basic[r];
  s.basic[r] = entering;
  // The leaving variable takes the entering one's place; on a bound it leaves the set.
  s.order[enterSlot] = leaving;
  const double lo = s.lo[leaving], hi = s.hi[leaving], v = s.x[leaving];
  const double tolerance = GrgTolerance(s, leaving);
  s.boundStatus[leaving] = v - lo <= tolerance ? -1 : hi - v <= tolerance ? 1 : 0;
  if (s.boundStatus[leaving] != 0) MoveOut(s, enterSlot, GrgQuasiNewtonInUse(s));
  s.basisChanged = true;
}

}  // namespace grg
