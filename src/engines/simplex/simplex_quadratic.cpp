// Simplicial decomposition for a quadratic objective over linear constraints: a linear program
// with the gradient as costs gives a vertex, and a master problem built from objective values at
// the points and their midpoints (which fix a quadratic exactly) weighs the vertices.
#include "engines/simplex/simplex_quadratic.h"

#include <algorithm>
#include <cmath>

#include "engines/simplex/dense_factor.h"
#include "engines/simplex/simplex_host.h"
#include "engines/simplex/simplex_primal.h"
#include "engines/simplex/simplex_scaling.h"
#include "engines/simplex/simplex_status.h"

namespace simplex {

namespace {

// The set of points (0-based), their weights and the values at points and midpoints.
struct PointSet {
  std::vector<Vector> points;
  Vector weights;
  Matrix values;  // values[i][i] = f(p_i), values[i][j] = f((p_i + p_j) / 2)
  Vector master;  // the current master solution
  double predicted = 0;
  double predictedSize = 0;  // the sum of the magnitudes the prediction combines
  size_t size() const { return points.size(); }
  void Clear() {
    points.clear();
    weights.clear();
    values.clear();
  }
  void Erase(size_t k) {
    points.erase(points.begin() + k);
    weights.erase(weights.begin() + k);
    values.erase(values.begin() + k);
    for (Vector& row : values) row.erase(row.begin() + k);
  }
};

// Objective values carry rounding of about this size relative to their own magnitude (a few
// hundred roundings of the terms that make them up); a second difference of them is known only
// within it.
constexpr double kValueRounding = 1e-13;

int ObjectiveAt(SimplexEngine& e, const Vector& x, double& value) {
  Vector g(e.n + 1, 0.0);
  int s = SimplexObjectiveGradient(e, x, g, false);
  value = g[0];
  return s;
}

double Sense(const SimplexEngine& e) { return e.maximise ? -1.0 : 1.0; }

int TwoPoints(const SimplexEngine& e, const Matrix& v, Vector& w) {
  double a = v[0][0], b = v[0][1], c = v[1][1];
  double s = Sense(e) * (a / 4 - b + 3 * c / 4), q = Sense(e) * (c + a - 2 * b);
  if (q > 0 && s >= 0 && s <= q) {
    double u = s / q;
    if (std::fabs(u) < kTiny) w = {0, 1};
    else if (std::fabs(1 - u) < kTiny) w = {1, 0};
    else w = {u, 1 - u};
  } else {
    bool firstWorse = e.maximise ? a < c : a > c;
    w = firstWorse ? Vector{0, 1} : Vector{1, 0};
  }
  return kSolved;
}

int MasterSolve(const SimplexEngine& e, const PointSet& set, Vector& w) {
  const size_t k = set.size();
  const Matrix& v = set.values;
  if (k == 0) return kTooLarge;
  if (k == 1) {
    w = {1};
    return kSolved;
  }
  if (k == 2) return TwoPoints(e, v, w);
  const size_t c = k - 1;  // the reference point
  const int order = static_cast<int>(k - 1);
  DenseMatrix h(k, Vector(k, 0.0));
  Vector b(k, 0.0);
  for (size_t i = 0; i < c; ++i) {
    for (size_t j = 0; j < c; ++j) h[i + 1][j + 1] = Sense(e) * (v[i][j] - v[i][c] - v[j][c] + v[c][c]);
    b[i + 1] = Sense(e) * (v[i][i] - 4 * v[i][c] + 3 * v[c][c]) / 4;
  }
  // At unit size, so that the factor's pivot test is relative. A form flat along some direction (a
  // valley: (A1 - A2)^2 + A1 + A2) leaves h singular over three points or more: a small ridge added
  // to its diagonal sends the weights far along the flat direction, where the ratio test of
  // MasterUpdate drops the point that leaves the simplex first, as for any step out of it.
  double largest = 0;
  for (int i = 1; i <= order; ++i) largest = std::max(largest, std::fabs(h[i][i]));
  if (!(largest > 0)) return kMasterSingular;
  for (int i = 1; i <= order; ++i) {
    b[i] /= largest;
    for (int j = 1; j <= order; ++j) h[i][j] /= largest;
  }
  DenseMatrix factor = h;
  if (!LdlFactor(factor, order)) {
    factor = h;
    for (int i = 1; i <= order; ++i) factor[i][i] += 1e-9;
    if (!LdlFactor(factor, order)) return kMasterSingular;
  }
  LdlSolve(factor, order, b);
  w.assign(k, 0.0);
  double sum = 0;
  for (size_t i = 0; i < c; ++i) {
    w[i] = std::fabs(b[i + 1]) < kTiny ? 0.0 : b[i + 1];
    sum += w[i];
  }
  w[c] = std::fabs(1 - sum) < kTiny ? 0.0 : 1 - sum;
  return kSolved;
}

void Combine(const SimplexEngine& e, PointSet& set) {
  const size_t k = set.size();
  set.master.assign(e.n + 1, 0.0);
  for (size_t i = 0; i < k; ++i)
    for (int j = 1; j <= e.n; ++j) set.master[j] += set.weights[i] * set.points[i][j];
  double pred = 0, size = 0;
  for (size_t i = 0; i < k; ++i) {
    for (size_t j = i + 1; j < k; ++j) {
      const double term = 4 * set.weights[i] * set.weights[j] * set.values[i][j];
      pred += term;
      size += std::fabs(term);
    }
    const double term = set.weights[i] * (2 * set.weights[i] - 1) * set.values[i][i];
    pred += term;
    size += std::fabs(term);
  }
  set.predicted = pred;
  set.predictedSize = size;
}

int MasterUpdate(const SimplexEngine& e, PointSet& set) {
  Vector old = set.weights, w;
  for (;;) {
    if (int s = MasterSolve(e, set, w)) return s;
    bool negative = std::any_of(w.begin(), w.end(), [](double x) { return x < 0; });
    if (!negative) break;
    size_t drop = set.size();
    double best = kInf;
    for (size_t i = 0; i < set.size(); ++i)
      if (w[i] < old[i]) {
        double ratio = old[i] / (old[i] - w[i]);
        if (ratio < best) {
          best = ratio;
          drop = i;
        }
      }
    if (drop == set.size()) return kMasterSingular;
    set.Erase(drop);
    old.erase(old.begin() + drop);
  }
  set.weights = w;
  for (size_t i = set.size(); i-- > 0;)
    if (set.weights[i] == 0) set.Erase(i);
  return kSolved;
}

int AppendPoint(SimplexEngine& e, PointSet& set, const Vector& p) {
  const size_t k = set.size();
  set.points.push_back(p);
  set.weights.push_back(k == 0 ? 1.0 : 0.0);
  for (Vector& row : set.values) row.push_back(0.0);
  set.values.emplace_back(k + 1, 0.0);
  double fv;
  if (int s = ObjectiveAt(e, p, fv)) return s;
  set.values[k][k] = fv;
  Vector mid(e.n + 1, 0.0);
  for (size_t i = 0; i < k; ++i) {
    for (int j = 1; j <= e.n; ++j) mid[j] = 0.5 * (set.points[i][j] + p[j]);
    if (int s = ObjectiveAt(e, mid, fv)) return s;
    set.values[i][k] = set.values[k][i] = fv;
  }
  return kSolved;
}

int AddPoint(SimplexEngine& e, PointSet& set, const Vector& p) {
  if (static_cast<int>(set.size()) >= e.n + 2) {
    Vector master = set.master;
    set.Clear();
    if (int s = AppendPoint(e, set, master)) return s;
  }
  if (int s = AppendPoint(e, set, p)) return s;
  if (int s = MasterUpdate(e, set)) return s;
  Combine(e, set);
  return kSolved;
}

bool PointInSet(const SimplexEngine& e, const PointSet& set, const Vector& p) {
  for (const Vector& q : set.points) {
    bool same = true;
    for (int j = 1; j <= e.n && same; ++j) same = std::fabs(q[j] - p[j]) <= e.precision * (std::fabs(q[j]) + 1);
    if (same) return true;
  }
  return false;
}

bool Converged(const SimplexEngine& e, const Vector& a, const Vector& b) {
  double t = std::sqrt(e.precision);
  for (int j = 1; j <= e.n; ++j)
    if (std::fabs(a[j] - b[j]) > t * (std::fabs(a[j]) + 1)) return false;
  return true;
}

// How much the objective falls, to first order, from x toward the vertex v, in the objective's
// model units and minimising sense: 0 where no point of the constraints does better to first order,
// which for a convex objective is its optimum. The slope comes from values at x and at t / 2 and t
// of the way to v (exact for a quadratic at any t), not from the gradient, which differences know
// only to about the square root of the precision. `rounding` receives what the values' rounding
// leaves of it uncertain. A far vertex (artificial bounds) has values whose rounding swamps the
// slope: the values are then taken nearer x, where the curvature adds about as much as x's value.
int DescentTowardVertex(SimplexEngine& e, const Vector& x, const Vector& v, double tolerance, double& descent,
                        double& rounding) {
  double at0 = 0;
  if (int s = ObjectiveAt(e, x, at0)) return s;
  double t = 1;
  for (int pass = 0; pass < 2; ++pass) {
    Vector mid(e.n + 1, 0.0), end(e.n + 1, 0.0);
    for (int j = 1; j <= e.n; ++j) {
      end[j] = x[j] + t * (v[j] - x[j]);
      mid[j] = x[j] + 0.5 * t * (v[j] - x[j]);
    }
    double atHalf = 0, at1 = 0;
    if (int s = ObjectiveAt(e, mid, atHalf)) return s;
    if (int s = ObjectiveAt(e, end, at1)) return s;
    descent = -Sense(e) * SimplexUnscaleObjective(e, -3 * at0 + 4 * atHalf - at1) / t;
    rounding = kValueRounding * SimplexUnscaleObjective(e, 3 * std::fabs(at0) + 4 * std::fabs(atHalf) + std::fabs(at1)) / t;
    if (rounding <= tolerance || pass == 1) break;
    // f(x + t d) - f(x) - t f'(0) grows as t^2 f(v): this t keeps it near |f(x)|.
    const double nearer = std::sqrt(std::fabs(at0) / std::max(std::fabs(at1), kTiny));
    if (!(nearer < 0.5)) break;
    t = std::max(nearer, 1e-6);
  }
  return kSolved;
}

double GradientNorm(const SimplexEngine& e, const Vector& g) {
  Vector model = g;
  SimplexUnscaleGradient(e, model);
  double best = 0;
  for (int j = 1; j <= e.n; ++j) best = std::max(best, std::fabs(model[j]));
  return best / (std::fabs(SimplexUnscaleObjective(e, g[0])) + 1);
}

bool Feasible(const SimplexEngine& e, const Vector& x) {
  const double p = e.precision;
  for (int j = 1; j <= e.n; ++j)
    if (x[j] < e.lower[j] - p || x[j] > e.upper[j] + p) return false;
  const Matrix& t = e.savedTableau;
  for (int i = 1; i <= e.m0; ++i) {
    char rel = e.savedKinds[i].relation;
    if (rel == kFreeRow) continue;
    double value = 0;
    for (int j = 1; j <= e.n; ++j) value += t[i][j] * x[j];
    double rhs = t[i][0];
    if (rel == kLess && (value > rhs + p || (std::fabs(e.rowRange[i]) < kInf && value < rhs - e.rowRange[i] - p)))
      return false;
    if (rel == kEqual && std::fabs(rhs - value) > p) return false;
    if (rel == kGreater && value < rhs - p) return false;
  }
  return true;
}


// The bounds the rows imply on each variable (scaled units), one pass over the rows with the
// variables' own bounds: x + y <= 10 with x, y >= 0 bounds both by 10, 0.001 y <= 1 bounds y by 1000.
// Entries tiny beside their row's largest are no bound: they may be the rounding of differences.
void BoundsFromRows(const SimplexEngine& e, Vector& lower, Vector& upper) {
  const Matrix& t = e.savedTableau;
  for (int i = 1; i <= e.m0; ++i) {
    const char rel = e.savedKinds[i].relation;
    if (rel == kFreeRow) continue;
    const double rhs = t[i][0];
    const double most = rel == kGreater ? kInf : rhs;
    const double least = rel == kLess ? (std::fabs(e.rowRange[i]) < kInf ? rhs - e.rowRange[i] : -kInf) : rhs;
    double largest = 0;
    for (int j = 1; j <= e.n; ++j) largest = std::max(largest, std::fabs(t[i][j]));
    // The row's least and greatest activity, the infinite terms counted apart.
    double low = 0, high = 0;
    int lowInfinite = 0, highInfinite = 0;
    auto ends = [&](int j, double& lo, double& hi) {
      const double a = t[i][j];
      lo = a > 0 ? a * e.lower[j] : a * e.upper[j];
      hi = a > 0 ? a * e.upper[j] : a * e.lower[j];
      if (std::fabs(e.lower[j]) >= kInf) (a > 0 ? lo : hi) = a > 0 ? -kInf : kInf;
      if (std::fabs(e.upper[j]) >= kInf) (a > 0 ? hi : lo) = a > 0 ? kInf : -kInf;
    };
    for (int j = 1; j <= e.n; ++j) {
      if (!(std::fabs(t[i][j]) > 1e-12 * largest)) continue;
      double lo, hi;
      ends(j, lo, hi);
      if (lo <= -kInf) ++lowInfinite; else low += lo;
      if (hi >= kInf) ++highInfinite; else high += hi;
    }
    for (int j = 1; j <= e.n; ++j) {
      const double a = t[i][j];
      if (!(std::fabs(a) > 1e-12 * largest)) continue;
      double lo, hi;
      ends(j, lo, hi);
      // a x_j <= most - (the least of the others), a x_j >= least - (the greatest of the others).
      const bool lowRest = lowInfinite - (lo <= -kInf ? 1 : 0) == 0, highRest = highInfinite - (hi >= kInf ? 1 : 0) == 0;
      if (most < kInf && lowRest) {
        const double limit = (most - (low - (lo <= -kInf ? 0 : lo))) / a;
        if (a > 0) upper[j] = std::min(upper[j], limit); else lower[j] = std::max(lower[j], limit);
      }
      if (least > -kInf && highRest) {
        const double limit = (least - (high - (hi >= kInf ? 0 : hi))) / a;
        if (a > 0) lower[j] = std::max(lower[j], limit); else upper[j] = std::min(upper[j], limit);
      }
    }
  }
}

// How far each variable can move, in model units: the width of its bounds, its own or those the
// rows imply, when it has two; else, for a variable nothing bounds on a side, the model's scale
// (the largest magnitude among the finite bounds of the variables and the rows, at least 1) over
// the square root of the precision: the method's artificial bounds take such a variable far beyond
// the scale, and a curvature the precision passes over at the scale itself bends the objective
// without limit. 0 for a variable its bounds fix. The start plays no part.
Vector RangesOfTheVariables(const SimplexEngine& e) {
  Vector lower = e.lower, upper = e.upper;
  BoundsFromRows(e, lower, upper);
  SimplexUnscaleX(e, lower);
  SimplexUnscaleX(e, upper);
  double scale = 1;
  for (int j = 1; j <= e.n; ++j)
    for (double b : {lower[j], upper[j]})
      if (std::fabs(b) < kInf) scale = std::max(scale, std::fabs(b));
  for (int i = 1; i <= e.m0; ++i)
    for (double b : {e.rowLower[i], e.rowUpper[i]})
      if (std::fabs(b) < kInf) scale = std::max(scale, std::fabs(SimplexUnscaleRowValue(e, b, i)));
  Vector range(e.n + 1, 0.0);
  for (int j = 1; j <= e.n; ++j) {
    if (!(e.upper[j] > e.lower[j])) continue;
    if (std::fabs(lower[j]) < kInf && std::fabs(upper[j]) < kInf) range[j] = std::max(upper[j] - lower[j], 0.0);
    else range[j] = scale / std::sqrt(std::max(e.precision, kTiny));
  }
  return range;
}

// The decomposition's answer is the optimum only when the objective is convex in the direction of
// optimisation, which its whole quadratic form Q decides and no set of the method's own points can.
// Q comes from the host when it gave it, else from second differences of objective values (exact
// for a quadratic; n (n + 3) / 2 of them) with steps h_j from the start (inside the bounds) toward
// the side with more room: Q_ab = (f(x + h_a + h_b) - f(x + h_a) - f(x + h_b) + f(x)) / (2 h_a h_b).
// Each Q_ab is judged times the ranges R_a R_b of its variables (RangesOfTheVariables): the form
// is not convex when some direction within the ranges moves the objective the wrong way by more
// than the precision, beyond what the rounding of the values taken explains. Steps of half the
// range keep that rounding small beside the curvature measured. Nothing here depends on the start
// but the base of the differences, which an exact quadratic does not see. 0, 7, or a status of an
// evaluation.
int CurvatureOfTheForm(SimplexEngine& e) {
  Vector lower = e.lower, upper = e.upper, start = e.startPoint;
  SimplexUnscaleX(e, lower);
  SimplexUnscaleX(e, upper);
  SimplexUnscaleX(e, start);
  const Vector range = RangesOfTheVariables(e);
  std::vector<int> moving;
  Vector base(e.n + 1, 0.0), step(e.n + 1, 0.0);
  for (int j = 1; j <= e.n; ++j) {
    base[j] = std::clamp(start[j], lower[j], upper[j]);
    if (!(range[j] > 0)) continue;
    const double up = upper[j] - base[j], down = base[j] - lower[j];
    const double h = std::min(range[j], std::max(up, down)) / 2;
    if (!(h > 0)) continue;
    step[j] = up >= down ? h : -h;
    moving.push_back(j);
  }
  const int k = static_cast<int>(moving.size());
  DenseMatrix form(moving.size() + 1, Vector(moving.size() + 1, 0.0)), error = form;
  const double sense = Sense(e);
  if (!e.quadratic.empty()) {
    for (int a = 0; a < k; ++a)
      for (int b = 0; b < k; ++b) {
        const int i = moving[a], j = moving[b];
        const double v = sense * SimplexScaleObjective(e, e.quadratic[i][j] * range[i] * range[j]);
        form[a + 1][b + 1] = v;
        error[a + 1][b + 1] = kValueRounding * std::fabs(v);
      }
  } else {
    Vector x = base, single(moving.size(), 0.0), singleSize(moving.size(), 0.0);
    double f0 = 0, value = 0;
    auto at = [&](double& out) {
      Vector scaled = x;
      SimplexScaleX(e, scaled);
      return ObjectiveAt(e, scaled, out);
    };
    // Q_ab R_a R_b from a second difference of the values, and its rounding from their sizes.
    auto put = [&](int a, int b, double difference, double size) {
      const double factor = range[moving[a]] * range[moving[b]] / (2 * step[moving[a]] * step[moving[b]]);
      form[a + 1][b + 1] = form[b + 1][a + 1] = sense * difference * factor;
      error[a + 1][b + 1] = error[b + 1][a + 1] = kValueRounding * size * std::fabs(factor);
    };
    if (int s = at(f0)) return s;
    for (int a = 0; a < k; ++a) {
      const int j = moving[a];
      x[j] = base[j] + step[j];
      if (int s = at(single[a])) return s;
      x[j] = base[j] + 2 * step[j];
      if (int s = at(value)) return s;
      put(a, a, value - 2 * single[a] + f0, std::fabs(value) + 2 * std::fabs(single[a]) + std::fabs(f0));
      x[j] = base[j];
    }
    for (int a = 0; a < k; ++a)
      for (int b = a + 1; b < k; ++b) {
        x[moving[a]] = base[moving[a]] + step[moving[a]];
        x[moving[b]] = base[moving[b]] + step[moving[b]];
        if (int s = at(value)) return s;
        put(a, b, value - single[a] - single[b] + f0,
            std::fabs(value) + std::fabs(single[a]) + std::fabs(single[b]) + std::fabs(f0));
        x[moving[a]] = base[moving[a]];
        x[moving[b]] = base[moving[b]];
      }
  }
  // The precision in the objective's units, as every other test of the engine holds it (p (|v| + 1)
  // where the value itself is not in question).
  const double threshold = SimplexScaleObjective(e, std::max(e.precision, kTiny));
  return HasNegativeCurvature(form, error, k, threshold) ? kNotConvex : kSolved;
}

int DecomposeSteps(SimplexEngine& e, PointSet& set, double& objective) {
  const double p = e.precision, tol = std::max(std::sqrt(p) * p, 1e-14);
  Vector g(e.n + 1, 0.0);
  Vector start = e.startPoint;
  e.displayPoint = start;
  if (int s = SimplexObjectiveGradient(e, start, g, true)) return s;
  for (int j = 0; j <= e.n; ++j) e.tableau[0][j] = -Sense(e) * g[j];
  if (Feasible(e, start)) {
    if (GradientNorm(e, g) < 1e-14) {
      e.point = start;
      objective = g[0];
      return kSolved;
    }
    if (int s = AddPoint(e, set, start)) return s;
  }
  e.point = start;
  if (int s = SimplexPrimal(e)) return s;
  if (!PointInSet(e, set, e.point))
    if (int s = AddPoint(e, set, e.point)) return s;
  e.displayPoint = set.master;
  int step = 1;
  int answer = SimplexReportStep(e, step, set.predicted);
  for (;;) {
    if (answer) return answer;
    Vector previous = set.master;
    if (int s = SimplexObjectiveGradient(e, set.master, g, true)) return s;
    // The prediction combines values far larger than itself near an optimum: it may miss by
    // their rounding besides the precision.
    if (std::fabs(g[0] - set.predicted) > p * (std::fabs(g[0]) + 1) + kValueRounding * set.predictedSize)
      return kNotLinear;
    if (GradientNorm(e, g) < tol) break;
    // The linear program's costs at unit size: its tests of reduced costs are absolute, and a
    // gradient small in the model's units (variables of size 1E-3) would pass for optimal at once.
    double largest = 0;
    int lead = 0;
    for (int j = 1; j <= e.n; ++j)
      if (std::fabs(g[j]) > largest) {
        largest = std::fabs(g[j]);
        lead = j;
      }
    const double unit = (e.maximise ? -1.0 : 1.0) / (largest > 0 ? largest : 1.0);
    for (int j = 1; j <= e.n; ++j) g[j] *= unit;
    if (e.maximise) g[0] = -g[0];
    // Each column's reduced cost is judged by what it moves the objective over the variable's
    // width beside the leading column's, not by itself: an intercept of 2E6 beside a slope of 0.5
    // (artificial bounds 1E8 and 100) has a cost 2E-6 of the slope's at unit size, which the
    // option's tolerance passes over, and the run ended where the intercept still descended.
    const double leadWidth = lead > 0 ? e.upper[lead] - e.lower[lead] : 0;
    e.priceScale.assign(e.n + e.m + 1, 1.0);
    for (int j = 1; j <= e.n; ++j)
      if (leadWidth > 0 && e.upper[j] - e.lower[j] > leadWidth) e.priceScale[j] = leadWidth / (e.upper[j] - e.lower[j]);
    const int reoptimised = SimplexReoptimize(e, &g);
    e.priceScale.clear();
    if (reoptimised) return reoptimised;
    // The master solution is the answer where its optimality conditions hold in the user's units,
    // however short the last move was. Where the values cannot tell (a vertex so far away, under
    // artificial bounds, that their rounding swamps the slope), a vertex already in the set or a
    // move below the square root of the precision ends the run.
    // The precision relative to the objective's value at the master solution, whatever its units.
    const double tolerance = p * std::fabs(SimplexUnscaleObjective(e, g[0]));
    double descent = 0, rounding = 0;
    if (int s = DescentTowardVertex(e, previous, e.point, tolerance, descent, rounding)) return s;
    const bool decided = rounding <= tolerance;
    if (decided && descent <= tolerance) break;
    const bool known = PointInSet(e, set, e.point);
    if (known && !decided) break;
    // A vertex in the set that still descends: the master over the set missed it (weights dropped
    // at zero, or values rounded); the set starts again from the master solution and the vertex.
    int s = known ? kMasterSingular : AddPoint(e, set, e.point);
    if (s == kMasterSingular) {
      Vector vertex = e.point;
      set.Clear();
      s = AppendPoint(e, set, previous);
      if (!s) s = AddPoint(e, set, vertex);
    }
    if (s) return s;
    if (!decided) {
      // The new master minimises over points that include the previous one: a value worse than
      // there is the rounding of a far vertex's values (a gradient of rounding alone at an optimum
      // sends the program to the artificial bounds), and the previous master is kept.
      double before = 0, after = 0;
      if (int t = ObjectiveAt(e, previous, before)) return t;
      if (int t = ObjectiveAt(e, set.master, after)) return t;
      if (Sense(e) * (after - before) > 0) {
        set.master = previous;
        set.predicted = before;
        break;
      }
      if (Converged(e, previous, set.master)) break;
    }
    e.displayPoint = set.master;
    answer = SimplexReportStep(e, ++step, set.predicted);
  }
  e.point = set.master;
  objective = set.predicted;
  return kSolved;
}

// A run that ends without its answer (a limit, a stop, an objective found not convex) keeps the
// method's best point so far: the master solution, which no point of the set betters, the start
// among them when it is feasible. A vertex of the last linear program may be far worse than the start.
int Decompose(SimplexEngine& e, double& objective) {
  PointSet set;
  const int status = DecomposeSteps(e, set, objective);
  if (status != kSolved && !set.master.empty()) {
    e.point = set.master;
    objective = set.predicted;
  }
  return status;
}

// The first artificial bound of each variable, in scaled units: 100 times its own size, the
// largest magnitude among its finite bounds and those the rows imply (x + y <= 1E6 with x, y >= 0
// sizes both at 1E6), at least 1. A variable nothing bounds on either side starts at 100.
Vector ArtificialBounds(const SimplexEngine& e) {
  Vector lower = e.lower, upper = e.upper;
  BoundsFromRows(e, lower, upper);
  Vector big(e.n + 1, 0.0);
  for (int j = 1; j <= e.n; ++j) {
    double size = 1;
    for (double b : {lower[j], upper[j]})
      if (std::fabs(b) < kInf) size = std::max(size, std::fabs(b));
    big[j] = std::min(100 * size, kInf);
  }
  return big;
}

}  // namespace

int SimplexSolveQuadratic(SimplexEngine& e, double& objective) {
  // Every node of a branch and bound has the same objective: its form is measured once per run.
  // Without an answer the cells keep the start.
  if (e.formCurvature < 0) {
    const int s = CurvatureOfTheForm(e);
    if (s != kSolved && s != kNotConvex) {
      e.point = e.startPoint;
      return s;
    }
    e.formCurvature = s;
  }
  if (e.formCurvature != kSolved) {
    e.point = e.startPoint;
    return e.formCurvature;
  }
  std::vector<char> lowerInfinite(e.n + 1), upperInfinite(e.n + 1);
  bool allFinite = true;
  for (int j = 1; j <= e.n; ++j) {
    lowerInfinite[j] = e.lower[j] <= -kInf;
    upperInfinite[j] = e.upper[j] >= kInf;
    allFinite = allFinite && !lowerInfinite[j] && !upperInfinite[j];
  }
  if (allFinite) return Decompose(e, objective);
  // Artificial bounds, each variable's from its own size (the largest magnitude of its finite
  // bounds, its own or those the rows imply, at least 1) and grown only for the variables whose
  // answer comes near them: one bound for all would take a slope of 0.5 out to where an intercept of
  // 2E6 needs to be, where the values of the far vertices (1E30) swamp the master problem in rounding.
  Vector big = ArtificialBounds(e);
  for (;;) {
    for (int j = 1; j <= e.n; ++j) {
      if (lowerInfinite[j]) e.lower[j] = -big[j];
      if (upperInfinite[j]) e.upper[j] = big[j];
      e.startPoint[j] = std::clamp(e.startPoint[j], e.lower[j], e.upper[j]);
    }
    int status = Decompose(e, objective);
    // An answer beyond half its artificial bound moves that bound out, and no answer at all moves
    // every one out. Toward an optimum far beyond its bound the method gains less than the
    // precision of the objective's value well before the bound: an intercept of 2E9 under a bound
    // of 100 ended at 95.9.
    std::vector<int> growing;
    for (int j = 1; j <= e.n; ++j) {
      if (lowerInfinite[j]) e.lower[j] = -kInf;
      if (upperInfinite[j]) e.upper[j] = kInf;
      if ((lowerInfinite[j] || upperInfinite[j]) && big[j] < kInf &&
          (status != kSolved || std::fabs(e.point[j]) >= 0.5 * big[j]))
        growing.push_back(j);
    }
    if (growing.empty()) return status;
    if (status != kSolved && status != kUnbounded && status != kInfeasible) return status;
    for (int j : growing) big[j] = std::min(100 * big[j], kInf);
    e.tableau = e.savedTableau;
    e.kinds = e.savedKinds;
  }
}

}  // namespace simplex
