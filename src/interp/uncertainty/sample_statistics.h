// Statistics of a plain array of doubles: the trial values of a simulated cell, or the numbers of
// an argument list. They serve the simulation-statistic functions and the statistical worksheet
// functions alike. Every kernel takes (n, values, zeroBased): with the flag clear the values are
// elements 1..n, with it set 0..n-1 (ArrayPercentRank always reads 1..n). A statistic that does
// not exist is a quiet NaN. Moments are two-pass: the mean first, then the sums of powers of the
// deviations d = v - mean; s^2 is the sample variance.
#pragma once

#include <cstdint>

namespace interp {

double ArraySum(int n, const double* v, bool zeroBased);
double ArrayMean(int n, const double* v, bool zeroBased);
// exp of the mean of the logarithms, so no product overflows; 0 when a value is 0; NaN when the
// product would be negative (unless n = 1) and for n = 0.
double GeometricMean(int n, const double* v, bool zeroBased);
double HarmonicMean(int n, const double* v, bool zeroBased);
double SampleVariance(int n, const double* v, bool zeroBased);
double PopulationVariance(int n, const double* v, bool zeroBased);
double SampleStdDev(int n, const double* v, bool zeroBased);
double PopulationStdError(int n, const double* v, bool zeroBased);
double SumSquaredDeviations(int n, const double* v, bool zeroBased);
double MeanAbsoluteDeviation(int n, const double* v, bool zeroBased);
double SampleSkewness(int n, const double* v, bool zeroBased);
double SampleKurtosis(int n, const double* v, bool zeroBased);  // excess
double ArrayMax(int n, const double* v, bool zeroBased);
double ArrayMin(int n, const double* v, bool zeroBased);
double ArrayMedian(int n, const double* v, bool zeroBased);
double ArrayMode(int n, const double* v, bool zeroBased);
double ArrayPercentile(int n, const double* v, bool zeroBased, double p);
double ArrayPercentRank(int n, const double* v, bool zeroBased, double x, int digits);
double FractionAtOrBelow(int n, const double* v, bool zeroBased, double x);
double ValueAtRisk(int n, const double* v, bool zeroBased, double p);
double ConditionalValueAtRisk(int n, const double* v, bool zeroBased, double p);
double MeanConfidenceHalfWidth(int n, const double* v, bool zeroBased, double level);
double StdDevConfidenceHalfWidth(int n, const double* v, bool zeroBased, double level);
double TrialsForHalfWidth(int n, const double* v, bool zeroBased, double level, double halfWidth);
double UpperSemiMoment(int n, const double* v, bool zeroBased, double order);
double UpperSemiDeviation(int n, const double* v, bool zeroBased, double order);
double SampleCorrelation(int n, const double* x, const double* y, bool zeroBased);

// Bin counts of len values over n - 1 bounds (taken in ascending order of value). mode 0: per
// bin; 1: cumulative at or below each bound; other: cumulative above. False for len <= 0, n <= 0
// or a failed sort.
bool FrequencyCounts(int len, const double* values, int mode, int n, const double* bounds, int32_t* counts,
                     bool zeroBased);

}  // namespace interp
