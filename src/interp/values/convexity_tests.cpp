#include "interp/values/convexity_tests.h"

#include <cmath>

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

}  // namespace

bool MidpointEigenvalueTest(int32_t n, IntervalMatrixView H) {
  if (n < 1 || !H || !AllFinite(n, H)) return false;
  MatrixOwner m(n, n), r(n, n);
  if (!m || !r) return false;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      m[i][j] = Midpoint(H[i][j]);
      r[i][j] = (H[i][j].upper - H[i][j].lower) * 0.5;
    }
  double l1 = 0;
  if (!DominantEigenvalue(n, m.get(), &l1, nullptr) || !(l1 >= 0)) return false;
  // Shifted by the largest eigenvalue, the dominant one is the smallest minus the largest.
  for (int32_t i = 1; i <= n; ++i) m[i][i] -= l1;
  double l2 = 0;
  if (!DominantEigenvalue(n, m.get(), &l2, nullptr)) return false;
  const double lmin = l2 + l1;
  if (!(lmin >= 0)) return false;
  double radius = 0;
  if (!DominantEigenvalue(n, r.get(), &radius, nullptr)) return false;
  return std::fabs(radius) < lmin;
}

bool MidpointInverseTest(int32_t n, IntervalMatrixView H) {
  if (n < 1 || !H || !AllFinite(n, H)) return false;
  MatrixOwner m(n, n), r(n, n), p(n, n);
  if (!m || !r || !p) return false;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) {
      m[i][j] = Midpoint(H[i][j]);
      r[i][j] = std::fabs(H[i][j].upper - m[i][j]);
    }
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
