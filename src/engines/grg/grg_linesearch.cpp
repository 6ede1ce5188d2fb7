// The GRG engine's line search along the superbasic direction: trial steps whose basic
// variables are estimated (along the tangent, or by a parabola through recorded points) and
// restored onto the binding rows by Newton's method, doubling while the objective keeps falling,
// halving after a worse trial, a parabola through three points, and the step at which a basic
// variable or an inactive row meets its bound, which Newton solves for with the basic values.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

// Phase one doubles at most this often: a sum of violations cannot fall without end.
constexpr int kMaxDoublings = 30;
constexpr int kMaxHalvings = 7;
// Beyond this many doublings the factor itself doubles at each step (4, 8, 16, ...), up to
// kLargestFactor: a step from 0.05 reaches 1E9 in about 18 trials and the engine's infinity
// (1E30) in about 25, where plain doubling needs 35 and 105. Fewer plain doublings cost the
// Hock-Schittkowski set evaluations: overshooting steps fit poorer parabolas.
constexpr int kPlainDoublings = 12;
constexpr double kLargestFactor = 1e10;
// The largest magnitude of an objective a worksheet holds (up to 9.99E307) with room for the
// model's arithmetic on it. A variable's travel ends at 1E30, the engine's infinity, where its
// value is clamped. An objective still improving where a variable or the objective gets there
// along a direction is unbounded.
constexpr double kWorksheetRange = 1e300;

// What the rounding of two objective values leaves undecided between them: a few units in the last
// place of the larger. An absolute 1E-15 took an objective of 2.8E-17 for no worse than one of
// 2.3E-17, and the search doubled away from the optimum it had reached.
double Tie(double a, double b) {
  return 4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(a), std::fabs(b));
}

void SaveBest(GrgState& s) {
  s.bestX = s.x;
  s.bestRows = s.rows;
  s.bestObjective = s.rows[s.m];
  s.bestViolated = s.violatedRows;
  s.bestTrue = s.trueObjective;
}

// The superbasic variables at step alpha. The largest step keeps them inside their bounds; the
// clamp only takes back what rounding leaves beyond a bound at that step.
void MoveSuperbasics(GrgState& s, double alpha) {
  for (int k = 1; k <= s.superbasics; ++k) {
    const int p = s.order[k];
    s.x[p] = std::clamp(s.x0[p] + alpha * s.d[k], s.lo[p], s.hi[p]);
  }
}

bool IsBasic(const GrgState& s, int p) { return std::find(s.basic.begin(), s.basic.end(), p) != s.basic.end(); }

// A position's value at the current trial: a basic variable or slack as Newton carries it, an
// inactive row as last evaluated.
double ValueOf(const GrgState& s, int p) { return p > s.n && !IsBasic(s, p) ? s.rows[p - s.n] : s.x[p]; }

// How the pinned position answers a change of the binding rows' residuals: its row of the basis
// inverse, or an inactive row's derivatives in the basic variables times the inverse.
std::vector<double> PinnedSensitivity(const GrgState& s) {
  const int nb = static_cast<int>(s.binding.size()), p = s.pinnedPosition;
  const auto k = std::find(s.basic.begin(), s.basic.end(), p);
  if (k != s.basic.end()) return s.binv[k - s.basic.begin()];
  std::vector<double> w(nb, 0.0);
  const int row = p - s.n;
  for (int b = 0; b < nb; ++b) {
    if (s.basic[b] > s.n) continue;
    const double derivative = s.jac[row][s.basic[b]];
    for (int i = 0; i < nb; ++i) w[i] += derivative * s.binv[b][i];
  }
  return w;
}

// How a Newton run ended: the rows restored, a failure (no convergence, or an error value at a
// point it evaluated), a stop code, or a correction that would carry a basic variable beyond a
// bound, where the model is not evaluated.
enum class NewtonEnd { kRestored, kFailed, kStopped, kOutside };

// Before an evaluation: every basic variable inside its bounds. One beyond a bound by more than
// pre leaves the point unevaluated; one within pre of it is put on the bound.
bool BasicsInside(GrgState& s) {
  for (int p : s.basic) {
    if (p > s.n) continue;
    if (s.x[p] < s.lo[p] - s.pre || s.x[p] > s.hi[p] + s.pre) return false;
    s.x[p] = std::clamp(s.x[p], s.lo[p], s.hi[p]);
  }
  return true;
}

