// Convexity tests on an interval Hessian H (a 1-based n x n array of intervals; row 0 and column 0
// unused): whether every symmetric matrix in H is positive definite, which makes the function
// convex over the box the Hessian was evaluated on.
//
// The two tests here work on the real midpoint and radius matrices of H with the dense kernels.
// The repeated-squaring sign test (IntervalHessianSignTest, with the interval-matrix products,
// norms and traces it needs) computes with outward-rounded interval arithmetic and comes with the
// interval record; the convexity analyser tries these two when that test leaves the sign
// undecided.
#pragma once
#include <cstdint>

#include "interp/values/kind_family.h"

namespace interp {

using IntervalMatrixView = const IntervalBounds* const*;

// True when the smallest eigenvalue of the midpoint matrix exceeds the spectral radius of the
// radius matrix. False when it does not, when an eigenvalue estimate fails, when memory runs out
// and when an element of H is not finite.
bool MidpointEigenvalueTest(int32_t n, IntervalMatrixView H);

// True when the midpoint matrix is positive definite and |M^-1| R has a Frobenius norm or a largest
// column sum below 1. False otherwise, when memory runs out and when an element of H is not finite.
bool MidpointInverseTest(int32_t n, IntervalMatrixView H);

}  // namespace interp
