#include "interp/values/convexity_tests.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "interp/functions/kernels/dense_kernels.h"

namespace interp {

namespace {

bool AllFinite(int32_t n, IntervalMatrixView H) {
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j)
      if (!std::isfinite(H[i][j].lower) || !std::isfinite(H[i][j].upper)) return false;
  return true;
}

double Midpoint(const IntervalBounds& v) { return (v.lower + v.upper) * 0.5; }

// A scratch vector of n + 1 doubles freed with its scope.
class Scratch {
 public:
  explicit Scratch(int32_t n) : p_(new (std::nothrow) double[static_cast<size_t>(n) + 1]()) {}
  ~Scratch() { delete[] p_; }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  double* get() const { return p_; }
  double& operator[](int32_t i) const { return p_[i]; }

 private:
  double* p_;
};

// The midpoint M and radius R of the symmetric members of H: a symmetric member's (i, j) element
// lies in both H[i][j] and H[j][i], so M is the mean of the two midpoints and R the smaller of the
// two distances that reach every point of each interval from it, rounded up.
void SymmetricMidpointAndRadius(int32_t n, IntervalMatrixView H, Matrix m, Matrix r) {
  const auto reach = [](const IntervalBounds& v, double centre) {
    return std::nextafter(std::max(v.upper - centre, centre - v.lower), INFINITY);
  };
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      m[i][j] = 0.5 * (Midpoint(H[i][j]) + Midpoint(H[j][i]));
      r[i][j] = std::min(reach(H[i][j], m[i][j]), reach(H[j][i], m[i][j]));
    }
}

double Magnitude(const IntervalBounds& v) { return std::max(std::fabs(v.lower), std::fabs(v.upper)); }

// lower when lower >= 0, -upper when upper <= 0, else 0 (also for NaN bounds).
double Mignitude(const IntervalBounds& v) {
  if (v.lower >= 0) return v.lower;
  if (v.upper <= 0) return -v.upper;
  return 0;
}

// The larger of best and s, where a NaN sum wins so that it cannot hide.
double LargerSum(double best, double s) { return s > best || std::isnan(s) ? s : best; }

// Owns an interval matrix for the length of a scope.
class IntervalMatrixOwner {
 public:
  explicit IntervalMatrixOwner(int32_t n) : n_(n) { AllocIntervalMatrix(n, n, &m_); }
  ~IntervalMatrixOwner() { FreeIntervalMatrix(n_, &m_); }
  IntervalMatrixOwner(const IntervalMatrixOwner&) = delete;
  IntervalMatrixOwner& operator=(const IntervalMatrixOwner&) = delete;
  explicit operator bool() const { return m_ != nullptr; }
  IntervalMatrix get() const { return m_; }

 private:
  int32_t n_;
  IntervalMatrix m_ = nullptr;
};

// W = I + sign H / s, element by element with the interval operations.
void ScaledShift(int32_t n, IntervalMatrixView H, double s, bool negate, IntervalMatrix W,
                 const IntervalArithmetic& arithmetic) {
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      const IntervalBounds h = negate ? IntervalBounds{-H[i][j].upper, -H[i][j].lower} : H[i][j];
      W[i][j] = arithmetic.divideByScalar(h, s);
      if (i == j) W[i][j] = arithmetic.add(W[i][j], IntervalBounds{1, 1});
    }
}

}  // namespace

bool AllocIntervalMatrix(int32_t rows, int32_t columns, IntervalMatrix* out) {
  *out = nullptr;
  if (rows < 0 || columns < 0) return false;
  auto* m = new (std::nothrow) IntervalBounds*[static_cast<size_t>(rows) + 1]();
  if (!m) return false;
  for (int32_t i = 0; i <= rows; ++i) {
    m[i] = new (std::nothrow) IntervalBounds[static_cast<size_t>(columns) + 1]();
    if (!m[i]) {
      FreeIntervalMatrix(rows, &m);
      return false;
    }
  }
  *out = m;
  return true;
}

void FreeIntervalMatrix(int32_t rows, IntervalMatrix* matrix) {
  if (!*matrix) return;
  for (int32_t i = 0; i <= rows; ++i) delete[] (*matrix)[i];
  delete[] *matrix;
  *matrix = nullptr;
}

void CopyIntervalMatrix(int32_t rows, int32_t columns, IntervalMatrixView from, IntervalMatrix to) {
  for (int32_t i = 1; i <= rows; ++i)
    for (int32_t j = 1; j <= columns; ++j) to[i][j] = from[i][j];
}

void IntervalMatrixMultiply(int32_t n, IntervalMatrixView A, IntervalMatrixView B, IntervalMatrix C,
                            const IntervalArithmetic& arithmetic) {
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      IntervalBounds sum{0, 0};
      for (int32_t k = 1; k <= n; ++k) sum = arithmetic.add(sum, arithmetic.multiply(A[i][k], B[k][j]));
      C[i][j] = sum;
    }
}

double IntervalMatrixOneNorm(int32_t n, IntervalMatrixView M) {
  return IntervalMatrixOneNormUpTo(n, M, INFINITY);
}

double IntervalMatrixOneNormUpTo(int32_t n, IntervalMatrixView M, double bound) {
  double best = 0;
  for (int32_t j = 1; j <= n; ++j) {
    double s = 0;
    for (int32_t i = 1; i <= n; ++i) s += Magnitude(M[i][j]);
    best = LargerSum(best, s);
    if (s > bound) return s;
  }
  return best;
}

