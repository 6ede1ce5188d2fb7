// The GRG iteration: a basis and a Jacobian per outer step; in the inner step the reduced
// gradient, the optimality and convergence tests, the direction, and either a basis change on a
// degenerate step or a line search. The run around it checks the problem, scales it, restarts
// on the host's request and retries once from a nudged point after an infeasible start.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

enum class Inner { kEnd, kRebuild };

// Convergence tests in a row whose objective moved only within its rounding before it has stalled.
constexpr int kStalledTests = 100;

// True when the run has converged: five insignificant changes of the objective in a row. A change
// is insignificant when it is small beside what the objective row has gained since the start of
// its phase (Convergence times the gain) and the step that made it moved the row little: by less
// than Convergence times its value, or, for a row near 0, by less than Convergence squared times
// the gain. An objective that still falls tenfold a step towards 0 has not converged at the
// default Convergence however small its steps are beside the gain from a far start, and a looser
// Convergence ends such a run sooner, as it ends every other. In phase one the row holds the sum of
// violations, whose changes say nothing beside the true objective.
// Before the run is called converged, one steepest-descent step is tried, and the run goes on only
// where that step changes the objective significantly: a quasi-Newton matrix spoilt by a variable
// that left a bound with a vast rate (x^0.5 at 0) can leave directions that barely move it, and
// the objective then changes little far from the optimum.
bool ConvergenceTest(GrgState& s, double f0) {
  if (s.violatedRows) f0 = s.phaseOneStart;
  const double f = s.rows[s.m], r = s.referenceObjective, last = s.lastTestedObjective;
  s.lastTestedObjective = f;
  // An objective that moves only within a few units in its last place for many tests in a row has
  // stalled, also where its phase has gained nothing yet: such a change then counts as none. (A sum
  // of violations of 9.5E7 moving one unit in the last place every few steps ran for ever; an LP in
  // units of 1E11 from far crawls so for 20 steps before it reaches its optimum.)
  const double rounding = 8 * std::numeric_limits<double>::epsilon() * std::fabs(f);
  s.roundingTests = std::fabs(f - last) <= rounding ? s.roundingTests + 1 : 0;
  const double gain = std::max(std::fabs((r - f0) * s.cvg), s.roundingTests >= kStalledTests ? rounding : 0.0);
  if (std::fabs(f - r) > gain || std::fabs(f - last) > std::max(std::fabs(last * s.cvg), gain * s.cvg)) {
    s.referenceObjective = f;
    s.smallChanges = 0;
    s.rebuildRequested = false;
    s.convergenceChecked = false;
    return false;
  }
  if (++s.smallChanges < s.smallChangeLimit) return false;
  if (s.convergenceChecked) return true;
  s.convergenceChecked = true;
  s.smallChanges = s.smallChangeLimit - 1;  // converged unless that step changes the objective
  s.resetFlag = s.steepestAsked = true;
  return false;
}

void DropSuperbasicsOnBounds(GrgState& s) {
  for (int k = s.superbasics; k >= 1; --k) {
    const int p = s.order[k];
    const double tolerance = GrgTolerance(s, p);
    if (s.x[p] - s.lo[p] <= tolerance || s.hi[p] - s.x[p] <= tolerance) {
      s.boundStatus[p] = s.x[p] - s.lo[p] <= tolerance ? -1 : 1;
      GrgDropSuperbasic(s, k);
    }
  }
}

