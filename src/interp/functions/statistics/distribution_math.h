// Distribution tails and quantiles on plain doubles for the statistical worksheet functions: both
// tails of each distribution (so that neither tail is computed as 1 minus the other), and the
// quantile of any of them by a bracket grown from the distribution's centre and spread and a
// root search to full relative precision. Each answers NaN where the value does not exist.
//
// The incomplete gamma and beta functions here converge to full double precision and take their
// prefactors x^a e^-x / Gamma(a) and x^a (1 - x)^b / B(a, b) by Stirling forms about the mode, so
// that degrees of freedom up to 1e10 keep their digits; the general-purpose kernels under the
// samplers stop at 1e-10 and lose digits in ln Gamma of large arguments.
#pragma once
#include <cstdint>

namespace interp {

double NormalLower(double z);  // P(Z <= z)
double NormalUpper(double z);  // P(Z > z)
double NormalDensity(double z);
// The standard normal quantile of p in (0, 1): the rational first guess refined against the
// complementary error function; -inf at 0 and +inf at 1.
double StandardNormalQuantile(double p);

// Regularised incomplete gamma P(a, x) and Q(a, x) = 1 - P(a, x).
double GammaLower(double a, double x);
double GammaUpper(double a, double x);
// Regularised incomplete beta I_x(a, b), with x outside (0, 1) clamped to its ends; the form with
// y = 1 - x given by the caller keeps the precision of whichever of x and y is small.
double BetaRatio(double a, double b, double x, double y);
double BetaRatio(double a, double b, double x);

// The gamma density of shape alpha and scale beta at x > 0.
double GammaDensity(double x, double alpha, double beta);
double ChiSquareUpper(double x, double df);
double FUpper(double x, double d1, double d2);
double FLower(double x, double d1, double d2);
// P(|T| > |t|) for Student's t with df degrees of freedom.
double StudentTwoTail(double t, double df);
// P(|T| <= |t|), kept accurate where it is small.
double StudentCentral(double t, double df);

// ln C(n, k) and the binomial probability of exactly k successes in n trials, in logarithms so
// that neither coefficient nor powers overflow.
double LogBinomial(double n, double k);
double BinomialMass(double k, double n, double p);
// P(X <= k) for the binomial distribution.
double BinomialLower(double k, double n, double p);

// A distribution for the quantile search: lower(x) = P(X <= x) and upper(x) = P(X > x), both
// increasing and decreasing in x; support starts at supportLow (-inf for none); centre and
// spread start the bracket.
struct ContinuousDistribution {
  double (*lower)(const double* parameters, double x);
  double (*upper)(const double* parameters, double x);
  const double* parameters;
  double supportLow;
  double centre;
  double spread;
};

// The x with lower(x) = p and upper(x) = q, where p + q = 1 and the caller gives both so that
// neither loses precision; searched on the smaller of the two. NaN when no bracket is found.
double Quantile(const ContinuousDistribution& d, double p, double q);

}  // namespace interp