double IntervalMatrixFrobeniusNorm(int32_t n, IntervalMatrixView M) {
  double s = 0;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) s += Magnitude(M[i][j]) * Magnitude(M[i][j]);
  return std::sqrt(s);
}

IntervalBounds IntervalMatrixTrace(int32_t n, IntervalMatrixView M, const IntervalArithmetic& arithmetic) {
  IntervalBounds t{0, 0};
  for (int32_t i = 1; i <= n; ++i) t = arithmetic.add(t, M[i][i]);
  return t;
}

bool UnitSpectralRadiusTest(int32_t n, IntervalMatrix A, bool* answer, const IntervalArithmetic& arithmetic) {
  IntervalMatrixOwner w(n);
  if (!w) return false;
  CopyIntervalMatrix(n, n, A, w.get());
  for (int round = 1; round <= 49; ++round) {
    const double f = IntervalMatrixFrobeniusNorm(n, w.get());
    const double norm = IntervalMatrixOneNormUpTo(n, w.get(), 1.0);
    const IntervalBounds t = IntervalMatrixTrace(n, w.get(), arithmetic);
    if (Mignitude(t) >= n) {
      *answer = false;  // some eigenvalue of every member has modulus at least 1
      return true;
    }
    if (norm <= 1 || f <= 1) {
      *answer = true;
      return true;
    }
    if (!std::isfinite(norm) || !std::isfinite(f)) return false;
    CopyIntervalMatrix(n, n, w.get(), A);
    IntervalMatrixMultiply(n, A, A, w.get(), arithmetic);
  }
  return false;
}

void IntervalHessianSignTest(int32_t n, IntervalMatrixView H, int32_t* result, const IntervalArithmetic& arithmetic) {
  *result = kHessianUndecided;
  if (n < 1 || !H) return;
  bool negativeDiagonal = false, positiveDiagonal = false;
  for (int32_t i = 1; i <= n; ++i) {
    negativeDiagonal = negativeDiagonal || H[i][i].upper < 0;
    positiveDiagonal = positiveDiagonal || H[i][i].lower > 0;
  }
  if (negativeDiagonal && positiveDiagonal) {
    *result = kHessianIndefinite;
    return;
  }
  // Scaled by an infinite or NaN norm, an unknown element would look like 0.
  if (!AllFinite(n, H)) return;
  IntervalMatrixOwner w(n);
  if (!w) return;
  const double s = IntervalMatrixOneNorm(n, H);
  bool convexRefuted = negativeDiagonal, concaveRefuted = positiveDiagonal;
  // Convexity: the eigenvalues of I - H / s lie in [-1, 1] exactly when those of H lie in
  // [0, 2s]; concavity the same with I + H / s.
  const auto attempt = [&](bool convex, bool& refuted) {
    if (refuted) return false;
    ScaledShift(n, H, s, convex, w.get(), arithmetic);
    bool yes = false;
    if (!UnitSpectralRadiusTest(n, w.get(), &yes, arithmetic)) return false;
    refuted = !yes;
    return yes;
  };
  if (attempt(true, convexRefuted)) {
    *result = kHessianConvex;
    return;
  }
  if (attempt(false, concaveRefuted)) {
    *result = kHessianConcave;
    return;
  }
  if (convexRefuted && concaveRefuted) *result = kHessianIndefinite;
}

bool MidpointEigenvalueTest(int32_t n, IntervalMatrixView H) {
  if (n < 1 || !H || !AllFinite(n, H)) return false;
  MatrixOwner m(n, n), r(n, n);
  Scratch values(n);
  if (!m || !r || !values) return false;
  SymmetricMidpointAndRadius(n, H, m.get(), r.get());
  // Every symmetric member is M + E with |E| <= R element-wise, so its smallest eigenvalue is at
  // least lmin(M) - ||E||_2 >= lmin(M) - rho(R) (Weyl, then Perron-Frobenius). Both are bounds:
  // the midpoint's spectrum from a full decomposition with its error, the radius by a bound that
  // holds for every non-negative matrix.
  double error = 0;
  if (!SymmetricEigenvalues(n, m.get(), values.get(), &error)) return false;
  double lmin = values[1];
  for (int32_t i = 2; i <= n; ++i) lmin = std::min(lmin, values[i]);
  lmin -= error;
  if (!(lmin > 0)) return false;
  return NonNegativeSpectralRadiusBound(n, r.get()) < lmin;
}

bool MidpointInverseTest(int32_t n, IntervalMatrixView H) {
  if (n < 1 || !H || !AllFinite(n, H)) return false;
  MatrixOwner m(n, n), r(n, n), p(n, n);
  if (!m || !r || !p) return false;
  SymmetricMidpointAndRadius(n, H, m.get(), r.get());
  if (!InvertByCholesky(n, m.get())) return false;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) m[i][j] = std::fabs(m[i][j]);
  MatrixMultiply(n, m.get(), r.get(), p.get());
  const double frobenius = FrobeniusNorm(n, p.get());
  if (frobenius < 1) return true;
  // A NaN in the product never passes for a small column sum.
  if (!std::isfinite(frobenius)) return false;
  return MaxColumnSum(n, p.get()) < 1;
}

}  // namespace interp