void FailTrial(GrgState& s) {
  s.newtonFailed = true;
  ++s.newtonFailures;
}

NewtonEnd NewtonFailed(GrgState& s) {
  FailTrial(s);
  return NewtonEnd::kFailed;
}

// Restores the binding rows at the current superbasic values by correcting the basic ones, with
// the basis inverse of the iteration. With a pinned position it also corrects the step, so that
// the position ends on its bound: the superbasic variables follow the step at every pass. The
// position's rate along the search starts as the secant through the two trials that bracket the
// crossing and follows the secant through the corrections; rates taken from the iteration's
// Jacobian alone can be far off where a row bends, and make the correction run away.
NewtonEnd Newton(GrgState& s) {
  ++s.newtonCalls;
  const int nb = static_cast<int>(s.binding.size());
  const bool pinned = s.pinnedPosition != 0, pinnedBasic = pinned && IsBasic(s, s.pinnedPosition);
  std::vector<double> residual(nb, 0.0), w, rate;
  double slope = s.pinnedRate, lastStep = 0, lastPredicted = 0;
  bool haveLast = false;
  if (pinned) {
    w = PinnedSensitivity(s);
    rate = GrgBindingRates(s);
  }
  double previous = kInf;
  // The share of the inverse's correction applied, and the residuals it was applied to (each over
  // its row's tolerance). Derivatives taken by differences over a step large beside the variables
  // (amounts of 1E-7 moved by 1E-6) can be off by a factor: the corrections then overshoot or fall
  // short by that factor at every pass, and the residuals flip sign or shrink slowly however long
  // Newton runs. The factor shows in how the residuals answered the last correction; the next
  // correction is divided by it.
  double share = 1;
  std::vector<double> lastScaled;
  for (int it = 1; it <= s.newtonLimit; ++it) {
    if (pinned) {
      // The superbasic variables stay in their box: the step lies between 0 and the largest one.
      if (!(s.pinnedStep >= 0 && s.pinnedStep <= s.largestStep)) break;
      MoveSuperbasics(s, s.pinnedStep);
    }
    if (!BasicsInside(s)) return NewtonEnd::kOutside;
    const bool evaluated = GrgEvaluate(s, s.rows, true);
    if (s.stop) return NewtonEnd::kStopped;
    if (!evaluated) return NewtonFailed(s);
    ++s.newtonIterations;
    // The largest residual, as a multiple of its row's tolerance.
    double largest = 0;
    for (int i = 0; i < nb; ++i) {
      const int row = s.binding[i];
      residual[i] = s.rows[row] - s.x[s.n + row];
      largest = std::max(largest, std::fabs(residual[i]) / GrgTolerance(s, s.n + row));
    }
    double pinnedValue = 0;
    if (pinned) {
      pinnedValue = ValueOf(s, s.pinnedPosition);
      largest = std::max(largest, std::fabs(s.pinnedBound - pinnedValue) / GrgTolerance(s, s.pinnedPosition));
    }
    s.lastNewtonIterations = it;
    if (largest < 1) return NewtonEnd::kRestored;
    bool corrected = false;
    if (!pinned) {
      std::vector<double> scaled(nb);
      for (int i = 0; i < nb; ++i) scaled[i] = residual[i] / GrgTolerance(s, s.n + s.binding[i]);
      if (!lastScaled.empty()) {
        double before = 0, now = 0, across = 0;
        for (int i = 0; i < nb; ++i)
          before += lastScaled[i] * lastScaled[i], now += scaled[i] * scaled[i], across += lastScaled[i] * scaled[i];
        // With the residuals answering a correction as r' = (1 - effect) r, effect is what the
        // last correction did where the whole of it should have done 1.
        const double effect = before > 0 ? 1 - across / before : 1;
        if (now > 0.25 * before && effect > 0.25 && effect < 4 && std::fabs(effect - 1) > 0.1) {
          share /= effect;
          corrected = true;
        }
      }
      lastScaled = scaled;
    }
    if ((largest > previous && !corrected) || it == s.newtonLimit || !std::isfinite(largest)) break;
    previous = largest;
    if (pinned) {
      // The value the position would take once the basic variables are corrected here.
      double predicted = pinnedValue;
      for (int i = 0; i < nb; ++i) predicted -= w[i] * residual[i];
      if (haveLast && std::fabs(s.pinnedStep - lastStep) > kZero && predicted != lastPredicted)
        slope = (predicted - lastPredicted) / (s.pinnedStep - lastStep);
      haveLast = true;
      lastStep = s.pinnedStep, lastPredicted = predicted;
      // The rate is in the position's units per unit of step, which may be far below 1E-15
      // without being flat (beside a variable scaled by 1, a scaled one at 9.3 moved 4E-19 per
      // unit of a step of 1E14): only a correction that cannot be taken ends the solve.
      const double delta = (s.pinnedBound - predicted) / slope;
      if (!std::isfinite(delta)) break;
      s.pinnedStep += delta;
      for (int i = 0; i < nb; ++i) residual[i] += rate[i] * delta;
    }
    for (int k = 0; k < nb; ++k) {
      double c = 0;
      for (int i = 0; i < nb; ++i) c += s.binv[k][i] * residual[i];
      s.x[s.basic[k]] -= share * c;
    }
    // The step was solved for so that a pinned basic variable sits on its bound: it is put there,
    // rather than where the iteration's rates of the binding rows would carry it.
    if (pinnedBasic) s.x[s.pinnedPosition] = s.pinnedBound;
  }
  return NewtonFailed(s);
}

