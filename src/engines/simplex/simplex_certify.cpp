// Checks of the linear method's verdicts in model units. Every quantity is taken back to model
// units by its power-of-two exponent, which changes no mantissa bit, and judged there.
#include "engines/simplex/simplex_certify.h"

#include <algorithm>
#include <cmath>

#include "engines/simplex/simplex_feasibility.h"
#include "engines/simplex/simplex_scaling.h"

namespace simplex {

namespace {

// A direction or a combination counts as keeping a row when what it breaks is below this share
// of the magnitudes it was computed from: that much is rounding, not a real step across the row.
constexpr double kRelativeSlack = 1e-9;
// Share of the largest dual that solving for the duals may leave in any of them.
constexpr double kDualNoise = 1e-11;

bool Finite(double v) { return std::fabs(v) < kInf; }

int RowExponent(const SimplexEngine& e, int i) { return e.rowExponents.empty() ? 0 : e.rowExponents[i]; }
int ColumnExponent(const SimplexEngine& e, int j) { return e.columnExponents.empty() ? 0 : e.columnExponents[j]; }

// Coefficient of variable j in model row i (0 for the objective), in model units.
double ModelCoefficient(const SimplexEngine& e, int i, int j) {
  if (i == 0) {
    double c = std::ldexp(e.objectiveCoefficients[j], RowExponent(e, 0) - ColumnExponent(e, j));
    return e.maximise ? -c : c;  // the minimising sense
  }
  return std::ldexp(e.savedTableau[i][j], RowExponent(e, i) - ColumnExponent(e, j));
}

double ModelRowBound(const SimplexEngine& e, double scaled, int i) {
  return Finite(scaled) ? std::ldexp(scaled, RowExponent(e, i)) : scaled;
}

double ModelVariable(const SimplexEngine& e, double scaled, int j) {
  return Finite(scaled) ? std::ldexp(scaled, ColumnExponent(e, j)) : scaled;
}

bool FreeRow(const SimplexEngine& e, int i) { return !Finite(e.rowLower[i]) && !Finite(e.rowUpper[i]); }

// Row i's constant (its value with every variable at 0), in model units.
double ModelRowConstant(const SimplexEngine& e, int i) {
  return std::ldexp(e.rightHandSide[i] - e.savedTableau[i][0], RowExponent(e, i));
}

// Multipliers y (scaled units) of the model rows whose combination z = A'y takes the given values
// on the basic model variables: rows whose slack is basic keep their fixed multiplier, rows whose
// slack is nonbasic are solved for. False when the basis gives no such multipliers.
bool BasisMultipliers(const SimplexEngine& e, const Vector& fixedRow, const Vector& basicTarget, Vector& y) {
  const int n = e.n, m = e.m0;
  std::vector<int> binding, basic;
  for (int j = 1; j <= n; ++j)
    if (e.columnHeading[j] > n) binding.push_back(e.columnHeading[j] - n);
  for (int i = 1; i <= m; ++i)
    if (e.rowHeading[i] <= n) basic.push_back(e.rowHeading[i]);
  const size_t size = binding.size();  // at most the row count: one basic variable per row
  if (basic.size() != size || size > static_cast<size_t>(std::max(m, 0))) return false;
  y = fixedRow;
  if (size > 0) {
    // The multipliers of the binding rows solve B'y = target, B the binding rows over the basic
    // variables: with the factors the basic values were recomputed with, when they are at hand.
    Vector target(size);
    for (size_t r = 0; r < size; ++r) {
      const int j = basic[r];
      target[r] = basicTarget[j];
      for (int i = 1; i <= m; ++i)
        if (fixedRow[i] != 0) target[r] -= fixedRow[i] * e.savedTableau[i][j];
    }
    DenseLu fresh;
    const bool reuse = e.basisFactor.valid && e.basisFactor.lu.size() == size;
    if (!reuse && !SimplexFactor(fresh, SimplexBasisMatrix(e, binding, basic))) return false;
    if (!SimplexSolveFactoredTransposed(reuse ? e.basisFactor : fresh, target)) return false;
    for (size_t c = 0; c < size; ++c) y[binding[c]] = target[c];
  }
  return true;
}

// The check that no point within the variable bounds meets y'Ax <= its largest value over the rows'
// bounds, with the multipliers of BasisMultipliers.
bool CombinationProves(const SimplexEngine& e, const Vector& fixedRow, const Vector& basicTarget) {
  const int n = e.n, m = e.m0;
  Vector y;
  if (!BasisMultipliers(e, fixedRow, basicTarget, y)) return false;
  // In model units: the rows' side beta = sum of y_i times the bound on row i's variable part
  // that y_i's sign calls for, and the variables' side alpha = min over the box of z'x.
  double beta = 0, alpha = 0, size2 = 0;
  for (int i = 1; i <= m; ++i) {
    if (y[i] == 0) continue;
    const double yi = std::ldexp(y[i], -RowExponent(e, i));
    const double bound = yi > 0 ? ModelRowBound(e, e.rowUpper[i], i) : ModelRowBound(e, e.rowLower[i], i);
    if (!Finite(bound)) return false;
    const double term = yi * (bound - ModelRowConstant(e, i));
    beta += term;
    size2 += std::fabs(term);
  }
  for (int j = 1; j <= n; ++j) {
    double z = 0, magnitude = 0;
    for (int i = 1; i <= m; ++i) {
      if (y[i] == 0) continue;
      const double term = std::ldexp(y[i], -RowExponent(e, i)) * ModelCoefficient(e, i, j);
      z += term;
      magnitude += std::fabs(term);
    }
    if (std::fabs(z) <= kRelativeSlack * magnitude) continue;
    const double bound = z > 0 ? ModelVariable(e, e.lower[j], j) : ModelVariable(e, e.upper[j], j);
    if (!Finite(bound)) return false;
    alpha += z * bound;
    size2 += std::fabs(z * bound);
  }
  return alpha - beta > kRelativeSlack * size2;
}

}  // namespace

double SimplexRowValue(const SimplexEngine& e, int i, const Vector& x) {
  double value = e.rightHandSide[i] - e.savedTableau[i][0];
  SimplexForEachSetupTerm(e, i, [&](int j, double a) { value += a * x[j]; });
  return value;
}

bool SimplexPointHolds(const SimplexEngine& e) {
  Vector f(e.m0 + 2, 0.0);
  for (int i = 1; i <= e.m0; ++i) f[i] = SimplexRowValue(e, i, e.point);
  return SimplexPointFeasible(e, e.point, f);
}

bool SimplexObjectiveHolds(const SimplexEngine& e) {
  double value = e.savedTableau[0][0];
  SimplexForEachSetupTerm(e, 0, [&](int j, double a) { value -= a * e.point[j]; });
  const double magnitude = std::fabs(value) + SimplexRowMagnitude(e, 0, e.point);
  return std::fabs(value - e.tableau[0][0]) <= e.precision * (magnitude + 1);
}

bool SimplexOptimumHolds(const SimplexEngine& e) {
  if (!SimplexPointHolds(e)) return false;
  // The duals: the multipliers that price every basic model variable at its cost. Each nonbasic
  // variable's reduced cost and each binding row's dual must have the sign its bound allows, within
  // the reduced-cost tolerance relative to the magnitudes they are computed from. The test is
  // done in scaled units: a column's cost, reduced cost and priced terms all carry the same power
  // of two (2^(cj - r0)), a row's dual and the ratios cost/coefficient of its columns another
  // (2^(ri - r0)), so signs and ratios are those of the model itself.
  const int n = e.n, m = e.m0;
  Vector cost(n + 1, 0.0), y, reduced(n + 1, 0.0), magnitude(n + 1, 0.0);
  for (int j = 1; j <= n; ++j) cost[j] = e.maximise ? -e.objectiveCoefficients[j] : e.objectiveCoefficients[j];
  if (!BasisMultipliers(e, Vector(m + 2, 0.0), cost, y)) return false;
  const double tolerance = e.reducedCostTol;
  std::vector<char> basic(n + 1, 0), binding(m + 1, 0);
  for (int i = 1; i <= e.m; ++i)
    if (e.rowHeading[i] <= n) basic[e.rowHeading[i]] = 1;
  for (int j = 1; j <= n; ++j)
    if (e.columnHeading[j] > n && e.columnHeading[j] - n <= m) binding[e.columnHeading[j] - n] = 1;
  // The solved duals carry rounding of the order of their largest: a term of that size is noise.
  double largestDual = 0;
  for (int i = 1; i <= m; ++i) largestDual = std::max(largestDual, std::fabs(y[i]));
  const double noise = kDualNoise * largestDual;
  for (int j = 1; j <= n; ++j) {
    reduced[j] = cost[j];
    magnitude[j] = std::fabs(cost[j]);
    double exposure = 0;  // what the duals' rounding can put into this reduced cost
    for (int i = 1; i <= m; ++i) {
      if (binding[i]) exposure += std::fabs(e.savedTableau[i][j]);
      if (y[i] == 0) continue;
      const double term = y[i] * e.savedTableau[i][j];
      reduced[j] -= term;
      magnitude[j] += std::fabs(term);
    }
    const double x = e.point[j], lo = e.lower[j], hi = e.upper[j];
    if (lo == hi) continue;
    const bool atLower = Finite(lo) && x <= lo, atUpper = Finite(hi) && x >= hi;
    const double allowed = tolerance * magnitude[j] + noise * exposure;
    if (!atUpper && reduced[j] < -allowed) return false;  // rising would lower the objective
    if (!atLower && reduced[j] > allowed) return false;   // falling would
  }
  for (int i = 1; i <= m; ++i) {
    const double lo = e.rowLower[i], hi = e.rowUpper[i];
    if (y[i] == 0 || lo == hi) continue;
    // The dual is fixed by the basic columns it prices: its natural size is the smallest of their
    // magnitudes over its coefficient in them (any column's when no basic one has an entry).
    double scale = kInf, anyScale = kInf;
    for (int j = 1; j <= n; ++j) {
      const double a = std::fabs(e.savedTableau[i][j]);
      if (a == 0) continue;
      anyScale = std::min(anyScale, magnitude[j] / a);
      if (basic[j]) scale = std::min(scale, magnitude[j] / a);
    }
    if (scale >= kInf) scale = anyScale < kInf ? anyScale : 0;
    const double value = SimplexRowValue(e, i, e.point);
    const bool atUpper = Finite(hi) && (!Finite(lo) || std::fabs(value - hi) <= std::fabs(value - lo));
    // Minimising, a row held at its upper side has y <= 0, one at its lower side y >= 0.
    const double allowed = tolerance * scale + noise;
    if (atUpper ? y[i] > allowed : y[i] < -allowed) return false;
  }
  return true;
}

bool SimplexRay(const SimplexEngine& e, Vector& ray) {
  const int q = e.rayColumn, n = e.n;
  if (q < 1 || q > n) return false;
  const double sign = e.tableau[0][q] > 0 ? 1.0 : -1.0;  // the entering variable rises or falls
  ray.assign(n + 1, 0.0);
  if (e.columnHeading[q] <= n) ray[e.columnHeading[q]] = sign;
  for (int i = 1; i <= e.m; ++i)
    if (e.rowHeading[i] <= n) ray[e.rowHeading[i]] = -sign * e.tableau[i][q];
  return true;
}

bool SimplexRayHolds(const SimplexEngine& e) {
  const int n = e.n;
  Vector ray;
  if (!SimplexRay(e, ray) || !SimplexPointHolds(e)) return false;
  double largest = 0;
  for (int j = 1; j <= n; ++j) {
    ray[j] = std::ldexp(ray[j], ColumnExponent(e, j));
    largest = std::max(largest, std::fabs(ray[j]));
  }
  if (largest == 0) return false;
  for (int j = 1; j <= n; ++j) {
    if (Finite(e.lower[j]) && ray[j] < -kRelativeSlack * largest) return false;
    if (Finite(e.upper[j]) && ray[j] > kRelativeSlack * largest) return false;
  }
  // Each row's rate of change along the ray, and the objective's.
  auto rate = [&](int i, double& magnitude) {
    double g = 0;
    magnitude = 0;
    for (int j = 1; j <= n; ++j) {
      if (ray[j] == 0) continue;
      const double term = ModelCoefficient(e, i, j) * ray[j];
      g += term;
      magnitude += std::fabs(term);
    }
    return g;
  };
  for (int i = 1; i <= e.m0; ++i) {
    if (FreeRow(e, i)) continue;
    double magnitude = 0;
    const double g = rate(i, magnitude);
    if (Finite(e.rowUpper[i]) && g > kRelativeSlack * magnitude) return false;
    if (Finite(e.rowLower[i]) && g < -kRelativeSlack * magnitude) return false;
  }
  double magnitude = 0;
  const double slope = rate(0, magnitude);
  return slope < -kRelativeSlack * magnitude;
}

bool SimplexFarkasHolds(const SimplexEngine& e) {
  const int n = e.n, m = e.m0;
  Vector fixedRow(m + 2, 0.0), basicTarget(n + 1, 0.0);
  if (e.infeasibleRow == 0) {
    // Phase 1 ended: the rows whose artificial is still basic carry its cost, with the sign of the
    // side they miss (a row negated at the start misses its upper side).
    for (int i = 1; i <= m; ++i) {
      const char relation = e.kinds[i].relation;
      if (e.artificial[i] && (relation == kEqual || relation == kGreater) && e.rowHeading[i] == n + i)
        fixedRow[i] = e.kinds[i].flips % 2 ? 1.0 : -1.0;
    }
    return CombinationProves(e, fixedRow, basicTarget);
  }
  // The dual method found a basic variable outside its bounds that no column can bring back: its
  // row (or bound) combined with the binding rows is the certificate, with the sign that proves.
  const int k = e.rowHeading[e.infeasibleRow];
  for (double sign : {1.0, -1.0}) {
    std::fill(fixedRow.begin(), fixedRow.end(), 0.0);
    std::fill(basicTarget.begin(), basicTarget.end(), 0.0);
    if (k > n) fixedRow[k - n] = sign;
    else basicTarget[k] = sign;
    if (CombinationProves(e, fixedRow, basicTarget)) return true;
  }
  return false;
}

void SimplexSetPriceScales(SimplexEngine& e) {
  const int n = e.n, m = e.m0;
  e.priceScale.assign(n + m + 1, 1.0);
  for (int j = 1; j <= n; ++j) {
    const double c = std::fabs(e.objectiveCoefficients[j]);
    if (c > 0) e.priceScale[j] = std::min(1.0, c);
  }
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) {
      const double a = std::fabs(e.savedTableau[i][j]), c = std::fabs(e.objectiveCoefficients[j]);
      if (a > 0 && c > 0) e.priceScale[n + i] = std::min(e.priceScale[n + i], c / a);
    }
}