// Whether the step a failed search aimed at moves every superbasic variable by no more than a few
// of its forward difference steps. A forward difference's slope is off by half the curvature times
// its step, and near an optimum that error is all the slope there is: the steps it asks for are of
// the difference steps' length and lie beyond the optimum, and every trial along them is worse.
// RATE(36, -A1, 10000) fitted to its value at A1 = 370 (difference steps of 3.7E-4, curvature
// 5.4E-8) read a slope of 1E-11 wherever A1 lay within 1E-4 of 370, aimed 1.9E-4 past it, and the
// run ended "converged" at 370.00000005 where central slopes reach 370.00000001 and the
// optimality test. A search that failed along a longer step says nothing of the slopes' error.
bool AimedWithinDifferenceSteps(const GrgState& s) {
  for (int k = 1; k <= s.superbasics; ++k) {
    const int p = s.order[k];
    if (p <= s.n && std::fabs(s.d[k]) > 4 * GrgDifferenceLength(s, p)) return false;
  }
  return true;
}

// After a failed step: the first failure in a row asks for a steepest-descent restart on a basis
// built afresh, the second ends the run with "no further improvement". A search on forward
// differences that failed within a few difference steps turns the run's later Jacobians central,
// whose error is of the step's square.
Inner RetryOnce(GrgState& s, int& failures) {
  if (s.forwardDifferences && &failures == &s.failedSearches && AimedWithinDifferenceSteps(s))
    s.centralFallback = true;
  if (++failures >= 2) {
    s.status = kNoProgress;
    return Inner::kEnd;
  }
  s.restartRequested = s.rebuildRequested = true;
  return Inner::kRebuild;
}

Inner InnerLoop(GrgState& s, double f0) {
  bool degenerateBefore = false;
  int stuckPivots = 0;
  for (;;) {
    GrgReducedGradient(s);
    GrgPoll(s);
    if (s.stop) return Inner::kEnd;
    if (GrgKuhnTuckerTest(s)) {
      s.status = kKuhnTucker;
      return Inner::kEnd;
    }
    if (!degenerateBefore && ConvergenceTest(s, f0)) {
      s.status = kConverged;
      return Inner::kEnd;
    }
    GrgDirection(s);
    if (s.stop) return Inner::kEnd;
    if (s.noDirection) {
      // No direction answers "optimal" only where the multipliers agree: a convex model must
      // never end anywhere else with status 0.
      if (s.violatedRows || GrgMultipliersHold(s)) return Inner::kEnd;
      return RetryOnce(s, s.failedDirections);
    }
    s.failedDirections = 0;
    if (!s.binding.empty()) {
      GrgTangentAndRatio(s);
      if (s.degenerate) {
        ++s.degenerateSteps;
        ++s.degenerateTotal;
        if (s.degenerateSteps >= std::max((s.n + 1) / 2, 15)) {
          s.status = kNoProgress;
          return Inner::kEnd;
        }
        if (GrgReportIteration(s)) return Inner::kEnd;
        GrgPivotSuperbasic(s);
        s.basisChanged = true;
        degenerateBefore = true;
        continue;
      }
    }
    s.degenerateSteps = 0;
    if (GrgReportIteration(s)) return Inner::kEnd;
    GrgLineSearch(s);
    if (s.stop) return Inner::kEnd;
    for (int j = 1; j <= s.n; ++j)
      if (std::fabs(s.x[j]) < kZero) s.x[j] = 0;
    ++s.iteration;
    if (s.superbasicAtBound) DropSuperbasicsOnBounds(s);
    // Phase one stopped at once by a basic variable on its bound within the rows' rounding (1.5E-8
    // beside rows of 1E8) and moving out: the step is degenerate though the ratio test, which reads
    // that distance as a step, did not see it. The variable leaves the basis as on a degenerate step.
    if (!s.searchSucceeded && s.violatedRows && s.stuckBasic >= 0 && s.superbasics > 0 &&
        ++stuckPivots <= std::max((s.n + 1) / 2, 15)) {
      s.blockingBasic = s.stuckBasic;
      GrgPivotSuperbasic(s);
      s.basisChanged = true;
      degenerateBefore = true;
      continue;
    }
    if (!s.searchSucceeded) return RetryOnce(s, s.failedSearches);
    s.failedSearches = 0;
    if (s.unbounded) {
      s.status = kUnbounded;
      return Inner::kEnd;
    }
    s.restartRequested = false;
    return Inner::kRebuild;
  }
}

}  // namespace

