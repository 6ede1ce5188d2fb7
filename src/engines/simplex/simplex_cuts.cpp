// Knapsack cover cuts and Gomory mixed-integer cuts. Both are derived in model units, where
// integer variables and the slacks of integral rows take integral values, and stored scaled.
#include "engines/simplex/simplex_cuts.h"

#include <cmath>

#include "engines/simplex/simplex_dual.h"
#include "engines/simplex/simplex_primal.h"
#include "engines/simplex/simplex_scaling.h"
#include "engines/simplex/simplex_setup.h"
#include "engines/simplex/simplex_snapshot.h"
#include "engines/simplex/simplex_status.h"

namespace simplex {

namespace {

// A bound of plus or minus kInf means there is no bound on that side. NaN also counts as not
// finite, because the comparison fails for it.
bool Finite(double v) { return std::fabs(v) < kInf; }

// The fraction is measured upwards from the floor, so a value just below an integer passes only
// through the snapping in FractionalPart.
bool Integral(double x, double precision) { return FractionalPart(x) < precision; }

// Model units per scaled unit of variable k (a model variable or a slack).
double VariableScale(const SimplexEngine& e, int k) {
  // Scaling exponents are powers of two, and empty vectors mean the model was not scaled.
  if (k <= e.n) return e.columnExponents.empty() ? 1.0 : std::ldexp(1.0, e.columnExponents[k]);
  int row = k - e.n;
  // Cut rows lie beyond m0 and have no exponent. Their slacks are already in model units, hence
  // the factor 1.
  return e.rowExponents.empty() || row > e.m0 ? 1.0 : std::ldexp(1.0, e.rowExponents[row]);
}

bool IsIntegerVar(const SimplexEngine& e, int j) { return !e.integerType.empty() && e.integerType[j] != 0; }

struct ModelView {
  Matrix a;  // set-up tableau in model units
  Vector x, lower, upper;
};

// Works on copies, so the engine keeps its scaled data and a pass can add rows while still reading
// the coefficients and point it started from.
ModelView ModelUnits(SimplexEngine& e) {
  ModelView v;
  v.a = e.savedTableau;
  SimplexUnscaleTableau(e, v.a);
  v.x = e.point;
  v.lower = e.lower;
  v.upper = e.upper;
  SimplexUnscaleX(e, v.x);
  SimplexUnscaleX(e, v.lower);
  SimplexUnscaleX(e, v.upper);
  return v;
}

// Writes the cover cut sum(coefficient x) <= rhs (model units, +-1 coefficients) into the next
// cover row of the set-up tableau.
void AddCoverRow(SimplexEngine& e, const std::vector<std::pair<int, int>>& terms, double rhs) {
  const int b = e.m0 + e.coverCuts + 1;
  Vector& row = e.savedTableau[b];
  std::fill(row.begin(), row.end(), 0.0);
  // A model value is scale times the scaled value, so the coefficient takes the factor and the
  // right-hand side stays in model units.
  for (auto [j, c] : terms) row[j] = c * VariableScale(e, j);
  row[0] = rhs;
  e.savedKinds[b] = RowKind{0, kLess};
  e.rowRange[b] = kInf;
  // Equal to row[0], which makes the row's constant (right-hand side minus column 0) zero.
  e.rightHandSide[b] = rhs;
  e.rowLower[b] = -kInf;
  e.rowUpper[b] = rhs;
  ++e.coverCuts;
}

// One side of a row as sum(c x) <= w; adds its violated cover cut. False when the row's
// variables are not all binary items or the weights are not integral.
bool CoverFromSide(SimplexEngine& e, const ModelView& v, const Vector& c, double w) {
  if (!Finite(w) || !Integral(w, e.precision)) return false;
  long long capacity = std::llround(w);
  std::vector<int> items, weights;
  std::vector<double> profits;
  std::vector<char> complemented;
  long long total = 0;
  for (int j = 1; j <= e.n; ++j) {
    double a = c[j];
    if (std::fabs(a) < 1e-12) continue;
    bool binary = IsIntegerVar(e, j) && v.lower[j] == 0 && v.upper[j] == 1;
    if (!binary || !Integral(std::fabs(a), e.precision) || std::fabs(a) > 1e9) return false;
    long long weight = std::llround(std::fabs(a));
    bool comp = a < 0;
    // A negative weight is removed by substituting 1 - x for x, which adds its magnitude to the
    // capacity.
    if (comp) capacity += weight;
    items.push_back(j);
    weights.push_back(static_cast<int>(weight));
    // The profit is the item's distance from 1, taken after the substitution.
    profits.push_back(comp ? v.x[j] : 1 - v.x[j]);
    complemented.push_back(comp);
    total += weight;
  }
  const int k = static_cast<int>(items.size());
  // When all items fit together there is no cover.
  if (k == 0 || total <= capacity || capacity < 0) return false;
  long long knapsack = total - capacity - 1;
  // Bounds the memory and time of the dynamic programme, whose table has this many entries.
  if ((k + 1LL) * (knapsack + 1) > kMaxKnapsackTable) return false;
  std::vector<int> out;
  double f = KnapsackSelect(out, weights, profits, static_cast<int>(knapsack), k);
  // f sums the distances from 1 over the cover, so the point breaks the cut exactly when f is
  // below 1; the margin ignores violations that are only rounding.
  if (!(f > 0 && f < 1 - 1e-6)) return false;
  std::vector<std::pair<int, int>> terms;
  int plain = 0;
  for (int l = 0; l < k; ++l) {
    if (!out[l]) continue;
    terms.push_back({items[l], complemented[l] ? -1 : 1});
    if (!complemented[l]) ++plain;
  }
  // Each complemented item contributes 1 - x, and moving those ones to the right turns (cover size
  // - 1) into (plain items - 1).
  AddCoverRow(e, terms, plain - 1);
  return true;
}

// Adds the violated cover cuts of one pass; the number added. Each row f0 + a x within
// [lo, hi] gives the sides a x <= hi - f0 and -a x <= f0 - lo.
int CoverPass(SimplexEngine& e) {
  ModelView v = ModelUnits(e);
  Vector lo = e.rowLower, hi = e.rowUpper, rhs = e.rightHandSide;
  SimplexUnscaleRows(e, lo);
  SimplexUnscaleRows(e, hi);
  SimplexUnscaleRows(e, rhs);
  int added = 0;
  for (int i = 1; i <= e.m0 && e.coverCuts < e.coverLimit; ++i) {
    const double f0 = rhs[i] - v.a[i][0];
    Vector c(e.n + 1, 0.0), negated(e.n + 1, 0.0);
    for (int j = 1; j <= e.n; ++j) {
      c[j] = v.a[i][j];
      negated[j] = -v.a[i][j];
    }
    if (Finite(hi[i]) && CoverFromSide(e, v, c, hi[i] - f0)) ++added;
    // The limit is tested again because the first side may have used the last free row.
    if (e.coverCuts < e.coverLimit && Finite(lo[i]) && CoverFromSide(e, v, negated, f0 - lo[i])) ++added;
  }
  return added;
}

}  // namespace

// Values within a relative 1e-7 of an integer count as that integer: 2.9999999 gives 0, not nearly
// 1. Otherwise the distance from the floor is returned, so -0.25 gives 0.75.
double FractionalPart(double x) {
  double r = std::floor(x + 0.5);
  if (std::fabs(r - x) < 1e-7 * (std::fabs(r) + 1)) return 0;
  return x - std::floor(x);
}

// Chooses the items to leave out, of greatest total profit within the capacity, and marks the
// remaining ones with 1 in `out`. The result is the profit of those remaining.
double KnapsackSelect(std::vector<int>& out, const std::vector<int>& weights, const std::vector<double>& profits,
                      int capacity, int items) {
  out.assign(items, 1);
  if (capacity <= 0) return 1.0;
  const size_t width = static_cast<size_t>(capacity) + 1;
  // Entry (l, c) is the best profit from the first l items weighing exactly c; -kInf marks a
  // weight that cannot be reached.
  std::vector<double> table(static_cast<size_t>(items + 1) * width, -kInf);
  auto at = [&](int l, int c) -> double& { return table[static_cast<size_t>(l) * width + c]; };
  for (int l = 0; l <= items; ++l) at(l, 0) = 0;
  for (int c = 1; c <= capacity; ++c)
    for (int l = 1; l <= items; ++l) {
      at(l, c) = at(l - 1, c);
      int rest = c - weights[l - 1];
      if (rest >= 0 && at(l - 1, rest) > -kInf && at(l - 1, rest) + profits[l - 1] > at(l, c))
        at(l, c) = at(l - 1, rest) + profits[l - 1];
    }
  int best = 0;
  double bestValue = 0;
  for (int c = 1; c <= capacity; ++c)
    if (at(items, c) > bestValue) {
      bestValue = at(items, c);
      best = c;
    }
  // Walks back through the table: a value that differs from the row above can only come from
  // taking item l. Exact comparison works because untaken entries are plain copies.
  for (int l = items, c = best; l >= 1; --l)
    if (at(l - 1, c) != at(l, c)) {
      out[l - 1] = 0;
      c -= weights[l - 1];
    }
  double left = 0;
  for (int l = 0; l < items; ++l)
    if (out[l]) left += profits[l];
  return left;
}

// Needs the solved point of the relaxation in e.point. It must run before Gomory cuts, since it
// rebuilds the working tableau from the set-up one, which does not hold them, and places its rows
// directly after the model rows.
int SimplexCoverCuts(SimplexEngine& e) {
  int status = kSolved;
  for (int pass = 1; pass <= e.coverPasses && e.coverCuts < e.coverLimit; ++pass) {
    if (CoverPass(e) == 0) break;
    e.m = e.m0 + e.coverCuts;
    e.tableau = e.savedTableau;
    e.kinds = e.savedKinds;
    status = SimplexPrimal(e);
    if (status == kSolved) SimplexRecomputeBasicValues(e);
    if (status != kSolved) break;
  }
  if (status != kSolved && e.coverCuts > 0) {
    // Take the cover cuts back and solve the node as it came.
    for (int b = e.m0 + 1; b <= e.m0 + e.coverCuts; ++b) {
      std::fill(e.savedTableau[b].begin(), e.savedTableau[b].end(), 0.0);
      e.savedKinds[b] = RowKind{};
    }
    e.coverCuts = 0;
    e.m = e.m0;
    e.tableau = e.savedTableau;
    e.kinds = e.savedKinds;
    status = SimplexPrimal(e);
    if (status == kSolved) SimplexRecomputeBasicValues(e);
  }
  return status;
}

// A slack is integral when the row's constant, finite bounds and coefficients are integers and its
// variables are integer. Call it once the cover cuts are in place, because their rows are flagged
// by count.
std::vector<char> SimplexRowIntegrality(SimplexEngine& e) {
  std::vector<char> flags(e.rowCapacity + 2, 0);
  ModelView v = ModelUnits(e);
  Vector lo = e.rowLower, hi = e.rowUpper;
  SimplexUnscaleRows(e, lo);
  SimplexUnscaleRows(e, hi);
  Vector rhs = e.rightHandSide;
  SimplexUnscaleRows(e, rhs);
  for (int i = 1; i <= e.m0; ++i) {
    bool integral = Integral(rhs[i] - v.a[i][0], e.precision);  // the row's constant
    if (Finite(lo[i]) && !Integral(lo[i], e.precision)) integral = false;
    if (Finite(hi[i]) && !Integral(hi[i], e.precision)) integral = false;
    for (int j = 1; j <= e.n && integral; ++j) {
      if (std::fabs(v.a[i][j]) < 1e-12) continue;
      if (!IsIntegerVar(e, j) || !Integral(v.a[i][j], e.precision)) integral = false;
    }
    flags[i] = integral;
  }
  // Cover rows have coefficients of +-1 on binary variables and an integer right-hand side.
  for (int i = e.m0 + 1; i <= e.m0 + e.coverCuts; ++i) flags[i] = 1;
  return flags;
}

// Returns 1 when the passes end normally and 0 when reoptimising failed and the state before that
// pass was put back.
int SimplexGomoryCuts(SimplexEngine& e, const std::vector<char>& rowIntegral) {
  const int passes = std::min(e.gomoryPasses, e.gomoryLimit);
  const int n = e.n;
  for (int pass = 1; pass <= passes && e.gomoryCuts < e.gomoryLimit; ++pass) {
    SnapshotPtr before = SimplexCaptureState(e);
    // Rows added during this pass are not used as sources for further cuts in it.
    const int rowsAtStart = e.m;
    int made = 0;
    for (int r = 1; r <= rowsAtStart && e.gomoryCuts < e.gomoryLimit && e.m + 1 <= e.rowCapacity; ++r) {
      const int basic = e.rowHeading[r];
      if (basic > n || !IsIntegerVar(e, basic)) continue;
      const double sb = VariableScale(e, basic);
      // Integrality holds only in model units: a scaled value of 0.625 with scale 4 is 2.5, so c
      // is 0.5.
      const double c = FractionalPart(e.tableau[r][0] * sb);
      // Rows too close to integral give cuts of poor numerical quality.
      if (c < std::max(e.precision, 1e-4) || c > 1 - 1e-4) continue;
      Vector cut(n + 1, 0.0);
      bool valid = true;
      for (int j = 1; j <= e.activeColumns && valid; ++j) {
        const double scaled = e.tableau[r][j];
        if (std::fabs(scaled) <= kTiny) continue;
        const int s = e.columnStatus[j], k = e.columnHeading[j];
        if (s == kFixed) continue;           // its value cannot move below this node
        if (s == kFreeAtZero) valid = false;  // no bound to measure from
        if (k > n && e.kinds[k - n].relation == kEqual) continue;
        const double sn = VariableScale(e, k);
        // Takes the coefficient to model units; at an upper bound the variable is measured
        // downwards from it, which reverses the sign.
        double g = scaled * sb / sn;
        const bool atUpper = s == kAtUpper;
        if (atUpper) g = -g;
        const bool integer = k <= n ? IsIntegerVar(e, k) : (k - n < static_cast<int>(rowIntegral.size()) && rowIntegral[k - n]);
        double coef;
        // With c = 0.4, an integer column with fraction 0.3 keeps 0.3 and one with 0.7 gets 0.4 *
        // 0.3 / 0.6 = 0.2; a continuous column with g = -0.6 gets 0.4.
        if (integer) {
          double f = FractionalPart(g);
          coef = f <= c ? f : c * (1 - f) / (1 - c);
        } else {
          coef = g > 0 ? g : c * std::fabs(g) / (1 - c);
        }
        if (atUpper) coef = -coef;
        if (std::fabs(coef) > e.precision) cut[j] = -coef * sn;
      }
      if (!valid) continue;
      const int b = e.m + 1;
      // The cut says the weighted moves off the bounds total at least c. Stored as a <= row, its
      // basic slack starts at -c, and the dual method has to repair that.
      cut[0] = -c;
      e.tableau[b] = cut;
      e.kinds[b] = RowKind{0, kLess};
      e.rowRange[b] = kInf;
      e.rightHandSide[b] = 0;
      e.rowLower[b] = -kInf;
      e.rowUpper[b] = kInf;
      e.rowHeading[b] = n + b;
      e.artificial[b] = 0;
      e.activityBase[b] = 0;
      e.activitySign[b] = 0;
      e.dualWeights[b] = 0;
      // Touches the row after the new one, so the tableau needs room for one row beyond
      // rowCapacity.
      std::fill(e.tableau[b + 1].begin(), e.tableau[b + 1].end(), 0.0);
      e.m = b;
      ++e.gomoryCuts;
      ++made;
    }
    if (made == 0) return 1;
    int status = SimplexDualReoptimize(e);
    if (status != kSolved) {
      SimplexApplyState(e, *before);
      return 0;
    }
  }
  return 1;
}

}  // namespace simplex
