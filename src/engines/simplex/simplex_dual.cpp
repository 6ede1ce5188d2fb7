// Dual simplex with a bound-flipping ratio test. The parent's optimal basis stays dual feasible
// after bounds change, so only the basic variables outside their bounds need repair; the
// nonbasic variables are first put on the bound their reduced costs ask for.
#include "engines/simplex/simplex_dual.h"

#include <cmath>
#include <vector>

#include "engines/simplex/simplex_host.h"
#include "engines/simplex/simplex_primal.h"
#include "engines/simplex/simplex_status.h"

namespace simplex {

namespace {

bool Finite(double v) { return std::fabs(v) < kInf; }
bool IsSlack(const SimplexEngine& e, int k) { return k > e.n; }

// Shifts column 0 of rows 0..m for column j's variable moving by `change`.
void ShiftValues(SimplexEngine& e, int j, double change) {
  if (std::fabs(change) <= kTiny) return;
  for (int i = 0; i <= e.m; ++i)
    if (std::fabs(e.tableau[i][j]) > kTiny) e.tableau[i][0] -= e.tableau[i][j] * change;
}

// Infeasibility of row i's basic variable and the side it leaves at; 0 when within bounds.
double RowInfeasibility(const SimplexEngine& e, int i, int& side) {
  int k = e.rowHeading[i];
  double b = e.tableau[i][0];
  double lo = VariableLower(e, k), up = VariableUpper(e, k);
  side = kAtLower;
  if (Finite(lo) && b < lo) return lo - b;
  if (Finite(up) && b > up) {
    side = kAtUpper;
    return b - up;
  }
  return 0;
}

using Candidate = SimplexEngine::DualCandidate;

// Smallest ratio first; of equal ratios the leftmost column.
bool Before(const Candidate& a, const Candidate& b) {
  return a.ratio < b.ratio || (a.ratio == b.ratio && a.column < b.column);
}

// Bound-flipping ratio test: candidates are passed in increasing order of ratio while the
// leaving row's infeasibility, reduced by each flip, stays positive.
int LongStepRatio(SimplexEngine& e, Candidate* candidates, size_t count, int r) {
  int side = kAtLower;
  double slope = RowInfeasibility(e, r, side);
  if (IsSlack(e, e.rowHeading[r]) && side == kAtUpper) slope = -kInf;
  while (count > 0) {
    size_t best = 0;
    for (size_t c = 1; c < count; ++c)
      if (Before(candidates[c], candidates[best])) best = c;
    const int q = candidates[best].column;
    if (std::fabs(candidates[best].ratio) <= kTiny) return q;
    const int k = e.columnHeading[q];
    double width = -kInf;
    if (!IsSlack(e, k) && Finite(e.lower[k]) && Finite(e.upper[k])) width = e.upper[k] - e.lower[k];
    double next = width < 0 ? -kInf : slope - std::fabs(e.tableau[r][q]) * width;
    if (!(next > e.feasibilityTol) || e.columnStatus[q] == kFreeAtZero) return q;
    SimplexFlipBound(e, q);
    slope = next;
    candidates[best] = candidates[--count];  // order does not matter: Before breaks ties by column
  }
  return 0;
}

}  // namespace

int SimplexDualStart(SimplexEngine& e) {
  Matrix& t = e.tableau;
  const double tol = e.reducedCostTol;
  for (int j = 1; j <= e.activeColumns; ++j) {
    const int k = e.columnHeading[j];
    const double d = t[0][j];
    if (IsSlack(e, k)) {
      double before = NonbasicValue(e, j);
      if (d > tol) {
        if (!Finite(VariableUpper(e, k))) return kTooLarge;
        e.columnStatus[j] = kAtUpper;
      } else if (e.columnStatus[j] != kFixed) {
        e.columnStatus[j] = kAtLower;
      }
      ShiftValues(e, j, NonbasicValue(e, j) - before);
      continue;
    }
    const double lo = e.lower[k], up = e.upper[k], before = e.point[k];
    int status;
    if (lo == up) {
      status = kFixed;
    } else if (d < -tol) {
      if (!Finite(lo)) return kTooLarge;
      status = kAtLower;
    } else if (d > tol) {
      if (!Finite(up)) return kTooLarge;
      status = kAtUpper;
    } else if (!Finite(lo) && !Finite(up)) {
      status = kFreeAtZero;
    } else if (!Finite(up)) {
      status = kAtLower;
    } else if (!Finite(lo)) {
      status = kAtUpper;
    } else {
      status = up <= before ? kAtUpper : kAtLower;
    }
    e.columnStatus[j] = status;
    double value = status == kFreeAtZero ? 0.0 : (status == kAtUpper ? up : lo);
    e.point[k] = value;
    ShiftValues(e, j, value - before);
  }
  for (int i = 1; i <= e.m; ++i)
    if (e.rowHeading[i] <= e.n) e.point[e.rowHeading[i]] = t[i][0];
  return kSolved;
}

int SimplexDualLeaving(SimplexEngine& e) {
  double total = 0, bestScore = 0;
  int best = 0, bestSide = kAtLower;
  const double tolerance = e.feasibilityTol;
  for (int i = 1; i <= e.m; ++i) {
    // As RowInfeasibility, with each bound looked up only when needed.
    const int k = e.rowHeading[i];
    const double b = e.tableau[i][0];
    int side = kAtLower;
    double amount, bound = VariableLower(e, k);
    if (Finite(bound) && b < bound) {
      amount = bound - b;
    } else {
      bound = VariableUpper(e, k);
      if (!(Finite(bound) && b > bound)) continue;
      amount = b - bound;
      side = kAtUpper;
    }
    if (amount <= tolerance * (1 + std::fabs(bound))) continue;
    total += amount;
    double score = e.dualWeighted ? amount / std::sqrt(e.dualWeights[i] + 1) : amount;
    if (score > bestScore) {
      bestScore = score;
      best = i;
      bestSide = side;
    }
  }
  e.tableau[e.m + 1][0] = total;
  if (best) e.leavingBound = bestSide;
  return best;
}

int SimplexDualRatio(SimplexEngine& e, int r) {
  // The candidates are listed without a branch per column (their signs and statuses follow no
  // pattern a branch predictor could learn); the ratios are then computed for them alone.
  std::vector<Candidate>& list = e.dualCandidates;
  if (list.size() < static_cast<size_t>(e.activeColumns)) list.resize(e.activeColumns);
  Candidate* candidates = list.data();
  const double* row = e.tableau[r].data();
  const double* cost = e.tableau[0].data();
  const int* status = e.columnStatus.data();
  const double tolerance = e.pivotTol;
  const bool up = e.leavingBound == kAtUpper;
  size_t count = 0;
  for (int j = 1; j <= e.activeColumns; ++j) {
    // A column at its lower bound enters when the entry's sign matches the leaving side, one at
    // its upper bound when it is opposite; a free column with either sign; a fixed one never.
    const double a = row[j];
    const int s = status[j];
    const bool positive = a > tolerance, negative = a < -tolerance;
    const bool withSide = up ? positive : negative, againstSide = up ? negative : positive;
    const bool candidate =
        ((s == kFreeAtZero) & (positive | negative)) | ((s == kAtLower) & withSide) | ((s == kAtUpper) & againstSide);
    candidates[count].column = j;
    count += candidate;
  }
  for (size_t c = 0; c < count; ++c) {
    const int j = candidates[c].column;
    candidates[c].ratio = std::fabs(cost[j] / row[j]);
  }
  if (count == 0) return 0;
  if (count == 1) return candidates[0].column;
  if (e.plainRatio) {
    size_t best = 0;
    for (size_t c = 1; c < count; ++c)
      if (candidates[c].ratio < candidates[best].ratio) best = c;
    return candidates[best].column;
  }
  return LongStepRatio(e, candidates, count, r);
}

void SimplexFlipBound(SimplexEngine& e, int column) {
  const int k = e.columnHeading[column];
  double before = NonbasicValue(e, column);
  e.columnStatus[column] = e.columnStatus[column] == kAtUpper ? kAtLower : kAtUpper;
  double after = NonbasicValue(e, column);
  if (!IsSlack(e, k)) e.point[k] = after;
  ShiftValues(e, column, after - before);
}

bool SimplexDualFeasible(const SimplexEngine& e) {
  const double* d = e.tableau[0].data();
  const int* status = e.columnStatus.data();
  const double tolerance = e.reducedCostTol;
  bool wrongSide = false;  // gathered without an early exit, so that the loop has no branch
  for (int j = 1; j <= e.activeColumns; ++j)
    wrongSide |= ((status[j] == kAtLower) & (d[j] > tolerance)) | ((status[j] == kAtUpper) & (d[j] < -tolerance));
  return !wrongSide;
}

int SimplexDual(SimplexEngine& e) {
  if (e.n <= 0 || e.m < 0 || static_cast<int>(e.tableau.size()) < e.m + 2) return kTooLarge;
  SimplexReadTolerances(e);
  e.iterations = 0;
  e.rayColumn = e.infeasibleRow = 0;
  if (int s = SimplexDualStart(e)) return s;
  std::fill(e.dualWeights.begin(), e.dualWeights.end(), 0.0);
  const int rounds = e.m + e.n;
  for (int k = 1;; ++k) {
    if (!e.plainRatio && k >= rounds) {
      e.plainRatio = 1;
      k = 1;
    } else if (e.plainRatio && k >= 5 * rounds) {
      return kTooLarge;
    }
    const int r = SimplexDualLeaving(e);
    if (!r) break;
    const int q = SimplexDualRatio(e, r);
    if (!q) {
      SimplexFinalizePoint(e);
      e.infeasibleRow = r;
      return kInfeasible;
    }
    const int leaving = e.rowHeading[r];
    SimplexPivot(e, e.m, r, q, e.dualWeighted ? 2 : 0, false);
    // The slack of an equality row never comes back once it has left.
    if (IsSlack(e, leaving) && e.kinds[leaving - e.n].relation == kEqual && !e.artificial[leaving - e.n])
      e.columnStatus[q] = kFixed;
    if (!SimplexDualFeasible(e)) return kTooLarge;
    if (int s = SimplexReportIteration(e)) return s;
  }
  e.tableau[e.m + 1][0] = 0;
  SimplexFinalizePoint(e);
  return kSolved;
}

int SimplexDualReoptimize(SimplexEngine& e) {
  int status = SimplexDual(e);
  if (status == kSolved) status = SimplexReoptimize(e, nullptr);
  return status;
}

}  // namespace simplex
