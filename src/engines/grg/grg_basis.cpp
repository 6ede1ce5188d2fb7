// The GRG engine's basis: which rows bind, which variables are basic (solved for by the binding
// rows) and the inverse of their Jacobian block, the reduced gradient of the free variables,
// the phase-one objective while rows are violated, and the Kuhn-Tucker test.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engines/grg/grg_algorithm.h"

namespace grg {

namespace {

// Whether a row's value v lies within `tolerance` of `bound`, reckoned as the violation test
// reckons it (beyond bound + tolerance): a row off its bound by the tolerance to the last place
// was neither (|v - bound| <= tolerance failed by rounding where v <= bound + tolerance held), so
// it was left inactive and met, and every trial step from there broke it (gas-phase equilibrium in
// millions of moles: each search failed and the run ended with 2 at 31% above the optimum).
bool OnBound(double v, double bound, double tolerance) { return v >= bound - tolerance && v <= bound + tolerance; }

// Classifies the constrained rows into binding and inactive; a binding row's slack sits on the
// bound it touches.
void ClassifyRows(GrgState& s) {
  s.previousBinding = s.binding;
  s.binding.clear();
  s.inactive.clear();
  for (int i = 1; i < s.m; ++i) {
    const int p = s.n + i;
    s.x[p] = s.rows[i];
    if (s.rowType[i] == kFreeRow) continue;
    const double v = s.rows[i], tolerance = GrgTolerance(s, p);
    if (s.rowType[i] == kEqualityRow) {
      if (OnBound(v, s.lo[p], tolerance)) {
        s.x[p] = s.lo[p];
        s.binding.push_back(i);
      } else {
        s.inactive.push_back(i);
      }
    } else if (OnBound(v, s.hi[p], tolerance)) {
      s.x[p] = s.hi[p];
      s.binding.push_back(i);
    } else if (OnBound(v, s.lo[p], tolerance)) {
      s.x[p] = s.lo[p];
      s.binding.push_back(i);
    } else {
      s.inactive.push_back(i);
    }
  }
}

// The rows are classified before the run's first sizes: one whose bound is 0 is held to the
// precision as an absolute amount until then, and a row of -3.1E-7 over terms of 1E-6 passed for
// met. Once the sizes are known, such a row that misses its bound by more than its own tolerance
// is no longer binding (the tolerance of every other row only grows with the terms).
void ReleaseRowsMetOnlyAbsolutely(GrgState& s) {
  for (size_t k = s.binding.size(); k-- > 0;) {
    const int i = s.binding[k], p = s.n + i;
    const double bound = std::fabs(s.rows[i] - s.lo[p]) <= std::fabs(s.rows[i] - s.hi[p]) ? s.lo[p] : s.hi[p];
    if (bound != 0 || OnBound(s.rows[i], bound, GrgTolerance(s, p))) continue;
    s.x[p] = s.rows[i];
    s.binding.erase(s.binding.begin() + static_cast<std::ptrdiff_t>(k));
    s.inactive.push_back(i);
  }
  std::sort(s.inactive.begin(), s.inactive.end());
}

// The rows are classified before this build's Jacobian and sizes: at a run's first build a row's
// tolerance knows its value only, not its terms, whose rounding may widen it. A row that now lies
// within its tolerance of a bound is on that bound: phase one no longer counts it violated, and
// left inactive it stopped every trial that moved it further out, at a negative step (lot sizing in
// millions: a stock 1.5E-8 below 0 beside terms of 1E8; two such failed searches called feasible
// branch-and-bound subproblems infeasible).
void BindRowsNowOnBound(GrgState& s) {
  bool bound = false;
  for (size_t k = s.inactive.size(); k-- > 0;) {
    const int i = s.inactive[k], p = s.n + i;
    if (s.rowType[i] == kFreeRow) continue;
    const double tolerance = GrgTolerance(s, p);
    double on;
    if (OnBound(s.rows[i], s.hi[p], tolerance) && s.rowType[i] != kEqualityRow) on = s.hi[p];
    else if (OnBound(s.rows[i], s.lo[p], tolerance)) on = s.lo[p];
    else continue;
    s.x[p] = on;
    s.binding.push_back(i);
    s.inactive.erase(s.inactive.begin() + static_cast<std::ptrdiff_t>(k));
    bound = true;
  }
  if (bound) std::sort(s.binding.begin(), s.binding.end());
}

double Distance(const GrgState& s, int p) {
  double d = std::min(s.x[p] - s.lo[p], s.hi[p] - s.x[p]);
  if (d <= GrgTolerance(s, p)) return 0;
  return std::min(d, 1e10);
}

using WorkingRows = std::vector<std::vector<double>>;

// One Gauss-Jordan step of the working rows on (row, column).
void Pivot(WorkingRows& w, int row, int column) {
  const double pivot = w[row][column];
  for (double& v : w[row]) v /= pivot;
  for (size_t r = 0; r < w.size(); ++r) {
    if (static_cast<int>(r) == row || w[r][column] == 0) continue;
    const double f = w[r][column];
    for (size_t k = 1; k < w[r].size(); ++k) w[r][k] -= f * w[row][k];
  }
}

// The working rows [binding rows' Jacobian | -I] before any pivot, a row whose derivatives are all
// below 1 divided by the power of two at or below the largest: the pivot tolerances are absolute,
// and a share x / SUM(x) over amounts of 1E11, whose derivatives are 1E-11, would get its own
// slack for want of a pivot. The division is exact and, the slack block divided alike, leaves
// minus the inverse of the basis in the slack block.
WorkingRows StartRows(const GrgState& s) {
  const int n = s.n, nb = static_cast<int>(s.binding.size());
  WorkingRows w(nb, std::vector<double>(n + nb + 1, 0.0));
  for (int r = 0; r < nb; ++r) {
    double largest = 0;
    for (int j = 1; j <= n; ++j) {
      w[r][j] = s.fixed[j] ? 0.0 : s.jac[s.binding[r]][j];
      largest = std::max(largest, std::fabs(w[r][j]));
    }
    double unit = 1;
    if (largest > 0 && largest < 1) {
      int exponent = 0;
      std::frexp(largest, &exponent);
      unit = std::ldexp(1.0, exponent - 1);
    }
    for (int j = 1; j <= n; ++j) w[r][j] /= unit;
    w[r][n + 1 + r] = -1.0 / unit;
  }
  return w;
}

struct Pivots {
  std::vector<char> pivoted, used;
  std::vector<int> basicOfRow;
  Pivots(int nb, int n) : pivoted(nb, 0), used(n + 1, 0), basicOfRow(nb, 0) {}
};

// The relative difference between two pivot columns' largest entries below which they are equal
// for the basis's conditioning: differenced derivatives of a linear row differ from the row's
// coefficients by about 1E-9 of them.
constexpr double kPivotTie = 1e-6;

// Pivots every binding row, the columns chosen for size and for distance from their bounds; a
// row without a usable pivot takes its own slack, and so do all after it.
void ChooseFresh(GrgState& s, WorkingRows& w, Pivots& pv) {
  const int n = s.n, nb = static_cast<int>(s.binding.size());
  double reference = -1;
  bool slacksOnly = false;
  std::vector<double> colMax(n + 1, 0.0);
  std::vector<char> wasBasic(n + 1, 0);
  for (const int p : s.basic)
    if (p >= 1 && p <= n) wasBasic[p] = 1;
  for (int step = 0; step < nb; ++step) {
    GrgPoll(s);
    if (s.stop) return;
    int column = 0, row = -1;
    std::fill(colMax.begin(), colMax.end(), 0.0);
    double g = 0;
    if (!slacksOnly) {
      for (int j = 1; j <= n; ++j) {
        if (s.fixed[j] || pv.used[j]) continue;
        for (int r = 0; r < nb; ++r)
          if (!pv.pivoted[r]) colMax[j] = std::max(colMax[j], std::fabs(w[r][j]));
        g = std::max(g, colMax[j]);
      }
      if (reference < 0) reference = g;
      if (reference < 1e-10 || (g < 1e-4 * reference && g < 1e-4)) slacksOnly = true;
    }
    if (!slacksOnly) {
      double best = -1;
      for (int j = 1; j <= n; ++j)
        if (!s.fixed[j] && !pv.used[j] && s.distance[j] >= 10 * s.pre && colMax[j] > best) best = colMax[j], column = j;
      // Columns as large as the best but for the noise of their differences are one choice: the
      // basic variable of the last basis keeps its place among them. Chosen by that noise, two
      // species of a gas-phase equilibrium whose balance coefficients are both 2 took turns as
      // basic, every turn reset the quasi-Newton matrix, and the run crept to a stop 2E-5 short.
      if (column != 0 && !wasBasic[column])
        for (int j = 1; j <= n; ++j)
          if (wasBasic[j] && !s.fixed[j] && !pv.used[j] && s.distance[j] >= 10 * s.pre &&
              colMax[j] >= best * (1 - kPivotTie)) {
            column = j;
            break;
          }
      if (column == 0 || (best < 1e-4 && best < 1e-4 * g)) {
        column = 0;
        double far = -1;
        for (int j = 1; j <= n; ++j)
          if (!s.fixed[j] && !pv.used[j] && colMax[j] > 0.01 * g && s.distance[j] >= far) far = s.distance[j], column = j;
      }
      if (column == 0) slacksOnly = true;
    }
    if (slacksOnly) {
      for (int r = 0; r < nb; ++r)
        if (!pv.pivoted[r]) {
          row = r;
          break;
        }
      column = n + 1 + row;
    } else {
      double big = -1;
      for (int r = 0; r < nb; ++r)
        if (!pv.pivoted[r] && std::fabs(w[r][column]) > big) big = std::fabs(w[r][column]), row = r;
      pv.used[column] = 1;
    }
    Pivot(w, row, column);
    pv.pivoted[row] = 1;
    pv.basicOfRow[row] = column <= n ? column : n + s.binding[column - n - 1];
  }
}

// One basic variable per binding row and the inverse of their Jacobian block, by Gauss-Jordan
// over [binding rows' Jacobian | -I]: the slack block ends as minus the inverse. The basis is
// chosen afresh at every iteration: keeping the previous basic variables while their pivots
// pass the pivot tolerance keeps badly conditioned bases (a basic variable whose column fades
// away) and cost more evaluations than it saved in quasi-Newton updates; only among columns equal
// but for their differences' noise does the last basic variable keep its place (ChooseFresh).
void ChooseBasis(GrgState& s) {
  const int n = s.n, nb = static_cast<int>(s.binding.size());
  WorkingRows w = StartRows(s);
  Pivots pv(nb, n);
  ChooseFresh(s, w, pv);
  if (s.stop) return;
  for (int k = 0; k < nb; ++k)
    if (pv.basicOfRow[k] <= n) s.distance[pv.basicOfRow[k]] = 0;
  s.basic = pv.basicOfRow;
  s.binv.assign(nb, std::vector<double>(nb, 0.0));
  for (int k = 0; k < nb; ++k)
    for (int i = 0; i < nb; ++i) s.binv[k][i] = -w[k][n + 1 + i];
}

void SetBoundStatus(GrgState& s, int p) {
  const double tolerance = GrgTolerance(s, p);
  if (s.lo[p] == s.hi[p]) s.boundStatus[p] = 2;
  else if (s.x[p] - s.lo[p] <= tolerance) s.boundStatus[p] = -1;
  else if (s.hi[p] - s.x[p] <= tolerance) s.boundStatus[p] = 1;
  else s.boundStatus[p] = 0;
}

void RebuildSuperbasics(GrgState& s) {
  std::vector<char> isBasic(s.n + s.m + 1, 0);
  for (int p : s.basic) isBasic[p] = 1;
  std::vector<int> super, nonbasic;
  auto place = [&](int p) {
    if (isBasic[p]) return;
    SetBoundStatus(s, p);
    (s.distance[p] > 0 ? super : nonbasic).push_back(p);
  };
  for (int j = 1; j <= s.n; ++j) place(j);
  for (int i : s.binding) place(s.n + i);
  std::vector<int> previous(s.order.begin() + 1, s.order.begin() + 1 + s.superbasics);
  s.superbasics = static_cast<int>(super.size());
  s.order.assign(1, 0);
  s.order.insert(s.order.end(), super.begin(), super.end());
  s.order.insert(s.order.end(), nonbasic.begin(), nonbasic.end());
  s.basisChanged = previous != super;
}

}  // namespace

namespace {

// The size of row i's terms at a point (its variables x, its value): each variable's value times
// the row's derivative in it, and what they leave of the value (a constant, or the whole value
// where the derivatives are not known yet); `count` gains one for each term that is not 0.
double TermsAt(const GrgState& s, int i, const std::vector<double>& x, double value, int& count) {
  double linear = 0, terms = 0;
  count = 1;
  if (i < static_cast<int>(s.jac.size()))
    for (int j = 1; j <= s.n; ++j) {
      const double t = s.jac[i][j] * x[j];
      linear += t;
      terms += std::fabs(t);
      count += t != 0;
    }
  return terms + std::fabs(value - linear);
}

}  // namespace

double GrgTolerance(const GrgState& s, int p) {
  // A variable: the precision, relative to its size where that is below 1 (amounts of 5E-9 within
  // 1E-8 of 0 are not on their bound).
  if (p <= s.n) return s.pre * std::min(1.0, GrgSize(s, p));
  const int i = p - s.n;
  // The terms at the point, and at the start of the search, where the derivatives were taken: a
  // row that bends (25 - 4 x^2 - y^2 from 0 to its bound) shows its terms there.
  const double value = s.rows[i], lo = s.lo[p], hi = s.hi[p];
  const double bound = std::fabs(value - lo) <= std::fabs(value - hi) ? lo : hi;
  int count = 1;
  double terms = std::fabs(value), rounded = terms;
  if (s.builds > 0) {
    terms = rounded = TermsAt(s, i, s.x, value, count);
    if (static_cast<int>(s.x0.size()) > p) {
      int before = 0;
      const double atStart = TermsAt(s, i, s.x0, s.x0[p], before);
      if (atStart > rounded) rounded = atStart, count = before;
    }
  }
  // The precision, or the precision relative to the row where its bound and terms are smaller
  // than 1: a budget of 1E-6 held to 1E-8 may miss by 1%. A row whose bound is 0 has no size of
  // its own but its terms, which vanish near a vertex at the origin (held relative to them, a
  // step of 1E-8 away from it could not be restored): it takes its size, its terms over the
  // variables' sizes (1 before the first Jacobian). Never beneath what the rounding of the terms
  // explains (a few roundings per term of half the machine epsilon): a budget of 1E9 is computed
  // to 1E-7 at best and cannot be met to 1E-8.
  const double size = bound != 0 ? std::max({std::fabs(bound) < kInf ? std::fabs(bound) : 0.0, terms, kZero})
                      : s.size.empty() ? 1.0
                                       : std::max(GrgSize(s, p), kZero);
  const double rounding = 4 * count * 0.5 * std::numeric_limits<double>::epsilon() * rounded;
  return std::max(s.pre * std::min(1.0, size), rounding);
}

double GrgPositionSize(const GrgState& s, int p) {
  double size = std::fabs(s.x[p]);
  for (const double bound : {s.lo[p], s.hi[p]})
    if (std::fabs(bound) < kInf) size = std::max(size, std::fabs(bound));
  return size;
}

bool GrgRowViolated(const GrgState& s, int i) {
  const int p = s.n + i;
  const double tolerance = GrgTolerance(s, p);
  return s.rows[i] < s.lo[p] - tolerance || s.rows[i] > s.hi[p] + tolerance;
}

namespace {

// The variables' sizes as the difference steps read them (none before a run's first sizes).
std::vector<double> VariableSizes(const GrgState& s) {
  if (static_cast<int>(s.size.size()) <= s.n) return {};
  return std::vector<double>(s.size.begin(), s.size.begin() + s.n + 1);
}

// Whether the last Jacobian was taken at the current point, the same way (forward, or central after
// a failed search turned the run's differences central) and with difference steps of the same
// lengths (the same sizes): taken again it would be the same, and a restart after a failed search,
// which leaves the point where it was, spent a column of differences on each variable to learn
// nothing (Wood's function: 4 evaluations a restart). Where a variable's size has changed since
// (a decay's rate moved from 0 to 6.4E-7, differenced over 1E-6), the differences are taken again.
bool JacobianCurrent(const GrgState& s) {
  if (!s.jacobianAvailable || static_cast<int>(s.jacobianPoint.size()) != s.n + 1 ||
      s.jacobianCentral != s.centralFallback || s.jacobianSizes.empty() || s.jacobianSizes != VariableSizes(s))
    return false;
  for (int j = 1; j <= s.n; ++j)
    if (s.jacobianPoint[j] != s.x[j]) return false;
  return true;
}

}  // namespace

void GrgBuildBasis(GrgState& s) {
  ClassifyRows(s);
  ++s.builds;
  const double remembered = s.rows[s.m];
  if (JacobianCurrent(s)) {
    // The objective's row as the Jacobian gave it: phase one puts the violations' gradient there.
    for (int j = 1; j <= s.n; ++j) s.jac[s.m][j] = s.objGrad[j];
  } else {
    GrgJacobian(s);
    if (s.stop) return;
    s.jacobianPoint.assign(s.x.begin(), s.x.begin() + s.n + 1);
    s.jacobianCentral = s.centralFallback;
    s.jacobianSizes = VariableSizes(s);
  }
  if (s.violatedRows) s.rows[s.m] = remembered;
  const bool firstSizes = s.size.empty();
  GrgUpdateSizes(s);
  if (firstSizes) ReleaseRowsMetOnlyAbsolutely(s);
  BindRowsNowOnBound(s);
  for (int j = 1; j <= s.n; ++j) s.distance[j] = s.fixed[j] ? 0.0 : Distance(s, j);
  for (int i : s.binding) s.distance[s.n + i] = 0;
  ChooseBasis(s);
  if (s.stop) return;
  RebuildSuperbasics(s);
}

void GrgPhaseOneObjective(GrgState& s) {
  int count = 0;
  double sum = 0;
  std::vector<double> gradient(s.n + 1, 0.0);
  s.trueObjective = s.violatedRows ? s.trueObjective : s.rows[s.m];
  for (int i : s.inactive) {
    const int p = s.n + i;
    const double tolerance = GrgTolerance(s, p);
    if (s.rows[i] < s.lo[p] - tolerance) {
      ++count;
      sum += s.lo[p] - s.rows[i];
      for (int j = 1; j <= s.n; ++j) gradient[j] -= s.jac[i][j];
    } else if (s.rows[i] > s.hi[p] + tolerance) {
      ++count;
      sum += s.rows[i] - s.hi[p];
      for (int j = 1; j <= s.n; ++j) gradient[j] += s.jac[i][j];
    }
  }
  s.violatedRows = count;
  if (!count) return;
  s.rows[s.m] = sum;
  for (int j = 1; j <= s.n; ++j) s.jac[s.m][j] = gradient[j];
}

void GrgReducedGradient(GrgState& s) {
  const int nb = static_cast<int>(s.binding.size());
  s.prices.assign(nb, 0.0);
  for (int k = 0; k < nb; ++k) {
    if (s.basic[k] > s.n) continue;
    const double c = s.jac[s.m][s.basic[k]];
    for (int i = 0; i < nb; ++i) s.prices[i] += c * s.binv[k][i];
  }
  for (size_t q = 1; q < s.order.size(); ++q) {
    const int p = s.order[q];
    if (p <= s.n) {
      double r = s.jac[s.m][p];
      for (int i = 0; i < nb; ++i) r -= s.jac[s.binding[i]][p] * s.prices[i];
      s.reduced[p] = r;
    } else {
      const auto it = std::find(s.binding.begin(), s.binding.end(), p - s.n);
      s.reduced[p] = it == s.binding.end() ? 0.0 : s.prices[it - s.binding.begin()];
    }
  }
}

namespace {

// What turns position p's scaled quantities into the user's units while scaling is active: a
// value or a move times the position's scale; a derivative of the objective in p (a reduced
// gradient, the terms it is made of) times the objective's scale over p's. The optimality test is
// made in the user's units: judged in the scaled ones, a variable that starts at 0 (scale 1) beside
// variables in the ten thousands had its wrong-signed reduced gradient and its move excused by
// scaled sizes thousands of times smaller than the user's.
double PositionScale(const GrgState& s, int p) { return s.scalingActive ? s.scale[p] : 1.0; }
double GradientScale(const GrgState& s, int p) {
  return s.scalingActive ? s.scale[s.n + s.m] / s.scale[p] : 1.0;
}

// The size of the terms position p's reduced gradient is made of, in the user's units: for a
// variable its objective derivative and its binding rows' derivatives times their prices; for a
// binding row's slack (whose reduced gradient is the row's price) the basic variables' objective
// derivatives through the inverse.
double ReducedGradientTerms(const GrgState& s, int p) {
  const int nb = static_cast<int>(s.binding.size());
  double terms = 0;
  if (p <= s.n) {
    terms = std::fabs(s.jac[s.m][p]);
    for (int i = 0; i < nb && i < static_cast<int>(s.prices.size()); ++i)
      terms += std::fabs(s.jac[s.binding[i]][p] * s.prices[i]);
  } else {
    const auto it = std::find(s.binding.begin(), s.binding.end(), p - s.n);
    if (it == s.binding.end()) return 0;
    const auto i = static_cast<size_t>(it - s.binding.begin());
    for (int k = 0; k < nb && k < static_cast<int>(s.binv.size()); ++k)
      if (s.basic[k] <= s.n) terms += std::fabs(s.jac[s.m][s.basic[k]] * s.binv[k][i]);
  }
  return terms * GradientScale(s, p);
}

}  // namespace

bool GrgKuhnTuckerTest(GrgState& s) {
  if (s.violatedRows) {
    s.kuhnTuckerObjective = kInf;  // the row holds the sum of violations
    return false;
  }
  double a = 0, c = 0;
  for (int j = 1; j <= s.n; ++j) {
    const double f = PositionScale(s, j);
    a = std::max(a, std::fabs(s.x[j] * f));
    c = std::max(c, std::fabs((s.x[j] - s.previousPoint[j]) * f));
    s.previousPoint[j] = s.x[j];
  }
  // A last step that still changed the objective visibly may have more to give: the rates pass
  // below up to the square root of the precision times the largest, and at a precision of 1E-6 a
  // chemical equilibrium's free energy (-0.0478) stopped 2.7E-5 of its value short after such a step.
  const double f = s.rows[s.m], last = s.kuhnTuckerObjective;
  s.kuhnTuckerObjective = f;
  if (!(std::sqrt(s.pre) * (a + 1) > c)) return false;
  const double objectiveUnit = s.scalingActive ? s.scale[s.n + s.m] : 1.0;
  if (last < kInf && std::fabs(f - last) * objectiveUnit > GrgVisibleChange(s)) return false;
  return GrgMultipliersHold(s);
}

bool GrgMultipliersHold(const GrgState& s) {
  // Each rate is judged by the change it makes across its position's size, in the user's units:
  // a cost of 1E-9 a unit on amounts of 1E6 is no slope to ignore, a slope of 1 on a variable
  // whose size is 1E-9 is. The yardsticks, the largest such change and the change the user could
  // see, come from the positions that may move: one held on its bound by its rate's sign (a big-M
  // cost keeping A2 at 0) changes nothing, and beside its 1E9 the unit cost of a variable on
  // [0, 1000] would pass for no slope at all. Where no position can change the objective
  // visibly, the point is optimal whatever the signs.
  std::vector<char> held(s.n + 1, 0);
  for (size_t q = static_cast<size_t>(s.superbasics) + 1; q < s.order.size(); ++q) {
    const int p = s.order[q];
    if (p > s.n) continue;
    const int status = s.boundStatus[p];
    held[p] = s.fixed[p] || status == 2 || (status == -1 && s.reduced[p] >= 0) || (status == 1 && s.reduced[p] <= 0);
  }
  double g = 0, terms = 0;
  for (int j = 1; j <= s.n; ++j) {
    if (held[j]) continue;
    const double change = std::fabs(s.jac[s.m][j] * GradientScale(s, j)) * GrgUserSize(s, j);
    g = std::max(g, change);
    terms += change;
  }
  const double f = s.violatedRows ? s.trueObjective : s.rows[s.m];
  const double objectiveUnit = s.scalingActive ? s.scale[s.n + s.m] : 1.0;
  const double moved = std::fabs(f - s.startObjective) * objectiveUnit;
  const double visible = std::max(s.pre * std::max(terms, moved), s.objectiveRounding);
  if (g <= visible) return true;
  const double root = std::sqrt(s.pre), t = root * g;
  for (size_t q = 1; q < s.order.size(); ++q) {
    const int p = s.order[q];
    if (p > s.n && s.rowType[p - s.n] == kEqualityRow) continue;
    if (p <= s.n && s.fixed[p]) continue;
    const double size = GrgUserSize(s, p);
    const double d = s.reduced[p] * GradientScale(s, p) * size;
    const int status = s.boundStatus[p];
    if (status == 0 || status == 2) {
      if (std::fabs(d) > t) return false;
      continue;
    }
    // On a bound the wrong sign is excused only as far as the position's own terms explain it, and
    // by a change the user could not see.
    const double wrong = status == -1 ? -d : d;
    if (wrong > 0 && wrong > std::min(t, root * ReducedGradientTerms(s, p) * size + visible)) return false;
  }
  return true;
}

bool GrgRateResolved(const GrgState& s, int p, double rate, double noise) {
  return std::fabs(rate) * GradientScale(s, p) > noise * ReducedGradientTerms(s, p);
}

bool GrgOptimalOnlyFromFar(const GrgState& s) {
  // An objective the run took below the rounding of what it gained (1E-35 after a gain of 1) has
  // nothing left that its start's units or its own value could show.
  const double f = s.violatedRows ? s.trueObjective : s.rows[s.m];
  if (s.size.empty() || !(std::fabs(f) > 4 * std::numeric_limits<double>::epsilon() * std::fabs(f - s.startObjective)))
    return false;
  // The sizes a run started here would take: the variables' own numbers (a size the objective gave
  // a variable at 0 is taken only where they still say nothing), and the objective sized by its
  // value, as though the run had gained all of it.
  GrgState here = s;
  for (int j = 1; j <= s.n; ++j) {
    here.base[j] = s.x[j];
    if (GrgOwnSize(here, j) > 0 && j < static_cast<int>(here.startSize.size())) here.startSize[j] = 0;
  }
  here.startObjective = 0;
  GrgUpdateSizes(here);
  bool far = false;
  for (int j = 1; j <= s.n && !far; ++j) far = GrgUserSize(s, j) > kFarStart * GrgUserSize(here, j);
  return far && !GrgMultipliersHold(here);
}

}  // namespace grg
