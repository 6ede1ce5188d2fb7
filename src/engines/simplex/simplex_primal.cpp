// Bounded primal simplex: phase 1 on the artificial rows, then phase 2 on the objective row.
// Row i expresses its basic variable as column 0 minus the sum over the columns of the entry
// times the nonbasic variable's move away from its current value.
#include "engines/simplex/simplex_primal.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engines/simplex/simplex_feasibility.h"
#include "engines/simplex/simplex_host.h"
#include "engines/simplex/simplex_status.h"

namespace simplex {

namespace {

bool IsSlack(const SimplexEngine& e, int k) { return k > e.n; }

double SlackRange(const SimplexEngine& e, int k) { return e.rowRange[k - e.n]; }

bool Finite(double v) { return std::fabs(v) < kInf; }

// Bounds of the basic variable of row i in the ratio test: an artificial of an equality or
// surplus row is only bounded below.
void BasicBounds(const SimplexEngine& e, int i, double& lo, double& up) {
  int k = e.rowHeading[i];
  lo = VariableLower(e, k);
  up = VariableUpper(e, k);
  if (IsSlack(e, k) && k - e.n == i && e.artificial[i] &&
      (e.kinds[i].relation == kEqual || e.kinds[i].relation == kGreater))
    up = kInf;
}

// Reduced-cost tolerance of column j: the option's, or while a verdict is re-checked the
// (tightened) option's times the scale of the column's variable.
double PriceTolerance(const SimplexEngine& e, int j) {
  if (e.priceScale.empty()) return e.reducedCostTol;
  const int k = e.columnHeading[j];
  return k < static_cast<int>(e.priceScale.size()) ? e.reducedCostTol * e.priceScale[k] : e.reducedCostTol;
}

// The most attractive column (weighted by "solver_sep"), or 0. The winner must clear the reduced-cost
// tolerance; while a verdict is re-checked every candidate must clear its own.
int Price(SimplexEngine& e, int costRow) {
  const Vector& d = e.tableau[costRow];
  int best = 0;
  double bestScore = 0, bestAbs = 0;
  const bool own = !e.priceScale.empty() && costRow == 0;
  for (int j = 1; j <= e.activeColumns; ++j) {
    int s = e.columnStatus[j];
    double dj = d[j];
    if (s == kFixed) continue;
    const double tolerance = own ? PriceTolerance(e, j) : e.reducedCostTol;
    if (s == kFreeAtZero) {
      if (std::fabs(dj) > tolerance) return j;
      continue;
    }
    if (!((s == kAtLower && dj > 0) || (s == kAtUpper && dj < 0))) continue;
    if (own && std::fabs(dj) <= tolerance) continue;
    double score = std::fabs(dj);
    if (e.primalWeighted) score /= std::sqrt(e.primalWeights[j] + 1);
    if (score > bestScore) {
      bestScore = score;
      bestAbs = std::fabs(dj);
      best = j;
    }
  }
  return own || bestAbs > e.reducedCostTol ? best : 0;
}

bool BasisAtBound(const SimplexEngine& e) {
  for (int i = 1; i <= e.m; ++i) {
    double lo, up;
    BasicBounds(e, i, lo, up);
    double v = e.tableau[i][0];
    if (v == lo || v == up) return true;
  }
  return false;
}

double Normalised(double a, double pivot) {
  double v = a / pivot;
  return std::fabs(v) <= kTiny ? 0.0 : v;
}

// Fills e.columnOfLabel: the column of each nonbasic variable, 0 for the basic ones.
void MapColumnsByLabel(SimplexEngine& e) {
  IntVector& columnOf = e.columnOfLabel;
  columnOf.assign(e.n + e.m + 1, 0);
  for (int j = 1; j <= e.n; ++j) {
    int k = e.columnHeading[j];
    if (k >= static_cast<int>(columnOf.size())) columnOf.resize(k + 1, 0);
    columnOf[k] = j;
  }
}

// Exact tie between rows r1 (found first) and r2 in column q: the lexicographic rule. The rows
// are told apart by the column of smallest label, below both rows' labels, where they differ;
// scanning the labels upward from 1 (through e.columnOfLabel) stops at the first such column.
int BreakTie(const SimplexEngine& e, int r1, int r2, int q, double d) {
  const Vector& a = e.tableau[r1];
  const Vector& b = e.tableau[r2];
  const IntVector& columnOf = e.columnOfLabel;
  const int end = std::min({e.rowHeading[r1], e.rowHeading[r2], static_cast<int>(columnOf.size())});
  for (int k = 1; k < end; ++k) {
    int j = columnOf[k];
    if (j == 0 || j == q) continue;
    double x = Normalised(a[j], a[q]), y = Normalised(b[j], b[q]);
    if (x != y) return (d > 0) == (x < y) ? r1 : r2;
  }
  bool firstLarger = e.rowHeading[r1] > e.rowHeading[r2];
  return (d > 0) == firstLarger ? r1 : r2;
}

// Leaving row (> 0), minus the column for a bound flip (< 0), or 0 when unbounded.
int RatioTest(SimplexEngine& e, int q, int costRow) {
  const double d = e.tableau[costRow][q];
  const double tolerance = ColumnPivotTolerance(e, q);
  int bestRow = 0;
  double bestRatio = kInf;
  int bestLeaving = kAtLower;
  bool mapped = false;  // e.columnOfLabel, filled at the first tie
  for (int i = 1; i <= e.m; ++i) {
    double a = e.tableau[i][q];
    if (std::fabs(a) <= tolerance) continue;
    double lo, up;
    BasicBounds(e, i, lo, up);
    bool towardLower = (a > 0) == (d > 0);
    double target = towardLower ? lo : up;
    if (!Finite(target)) continue;
    double value = e.tableau[i][0];
    double ratio = (towardLower ? value - target : target - value) / std::fabs(a);
    if (ratio < 0) ratio = 0;
    int leaving = towardLower ? kAtLower : kAtUpper;
    if (bestRow == 0 || ratio < bestRatio) {
      bestRow = i;
      bestRatio = ratio;
      bestLeaving = leaving;
    } else if (ratio == bestRatio) {
      if (!mapped) {
        MapColumnsByLabel(e);
        mapped = true;
      }
      int winner = BreakTie(e, bestRow, i, q, d);
      if (winner == i) {
        bestRow = i;
        bestLeaving = leaving;
      }
    }
  }
  int k = e.columnHeading[q];
  double lo = VariableLower(e, k), up = VariableUpper(e, k);
  if (Finite(lo) && Finite(up)) {
    double distance = up - lo;
    if (distance < bestRatio || (distance == bestRatio && !BasisAtBound(e))) {
      e.leavingBound = e.columnStatus[q] == kAtUpper ? kAtLower : kAtUpper;
      return -q;
    }
  }
  if (bestRow == 0) return 0;
  e.leavingBound = bestLeaving;
  return bestRow;
}

// Value a variable takes at the given bound.
double BoundValue(const SimplexEngine& e, int k, int bound) {
  if (IsSlack(e, k)) return bound == kAtUpper && Finite(SlackRange(e, k)) ? SlackRange(e, k) : 0.0;
  return bound == kAtUpper ? e.upper[k] : e.lower[k];
}

// Adds to the dual weight of each of kRows rows the squares of its entries in the weighted
// columns. Each row's sum runs in column order as one chain of additions; the rows' chains go side
// by side so that they overlap.
template <int kRows>
void AddDualWeightBlock(const Matrix& t, Vector& w, const int* rows, const IntVector& columns) {
  const double* a[kRows];
  double sum[kRows];
  for (int k = 0; k < kRows; ++k) {
    a[k] = t[rows[k]].data();
    sum[k] = w[rows[k]];
  }
  for (int j : columns)
    for (int k = 0; k < kRows; ++k) sum[k] += a[k][j] * a[k][j];
  for (int k = 0; k < kRows; ++k) w[rows[k]] = sum[k];
}

void AddDualWeights(SimplexEngine& e, const IntVector& rows, const IntVector& columns) {
  const int* next = rows.data();
  size_t left = rows.size();
  for (; left >= 8; left -= 8, next += 8) AddDualWeightBlock<8>(e.tableau, e.dualWeights, next, columns);
  if (left >= 4) {
    AddDualWeightBlock<4>(e.tableau, e.dualWeights, next, columns);
    left -= 4;
    next += 4;
  }
  if (left >= 2) {
    AddDualWeightBlock<2>(e.tableau, e.dualWeights, next, columns);
    left -= 2;
    next += 2;
  }
  if (left == 1) AddDualWeightBlock<1>(e.tableau, e.dualWeights, next, columns);
}

// row[j] -= factor * pivotRow[j] for j < count. Also built for processors with AVX2, which take
// four entries an instruction: the same products and differences (no fused multiply-add), so the
// same results.
__attribute__((target_clones("avx2", "default"))) void SubtractMultiple(double* __restrict row,
                                                                       const double* __restrict pivotRow,
                                                                       double factor, int count) {
  for (int j = 0; j < count; ++j) row[j] -= factor * pivotRow[j];
}

// weight[j] += row[j] * row[j] where mask[j] is all ones, for j < count; elsewhere +0 is added,
// which leaves a weight (never -0) as it was. Also built for processors with AVX2: the same
// products and sums, four entries an instruction.
__attribute__((target_clones("avx2", "default"))) void AddSquaresWhereMasked(double* __restrict weight,
                                                                            const double* __restrict row,
                                                                            const uint64_t* __restrict mask,
                                                                            int count) {
  for (int j = 0; j < count; ++j)
    weight[j] += std::bit_cast<double>(std::bit_cast<uint64_t>(row[j] * row[j]) & mask[j]);
}

void Pivot(SimplexEngine& e, int lastRow, int r, int q, int weightMode, bool phase1) {
  Matrix& t = e.tableau;
  const int n = e.n;
  ++e.iterations;
  // Column 0 moves in every row that is kept up to date, the phase-1 row included.
  const int valueRows = phase1 ? std::max(lastRow, e.m + 1) : lastRow;
  if (r < 0) {  // bound flip of column q
    int k = e.columnHeading[q];
    double from = NonbasicValue(e, q);
    e.columnStatus[q] = e.leavingBound;
    double to = NonbasicValue(e, q);
    if (!IsSlack(e, k)) e.point[k] = to;
    double delta = to - from;
    for (int i = 0; i <= valueRows; ++i)
      if (std::fabs(t[i][q]) > kTiny) t[i][0] -= t[i][q] * delta;
    return;
  }
  double entering = NonbasicValue(e, q);
  if (entering != 0)
    for (int i = 0; i <= valueRows; ++i)
      if (std::fabs(t[i][q]) > kTiny) t[i][0] += t[i][q] * entering;
  int leaving = e.rowHeading[r];
  double leaveValue = BoundValue(e, leaving, e.leavingBound);
  if (!IsSlack(e, leaving)) e.point[leaving] = leaveValue;
  t[r][0] -= leaveValue;
  int status = e.leavingBound;
  if (IsSlack(e, leaving) && !Finite(SlackRange(e, leaving))) status = kAtLower;
  if (!IsSlack(e, leaving) && e.lower[leaving] == e.upper[leaving]) status = kFixed;
  e.columnStatus[q] = status;

  const double p = 1.0 / t[r][q];
  Vector& pr = t[r];
  // Every other row changes only in the pivot row's nonzero columns: list them once, with their
  // values, and keep the row with only those entries (zeros elsewhere, column q included). A
  // dense pivot row is applied over the whole row, which the compiler vectorises; subtracting a
  // zero product leaves an entry as it was. The lists are filled without a branch per column.
  IntVector& columns = e.pivotColumns;
  Vector& values = e.pivotValues;
  Vector& full = e.pivotRowDense;
  columns.resize(static_cast<size_t>(n) + 1);
  values.resize(static_cast<size_t>(n) + 1);
  full.resize(static_cast<size_t>(n) + 1);
  int* listed = columns.data();
  double* listedValue = values.data();
  double* kept = full.data();
  double* scaled = pr.data();
  int entries = 0;
  for (int j = 0; j <= n; ++j) {
    const double v = scaled[j] * p;
    const bool nonzero = (j != q) & (std::fabs(v) > kTiny);
    scaled[j] = v;  // column q's entry becomes p after the elimination
    listed[entries] = j;
    listedValue[entries] = v;
    kept[j] = nonzero ? v : 0.0;
    entries += nonzero;
  }
  const bool dense = 3 * entries > n;
  auto eliminate = [&](int i) {
    Vector& row = t[i];
    double aiq = row[q];
    if (std::fabs(aiq) <= kTiny) return false;
    if (dense) {
      SubtractMultiple(row.data(), full.data(), aiq, n + 1);
    } else {
      for (int c = 0; c < entries; ++c) row[listed[c]] -= aiq * listedValue[c];
    }
    row[q] = -aiq * p;
    return true;
  };
  eliminate(0);
  // The weights grow in the columns the cost row prices as attractive. Rows 1..m all see the
  // same cost row: row 0 is already updated, row m+1 is updated last.
  IntVector& weighted = e.weightedColumns;
  weighted.clear();
  if (weightMode) {
    // Read along the rows in step (the pivot row's kept copy is zero where it has no entry).
    const double* cost = t[phase1 ? e.m + 1 : 0].data();
    const double limit = -e.reducedCostTol;
    weighted.resize(n);
    std::vector<uint64_t>& mask = e.weightedMask;
    mask.assign(static_cast<size_t>(n) + 1, 0);
    int count = 0;
    for (int j = 1; j <= n; ++j) {
      const bool weighs = (kept[j] != 0.0) & (cost[j] < limit);
      weighted[count] = j;
      mask[j] = weighs ? ~uint64_t{0} : 0;
      count += weighs;
    }
    weighted.resize(count);
  }
  // Many weighted columns: every row's squares are added over the whole row under the mask, which
  // the compiler vectorises, rather than column by column through the list.
  const bool denseWeights = 3 * static_cast<int>(weighted.size()) > n;
  IntVector& dualRows = e.weightedRows;
  dualRows.clear();
  for (int i = 1; i <= lastRow; ++i) {
    if (i == r || !eliminate(i) || i > e.m || weighted.empty()) continue;
    if (weightMode == 1) {
      const Vector& row = t[i];
      if (denseWeights)
        AddSquaresWhereMasked(e.primalWeights.data(), row.data(), e.weightedMask.data(), n + 1);
      else
        for (int j : weighted) e.primalWeights[j] += row[j] * row[j];
    } else {
      dualRows.push_back(i);
    }
  }
  if (!dualRows.empty()) AddDualWeights(e, dualRows, weighted);
  if (phase1 && lastRow < e.m + 1) eliminate(e.m + 1);
  pr[q] = p;
  std::swap(e.columnHeading[q], e.rowHeading[r]);
}

// Negates column j in rows 0..m+1.
void NegateColumn(SimplexEngine& e, int j) {
  for (int i = 0; i <= e.m + 1; ++i) e.tableau[i][j] = -e.tableau[i][j];
}

void NegateRow(SimplexEngine& e, int i) {
  for (double& v : e.tableau[i]) v = -v;
}

// Bookkeeping after a pivot on row r whose basic variable was artificial; the row's slack now
// labels column q.
void ArtificialLeft(SimplexEngine& e, int r, int q) {
  e.artificial[r] = 0;
  char rel = e.kinds[r].relation;
  if (rel == kEqual) {
    int last = e.activeColumns;
    for (int i = 0; i <= e.m + 1; ++i) {
      double moved = -e.tableau[i][q];
      e.tableau[i][q] = e.tableau[i][last];
      e.tableau[i][last] = moved;
    }
    std::swap(e.columnHeading[q], e.columnHeading[last]);
    std::swap(e.columnStatus[q], e.columnStatus[last]);
    std::swap(e.primalWeights[q], e.primalWeights[last]);
    e.columnStatus[last] = kFixed;
    --e.activeColumns;
  } else if (rel == kGreater) {
    e.tableau[e.m + 1][q] += 1;
    NegateColumn(e, q);
  }
}

int PrimalStart(SimplexEngine& e) {
  const int n = e.n, m = e.m;
  if (n < 1 || m < 0) return kTooLarge;
  Matrix& t = e.tableau;
  for (int j = 1; j <= n; ++j) {
    double lo = e.lower[j], up = e.upper[j], x = e.point[j], v;
    int s;
    if (lo == up) { s = kFixed; v = lo; }
    else if (Finite(lo) && !Finite(up)) { s = kAtLower; v = lo; }
    else if (!Finite(lo) && Finite(up)) { s = kAtUpper; v = up; }
    else if (!Finite(lo) && !Finite(up)) { s = kFreeAtZero; v = 0; }
    else if (2 * x <= lo + up) { s = kAtLower; v = lo; }
    else { s = kAtUpper; v = up; }
    e.columnStatus[j] = s;
    e.point[j] = v;
    if (std::fabs(v) > kTiny)
      for (int i = 0; i <= m; ++i) t[i][0] -= t[i][j] * v;
  }
  for (int i = 1; i <= m; ++i) {
    RowKind& kind = e.kinds[i];
    double b = e.savedTableau[i][0];  // the row's right-hand side as set up
    if (kind.relation == kFreeRow) {
      e.activityBase[i] = b;
      e.activitySign[i] = -1;
      continue;
    }
    if (t[i][0] < 0) {
      NegateRow(e, i);
      if (kind.relation == kLess) kind.relation = kGreater;
      else if (kind.relation == kGreater) kind.relation = kLess;
      ++kind.flips;
    }
    double sign = (kind.flips % 2) ? -1.0 : 1.0;
    // The slack of a '<' row is what the row leaves below its right-hand side; of a '>' row the
    // surplus above it.
    e.activityBase[i] = b;
    e.activitySign[i] = kind.relation == kLess ? -sign : sign;
    if (kind.relation == kEqual) e.activitySign[i] = 0;
    if (kind.relation == kLess && Finite(e.rowRange[i]) && e.rowRange[i] < t[i][0]) {
      // Below the lower end of its range: the row starts as a surplus row on that end.
      t[i][0] -= e.rowRange[i];
      kind.relation = kGreater;
      e.activityBase[i] = b - e.rowRange[i];
      e.activitySign[i] = 1;
    }
  }
  Vector& w = t[m + 1];
  std::fill(w.begin(), w.end(), 0.0);
  for (int i = 1; i <= m; ++i) {
    char rel = e.kinds[i].relation;
    if (rel != kEqual && rel != kGreater) continue;
    for (int k = 0; k <= n; ++k) w[k] += t[i][k];
  }
  return kSolved;
}

int WeightMode(const SimplexEngine& e) { return e.primalWeighted ? 1 : 0; }

int Phase1(SimplexEngine& e) {
  std::fill(e.primalWeights.begin(), e.primalWeights.end(), 0.0);
  for (int i = 1; i <= e.m; ++i) e.artificial[i] = e.kinds[i].relation == kFreeRow ? 0 : 1;
  for (;;) {
    int q = Price(e, e.m + 1);
    if (!q) return kSolved;
    int r = RatioTest(e, q, e.m + 1);
    if (r == 0) return kUnbounded;
    Pivot(e, e.m, r, q, WeightMode(e), true);
    if (r > 0 && e.artificial[r]) ArtificialLeft(e, r, q);
    SimplexExtractPoint(e);  // the phase-1 verdict measures the rows at the display point
    if (int s = SimplexReportIteration(e)) return s;
  }
}

int DropArtificials(SimplexEngine& e) {
  for (int i = 1; i <= e.m; ++i) {
    if (!e.artificial[i]) continue;
    char rel = e.kinds[i].relation;
    if (rel == kLess) {
      e.artificial[i] = 0;
    } else if (rel == kEqual) {
      int q = 0;
      double best = e.pivotTol;
      for (int j = 1; j <= e.activeColumns; ++j)
        if (std::fabs(e.tableau[i][j]) > best) {
          best = std::fabs(e.tableau[i][j]);
          q = j;
        }
      if (!q) continue;
      e.leavingBound = kAtLower;
      Pivot(e, e.m, i, q, 0, true);
      ArtificialLeft(e, i, q);
      if (int s = SimplexReportIteration(e)) return s;
    } else if (rel == kGreater) {
      NegateRow(e, i);
      e.artificial[i] = 0;
    }
  }
  return kSolved;
}

int Phase2(SimplexEngine& e) {
  std::fill(e.primalWeights.begin(), e.primalWeights.end(), 0.0);
  std::fill(e.tableau[e.m + 1].begin(), e.tableau[e.m + 1].end(), 0.0);
  for (;;) {
    int q = Price(e, 0);
    if (!q) return kSolved;
    int r = RatioTest(e, q, 0);
    if (r == 0) {
      e.rayColumn = q;
      return kUnbounded;
    }
    Pivot(e, e.m, r, q, WeightMode(e), false);
    if (int s = SimplexReportIteration(e)) return s;
  }
}

}  // namespace

double ColumnPivotTolerance(const SimplexEngine& e, int q) {
  double largest = 0;
  for (int i = 1; i <= e.m; ++i) largest = std::max(largest, std::fabs(e.tableau[i][q]));
  return std::max(e.pivotTol * std::min(1.0, largest), kTiny);
}

double NonbasicValue(const SimplexEngine& e, int j) {
  int k = e.columnHeading[j];
  int s = e.columnStatus[j];
  if (s == kFreeAtZero) return 0.0;
  if (IsSlack(e, k)) return s == kAtUpper && Finite(SlackRange(e, k)) ? SlackRange(e, k) : 0.0;
  return s == kAtUpper ? e.upper[k] : e.lower[k];
}

void SimplexExtractPoint(SimplexEngine& e) {
  for (int j = 1; j <= e.n; ++j)
    if (e.columnHeading[j] <= e.n) e.displayPoint[e.columnHeading[j]] = e.point[e.columnHeading[j]];
  for (int i = 1; i <= e.m; ++i)
    if (e.rowHeading[i] <= e.n) e.displayPoint[e.rowHeading[i]] = e.tableau[i][0];
}

void SimplexFinalizePoint(SimplexEngine& e) {
  for (int i = 1; i <= e.m; ++i)
    if (e.rowHeading[i] <= e.n) e.point[e.rowHeading[i]] = e.tableau[i][0];
  for (int j = 1; j <= e.activeColumns; ++j) {
    double& d = e.tableau[0][j];
    int s = e.columnStatus[j];
    if ((s == kAtLower && d > 0 && d <= e.reducedCostTol) || (s == kAtUpper && d < 0 && -d <= e.reducedCostTol))
      d = 0;
  }
}

void SimplexPivot(SimplexEngine& e, int lastRow, int r, int q, int weightMode, bool phase1) {
  Pivot(e, lastRow, r, q, weightMode, phase1);
}

void SimplexReadTolerances(SimplexEngine& e) {
  SimplexEngine::OptionTolerances& o = e.optionTolerances;
  if (!o.read && e.host.getDoubleOption) {
    double value = 0;
    if (e.host.getDoubleOption(e.context, &value, 0)) o.feasibility = value;
    if (e.host.getDoubleOption(e.context, &value, 7)) o.reducedCost = value;
    if (e.host.getDoubleOption(e.context, &value, 6)) o.pivot = value;
    o.read = true;
  }
  e.feasibilityTol = o.feasibility * e.toleranceFactor;
  e.reducedCostTol = o.reducedCost * e.toleranceFactor;
  e.pivotTol = o.pivot * e.toleranceFactor;
}

int SimplexPrimal(SimplexEngine& e) {
  SimplexReadTolerances(e);
  if (int s = PrimalStart(e)) return s;
  e.iterations = 0;
  e.rayColumn = e.infeasibleRow = 0;
  for (int j = 1; j <= e.n; ++j) e.columnHeading[j] = j;
  for (int i = 1; i <= e.m; ++i) e.rowHeading[i] = e.n + i;
  SimplexExtractPoint(e);
  e.activeColumns = e.n;
  int status = Phase1(e);
  if (status == kSolved) {
    if (!SimplexPhase1Feasible(e)) status = kInfeasible;
    else if (!(status = DropArtificials(e))) status = Phase2(e);
  }
  SimplexFinalizePoint(e);
  return status;
}

int SimplexReoptimize(SimplexEngine& e, const Vector* g) {
  if (e.n < 1 || e.m < 0) return kTooLarge;
  for (int i = 1; i <= e.m; ++i)
    if (e.rowHeading[i] <= e.n) e.point[e.rowHeading[i]] = e.tableau[i][0];
  for (int j = 1; j <= e.n; ++j) {
    int k = e.columnHeading[j];
    if (k <= e.n) e.point[k] = NonbasicValue(e, j);
  }
  if (g) {
    const Vector& grad = *g;
    Vector& cost = e.tableau[0];
    cost[0] = grad[0];
    for (int j = 1; j <= e.n; ++j) {
      int k = e.columnHeading[j];
      double c = k <= e.n ? -grad[k] : 0.0;
      for (int i = 1; i <= e.m; ++i) {
        int b = e.rowHeading[i];
        if (b > e.n || std::fabs(grad[b]) <= kTiny || std::fabs(e.tableau[i][j]) <= kTiny) continue;
        c += e.tableau[i][j] * grad[b];
      }
      cost[j] = c;
    }
  }
  int status = Phase2(e);
  SimplexFinalizePoint(e);
  return status;
}

}  // namespace simplex
