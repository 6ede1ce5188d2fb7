// LDL' factorisation and the Golub-Reinsch singular value decomposition with its least-squares
// solve, for the master problem of the quadratic method and the multipliers of a quadratic solution.
#include "engines/simplex/dense_factor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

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

bool HasNegativeCurvature(DenseMatrix m, int k, double tolerance) {
  return HasNegativeCurvature(std::move(m), DenseMatrix(k + 1, std::vector<double>(k + 1, 0.0)), k, tolerance);
}

bool HasNegativeCurvature(DenseMatrix m, DenseMatrix error, int k, double threshold) {
  constexpr double kRounding = 4 * std::numeric_limits<double>::epsilon();
  std::vector<int> left;
  for (int i = 1; i <= k; ++i) left.push_back(i);
  while (!left.empty()) {
    size_t best = 0;
    for (size_t a = 1; a < left.size(); ++a)
      if (m[left[a]][left[a]] > m[left[best]][left[best]]) best = a;
    const int p = left[best];
    const double d = m[p][p];
    // A pivot within twice its error of zero is no sure curvature: what is left is judged entry by
    // entry, each 1x1 and 2x2 minor against its error.
    if (d <= threshold + 2 * error[p][p]) {
      for (int i : left) {
        if (m[i][i] + error[i][i] < -threshold) return true;
        const double di = std::max(0.0, m[i][i] + error[i][i]);
        for (int j : left) {
          if (j <= i) continue;
          const double dj = std::max(0.0, m[j][j] + error[j][j]);
          if (std::fabs(m[i][j]) - error[i][j] > std::sqrt(di * dj) + threshold) return true;
        }
      }
      return false;
    }
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
    // The Schur complement, and a first-order bound of its error from the entries' errors and
    // the rounding of the update.
    for (int i : left)
      for (int j : left) {
        const double ip = m[i][p], pj = m[p][j], update = ip * pj / d;
        error[i][j] += (error[i][p] * std::fabs(pj) + std::fabs(ip) * error[p][j]) / d +
                       std::fabs(update) * error[p][p] / d + kRounding * (std::fabs(m[i][j]) + std::fabs(update));
        m[i][j] -= update;
      }
  }
  return false;
}

double Hypotenuse(double a, double b) {
  double x = std::fabs(a), y = std::fabs(b);
  if (x < y) std::swap(x, y);
  if (x == 0) return 0;
  double r = y / x;
  return x * std::sqrt(1 + r * r);
}

