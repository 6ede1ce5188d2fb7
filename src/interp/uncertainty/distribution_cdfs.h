// Cumulative distribution functions in one callback form that a bracketed root search can invert,
// and the inverse functions built on them: the standard normal quantile (by root search and by
// rational approximation) and the discrete inverses.
//
// A parameter record (CdfParams) is an array of doubles whose element 0 holds the number of
// parameters that follow; the callbacks read their parameters by position. Statuses: kStatusOk,
// kStatusNumericFailure (the computation failed), kStatusInvalidArgument (x or a parameter is
// outside the domain; *out is not written).
#pragma once

#include "interp/uncertainty/gamma_beta_erf.h"

namespace interp {

using CdfParams = double;
using CdfCallback = int (*)(const CdfParams* params, double x, double* out);

// Finds x in [a, b] with f(params, x) = target by SolveBracketed; its status on failure.
int SolveCdf(double a, double b, CdfCallback f, const CdfParams* params, double target, double* root);

int BetaCdfAt(const CdfParams* p, double x, double* out);        // alpha, beta, A, B
int FDistCdfAt(const CdfParams* p, double x, double* out);       // df1, df2 (upper tail)
int StudentTCdfAt(const CdfParams* p, double x, double* out);    // df, tails
int StudentCdfAt(const CdfParams* p, double x, double* out);     // df
int ChiSquareTailAt(const CdfParams* p, double x, double* out);  // df
int GammaCdfAt(const CdfParams* p, double x, double* out);       // alpha, beta, cumulative flag
int NormalCdfAt(const CdfParams* p, double x, double* out);      // mean, sd, cumulative flag
int StandardNormalCdfAt(const CdfParams* p, double x, double* out);
int InverseGaussianCdfAt(const CdfParams* p, double x, double* out);  // mu, lambda, -1
int Pearson5CdfAt(const CdfParams* p, double x, double* out);         // alpha, beta, -1
int Pearson6CdfAt(const CdfParams* p, double x, double* out);         // a1, a2, scale, -1
int GeometricCdfAt(const CdfParams* p, double x, double* out);        // p
int LogarithmicCdfAt(const CdfParams* p, double x, double* out);      // theta, -1
int BinomialCdfAt(const CdfParams* p, double x, double* out);         // p, trials
int NegBinomialCdfAt(const CdfParams* p, double x, double* out);      // p, successes, -1
int PoissonCdfAt(const CdfParams* p, double x, double* out);          // lambda, -1
int HypergeometricCdfAt(const CdfParams* p, double x, double* out);   // n, K, N, -1
int NegBinomialContinuousCdfAt(const CdfParams* p, double x, double* out);  // s, p
int PoissonContinuousCdfAt(const CdfParams* p, double x, double* out);      // lambda
int BinomialContinuousCdfAt(const CdfParams* p, double x, double* out);     // trials, 1 - p

// The standard normal quantile by root search on [-10, 10]. Below 1e-7 and from 0.9999999 on it
// gives the markers -5000000 and 5000000 (kept for its callers that test for them); worksheet
// quantiles use NormalQuantile.
int InverseStandardNormal(double p, double* out);
// Acklam's rational approximation with one refinement step: -inf at 0, +inf at 1, NaN outside.
double NormalQuantile(double p);

int GeometricInverse(const CdfParams* p, double u, double* out);       // p
int NegBinomialInverse(const CdfParams* p, double u, double* out);     // p, s
int PoissonInverse(const CdfParams* p, double u, double* out);         // lambda
int BinomialInverse(const CdfParams* p, double u, double* out);        // p, trials
int HypergeometricInverse(const CdfParams* p, double u, double* out);  // n, K, N

}  // namespace interp