// Objective of a trial: the true objective, or the sum of violations while rows are violated.
void JudgeTrial(GrgState& s) {
  s.trueObjective = s.rows[s.m];
  int count = 0;
  double sum = 0;
  for (int i : s.inactive) {
    const int p = s.n + i;
    const double tolerance = GrgTolerance(s, p);
    if (s.rows[i] < s.lo[p] - tolerance) ++count, sum += s.lo[p] - s.rows[i];
    else if (s.rows[i] > s.hi[p] + tolerance) ++count, sum += s.rows[i] - s.hi[p];
  }
  s.violatedRows = count;
  if (count) s.rows[s.m] = sum;
}

// The basic values at step alpha before Newton: along the tangent from the best point, or by
// the parabola through the recorded points (one recorded point: through it and step 0, with the
// tangent's slope at 0; three: through all three).
void EstimateBasics(GrgState& s, double alpha) {
  const int nb = static_cast<int>(s.basic.size());
  for (int k = 0; k < nb; ++k) {
    const int p = s.basic[k];
    const double t = s.tangent[k];
    if (s.estimateState == 0) {
      s.x[p] = s.bestX[p] + (alpha - s.bestAlpha) * t;
    } else if (s.estimateState == 1) {
      const double a2 = s.estSteps[1], z0 = s.estValues[0][k], z2 = s.estValues[1][k];
      const double r = alpha / a2;
      s.x[p] = z0 + t * alpha + r * r * (z2 - z0 - t * a2);
    } else {
      const double* a = s.estSteps;
      double v = 0;
      for (int i = 0; i < 3; ++i) {
        double l = 1;
        for (int j = 0; j < 3; ++j)
          if (j != i) l *= (alpha - a[j]) / (a[i] - a[j]);
        v += l * s.estValues[i][k];
      }
      s.x[p] = v;
    }
  }
}

std::vector<double> BasicValues(const GrgState& s) {
  std::vector<double> z(s.basic.size());
  for (size_t k = 0; k < s.basic.size(); ++k) z[k] = s.x[s.basic[k]];
  return z;
}

// Records the current trial for the quadratic estimates; with three held, the oldest goes.
void RecordEstimate(GrgState& s) {
  if (!s.quadraticEstimates || s.binding.empty()) return;
  const double step = s.alpha;
  for (int i = 0; i <= s.estimateState; ++i)
    if (std::fabs(s.estSteps[i] - step) <= kZero) return;  // no parabola through one step twice
  const int last = s.estimateState == 0 ? 1 : 2;
  if (s.estimateState == 2) {
    s.estSteps[0] = s.estSteps[1], s.estValues[0] = s.estValues[1];
    s.estSteps[1] = s.estSteps[2], s.estValues[1] = s.estValues[2];
  }
  s.estSteps[last] = step;
  s.estValues[last] = BasicValues(s);
  s.estimateState = last;
}

// The nearest crossing of a bound by a basic position or an inactive row between the best
// point and the current trial: the fraction of the move, the position and the bound it meets.
// In phase one only positions that were inside their widened bounds count (and a violated row
// that jumps over its whole range, which stops where it enters it).
struct Crossing {
  double fraction = 2;
  int position = 0;
  double bound = 0;
};

