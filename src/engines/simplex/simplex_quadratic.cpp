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
  if (!LdlFactor(h, order)) return kMasterSingular;
  LdlSolve(h, order, b);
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
  double pred = 0;
  for (size_t i = 0; i < k; ++i) {
    for (size_t j = i + 1; j < k; ++j) pred += 4 * set.weights[i] * set.weights[j] * set.values[i][j];
    pred += set.weights[i] * (2 * set.weights[i] - 1) * set.values[i][i];
  }
  set.predicted = pred;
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

// Values taken from the model carry rounding of about this size relative to their magnitude; a
// second difference of them below it (times the values' size) is no curvature.
constexpr double kValueRounding = 1e-12;

// The decomposition's answer is the optimum only when the objective is convex in the direction of
// optimisation, which its whole quadratic form decides and no set of the method's own points can.
// Steps h_j from the start (inside the bounds) along every variable its bounds let move, toward the
// side with more room and at most half of it, give M_ab = 2 h_a h_b Q_ab, negated when maximising:
// from Q when the host gave it, else from objective values, whose second differences are exact for
// a quadratic (n (n + 3) / 2 of them). Variables the bounds fix cannot change the objective. M is
// positive semidefinite within the precision relative to its largest entry, so that a linear
// objective or a square of one variable among several passes. 0, 7, or a status of an evaluation.
int CurvatureOfTheForm(SimplexEngine& e) {
  std::vector<int> moving;
  Vector base(e.n + 1, 0.0), step(e.n + 1, 0.0);
  for (int j = 1; j <= e.n; ++j) {
    base[j] = std::clamp(e.startPoint[j], e.lower[j], e.upper[j]);
    const double up = e.upper[j] - base[j], down = base[j] - e.lower[j];
    const double room = std::max(up, down);
    if (!(room > 0)) continue;
    const double h = std::min(std::fabs(base[j]) + 1, room / 2);
    step[j] = up >= down ? h : -h;
    moving.push_back(j);
  }
  const int k = static_cast<int>(moving.size());
  DenseMatrix m(moving.size() + 1, Vector(moving.size() + 1, 0.0));
  double largestValue = 0;
  if (!e.quadratic.empty()) {
    Vector model = step;
    SimplexUnscaleX(e, model);
    for (int a = 0; a < k; ++a)
      for (int b = 0; b < k; ++b) {
        const int i = moving[a], j = moving[b];
        m[a + 1][b + 1] = Sense(e) * SimplexScaleObjective(e, 2 * e.quadratic[i][j] * model[i] * model[j]);
      }
  } else {
    Vector x = base, single(moving.size(), 0.0);
    double f0 = 0, value = 0;
    auto at = [&](double& out) {
      const int s = ObjectiveAt(e, x, out);
      largestValue = std::max(largestValue, std::fabs(out));
      return s;
    };
    if (int s = at(f0)) return s;
    for (int a = 0; a < k; ++a) {
      const int j = moving[a];
      x[j] = base[j] + step[j];
      if (int s = at(single[a])) return s;
      x[j] = base[j] + 2 * step[j];
      if (int s = at(value)) return s;
      m[a + 1][a + 1] = Sense(e) * (value - 2 * single[a] + f0);
      x[j] = base[j];
    }
    for (int a = 0; a < k; ++a)
      for (int b = a + 1; b < k; ++b) {
        x[moving[a]] = base[moving[a]] + step[moving[a]];
        x[moving[b]] = base[moving[b]] + step[moving[b]];
        if (int s = at(value)) return s;
        m[a + 1][b + 1] = m[b + 1][a + 1] = Sense(e) * (value - single[a] - single[b] + f0);
        x[moving[a]] = base[moving[a]];
        x[moving[b]] = base[moving[b]];
      }
  }
  double largestEntry = 0;
  for (const Vector& row : m)
    for (double v : row) largestEntry = std::max(largestEntry, std::fabs(v));
  const double tolerance = e.precision * largestEntry + kValueRounding * largestValue;
  return HasNegativeCurvature(m, k, tolerance) ? kNotConvex : kSolved;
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
    if (std::fabs(g[0] - set.predicted) > p * (std::fabs(g[0]) + 1)) return kNotLinear;
    if (GradientNorm(e, g) < tol) break;
    if (e.maximise)
      for (double& v : g) v = -v;
    if (int s = SimplexReoptimize(e, &g)) return s;
    if (PointInSet(e, set, e.point)) break;
    int s = AddPoint(e, set, e.point);
    if (s == kMasterSingular) {
      Vector vertex = e.point;
      set.Clear();
      s = AppendPoint(e, set, previous);
      if (!s) s = AddPoint(e, set, vertex);
    }
    if (s) return s;
    if (Converged(e, previous, set.master)) break;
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
  bool allFinite = true;
  double d = 1;
  for (int j = 1; j <= e.n; ++j) {
    for (double b : {e.lower[j], e.upper[j]}) {
      if (std::fabs(b) >= kInf) allFinite = false;
      else d = std::max(d, std::fabs(b));
    }
  }
  if (allFinite) return Decompose(e, objective);
  std::vector<char> lowerInfinite(e.n + 1), upperInfinite(e.n + 1);
  for (int j = 1; j <= e.n; ++j) {
    lowerInfinite[j] = e.lower[j] <= -kInf;
    upperInfinite[j] = e.upper[j] >= kInf;
  }
  for (;;) {
    double big = std::min(100 * d, kInf);
    for (int j = 1; j <= e.n; ++j) {
      if (lowerInfinite[j]) e.lower[j] = -big;
      if (upperInfinite[j]) e.upper[j] = big;
      e.startPoint[j] = std::clamp(e.startPoint[j], e.lower[j], e.upper[j]);
    }
    int status = Decompose(e, objective);
    bool touches = false;
    for (int j = 1; j <= e.n; ++j) {
      if (lowerInfinite[j]) e.lower[j] = -kInf;
      if (upperInfinite[j]) e.upper[j] = kInf;
      if ((lowerInfinite[j] || upperInfinite[j]) && std::fabs(e.point[j]) >= big - 1) touches = true;
    }
    if (big >= kInf) return status;
    if (status == kSolved && !touches) return status;
    if (status != kSolved && status != kUnbounded && status != kInfeasible) return status;
    e.tableau = e.savedTableau;
    e.kinds = e.savedKinds;
    d = big;
  }
}

}  // namespace simplex
