// The GRG engine's line search along the superbasic direction: trial steps whose basic
// variables are estimated along the tangent and restored onto the binding rows by Newton's
// method, doubling while the objective keeps falling, halving after a worse trial, a parabola
// through three points, and cuts where a basic variable or an inactive row meets its bound.
#include <algorithm>
#include <cmath>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

constexpr int kMaxDoublings = 30;
constexpr int kMaxHalvings = 7;
constexpr int kPinPasses = 20;

void SaveBest(GrgState& s) {
  s.bestX = s.x;
  s.bestRows = s.rows;
  s.bestObjective = s.rows[s.m];
  s.bestViolated = s.violatedRows;
  s.bestTrue = s.trueObjective;
}

void MoveSuperbasics(GrgState& s, double alpha) {
  for (int k = 1; k <= s.superbasics; ++k) {
    const int p = s.order[k];
    s.x[p] = s.x0[p] + alpha * s.d[k];
  }
}

// Restores the binding rows at the current superbasic values by correcting the basic ones.
bool Newton(GrgState& s) {
  ++s.newtonCalls;
  const int nb = static_cast<int>(s.binding.size());
  double previous = kInf;
  std::vector<double> residual(nb, 0.0);
  for (int it = 1; it <= s.newtonLimit; ++it) {
    if (!GrgEvaluate(s, s.rows) || s.stop) return false;
    ++s.newtonIterations;
    double largest = 0;
    for (int i = 0; i < nb; ++i) {
      const int row = s.binding[i];
      residual[i] = s.rows[row] - s.x[s.n + row];
      largest = std::max(largest, std::fabs(residual[i]));
    }
    s.lastNewtonIterations = it;
    if (largest < s.pre) return true;
    if (largest > previous || it == s.newtonLimit || !std::isfinite(largest)) break;
    previous = largest;
    for (int k = 0; k < nb; ++k) {
      double c = 0;
      for (int i = 0; i < nb; ++i) c += s.binv[k][i] * residual[i];
      s.x[s.basic[k]] -= c;
    }
  }
  s.newtonFailed = true;
  ++s.newtonFailures;
  return false;
}

// Objective of a trial: the true objective, or the sum of violations while rows are violated.
void JudgeTrial(GrgState& s) {
  s.trueObjective = s.rows[s.m];
  int count = 0;
  double sum = 0;
  for (int i : s.inactive) {
    const int p = s.n + i;
    if (s.rows[i] < s.lo[p] - s.pre) ++count, sum += s.lo[p] - s.rows[i];
    else if (s.rows[i] > s.hi[p] + s.pre) ++count, sum += s.rows[i] - s.hi[p];
  }
  s.violatedRows = count;
  if (count) s.rows[s.m] = sum;
}

// Evaluates the point at alpha (superbasics moved, basics estimated and restored).
bool EvaluateAt(GrgState& s, double alpha) {
  MoveSuperbasics(s, alpha);
  if (s.binding.empty()) return GrgEvaluate(s, s.rows) && !s.stop;
  for (size_t k = 0; k < s.basic.size(); ++k)
    s.x[s.basic[k]] = s.bestX[s.basic[k]] + (alpha - s.bestAlpha) * s.tangent[k];
  return Newton(s);
}