Crossing NearestCrossing(const GrgState& s, bool phaseOne, bool basicVariablesOnly = false) {
  Crossing c;
  auto check = [&](int p, double before, double now) {
    if (std::fabs(now - before) <= kZero) return;
    const double lo = s.lo[p], hi = s.hi[p], tolerance = GrgTolerance(s, p);
    double bound;
    if (phaseOne) {
      const bool wasInside = before >= lo - tolerance && before <= hi + tolerance;
      if (wasInside && now < lo - tolerance) bound = lo;
      else if (wasInside && now > hi + tolerance) bound = hi;
      else if (!wasInside && before < lo && now > hi + tolerance) bound = lo;
      else if (!wasInside && before > hi && now < lo - tolerance) bound = hi;
      else return;
    } else if (now < lo - tolerance) {
      bound = lo;
    } else if (now > hi + tolerance) {
      bound = hi;
    } else {
      return;
    }
    const double fraction = (bound - before) / (now - before);
    if (fraction < c.fraction) c = {fraction, p, bound};
  };
  for (int p : s.basic)
    if (!basicVariablesOnly || p <= s.n) check(p, s.bestX[p], s.x[p]);
  if (!basicVariablesOnly)
    for (int i : s.inactive) check(s.n + i, s.bestRows[i], s.rows[i]);
  return c;
}

// One trial at s.alpha; the accepted trial becomes the best point. A trial that carries a
// position through a bound is moved back to the step where the position sits on it, so that no
// accepted point lies outside a bound it met. A basic variable that Newton would carry beyond its
// bound is pinned before the model is evaluated there: the model is only evaluated inside the
// variables' bounds. A point where the model gives an error value fails the trial, and the line
// search shortens the step as after a Newton failure.
void TrialStep(GrgState& s) {
  s.newtonFailed = false;
  s.pinnedPosition = 0;
  if (s.alpha >= s.largestStep) {
    s.alpha = s.largestStep;
    s.superbasicAtBound = true;
  }
  MoveSuperbasics(s, s.alpha);
  NewtonEnd end = NewtonEnd::kRestored;
  if (s.binding.empty()) {
    const bool evaluated = GrgEvaluate(s, s.rows, true);
    if (s.stop) return;
    if (!evaluated) {
      FailTrial(s);
      return;
    }
    s.lastNewtonIterations = 1;
  } else {
    EstimateBasics(s, s.alpha);
    end = Newton(s);
  }
  const bool phaseOne = s.bestViolated > 0;
  const int passLimit = static_cast<int>(s.basic.size() + s.inactive.size()) + 1;
  for (int pass = 0;; ++pass) {
    if (end == NewtonEnd::kFailed || end == NewtonEnd::kStopped) return;
    // Outside: the basic values are Newton's unevaluated prediction; only they can cross.
    const bool outside = end == NewtonEnd::kOutside;
    if (!outside) {
      for (int i : s.inactive) s.x[s.n + i] = s.rows[i];
      for (int p : s.basic)
        if (p > s.n) s.x[p] = s.rows[p - s.n];
    }
    if (s.pinnedPosition) {
      if (s.alpha <= s.pinnedStep || s.pinnedStep <= s.bestAlpha) {
        const auto k = std::find(s.basic.begin(), s.basic.end(), s.pinnedPosition);
        if (phaseOne && s.bestAlpha <= 0 && s.pinnedStep <= 0 && k != s.basic.end() && s.pinnedPosition <= s.n)
          s.stuckBasic = static_cast<int>(k - s.basic.begin());
        return FailTrial(s);
      }
      s.alpha = s.pinnedStep;
      s.pinned = true;
    }
    Crossing c;
    if (outside) {
      c = NearestCrossing(s, phaseOne, true);
      if (c.position == 0) return FailTrial(s);
    } else {
      JudgeTrial(s);
      c = NearestCrossing(s, phaseOne);
      if (phaseOne && c.position == 0 && s.violatedRows == 0) {
        s.phaseOneEnded = true;
        s.bestAlpha = s.alpha;
        SaveBest(s);
        return;
      }
      if (c.position == 0) break;
    }
    if (c.fraction < 0 || pass >= passLimit) return FailTrial(s);
    // First guess: every moving position interpolated to the crossing; Newton corrects it.
    s.pinnedPosition = c.position;
    s.pinnedBound = c.bound;
    s.pinnedStep = s.bestAlpha + c.fraction * (s.alpha - s.bestAlpha);
    const double before = c.position > s.n && !IsBasic(s, c.position) ? s.bestRows[c.position - s.n] : s.bestX[c.position];
    s.pinnedRate = (ValueOf(s, c.position) - before) / (s.alpha - s.bestAlpha);
    for (int p : s.basic) s.x[p] = s.bestX[p] + c.fraction * (s.x[p] - s.bestX[p]);
    end = Newton(s);
  }
  // An inactive row that ends within pre of a bound has been reached: the next basis binds it.
  if (s.violatedRows == 0)
    for (int i : s.inactive) {
      const int p = s.n + i;
      const double tolerance = GrgTolerance(s, p);
      if ((std::fabs(s.rows[i] - s.lo[p]) <= tolerance || std::fabs(s.rows[i] - s.hi[p]) <= tolerance) &&
          std::fabs(s.rows[i] - s.bestRows[i]) > kZero)
        s.pinned = true;
    }
  if (s.rows[s.m] <= s.bestObjective) {
    s.bestAlpha = s.alpha;
    SaveBest(s);
  }
}

