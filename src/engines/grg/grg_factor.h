// The quasi-Newton factor of the GRG engine: an upper-triangular R with R'R approximating the
// reduced Hessian over the superbasic variables, changed only by rank-one updates, downdates,
// column deletions (Givens rotations) and resets, never refactored.
#pragma once

#include <vector>

namespace grg {

class ReducedHessianFactor {
 public:
  int Size() const { return size_; }
  void Reset(int size);          // identity of that order
  void Append(double diagonal);  // one more variable: a column zero but its diagonal
  void Scale(double factor);     // R'R times factor^2
  void DeleteColumn(int column); // 1-based; the variable leaves
  void Update(std::vector<double> v);    // R'R + vv', v 1-based over Size()
  bool Downdate(std::vector<double> v);  // R'R - vv'; false (R unchanged) if not positive definite
  // d = -(R'R)^-1 g, both 1-based over Size().
  void SolveNegative(const std::vector<double>& g, std::vector<double>& d) const;
  double SmallestDiagonal() const;

 private:
  double& At(int i, int j) { return r_[(i - 1) * capacity_ + (j - 1)]; }
  double At(int i, int j) const { return r_[(i - 1) * capacity_ + (j - 1)]; }
  void Grow(int size);
  int size_ = 0, capacity_ = 0;
  std::vector<double> r_;
};

}  // namespace grg
