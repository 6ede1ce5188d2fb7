// Dense kernels in their classic forms; scratch storage comes from malloc so that exhausted
// memory is a false result rather than an exception.
#include "interp/functions/kernels/dense_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

namespace interp {

namespace {

// A scratch array of count elements freed with its scope; empty when memory fails.
template <typename T>
class Scratch {
 public:
  explicit Scratch(int count) {
    if (count >= 0) p_ = static_cast<T*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(T)));
  }
  ~Scratch() { std::free(p_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  T& operator[](int i) { return p_[i]; }
  T* get() { return p_; }

 private:
  T* p_ = nullptr;
};

constexpr int kInsertionLimit = 7;
constexpr int kSortStackSlots = 50;
constexpr int kPowerIterations = 99;
constexpr double kPowerTolerance = 1.4901161193848e-8;
constexpr int kJacobiSweeps = 60;
// A sweep stops the rotations once the off-diagonal mass is this share of the whole (squared).
constexpr double kJacobiSettled = 1e-32;
// Units of rounding each rotation may add to the error bound, relative to the matrix norm.
constexpr double kRotationRounding = 16;
// The least share of its largest component that a Perron vector component keeps.
constexpr double kPerronFloor = 1e-8;

}  // namespace

bool IndexSort(int n, const double* values, int* index) {
  for (int j = 1; j <= n; ++j) index[j] = j;
  int stack[kSortStackSlots];
  int top = 0;
  int l = 1, r = n;
  for (;;) {
    if (r - l < kInsertionLimit) {
      for (int j = l + 1; j <= r; ++j) {
        const int t = index[j];
        const double a = values[t];
        int i = j - 1;
        for (; i >= l; --i) {
          if (values[index[i]] <= a) break;
          index[i + 1] = index[i];
        }
        index[i + 1] = t;
      }
      if (top == 0) return true;
      r = stack[--top];
      l = stack[--top];
      continue;
    }
    // Median of three: the smallest of l, middle and r goes to l and the largest to r, where they
    // stop the two scans; the median, at l + 1, is the pivot. (With the pivot at l instead, a
    // descending input degrades to quadratic time.)
    const int k = (l + r) / 2;
    std::swap(index[k], index[l + 1]);
    if (values[index[r]] < values[index[l]]) std::swap(index[l], index[r]);
    if (values[index[r]] < values[index[l + 1]]) std::swap(index[l + 1], index[r]);
    if (values[index[l + 1]] < values[index[l]]) std::swap(index[l], index[l + 1]);
    const int t = index[l + 1];
    const double a = values[t];
    int i = l + 1, j = r;
    for (;;) {
      // The range guards only matter for NaN values, which break the sentinels.
      do ++i; while (i < r && values[index[i]] < a);
      do --j; while (j > l + 1 && values[index[j]] > a);
      if (j < i) break;
      std::swap(index[i], index[j]);
    }
    index[l + 1] = index[j];
    index[j] = t;
    if (top + 2 > kSortStackSlots) return false;
    if (r - i + 1 >= j - l) {
      stack[top++] = i;
      stack[top++] = r;
      r = j - 1;
    } else {
      stack[top++] = l;
      stack[top++] = j - 1;
      l = i;
    }
  }
}

bool AllocMatrix(int n, int m, Matrix* out) {
  *out = nullptr;
  if (n < 0 || m < 0) return false;
  const size_t rows = static_cast<size_t>(n) + 1, columns = static_cast<size_t>(m) + 1;
  if (rows > std::numeric_limits<size_t>::max() / sizeof(double*) ||
      columns > std::numeric_limits<size_t>::max() / sizeof(double))
    return false;
  auto a = static_cast<Matrix>(std::calloc(rows, sizeof(double*)));
  if (!a) return false;
  for (size_t i = 0; i < rows; ++i) {
    a[i] = static_cast<double*>(std::malloc(columns * sizeof(double)));
    if (!a[i]) {
      FreeMatrix(n, m, &a);
      return false;
    }
  }
  *out = a;
  return true;
}

void FreeMatrix(int n, int /*m*/, Matrix* matrix) {
  if (!*matrix) return;
  for (int i = 0; i <= n; ++i) std::free((*matrix)[i]);
  std::free(*matrix);
  *matrix = nullptr;
}

bool GaussJordan(Matrix a, int n, double* b) {
  Scratch<int> pivots(n), rowOf(n), columnOf(n);
  if (!pivots || !rowOf || !columnOf) return false;
  for (int step = 1; step <= n; ++step) {
    double big = 0;
    int row = 0, column = 0;
    for (int j = 1; j <= n; ++j) {
      if (pivots[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (pivots[k] == 0) {
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            row = j;
            column = k;
          }
        } else if (pivots[k] > 1) {
          return false;
        }
      }
    }
    if (row == 0) return false;  // only NaN candidates were left
    ++pivots[column];
    if (row != column) {
      std::swap(a[row], a[column]);
      std::swap(b[row], b[column]);
    }
    rowOf[step] = row;
    columnOf[step] = column;
    if (a[column][column] == 0) return false;
    const double p = 1 / a[column][column];
    a[column][column] = 1;
    for (int k = 1; k <= n; ++k) a[column][k] *= p;
    b[column] *= p;
    for (int l = 1; l <= n; ++l) {
      if (l == column) continue;
      const double f = a[l][column];
      a[l][column] = 0;
      for (int k = 1; k <= n; ++k) a[l][k] -= a[column][k] * f;
      b[l] -= b[column] * f;
    }
  }
  for (int step = n; step >= 1; --step) {
    if (rowOf[step] == columnOf[step]) continue;
    for (int k = 1; k <= n; ++k) std::swap(a[k][rowOf[step]], a[k][columnOf[step]]);
  }
  return true;
}

bool LuDecompose(Matrix a, int n, int* index, double* d) {
  Scratch<double> scale(n);
  if (!scale) return false;
  *d = 1;
  for (int i = 1; i <= n; ++i) {
    double big = 0;
    for (int j = 1; j <= n; ++j) big = std::fmax(big, std::fabs(a[i][j]));
    if (big == 0) return false;
    scale[i] = 1 / big;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      double sum = a[i][j];
      for (int k = 1; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double big = 0;
    int pivot = j;  // kept when every candidate is NaN
    for (int i = j; i <= n; ++i) {
      double sum = a[i][j];
      for (int k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      if (scale[i] * std::fabs(sum) >= big) {
        big = scale[i] * std::fabs(sum);
        pivot = i;
      }
    }
    if (pivot != j) {
      std::swap(a[pivot], a[j]);
      *d = -*d;
      scale[pivot] = scale[j];
    }
    index[j] = pivot;
    if (a[j][j] == 0) return false;
    if (j != n) {
      const double inverse = 1 / a[j][j];
      for (int i = j + 1; i <= n; ++i) a[i][j] *= inverse;
    }
  }
  return true;
}

void LuBackSubstitute(Matrix a, int n, const int* index, double* b) {
  int first = 0;
  for (int i = 1; i <= n; ++i) {
    const int p = index[i];
    double sum = b[p];
    b[p] = b[i];
    if (first) {
      for (int k = first; k < i; ++k) sum -= a[i][k] * b[k];
    } else if (sum != 0) {
      first = i;
    }
    b[i] = sum;
  }
  for (int i = n; i >= 1; --i) {
    double sum = b[i];
    for (int k = i + 1; k <= n; ++k) sum -= a[i][k] * b[k];
    b[i] = sum / a[i][i];
  }
}

bool CholeskyDecompose(Matrix a, int n) {
  Scratch<double> diagonal(n);
  if (!diagonal) return false;
  for (int i = 1; i <= n; ++i) {
    for (int j = i; j <= n; ++j) {
      double s = a[i][j];
      for (int k = i - 1; k >= 1; --k) s -= a[i][k] * a[j][k];
      if (i == j) {
        if (s <= 0) return false;
        diagonal[i] = std::sqrt(s);
      } else {
        a[j][i] = s / diagonal[i];
      }
    }
  }
  for (int i = 1; i <= n; ++i) {
    a[i][i] = diagonal[i];
    for (int j = i + 1; j <= n; ++j) a[i][j] = 0;
  }
  return true;
}

void CholeskySolve(Matrix l, int n, double* b) {
  for (int i = 1; i <= n; ++i) {
    double s = b[i];
    for (int k = i - 1; k >= 1; --k) s -= l[i][k] * b[k];
    b[i] = s / l[i][i];
  }
  for (int i = n; i >= 1; --i) {
    double s = b[i];
    for (int k = i + 1; k <= n; ++k) s -= l[k][i] * b[k];
    b[i] = s / l[i][i];
  }
}

bool InvertByCholesky(int n, Matrix a) {
  Scratch<double> column(n);
  MatrixOwner l(n, n);
  if (!column || !l) return false;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) l[i][j] = a[i][j];
  if (!CholeskyDecompose(l.get(), n)) return false;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) column[j] = j == i ? 1 : 0;
    CholeskySolve(l.get(), n, column.get());
    for (int j = 1; j <= n; ++j) a[j][i] = column[j];
  }
  return true;
}

