// Divisors of two doubles and selection of the k-th smallest or largest value of an array, for
// GCD, LCM, MEDIAN, LARGE, SMALL, QUARTILE and the sample statistics. Arrays are addressed with a
// zero-based flag: elements 1..n with it clear, 0..n-1 with it set.
#pragma once

namespace interp {

// Euclid on fmod: whole numbers give their greatest common divisor; NaN for arguments that are
// not finite.
double GcdReal(const double* a, const double* b);
double LcmReal(const double* a, const double* b);

// Quickselect. With copy the caller's array is untouched; without it its values end permuted.
// NaN when k is not in 1..n or memory for the copy fails.
double SelectKthSmallest(int k, int n, double* values, bool zeroBased, bool copy);
double SelectKthLargest(int k, int n, double* values, bool zeroBased, bool copy);

}  // namespace interp
