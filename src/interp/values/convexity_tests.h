// Convexity tests on an interval Hessian H (a 1-based n x n array of intervals; row 0 and column 0
// unused): whether every symmetric matrix in H is positive definite, which makes the function
// convex over the box the Hessian was evaluated on.
//
// The sign test decides by repeated squaring of an interval matrix whose eigenvalues are those of
// H scaled into [-1, 1]; its products and traces need outward-rounded interval arithmetic, which
// the caller hands in (the interval record's operations). The two midpoint tests work on the real
// midpoint and radius matrices with the dense kernels; the convexity analyser tries them when the
// sign test leaves the sign undecided.
#pragma once
#include <cstdint>

#include "interp/values/kind_family.h"

namespace interp {

using IntervalMatrixView = const IntervalBounds* const*;
using IntervalMatrix = IntervalBounds**;

// Outward-rounded interval operations: each result must enclose every exact result of members of
// its operands (a division by an interval or scalar holding 0 gives [-inf, +inf]).
struct IntervalArithmetic {
  IntervalBounds (*add)(IntervalBounds a, IntervalBounds b);
  IntervalBounds (*multiply)(IntervalBounds a, IntervalBounds b);
  IntervalBounds (*divideByScalar)(IntervalBounds a, double s);
};

// The codes of the sign test (the sign-class numbers).
enum HessianSign : int32_t {
  kHessianConcave = 0,     // every member negative semidefinite
  kHessianConvex = 4,      // every member positive semidefinite
  kHessianIndefinite = 5,  // proven: no member is semidefinite
  kHessianUndecided = 6,
};

// Writes 4, 0, 5 or 6 into result. Gives 6 when memory runs out, when s = 0 and when an element
// is not finite (after the diagonal test, which infinite bounds cannot mislead).
void IntervalHessianSignTest(int32_t n, IntervalMatrixView H, int32_t* result, const IntervalArithmetic& arithmetic);

// Whether every member of A has all eigenvalues of modulus at most 1, by repeated squaring
// (at most 49 rounds); true when decided, the answer in *answer. A is overwritten.
bool UnitSpectralRadiusTest(int32_t n, IntervalMatrix A, bool* answer, const IntervalArithmetic& arithmetic);

// Interval-matrix helpers. Alloc gives (rows + 1) row arrays of (columns + 1) intervals, all
// [0, 0]; on no memory it frees what it allocated, sets *out to null and answers false.
bool AllocIntervalMatrix(int32_t rows, int32_t columns, IntervalMatrix* out);
void FreeIntervalMatrix(int32_t rows, IntervalMatrix* matrix);
void CopyIntervalMatrix(int32_t rows, int32_t columns, IntervalMatrixView from, IntervalMatrix to);
// C = A B (C must be neither A nor B).
void IntervalMatrixMultiply(int32_t n, IntervalMatrixView A, IntervalMatrixView B, IntervalMatrix C,
                            const IntervalArithmetic& arithmetic);
// The largest column sum of magnitudes; NaN when an element is NaN.
double IntervalMatrixOneNorm(int32_t n, IntervalMatrixView M);
// The same, except that it may stop at the first column sum above bound and return that sum.
double IntervalMatrixOneNormUpTo(int32_t n, IntervalMatrixView M, double bound);
double IntervalMatrixFrobeniusNorm(int32_t n, IntervalMatrixView M);
IntervalBounds IntervalMatrixTrace(int32_t n, IntervalMatrixView M, const IntervalArithmetic& arithmetic);

// True when the smallest eigenvalue of the midpoint matrix exceeds the spectral radius of the
// radius matrix. False when it does not, when an eigenvalue estimate fails, when memory runs out
// and when an element of H is not finite.
bool MidpointEigenvalueTest(int32_t n, IntervalMatrixView H);

// True when the midpoint matrix is positive definite and |M^-1| R has a Frobenius norm or a largest
// column sum below 1. False otherwise, when memory runs out and when an element of H is not finite.
bool MidpointInverseTest(int32_t n, IntervalMatrixView H);

}  // namespace interp
