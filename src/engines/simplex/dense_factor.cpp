// LDL' factorisation and an SVD-based least-squares solve, for the master problem of the
// quadratic method and the multipliers of a quadratic solution.
#include "engines/simplex/dense_factor.h"

#include <algorithm>
#include <cmath>

namespace simplex {

bool LdlFactor(DenseMatrix& m, int k) {
  for (int c = 1; c <= k; ++c) {
    double d = m[c][c];
    for (int j = 1; j < c; ++j) d -= m[c][j] * m[c][j] * m[j][j];
    if (d < 1e-15) return false;
    m[c][c] = d;
    for (int i = c + 1; i <= k; ++i) {
      double s = m[i][c];
      for (int j = 1; j < c; ++j) s -= m[i][j] * m[c][j] * m[j][j];
      m[i][c] = m[c][i] = s / d;
    }
  }
  return true;
}

void LdlSolve(const DenseMatrix& m, int k, std::vector<double>& b) {
  for (int i = 1; i <= k; ++i)
    for (int j = 1; j < i; ++j) b[i] -= m[i][j] * b[j];
  for (int i = 1; i <= k; ++i) b[i] /= m[i][i];
  for (int i = k; i >= 1; --i)
    for (int j = i + 1; j <= k; ++j) b[i] -= m[j][i] * b[j];
}

double Hypotenuse(double a, double b) {
  double x = std::fabs(a), y = std::fabs(b);
  if (x < y) std::swap(x, y);
  if (x == 0) return 0;
  double r = y / x;
  return x * std::sqrt(1 + r * r);
}

bool SvdLeastSquares(DenseMatrix a, int r, int c, const std::vector<double>& b, std::vector<double>& y) {
  if (r < c || c < 1) return false;
  // One-sided Jacobi: rotate column pairs of A until they are orthogonal; V collects the
  // rotations, the column norms are the singular values.
  DenseMatrix v(c + 1, std::vector<double>(c + 1, 0.0));
  for (int i = 1; i <= c; ++i) v[i][i] = 1;
  for (int sweep = 0; sweep < 100; ++sweep) {
    bool rotated = false;
    for (int p = 1; p < c; ++p)
      for (int q = p + 1; q <= c; ++q) {
        double alpha = 0, beta = 0, gamma = 0;
        for (int i = 1; i <= r; ++i) {
          alpha += a[i][p] * a[i][p];
          beta += a[i][q] * a[i][q];
          gamma += a[i][p] * a[i][q];
        }
        if (std::fabs(gamma) <= 1e-15 * std::sqrt(alpha * beta) || gamma == 0) continue;
        rotated = true;
        double zeta = (beta - alpha) / (2 * gamma);
        double t = (zeta >= 0 ? 1.0 : -1.0) / (std::fabs(zeta) + Hypotenuse(1, zeta));
        double cs = 1 / Hypotenuse(1, t), sn = cs * t;
        for (int i = 1; i <= r; ++i) {
          double ap = a[i][p], aq = a[i][q];
          a[i][p] = cs * ap - sn * aq;
          a[i][q] = sn * ap + cs * aq;
        }
        for (int i = 1; i <= c; ++i) {
          double vp = v[i][p], vq = v[i][q];
          v[i][p] = cs * vp - sn * vq;
          v[i][q] = sn * vp + cs * vq;
        }
      }
    if (!rotated) break;
  }
  std::vector<double> w(c + 1, 0.0);
  double wmax = 0;
  for (int j = 1; j <= c; ++j) {
    double s = 0;
    for (int i = 1; i <= r; ++i) s += a[i][j] * a[i][j];
    w[j] = std::sqrt(s);
    wmax = std::max(wmax, w[j]);
  }
  std::vector<double> t(c + 1, 0.0);
  for (int j = 1; j <= c; ++j) {
    if (w[j] <= wmax * 1e-15 || w[j] == 0) continue;
    double s = 0;
    for (int i = 1; i <= r; ++i) s += a[i][j] * b[i];  // column j of A is w_j times the left vector
    t[j] = s / (w[j] * w[j]);
  }
  y.assign(c + 1, 0.0);
  for (int i = 1; i <= c; ++i)
    for (int j = 1; j <= c; ++j) y[i] += v[i][j] * t[j];
  return true;
}

}  // namespace simplex