// Whether a variable or a constrained row has reached the engine's infinity, or the objective the
// range a worksheet holds (in the user's units). A row gets there only past its own infinite bound
// (1E30), which is no bound to stop at: free variables that carry a row of 4 B + 3 C + 5 D to
// -1E30 would otherwise creep along it, iteration after iteration.
bool BeyondWorksheetRange(const GrgState& s) {
  for (int j = 1; j <= s.n; ++j)
    if (std::fabs(s.x[j]) >= kInf || std::fabs(s.x[j] * s.scale[j]) >= kInf) return true;
  for (int i = 1; i < s.m; ++i)
    if (std::fabs(s.rows[i]) >= kInf || std::fabs(s.rows[i] * s.scale[s.n + i]) >= kInf) return true;
  return std::fabs(s.trueObjective * s.scale[s.n + s.m]) > kWorksheetRange;
}

// The rate of inactive row i along the search: its derivatives in the variables times their
// rates (a superbasic's component of the direction, a basic one's of the tangent).
double InactiveRowRate(const GrgState& s, int i) {
  double rate = 0;
  for (int k = 1; k <= s.superbasics; ++k)
    if (s.order[k] <= s.n) rate += s.jac[i][s.order[k]] * s.d[k];
  if (!s.binding.empty())
    for (size_t k = 0; k < s.basic.size() && k < s.tangent.size(); ++k)
      if (s.basic[k] <= s.n) rate += s.jac[i][s.basic[k]] * s.tangent[k];
  return rate;
}