double VectorNorm(int n, const double* v) {
  double s = -std::numeric_limits<double>::infinity();
  for (int i = 1; i <= n; ++i) s = std::fmax(s, std::fabs(v[i]));
  double sum = 0;
  for (int i = 1; i <= n; ++i) sum += (v[i] / s) * (v[i] / s);
  return s * std::sqrt(sum);
}

void NormalizeVector(int n, double* v) {
  const double norm = VectorNorm(n, v);
  for (int i = 1; i <= n; ++i) v[i] /= norm;
}

void MatrixMultiply(int n, Matrix a, Matrix b, Matrix c) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int k = 1; k <= n; ++k) s += b[k][j] * a[i][k];
      c[i][j] = s;
    }
}

double MaxColumnSum(int n, Matrix a) {
  double best = 0;
  for (int j = 1; j <= n; ++j) {
    double s = 0;
    for (int i = 1; i <= n; ++i) s += a[i][j];
    if (s > best) best = s;
  }
  return best;
}

double FrobeniusNorm(int n, Matrix a) {
  double s = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) s += a[i][j] * a[i][j];
  return std::sqrt(s);
}

bool DominantEigenvalue(int n, Matrix a, double* lambda, double* q) {
  Scratch<double> v(n), w(n);
  if (!v || !w) return false;
  for (int i = 1; i <= n; ++i) v[i] = a[i][i];
  NormalizeVector(n, v.get());
  double previous = 3.4e38;
  bool converged = false;
  // Only the Rayleigh quotient judges convergence: a ratio of single components can repeat itself
  // while the iterate still turns (a diagonal matrix gives its first diagonal element every time).
  for (int iteration = 0; iteration < kPowerIterations && !converged; ++iteration) {
    double s = 0, t = 0;
    for (int i = 1; i <= n; ++i) {
      double sum = 0;
      for (int k = 1; k <= n; ++k) sum += a[i][k] * v[k];
      w[i] = sum;
      s += v[i] * v[i];
      t += sum * v[i];
    }
    *lambda = t / s;
    converged = std::fabs((*lambda - previous) / *lambda) < kPowerTolerance;
    NormalizeVector(n, w.get());
    for (int i = 1; i <= n; ++i) v[i] = w[i];
    previous = *lambda;
  }
  if (q)
    for (int i = 1; i <= n; ++i) q[i] = v[i];
  return converged;
}

