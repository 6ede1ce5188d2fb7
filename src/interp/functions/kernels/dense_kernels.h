// Classic dense numeric routines on plain doubles: an index sort, 1-based matrices with their
// allocation, Gauss-Jordan, LU and Cholesky factorisations, norms, a power iteration and the
// symmetric eigenvalue problem with error bounds. They
// serve the matrix and regression worksheet functions, the uncertainty side (sorting samples,
// factorising covariance matrices) and the convexity tests of the value layer.
//
// Vectors are 1-based: a vector of n elements has n + 1 slots and slot 0 is never touched. A
// matrix is an array of row pointers; routines use rows and columns 1..n. Storage belongs to the
// caller except where a routine allocates its own scratch, which it frees on every path.
// Routines that can fail return false; nothing throws.
#pragma once

namespace interp {

using Matrix = double**;

// Fills index[1..n] with a permutation of 1..n such that values[index[1]] <= ... <=
// values[index[n]] (quicksort, median of three, insertion sort below 7 elements). False when the
// pending-range stack (25 ranges) overflows; the index is then partly sorted. Equal values do not
// keep their input order.
bool IndexSort(int n, const double* values, int* index);

// Rows 0..n of m + 1 doubles each, contents not initialised. *out is null on failure (negative
// size, a byte count that overflows, no memory).
bool AllocMatrix(int n, int m, Matrix* out);
// Frees rows 0..n and the row array; does nothing for a null matrix; sets *matrix to null.
void FreeMatrix(int n, int m, Matrix* matrix);

// Owns a matrix from AllocMatrix for the length of a scope.
class MatrixOwner {
 public:
  MatrixOwner(int n, int m) : n_(n), m_(m) { AllocMatrix(n, m, &a_); }
  ~MatrixOwner() { FreeMatrix(n_, m_, &a_); }
  MatrixOwner(const MatrixOwner&) = delete;
  MatrixOwner& operator=(const MatrixOwner&) = delete;
  MatrixOwner(MatrixOwner&& other) noexcept : n_(other.n_), m_(other.m_), a_(other.a_) { other.a_ = nullptr; }
  MatrixOwner& operator=(MatrixOwner&&) = delete;
  explicit operator bool() const { return a_ != nullptr; }
  Matrix get() const { return a_; }
  double* operator[](int i) const { return a_[i]; }

 private:
  int n_, m_;
  Matrix a_ = nullptr;
};

// Replaces a by its inverse and b by the solution of a x = b (full pivoting). False when singular.
bool GaussJordan(Matrix a, int n, double* b);
// Crout LU of a row permutation of a with implicit scaling; index records the pivot rows, *d is
// +1 or -1. False (a unchanged) for an all-zero row; false for an exactly zero pivot.
bool LuDecompose(Matrix a, int n, int* index, double* d);
// Replaces b by the solution of A x = b, A being the matrix before LuDecompose.
void LuBackSubstitute(Matrix a, int n, const int* index, double* b);
// Replaces a (upper triangle and diagonal read) by the lower-triangular L with a = L L', zeros
// above the diagonal. False when a pivot is not positive or scratch memory fails.
bool CholeskyDecompose(Matrix a, int n);
// Replaces b by the solution of L L' x = b.
void CholeskySolve(Matrix l, int n, double* b);
// Replaces the symmetric positive definite a by its inverse; false with a unchanged otherwise.
bool InvertByCholesky(int n, Matrix a);

// Euclidean norm with scaling by the largest magnitude; NaN for the zero vector and for n = 0.
double VectorNorm(int n, const double* v);
void NormalizeVector(int n, double* v);
// c = a b; c must not be a or b.
void MatrixMultiply(int n, Matrix a, Matrix b, Matrix c);
// The largest plain column sum, at least 0 (the 1-norm for non-negative matrices).
double MaxColumnSum(int n, Matrix a);
double FrobeniusNorm(int n, Matrix a);
// Power iteration (at most 99 steps) for the eigenvalue of largest modulus, started from the
// diagonal of a. True when its Rayleigh quotient settled; *lambda holds the last quotient either
// way. When q is given it receives the normalised last iterate. An estimate only: it may settle
// below the true modulus (a start vector blind to the dominant eigenvector), so a proof needs one
// of the bounds below.
bool DominantEigenvalue(int n, Matrix a, double* lambda, double* q);

// The eigenvalues of the symmetric matrix a (upper and lower triangles equal) by cyclic Jacobi
// rotations into values[1..n]; a is overwritten. *error bounds the distance of every exact
// eigenvalue of a from the nearest computed one (what the rotations left off the diagonal, plus
// the rounding of each rotation), so [min - error, max + error] encloses the spectrum. False when
// scratch memory fails or an element is not finite.
bool SymmetricEigenvalues(int n, Matrix a, double* values, double* error);

// An upper bound on the spectral radius of the non-negative matrix a, valid whatever its shape
// (diagonal, reducible, dense): the smaller of the largest column sum and the largest ratio
// (a v)_i / v_i over a positive vector v that the power iteration supplies; every positive v
// gives such a bound, whether or not the iteration converged. Rounding is allowed for upwards.
double NonNegativeSpectralRadiusBound(int n, Matrix a);

}  // namespace interp