void Search(GrgState& s) {
  s.stuckBasic = -1;
  ++s.lineSearches;
  s.newtonFailed = s.superbasicAtBound = s.pinned = s.phaseOneEnded = s.unbounded = false;
  const bool previousNormal = s.endedNormally;
  s.endedNormally = s.searchSucceeded = true;
  s.x0 = s.x;
  s.bestAlpha = 0;
  SaveBest(s);
  s.estimateState = 0;
  s.estSteps[0] = 0;
  s.estValues[0] = BasicValues(s);
  const double f0 = s.bestObjective;
  const bool phaseOne = s.violatedRows > 0;
  // Steps double while Newton restores the rows in fewer iterations than this: half its limit along
  // the tangent, 4 with quadratic estimates, whose better first guesses leave Newton less to do.
  const int doublingLimit = s.quadraticEstimates ? 4 : s.newtonLimit / 2;

  // The largest step keeps every superbasic inside its finite bounds; an infinite bound (1E30)
  // sets none, so that a variable may travel as far as the worksheet's range. Nor is a step of 1E30
  // a bound: along a direction of 2E-8 it moves a variable by 2E22, and a search stopped there as on
  // a bound left an unbounded objective at -4E36 to creep until Convergence called it converged.
  s.largestStep = std::numeric_limits<double>::infinity();
  double dmax = 0;
  for (int k = 1; k <= s.superbasics; ++k) {
    const int p = s.order[k];
    const double dk = s.d[k];
    dmax = std::max(dmax, std::fabs(dk));
    if (std::fabs(dk) < kZero) continue;
    const double bound = dk >= 0 ? s.hi[p] : s.lo[p];
    if (std::fabs(bound) >= kInf) continue;
    s.largestStep = std::min(s.largestStep, std::max(0.0, (bound - s.x[p]) / dk));
  }
  // The step at which a superbasic variable without a bound ahead reaches the engine's infinity:
  // no trial goes further, so that none is clamped off the direction there; where none moves, 1E30.
  double infinityStep = std::numeric_limits<double>::infinity();
  for (int k = 1; k <= s.superbasics; ++k) {
    const int p = s.order[k];
    if (p <= s.n && std::fabs(s.d[k]) >= kZero)
      infinityStep = std::min(infinityStep, ((s.d[k] > 0 ? kInf : -kInf) - s.x[p]) / s.d[k]);
  }
  if (!(infinityStep < std::numeric_limits<double>::infinity())) infinityStep = kInf;
  // The shortest step worth a trial moves a superbasic by what counts as a move of it: a variable by
  // its tolerance (the precision, relative to its size where that is below 1), a row's slack by the
  // precision. An intercept of 2E-3 moved by 1E-6 moves by 5E-4 of itself: a line fitted at 1E-3
  // and started again at its end point began each search 100 times beyond the least along its
  // direction, and seven halvings never reached it. In phase one the precision relative to the
  // size, also above 1: amounts of 1E10 moved by 1E-8 do not change at all, and a sum of
  // violations that does not fall ends the doubling at once (an asset at 0 beside a budget of 1E11
  // has the budget's size). In phase two that relative step changed the paths of runs on chemical
  // equilibria and on a maximum of three terms, which then ended short of their optima.
  double least = 0;
  if (dmax > 0) {
    least = kInf;
    for (int k = 1; k <= s.superbasics; ++k) {
      const int p = s.order[k];
      if (std::fabs(s.d[k]) < kZero) continue;
      const double move = phaseOne ? s.pre * GrgSize(s, p) : p <= s.n ? GrgTolerance(s, p) : s.pre;
      least = std::min(least, move / std::fabs(s.d[k]));
    }
    if (least >= kInf) least = s.pre / dmax;
  }
  double step = dmax > 0 ? std::max(s.lastBestStep, least) : s.largestStep;
  double cap = s.largestStep;
  for (int k = 1; k <= s.superbasics; ++k)
    if (std::fabs(s.d[k]) >= kZero)
      cap = std::min(cap, 0.05 * std::max(1.0, std::fabs(s.x[s.order[k]])) / std::fabs(s.d[k]));
  if (!previousNormal || step > cap) step = cap;
  step = std::min({step, s.largestStep, kInf});
  if (!(step > 0)) step = s.largestStep > 0 && s.largestStep < kInf ? s.largestStep : 1.0;

  double farStep = 0, farObjective = -kInf, lowStep = 0, lowObjective = f0;
  int halving = 1;
  s.alpha = step;
  bool previousNewtonFailed = false;
  auto fit = [&](double l, double fl, double a, double fa, double t, double ft) {
    const double den = 2 * ((fa - fl) * (t - l) - (ft - fl) * (a - l));
    if (std::fabs(den) < 1e-30) return;
    const double vertex = l + ((fa - fl) * (t - l) * (t - l) - (ft - fl) * (a - l) * (a - l)) / den;
    if (!(vertex > l && vertex < t)) return;
    s.alpha = vertex;
    s.pinned = false;
    TrialStep(s);
    if (s.pinned && s.bestObjective < fa) s.endedNormally = false;
  };
  for (;;) {
    TrialStep(s);
    if (s.stop || s.phaseOneEnded) break;
    if (s.newtonFailed) {
      previousNewtonFailed = true;
    } else if (s.rows[s.m] <= lowObjective + Tie(s.rows[s.m], lowObjective)) {
      if (!phaseOne && BeyondWorksheetRange(s)) {
        s.unbounded = true;
        break;
      }
      if (s.pinned || s.superbasicAtBound) {
        s.endedNormally = false;
        break;
      }
      if (previousNewtonFailed) break;
      RecordEstimate(s);
      double a = s.alpha, fa = s.rows[s.m];
      if (fa + Tie(fa, farObjective) < farObjective) {
        fit(lowStep, lowObjective, a, fa, farStep, farObjective);
        break;
      }
      int doublings = 0;
      double factor = 2;
      while (s.lastNewtonIterations < doublingLimit || s.binding.empty()) {
        if (a >= infinityStep) break;
        s.alpha = std::min(factor * a, infinityStep);
        TrialStep(s);
        if (s.stop || s.newtonFailed || s.phaseOneEnded) break;
        RecordEstimate(s);
        const double ft = s.rows[s.m], t = s.alpha;
        if (ft > fa + Tie(ft, fa) || (s.violatedRows && ft >= fa - Tie(ft, fa))) {
          fit(lowStep, lowObjective, a, fa, t, ft);
          break;
        }
        // The objective still improves where the values leave what a worksheet holds: no bound
        // met on the way (a superbasic's, a basic variable's, a row's) stopped it.
        if (!phaseOne && BeyondWorksheetRange(s)) {
          s.unbounded = true;
          break;
        }
        if (s.pinned || s.superbasicAtBound) {
          s.endedNormally = false;
          break;
        }
        lowStep = a, lowObjective = fa;
        a = t, fa = ft;
        ++doublings;
        // A sum of violations cannot fall without end: in phase one a long run of doublings is a
        // short direction (rows whose derivatives are small beside their values), and the search
        // ends at its best point.
        if (phaseOne) {
          if (doublings > kMaxDoublings) break;
          continue;
        }
        // Whatever lies ahead (a bound of any position, the objective's turn), the steps grow
        // faster the longer the objective keeps improving, so that it is reached in few trials.
        if (doublings >= kPlainDoublings) factor = std::min(2 * factor, kLargestFactor);
      }
      break;
    } else {
      farStep = s.alpha;
      farObjective = s.rows[s.m];
      s.superbasicAtBound = false;
      s.pinned = false;
    }
    // Halve after a worse trial or a Newton failure.
    s.alpha = step / std::pow(2.0, halving);
    ++halving;
    if (halving > kMaxHalvings) {
      s.searchSucceeded = s.bestAlpha > 0;
      break;
    }
  }
  // Leave the point at the best trial.
  s.alpha = s.bestAlpha;
  s.x = s.bestX;
  s.rows = s.bestRows;
  s.violatedRows = s.bestViolated;
  s.trueObjective = s.bestTrue;
  s.pinnedPosition = 0;
  s.lastBestStep = s.bestAlpha;
  if (s.bestAlpha <= 0 && !s.phaseOneEnded) s.searchSucceeded = false;
}