void GrgIterate(GrgState& s) {
  for (int j = 1; j <= s.n; ++j) s.x[j] = s.previousPoint[j] = s.base[j];
  // No search of this run has started: a start left from an earlier run (another start point,
  // other scales) says nothing of the rows' terms here.
  s.x0.clear();
  s.size.clear();
  s.centralFallback = false;
  s.jacobianPoint.clear();
  GrgForgetEvaluations(s);
  s.evaluations = 1;
  s.builds = s.newtonCalls = s.newtonFailures = s.newtonIterations = s.lineSearches = s.degenerateTotal = 0;
  s.status = kKuhnTucker;
  if (!GrgEvaluate(s, s.rows) || s.stop) return;
  s.rowsBase = s.rows;
  const double f0 = s.rows[s.m];
  s.startObjective = f0;
  // The run's first search has 1 as the previous best step: it starts at 1, or at the cap where that
  // is smaller.
  s.lastBestStep = 1;
  s.alpha = 1;
  s.referenceObjective = kInf;
  s.smallChanges = s.degenerateSteps = s.superbasics = s.failedSearches = s.failedDirections = s.roundingTests = 0;
  s.lastTestedObjective = s.kuhnTuckerObjective = kInf;
  s.convergenceChecked = s.steepestAsked = false;
  s.binding.clear();
  s.basic.clear();
  s.order.assign(1, 0);
  s.violatedRows = 0;
  s.rebuildRequested = true;
  s.restartRequested = false;
  s.endedNormally = true;
  s.phaseOneEnded = false;
  s.iteration = 0;
  s.trueObjective = s.rows[s.m];
  for (int i = 1; i <= s.m; ++i) s.x[s.n + i] = s.rows[i];
  for (;;) {
    GrgBuildBasis(s);
    if (s.stop) return;
    // Recounted after every basis: the reduced gradient follows the sum of violations for as
    // long as rows are violated, not only before the first step.
    const bool wasPhaseOne = s.violatedRows > 0;
    GrgPhaseOneObjective(s);
    if ((s.violatedRows > 0) != wasPhaseOne) {
      // The objective row changes its meaning: the convergence test starts afresh on it.
      s.referenceObjective = kInf;
      s.smallChanges = s.roundingTests = 0;
      s.lastTestedObjective = kInf;
      s.phaseOneStart = s.rows[s.m];
    }
    if (InnerLoop(s, f0) == Inner::kEnd) break;
  }
  if (s.stop) return;
  if (s.violatedRows) {
    s.status = kInfeasible;
    s.rows[s.m] = s.trueObjective;
  }
  GrgEvaluate(s, s.rows);
}