bool SvdDecompose(const SvdPoll& poll, DenseMatrix& a, int r, int c, std::vector<double>& w, DenseMatrix& v) {
  if (r < c || c < 1) return false;
  w.assign(c + 1, 0.0);
  v.assign(c + 1, std::vector<double>(c + 1, 0.0));
  std::vector<double> e(c + 1, 0.0);  // the superdiagonal of the bidiagonal form
  double g = 0, scale = 0, norm = 0;
  int l = 1;
  // Householder reduction to bidiagonal form: a left reflection clears column i below the
  // diagonal, a right one clears row i beyond the superdiagonal.
  for (int i = 1; i <= c; ++i) {
    if (poll()) return false;
    l = i + 1;
    e[i] = scale * g;
    g = scale = 0;
    double s = 0;
    for (int k = i; k <= r; ++k) scale += std::fabs(a[k][i]);
    if (scale != 0) {
      for (int k = i; k <= r; ++k) {
        a[k][i] /= scale;
        s += a[k][i] * a[k][i];
      }
      double f = a[i][i];
      g = -std::copysign(std::sqrt(s), f);
      double h = f * g - s;
      a[i][i] = f - g;
      for (int j = l; j <= c; ++j) {
        double t = 0;
        for (int k = i; k <= r; ++k) t += a[k][i] * a[k][j];
        f = t / h;
        for (int k = i; k <= r; ++k) a[k][j] += f * a[k][i];
      }
      for (int k = i; k <= r; ++k) a[k][i] *= scale;
    }
    w[i] = scale * g;
    g = scale = s = 0;
    if (i != c) {
      for (int k = l; k <= c; ++k) scale += std::fabs(a[i][k]);
      if (scale != 0) {
        for (int k = l; k <= c; ++k) {
          a[i][k] /= scale;
          s += a[i][k] * a[i][k];
        }
        double f = a[i][l];
        g = -std::copysign(std::sqrt(s), f);
        double h = f * g - s;
        a[i][l] = f - g;
        for (int k = l; k <= c; ++k) e[k] = a[i][k] / h;
        for (int j = l; j <= r; ++j) {
          double t = 0;
          for (int k = l; k <= c; ++k) t += a[j][k] * a[i][k];
          for (int k = l; k <= c; ++k) a[j][k] += t * e[k];
        }
        for (int k = l; k <= c; ++k) a[i][k] *= scale;
      }
    }
    norm = std::max(norm, std::fabs(w[i]) + std::fabs(e[i]));
  }
  // Accumulation of the right transformations into V.
  for (int i = c; i >= 1; --i) {
    if (i < c) {
      if (g != 0) {
        for (int j = l; j <= c; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;  // two divisions avoid underflow
        for (int j = l; j <= c; ++j) {
          double t = 0;
          for (int k = l; k <= c; ++k) t += a[i][k] * v[k][j];
          for (int k = l; k <= c; ++k) v[k][j] += t * v[k][i];
        }
      }
      for (int j = l; j <= c; ++j) v[i][j] = v[j][i] = 0;
    }
    v[i][i] = 1;
    g = e[i];
    l = i;
  }
  // Accumulation of the left transformations into A, which becomes U.
  for (int i = c; i >= 1; --i) {
    l = i + 1;
    g = w[i];
    for (int j = l; j <= c; ++j) a[i][j] = 0;
    if (g != 0) {
      g = 1 / g;
      for (int j = l; j <= c; ++j) {
        double t = 0;
        for (int k = l; k <= r; ++k) t += a[k][i] * a[k][j];
        double f = (t / a[i][i]) * g;
        for (int k = i; k <= r; ++k) a[k][j] += f * a[k][i];
      }
      for (int j = i; j <= r; ++j) a[j][i] *= g;
    } else {
      for (int j = i; j <= r; ++j) a[j][i] = 0;
    }
    a[i][i] += 1;
  }
  // Diagonalisation of the bidiagonal form by implicit-shift QR steps, one singular value at a
  // time from the last.
  for (int k = c; k >= 1; --k) {
    if (poll()) return false;
    for (int iteration = 1;; ++iteration) {
      bool split = true;  // false when e[l] is negligible: the block from l to k stands alone
      int nm = 0;
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        if (std::fabs(e[l]) + norm == norm) {  // e[1] is always 0
          split = false;
          break;
        }
        if (std::fabs(w[nm]) + norm == norm) break;
      }
      if (split) {
        // w[nm] is negligible: chase e[l] out with rotations from the left.
        double cs = 0, sn = 1;
        for (int i = l; i <= k; ++i) {
          double f = sn * e[i];
          e[i] = cs * e[i];
          if (std::fabs(f) + norm == norm) break;
          g = w[i];
          double h = Hypotenuse(f, g);
          w[i] = h;
          h = 1 / h;
          cs = g * h;
          sn = -f * h;
          for (int j = 1; j <= r; ++j) {
            double y = a[j][nm], z = a[j][i];
            a[j][nm] = y * cs + z * sn;
            a[j][i] = z * cs - y * sn;
          }
        }
      }
      double z = w[k];
      if (l == k) {  // converged: make the singular value non-negative
        if (z < 0) {
          w[k] = -z;
          for (int j = 1; j <= c; ++j) v[j][k] = -v[j][k];
        }
        break;
      }
      if (iteration >= 100) return false;
      // Shift from the trailing 2 x 2 minor, then one QR sweep over l..k.
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = e[nm];
      double h = e[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = Hypotenuse(f, 1);
      f = ((x - z) * (x + z) + h * ((y / (f + std::copysign(g, f))) - h)) / x;
      double cs = 1, sn = 1;
      for (int j = l; j <= nm; ++j) {
        int i = j + 1;
        g = e[i];
        y = w[i];
        h = sn * g;
        g = cs * g;
        z = Hypotenuse(f, h);
        e[j] = z;
        cs = f / z;
        sn = h / z;
        f = x * cs + g * sn;
        g = g * cs - x * sn;
        h = y * sn;
        y *= cs;
        for (int jj = 1; jj <= c; ++jj) {
          x = v[jj][j];
          z = v[jj][i];
          v[jj][j] = x * cs + z * sn;
          v[jj][i] = z * cs - x * sn;
        }
        z = Hypotenuse(f, h);
        w[j] = z;
        if (z != 0) {
          z = 1 / z;
          cs = f * z;
          sn = h * z;
        }
        f = cs * g + sn * y;
        x = cs * y - sn * g;
        for (int jj = 1; jj <= r; ++jj) {
          y = a[jj][j];
          z = a[jj][i];
          a[jj][j] = y * cs + z * sn;
          a[jj][i] = z * cs - y * sn;
        }
      }
      e[l] = 0;
      e[k] = f;
      w[k] = x;
    }
  }
  return true;
}

void SvdSolve(const DenseMatrix& u, const std::vector<double>& w, const DenseMatrix& v, int r, int c,
              const std::vector<double>& b, std::vector<double>& y) {
  double wmax = 0;
  for (int j = 1; j <= c; ++j) wmax = std::max(wmax, w[j]);
  std::vector<double> t(c + 1, 0.0);
  for (int j = 1; j <= c; ++j) {
    if (!(w[j] > wmax * 1e-15)) continue;
    double s = 0;
    for (int i = 1; i <= r; ++i) s += u[i][j] * b[i];
    t[j] = s / w[j];
  }
  y.assign(c + 1, 0.0);
  for (int i = 1; i <= c; ++i)
    for (int j = 1; j <= c; ++j) y[i] += v[i][j] * t[j];
}

}  // namespace simplex