bool SimplexFactor(DenseLu& f, Matrix a) {
  const size_t size = a.size();
  f.valid = false;
  f.order.resize(size);
  for (size_t k = 0; k < size; ++k) f.order[k] = k;
  for (size_t c = 0; c < size; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < size; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (std::fabs(a[p][c]) < 1e-300) return false;
    std::swap(a[p], a[c]);
    std::swap(f.order[p], f.order[c]);
    const Vector& pivot = a[c];
    for (size_t r = c + 1; r < size; ++r) {
      Vector& row = a[r];
      const double m = row[c] / pivot[c];
      row[c] = m;
      if (m == 0) continue;
      for (size_t k = c + 1; k < size; ++k) row[k] -= m * pivot[k];
    }
  }
  f.lu = std::move(a);
  f.valid = true;
  return true;
}

namespace {

bool AllFinite(const Vector& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

bool SimplexSolveFactored(const DenseLu& f, Vector& b) {
  const size_t size = f.lu.size();
  Vector x(size);
  for (size_t k = 0; k < size; ++k) x[k] = b[f.order[k]];
  for (size_t r = 1; r < size; ++r)
    for (size_t k = 0; k < r; ++k) x[r] -= f.lu[r][k] * x[k];
  for (size_t r = size; r-- > 0;) {
    for (size_t k = r + 1; k < size; ++k) x[r] -= f.lu[r][k] * x[k];
    x[r] /= f.lu[r][r];
  }
  b = std::move(x);
  return AllFinite(b);
}

bool SimplexSolveFactoredTransposed(const DenseLu& f, Vector& b) {
  // A' = U' L' P: solve U'w = b forward, then L'v = w backward, then put v back in row order.
  const size_t size = f.lu.size();
  Vector w = b;
  for (size_t c = 0; c < size; ++c) {
    for (size_t k = 0; k < c; ++k) w[c] -= f.lu[k][c] * w[k];
    w[c] /= f.lu[c][c];
  }
  for (size_t c = size; c-- > 0;)
    for (size_t k = c + 1; k < size; ++k) w[c] -= f.lu[k][c] * w[k];
  for (size_t k = 0; k < size; ++k) b[f.order[k]] = w[k];
  return AllFinite(b);
}

Matrix SimplexBasisMatrix(const SimplexEngine& e, const std::vector<int>& binding, const std::vector<int>& basic) {
  Matrix b(binding.size(), Vector(basic.size(), 0.0));
  for (size_t r = 0; r < binding.size(); ++r) {
    const Vector& row = e.savedTableau[binding[r]];
    for (size_t c = 0; c < basic.size(); ++c) b[r][c] = row[basic[c]];
  }
  return b;
}

}  // namespace simplex