// The smallest fraction of the move from the best point at which a basic position or an
// inactive row crosses its bound; -1 when none crosses.
double CrossingFraction(const GrgState& s, bool phaseOne) {
  double smallest = 2;
  auto check = [&](int p, double now) {
    const double before = s.bestX[p];
    if (std::fabs(now - before) <= kZero) return;
    double bound;
    if (phaseOne) {
      const bool wasInside = before >= s.lo[p] - s.pre && before <= s.hi[p] + s.pre;
      if (wasInside) {
        if (now < s.lo[p] - s.pre) bound = s.lo[p] - s.pre;
        else if (now > s.hi[p] + s.pre) bound = s.hi[p] + s.pre;
        else return;
      } else if (before < s.lo[p] && now > s.hi[p] + s.pre) {
        bound = s.lo[p];  // a violated row jumping over its whole range stops where it is met
      } else if (before > s.hi[p] && now < s.lo[p] - s.pre) {
        bound = s.hi[p];
      } else {
        return;
      }
    } else {
      if (now < s.lo[p] - s.pre) bound = s.lo[p];
      else if (now > s.hi[p] + s.pre) bound = s.hi[p];
      else return;
    }
    smallest = std::min(smallest, (bound - before) / (now - before));
  };
  for (int p : s.basic)
    if (p <= s.n) check(p, s.x[p]);
  for (int i : s.inactive) check(s.n + i, s.rows[i]);
  return smallest > 1 ? -1 : smallest;
}

// One trial at s.alpha; the accepted trial becomes the best point.
void TrialStep(GrgState& s) {
  s.newtonFailed = false;
  if (s.alpha >= s.largestStep) {
    s.alpha = s.largestStep;
    s.superbasicAtBound = true;
  }
  const bool phaseOne = s.bestViolated > 0;
  double previousAlpha = s.bestAlpha, previousFraction = 0;
  for (int pass = 0;; ++pass) {
    if (!EvaluateAt(s, s.alpha)) return;
    for (int i : s.inactive) s.x[s.n + i] = s.rows[i];
    for (int p : s.basic)
      if (p > s.n) s.x[p] = s.rows[p - s.n];
    JudgeTrial(s);
    const double fraction = CrossingFraction(s, phaseOne);
    if (phaseOne && fraction < 0 && s.violatedRows == 0) {
      s.phaseOneEnded = true;
      s.bestAlpha = s.alpha;
      SaveBest(s);
      return;
    }
    if (fraction < 0) break;
    if (pass >= kPinPasses) {
      // Close enough: the crossing position is taken as pinned where it stands.
      s.pinned = true;
      break;
    }
    s.pinned = true;
    // The crossing position reaches its bound at beta: interpolated from the best point at
    // first, then by secants through the last two trials.
    double beta = s.bestAlpha + fraction * (s.alpha - s.bestAlpha);
    if (pass > 0 && previousFraction != fraction) {
      const double miss = 1 - fraction, previousMiss = 1 - previousFraction;
      (void)previousMiss;
      beta = s.alpha - miss * (s.alpha - s.bestAlpha);
    }
    previousAlpha = s.alpha;
    previousFraction = fraction;
    (void)previousAlpha;
    if (beta <= s.bestAlpha + kZero || fraction <= 0) {
      s.newtonFailed = true;
      ++s.newtonFailures;
      return;
    }
    s.alpha = beta;
  }
  for (int i : s.inactive) {
    const int p = s.n + i;
    if (!GrgRowViolated(s, i) && (std::fabs(s.rows[i] - s.lo[p]) <= s.pre || std::fabs(s.rows[i] - s.hi[p]) <= s.pre) &&
        std::fabs(s.rows[i] - s.bestRows[i]) > kZero && s.violatedRows == 0)
      s.pinned = true;
  }
  if (s.rows[s.m] <= s.bestObjective) {
    s.bestAlpha = s.alpha;
    SaveBest(s);
  }
}

}  // namespace

