// The functions under the distribution callbacks and the statistical worksheet functions:
// log-gamma and log-factorials, factorial and binomial coefficient, the regularised incomplete
// beta and gamma functions, the error function and three polynomial evaluators. Free functions
// without state or allocation. Each keeps its own result convention: a plain value, a success
// flag with an out value, or a status (0, or kStatusInvalidArgument with the out value untouched).
#pragma once

namespace interp {

inline constexpr int kStatusOk = 0;
inline constexpr int kStatusNumericFailure = -2;
inline constexpr int kStatusInvalidArgument = -3;

double EvalCubic(const double* x, const double* a0, const double* a1, const double* a2, const double* a3);
// c[0] x^N + ... + c[N]
double EvalPolynomial(double x, const double* c, int degree);
// x^N + c[0] x^(N-1) + ... + c[N-1]
double EvalMonicPolynomial(double x, const double* c, int degree);

// ln Gamma(x) for x > 0; whole x <= 0 (the poles) give 0; other negative x give ln |Gamma(x)|.
double LogGamma(const double* x);
double LogGamma(double x);
double LogGammaRational(double x);
double LogFactorial(double x);                      // ln(floor(x)!), 0 when floor(x) < 1
double LogBinomialCoefficient(double a, double b);  // ln C(floor a, floor b)
bool Factorial(const double* x, double* out);
bool BinomialCoefficient(double n, double k, double* out);

bool BetaContinuedFraction(double a, double b, double x, double* out);  // tolerance 3e-7
bool IncompleteBetaRatio(double a, double b, double x, double* out);    // I_x(a, b)
double BetaContinuedFractionValue(double a, double b, double x);        // tolerance 1e-10
double IncompleteBetaValue(double a, double b, double x);

double GammaSeriesP(double a, double x);
double GammaContinuedFractionQ(double a, double x);
double IncompleteGammaQValue(double a, double x);
int IncompleteGammaP(double a, double x, double* out);
int IncompleteGammaQ(double a, double x, double* out);
int Erf(double x, double* out);

}  // namespace interp
