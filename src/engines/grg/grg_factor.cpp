// Operations on the GRG engine's triangular reduced-Hessian factor.
#include "engines/grg/grg_factor.h"

#include <algorithm>
#include <cmath>

namespace grg {

// The capacity is also the row stride, so entries must be moved one by one: At(2, 1) sits at
// offset 2 with capacity 2 and at offset 3 with capacity 3.
void ReducedHessianFactor::Grow(int size) {
  if (size <= capacity_) return;
  std::vector<double> r(static_cast<size_t>(size) * size, 0.0);
  for (int i = 1; i <= size_; ++i)
    for (int j = 1; j <= size_; ++j) r[(i - 1) * size + (j - 1)] = At(i, j);
  r_ = std::move(r);
  capacity_ = size;
}

void ReducedHessianFactor::Reset(int size) {
  Grow(size);
  std::fill(r_.begin(), r_.end(), 0.0);
  size_ = size;
  for (int i = 1; i <= size; ++i) At(i, i) = 1.0;
}

void ReducedHessianFactor::Append(double diagonal) {
  Grow(size_ + 1);
  ++size_;
  for (int i = 1; i <= size_; ++i) At(i, size_) = 0.0, At(size_, i) = 0.0;
  At(size_, size_) = diagonal;
}

void ReducedHessianFactor::Scale(double factor) {
  for (int i = 1; i <= size_; ++i)
    for (int j = i; j <= size_; ++j) At(i, j) *= factor;
}

// The rotations are orthogonal, so R'R over the remaining variables is unchanged. A column out of
// range is ignored.
void ReducedHessianFactor::DeleteColumn(int column) {
  if (column < 1 || column > size_) return;
  for (int i = 1; i <= size_; ++i)
    for (int j = column; j < size_; ++j) At(i, j) = At(i, j + 1);
  for (int i = 1; i <= size_; ++i) At(i, size_) = 0.0;
  // Rows column..size-1 now carry one subdiagonal entry each; rotate it away.
  for (int k = column; k < size_; ++k) {
    const double a = At(k, k), b = At(k + 1, k);
    const double h = std::hypot(a, b);
    // Both entries are already zero, and dividing by h would give NaN.
    if (h == 0) continue;
    // For a = 3 and b = 4, h is 5, c 0.6 and sn 0.8: the diagonal becomes 5 and the entry below it
    // 0.
    const double c = a / h, sn = b / h;
    for (int j = k; j < size_; ++j) {
      const double u = At(k, j), v = At(k + 1, j);
      At(k, j) = c * u + sn * v;
      At(k + 1, j) = -sn * u + c * v;
    }
    At(k + 1, k) = 0.0;
  }
  for (int j = 1; j <= size_; ++j) At(size_, j) = 0.0;
  --size_;
}

// Rotates v into R one row at a time; v is a copy because it serves as work space.
void ReducedHessianFactor::Update(std::vector<double> v) {
  for (int k = 1; k <= size_; ++k) {
    const double rkk = At(k, k), r = std::hypot(rkk, v[k]);
    if (r == 0) continue;
    const double c = r / rkk, sn = v[k] / rkk;
    At(k, k) = r;
    for (int j = k + 1; j <= size_; ++j) {
      At(k, j) = (At(k, j) + sn * v[j]) / c;
      // Needs the new At(k, j). With rkk = 3, v[k] = 4, an entry of 1 and v[j] = 2, the entry
      // becomes 2.2 and v[j] 0.4, which keeps 1 + 4 = 4.84 + 0.16.
      v[j] = c * v[j] - sn * At(k, j);
    }
  }
}

bool ReducedHessianFactor::Downdate(std::vector<double> v) {
  // A later row can fail after earlier ones have changed, so the whole factor is kept for
  // restoring.
  std::vector<double> saved = r_;
  for (int k = 1; k <= size_; ++k) {
    const double rkk = At(k, k), d = rkk * rkk - v[k] * v[k];
    // A diagonal of 5 with v[k] = 4 leaves 9 and so 3; with v[k] = 5 it leaves 0 and is refused.
    if (d <= 0 || rkk == 0) {
      r_ = std::move(saved);
      return false;
    }
    const double r = std::sqrt(d), c = r / rkk, sn = v[k] / rkk;
    At(k, k) = r;
    for (int j = k + 1; j <= size_; ++j) {
      At(k, j) = (At(k, j) - sn * v[j]) / c;
      v[j] = c * v[j] - sn * At(k, j);
    }
  }
  return true;
}

// A zero diagonal gives a zero component instead of a division by zero. d must already hold Size()
// + 1 entries.
void ReducedHessianFactor::SolveNegative(const std::vector<double>& g, std::vector<double>& d) const {
  std::vector<double> y(size_ + 1, 0.0);
  for (int i = 1; i <= size_; ++i) {  // R'y = -g
    double sum = -g[i];
    for (int k = 1; k < i; ++k) sum -= At(k, i) * y[k];
    y[i] = At(i, i) != 0 ? sum / At(i, i) : 0.0;
  }
  for (int i = size_; i >= 1; --i) {  // R d = y
    double sum = y[i];
    for (int k = i + 1; k <= size_; ++k) sum -= At(i, k) * d[k];
    d[i] = At(i, i) != 0 ? sum / At(i, i) : 0.0;
  }
}

// Magnitudes are compared, since a diagonal may be negative. An empty factor gives 1e300.
double ReducedHessianFactor::SmallestDiagonal() const {
  double smallest = 1e300;
  for (int i = 1; i <= size_; ++i) smallest = std::min(smallest, std::fabs(At(i, i)));
  return smallest;
}

}  // namespace grg