namespace {

// The iteration from the base point, again from where it stopped when the host asks for a
// restart, and once more from a nudged start after a first attempt that ended infeasible without
// an iteration.
void IterateWithRetry(GrgState& s) {
  bool retried = false;
  for (int restarts = 0; restarts < 1000; ++restarts) {
    GrgIterate(s);
    if (s.stop == kRestart) {
      for (int j = 1; j <= s.n; ++j) s.base[j] = s.x[j];
      GrgResume(s);
      if (s.stop == kRestart) s.stop = 0;
      continue;
    }
    if (!s.stop && s.status == kInfeasible && s.iteration == 0 && !retried) {
      retried = true;
      GrgNudgeStart(s);
      GrgResume(s);
      if (s.stop == kRestart) s.stop = 0;
      continue;
    }
    break;
  }
}

// The size of each constrained row's terms at the (unscaled) final point, from the last Jacobian:
// the sum of |derivative x value| over the variables and the rest of the row's value.
std::vector<double> RowTerms(const GrgState& s) {
  std::vector<double> terms(s.m + 1, 0.0);
  for (int i = 1; i < s.m; ++i) {
    double linear = 0, sum = 0;
    for (int j = 1; j <= s.n; ++j) {
      const double a = s.jac[i][j] * s.scale[s.n + i] / s.scale[j] * s.x[j];
      linear += a;
      sum += std::fabs(a);
    }
    terms[i] = sum + std::fabs(s.rows[i] - linear);
  }
  return terms;
}

// Whether every constrained row at the (unscaled) final point lies within what the user's units
// allow it, as the run's check of the point judges it.
bool RowsMetInUsersUnits(const GrgState& s, const std::vector<double>& terms) {
  for (int i = 1; i < s.m; ++i) {
    if (s.rowType[i] == kFreeRow) continue;
    const double tolerance = s.pre * GrgRowScaleLimit(s, i, terms[i]);
    if (s.rows[i] < s.lo[s.n + i] - tolerance || s.rows[i] > s.hi[s.n + i] + tolerance) return false;
  }
  return true;
}

// After a solve again from where a run from far ended: where it ended with 1 or 2 having gained no
// more than the precision sees of the objective's value there (a line fitted at 1, from far, ended
// where it was, 3E-10 short at precision 1E-8, and only said it could not improve it), the first
// run's point and verdict stand. What the engine knows of the host's evaluations is the second's.
void KeepUnlessGained(GrgState& s, const GrgState& first) {
  if (s.stop || !(s.status == kConverged || s.status == kNoProgress)) return;
  const double before = first.rows[first.m];
  if (before - s.rows[s.m] > first.pre * std::fabs(before)) return;
  const double boundCorrection = std::max(first.boundCorrection, s.boundCorrection);
  std::vector<std::vector<double>> points = std::move(s.recentPoints), rows = std::move(s.recentRows);
  s = first;
  s.boundCorrection = boundCorrection;
  s.recentPoints = std::move(points);
  s.recentRows = std::move(rows);
  s.lastPerturbed = 0;  // the host holds the second solve's last point: the next evaluation passes it whole
}

}  // namespace

void GrgRun(GrgState& s) {
  if (s.stop) return;
  s.status = GrgCheckProblem(s);
  if (s.status) return;
  if (s.scalingRequested && !GrgScale(s)) {
    s.status = kEvaluationFailed;
    return;
  }
  IterateWithRetry(s);
  const bool success = !s.stop && (s.status == kKuhnTucker || s.status == kConverged || s.status == kNoProgress);
  // An optimum found with the sizes kept from a far start is judged against yardsticks that start
  // set: the objective's gain since then, a variable's start far from where it ends. A line fitted
  // from 1000 times its answer (sum of squares 5.2E-7 after a gain of 504, a slope of 0.49 sized
  // by its start of 1000) passed with a rate that still gained 1.7E-5 of the objective.
  const bool judgedFromFar = success && s.status == kKuhnTucker && GrgOptimalOnlyFromFar(s);
  const bool scaled = s.scalingActive;
  GrgUnscale(s);
  if (!success) return;
  // Scales taken at the start may let a row end outside what the user's units allow (its terms
  // at the start far larger than where the search ends). In either case one more solve from the
  // end point, scaled there, judges the point in its own terms and goes on from there; a run that
  // started near its answer pays nothing.
  std::vector<double> terms;
  bool rowsMet = true;
  if (scaled) {
    terms = RowTerms(s);
    rowsMet = RowsMetInUsersUnits(s, terms);
  }
  if (rowsMet && !judgedFromFar) return;
  const GrgState first = s;
  for (int j = 1; j <= s.n; ++j) s.base[j] = s.x[j];
  if (scaled) {
    s.jacobianAvailable = false;  // the columns kept for linear variables are in the old scales
    if (!GrgScale(s, &terms)) {
      s.status = kEvaluationFailed;
      return;
    }
  }
  IterateWithRetry(s);
  GrgUnscale(s);
  if (rowsMet) KeepUnlessGained(s, first);
}

}  // namespace grg
