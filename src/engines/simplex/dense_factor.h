// Small dense factorisations of the quadratic method: a square-root-free Cholesky (LDL') and a
// singular value decomposition for least-squares solutions of singular systems.
#pragma once

#include <functional>
#include <vector>

namespace simplex {

using DenseMatrix = std::vector<std::vector<double>>;  // 1-based rows and columns

// Factorises the symmetric matrix of order k in place; false when a pivot falls below 1e-15.
bool LdlFactor(DenseMatrix& m, int k);
// Solves with the factor in place of the right-hand side b (1-based).
void LdlSolve(const DenseMatrix& m, int k, std::vector<double>& b);
// True when the symmetric matrix of order k (1-based) is not positive semidefinite by more than
// `tolerance`: some direction has a curvature below it. A factorisation that takes the largest
// diagonal first; once no diagonal left exceeds the tolerance, what is left must vanish within it.
bool HasNegativeCurvature(DenseMatrix m, int k, double tolerance);
// The same for a matrix whose entries are known only within `error` (symmetric, non-negative, of
// the same order): true when some direction curves below -`threshold` whatever the errors hide.
// Pivots on the largest diagonal while it exceeds twice its error, carrying a first-order bound of
// the errors into each Schur complement; what is left then curves the wrong way only where a
// diagonal, or a 2x2 minor, does so beyond its errors.
bool HasNegativeCurvature(DenseMatrix m, DenseMatrix error, int k, double threshold);
double Hypotenuse(double a, double b);
// Asked once per column of the reduction and once per singular value of the diagonalisation;
// a non-zero answer stops the decomposition.
using SvdPoll = std::function<int()>;
// Golub-Reinsch singular value decomposition A = U diag(w) V' of an r x c matrix (r >= c, 1-based):
// U overwrites A, w (1..c) gets the singular values (non-negative), v the c x c right vectors.
// False when r < c, when a singular value needs more than 100 QR steps, or when the poll stops it.
bool SvdDecompose(const SvdPoll& poll, DenseMatrix& a, int r, int c, std::vector<double>& w, DenseMatrix& v);
// Least-squares solution y (1..c) of A y = b from the decomposition, dropping singular values at
// or below 1e-15 of the largest.
void SvdSolve(const DenseMatrix& u, const std::vector<double>& w, const DenseMatrix& v, int r, int c,
              const std::vector<double>& b, std::vector<double>& y);

}  // namespace simplex