void GrgLineSearch(GrgState& s) {
  ++s.lineSearches;
  s.newtonFailed = s.superbasicAtBound = s.pinned = s.phaseOneEnded = s.unbounded = false;
  const bool previousNormal = s.endedNormally;
  s.endedNormally = s.searchSucceeded = true;
  s.x0 = s.x;
  s.bestAlpha = 0;
  SaveBest(s);
  const double f0 = s.bestObjective;
  const int doublingLimit = s.quadraticEstimates ? 4 : s.newtonLimit / 2;

  s.largestStep = kInf;
  double dmax = 0;
  for (int k = 1; k <= s.superbasics; ++k) {
    const int p = s.order[k];
    const double dk = s.d[k];
    dmax = std::max(dmax, std::fabs(dk));
    if (std::fabs(dk) < kZero) continue;
    const double bound = std::clamp(dk >= 0 ? s.hi[p] : s.lo[p], -1e20, 1e20);
    s.largestStep = std::min(s.largestStep, std::max(0.0, (bound - s.x[p]) / dk));
  }
  double step = dmax > 0 ? std::max(s.lastBestStep, s.pre / dmax) : s.largestStep;
  double cap = s.largestStep;
  for (int k = 1; k <= s.superbasics; ++k)
    if (std::fabs(s.d[k]) >= kZero)
      cap = std::min(cap, 0.05 * std::max(1.0, std::fabs(s.x[s.order[k]])) / std::fabs(s.d[k]));
  // The first search of a run has no previous step to go by: it starts at the cap, as after an
  // abnormal ending, rather than at pre / max|d|, from which 30 doublings may not reach the
  // minimum of a steep model and would call it unbounded.
  if (!previousNormal || step > cap || s.lastBestStep <= 0) step = cap;
  step = std::min(step, s.largestStep);
  if (!(step > 0)) step = s.largestStep > 0 && s.largestStep < kInf ? s.largestStep : 1.0;

  double farStep = 0, farObjective = -kInf, lowStep = 0, lowObjective = f0;
  int halving = 1;
  s.alpha = step;
  bool previousNewtonFailed = false;
  auto endPinned = [&] {
    s.endedNormally = false;
  };
  auto fit = [&](double l, double fl, double a, double fa, double t, double ft) {
    const double den = 2 * ((fa - fl) * (t - l) - (ft - fl) * (a - l));
    if (std::fabs(den) < 1e-30) return;
    const double vertex = l + ((fa - fl) * (t - l) * (t - l) - (ft - fl) * (a - l) * (a - l)) / den;
    if (!(vertex > l && vertex < t)) return;
    s.alpha = vertex;
    s.pinned = false;
    TrialStep(s);
    if (s.pinned && s.bestObjective < fa) endPinned();
  };
  for (;;) {
    TrialStep(s);
    if (s.stop || s.phaseOneEnded) break;
    if (s.newtonFailed) {
      previousNewtonFailed = true;
    } else if (s.rows[s.m] <= lowObjective + kZero) {
      if (s.pinned) {
        endPinned();
        break;
      }
      if (s.superbasicAtBound) {
        s.endedNormally = false;
        break;
      }
      if (previousNewtonFailed) break;
      double a = s.alpha, fa = s.rows[s.m];
      if (fa + kZero < farObjective) {
        fit(lowStep, lowObjective, a, fa, farStep, farObjective);
        break;
      }
      int doublings = 0;
      bool ended = false;
      while (s.lastNewtonIterations < doublingLimit || s.binding.empty()) {
        s.alpha = 2 * a;
        TrialStep(s);
        if (s.stop || s.newtonFailed || s.phaseOneEnded) {
          ended = true;
          break;
        }
        const double ft = s.rows[s.m], t = s.alpha;
        if (ft > fa + kZero || (s.violatedRows && ft >= fa - kZero)) {
          fit(lowStep, lowObjective, a, fa, t, ft);
          ended = true;
          break;
        }
        if (s.pinned) {
          endPinned();
          ended = true;
          break;
        }
        if (s.superbasicAtBound) {
          s.endedNormally = false;
          ended = true;
          break;
        }
        lowStep = a, lowObjective = fa;
        a = t, fa = ft;
        if (++doublings > kMaxDoublings) {
          s.unbounded = true;
          ended = true;
          break;
        }
      }
      (void)ended;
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
  if (s.bestAlpha > 0) s.lastBestStep = s.bestAlpha;
  if (s.bestAlpha <= 0 && !s.phaseOneEnded) s.searchSucceeded = false;
  (void)f0;
}

}  // namespace grg
