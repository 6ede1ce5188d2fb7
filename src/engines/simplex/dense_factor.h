// Small dense factorisations of the quadratic method: a square-root-free Cholesky (LDL') and a
// singular value decomposition for least-squares solutions of singular systems.
#pragma once

#include <vector>

namespace simplex {

using DenseMatrix = std::vector<std::vector<double>>;  // 1-based rows and columns

// Factorises the symmetric matrix of order k in place; false when a pivot falls below 1e-15.
bool LdlFactor(DenseMatrix& m, int k);
// Solves with the factor in place of the right-hand side b (1-based).
void LdlSolve(const DenseMatrix& m, int k, std::vector<double>& b);
double Hypotenuse(double a, double b);
// Least-squares solution of A y = b for an r x c matrix A (r >= c, 1-based), through its singular
// value decomposition, dropping singular values below 1e-15 of the largest. False when r < c.
bool SvdLeastSquares(DenseMatrix a, int r, int c, const std::vector<double>& b, std::vector<double>& y);

}  // namespace simplex