bool SymmetricEigenvalues(int n, Matrix a, double* values, double* error) {
  *error = 0;
  double total = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if (!std::isfinite(a[i][j])) return false;
      total += a[i][j] * a[i][j];
    }
  const auto offDiagonal = [&] {
    double off = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        if (i != j) off += a[i][j] * a[i][j];
    return off;
  };
  double rotations = 0;
  for (int sweep = 0; sweep < kJacobiSweeps; ++sweep) {
    const double off = offDiagonal();
    if (off == 0 || off <= kJacobiSettled * total) break;
    for (int p = 1; p <= n; ++p)
      for (int r = p + 1; r <= n; ++r) {
        const double apr = a[p][r];
        if (apr == 0) continue;
        const double theta = (a[r][r] - a[p][p]) / (2 * apr);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), sn = t * c;
        for (int k = 1; k <= n; ++k) {
          const double akp = a[k][p], akr = a[k][r];
          a[k][p] = c * akp - sn * akr;
          a[k][r] = sn * akp + c * akr;
        }
        for (int k = 1; k <= n; ++k) {
          const double apk = a[p][k], ark = a[r][k];
          a[p][k] = c * apk - sn * ark;
          a[r][k] = sn * apk + c * ark;
        }
        ++rotations;
      }
  }
  for (int i = 1; i <= n; ++i) values[i] = a[i][i];
  // Weyl: the diagonal lies within the norm of the remaining off-diagonal part of the rotated
  // matrix's eigenvalues; each rotation is exact for a matrix within a few units of rounding
  // (relative to the norm) of the one it was applied to.
  constexpr double kUnit = std::numeric_limits<double>::epsilon();
  *error = std::sqrt(offDiagonal()) + kRotationRounding * kUnit * (rotations + n) * std::sqrt(total);
  return true;
}

double NonNegativeSpectralRadiusBound(int n, Matrix a) {
  if (n < 1) return 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (!(a[i][j] >= 0) || !std::isfinite(a[i][j])) return std::numeric_limits<double>::infinity();
  // Sums of n non-negative terms and one quotient: the rounding stays below this factor.
  const double upward = 1 + 4.0 * (n + 2) * std::numeric_limits<double>::epsilon();
  double bound = MaxColumnSum(n, a) * upward;
  Scratch<double> v(n);
  if (!v) return bound;
  double lambda = 0;
  DominantEigenvalue(n, a, &lambda, v.get());
  double largest = 0;
  for (int i = 1; i <= n; ++i)
    if (std::isfinite(v[i])) largest = std::fmax(largest, std::fabs(v[i]));
  if (!(largest > 0)) return bound;
  // Collatz-Wielandt: rho(a) <= max_i (a v)_i / v_i for every positive v. Components that the
  // iteration drove to 0 are lifted, which keeps v positive and the bound valid.
  const double floor = largest * kPerronFloor;
  for (int i = 1; i <= n; ++i) v[i] = std::isfinite(v[i]) ? std::fmax(std::fabs(v[i]), floor) : floor;
  double ratio = 0;
  for (int i = 1; i <= n; ++i) {
    double sum = 0;
    for (int k = 1; k <= n; ++k) sum += a[i][k] * v[k];
    ratio = std::fmax(ratio, sum / v[i]);
  }
  return std::fmin(bound, ratio * upward);
}

}  // namespace interp