// After a search that ended on a superbasic's bound while the objective still improved, without
// binding rows: whether the rest of the direction (the superbasics that have no finite bound
// ahead) still points downhill with nothing ahead, no bound of its own and no inactive row that
// it moves. Its components are then all the direction keeps.
bool RayRemains(GrgState& s) {
  if (!s.superbasicAtBound || !s.binding.empty() || s.violatedRows || s.bestAlpha <= 0 || s.unbounded ||
      s.bestAlpha < s.largestStep)
    return false;
  double slope = 0;
  bool moving = false;
  std::vector<double> ray(s.d);
  for (int k = 1; k <= s.superbasics; ++k) {
    const int p = s.order[k];
    if (std::fabs(s.d[k]) < kZero) continue;
    const double bound = s.d[k] > 0 ? s.hi[p] : s.lo[p];
    if (std::fabs(bound) < kInf) {
      ray[k] = 0;
      continue;
    }
    moving = true;
    slope += s.g[k] * s.d[k];
  }
  if (!moving || !(slope < 0)) return false;
  const std::vector<double> full = s.d;
  s.d = ray;
  for (int i : s.inactive) {
    if (i >= s.m) continue;
    const double rate = InactiveRowRate(s, i), bound = rate > 0 ? s.hi[s.n + i] : s.lo[s.n + i];
    if (rate != 0 && std::fabs(bound) < kInf) {
      s.d = full;
      return false;
    }
  }
  return true;
}

}  // namespace

// A search blocked by one superbasic's bound while another can go on without end (maximise
// A1 - (A2 - 0.5)^2 from (0, 0.6): each search stops at a bound of A2 and A1 gains about 1) goes on
// along the rest of the direction from where it stopped: the objective then turns, or it is seen
// to be unbounded, where iteration after iteration would only crawl.
void GrgLineSearch(GrgState& s) {
  Search(s);
  if (s.stop || !RayRemains(s)) return;
  const double firstStep = s.bestAlpha;
  Search(s);
  s.searchSucceeded = true;
  s.superbasicAtBound = true;  // the blocked superbasics are still to be dropped
  s.endedNormally = false;
  s.resetFlag = true;          // the step taken is no multiple of one direction
  if (s.bestAlpha <= 0) s.bestAlpha = s.alpha = s.lastBestStep = firstStep;
}

}  // namespace grg
