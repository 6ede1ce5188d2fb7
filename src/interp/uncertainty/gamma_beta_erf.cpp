// Log-gamma (the Cephes coefficient sets), Lentz continued fractions for the incomplete beta and
// gamma functions, and the series for the lower incomplete gamma function. Every loop has a cap,
// so arguments that are not finite end with NaN or a failure instead of spinning.
#include "interp/uncertainty/gamma_beta_erf.h"

#include <cmath>
#include <limits>

namespace interp {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLnSqrtTwoPi = 0.9189385332046728;
constexpr long kSeriesCap = 5000000;  // far beyond what finite arguments in the domain need

// Coefficients run from the highest power down, as the two polynomial evaluators expect. kC leaves
// out its leading 1, so its six entries describe degree 6.
const double kA[] = {0.0008116141674705085, -0.0005950619042843014, 0.0007936503404577169,
                     -0.002777777777300997, 0.08333333333333319};
const double kB[] = {-1378.2515256912086, -38801.631513463784, -331612.9927388712,
                     -1162370.974927623,  -1721737.0082083966, -853555.6642457654};
const double kC[] = {-351.81570143652345, -17064.210665188115, -220528.59055385445,
                     -1139334.4436798252, -2532523.0717758294, -2018891.4143353277};

double Pi() { return std::acos(-1.0); }
bool Whole(double x) { return std::floor(x) == x; }

// Lentz's fraction of I_x(a, b) with the given floor and tolerance; NaN when the cap is reached.
double BetaFraction(double a, double b, double x, double floor, double tolerance, long cap) {
  // Keeps each denominator away from zero, since the recurrence divides by it; a tiny negative
  // value also becomes the positive floor.
  auto clamp = [floor](double v) { return std::fabs(v) < floor ? floor : v; };
  const double qab = a + b, qap = a + 1, qam = a - 1;
  double c = 1, d = 1 / clamp(1 - qab * x / qap), h = d;
  // Each pass applies two terms of the fraction, the even one and then the odd one, and tests
  // convergence only after the second. NaN never passes that test, so it runs to the cap.
  for (long m = 1; m <= cap; ++m) {
    const double m2 = 2.0 * m;
    double e = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1 / clamp(1 + e * d);
    c = clamp(1 + e / c);
    h *= d * c;
    e = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1 / clamp(1 + e * d);
    c = clamp(1 + e / c);
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < tolerance) return h;
  }
  return kNaN;
}

// exp(ln of the incomplete beta's prefactor x^a (1 - x)^b / B(a, b)).
double BetaPrefactor(double a, double b, double x) {
  // At either end one of the logarithms below would be taken of 0.
  if (x == 0 || x == 1) return 0;
  return std::exp(LogGamma(a + b) - LogGamma(a) - LogGamma(b) + a * std::log(x) + b * std::log(1 - x));
}

}  // namespace

// The coefficients run upward from the constant a0, the reverse of the order in EvalPolynomial.
double EvalCubic(const double* x, const double* a0, const double* a1, const double* a2, const double* a3) {
  return ((*a3 * *x + *a2) * *x + *a1) * *x + *a0;
}

// Horner's scheme, highest power first: c = {2, 3, 4}, degree 2 and x = 10 go 2, 23, 234.
double EvalPolynomial(double x, const double* c, int degree) {
  double r = c[0];
  for (int i = 1; i <= degree; ++i) r = r * x + c[i];
  return r;
}

// The leading coefficient 1 is implied, so c holds degree entries: {3, 4} with x = 10 goes 13,
// 134.
double EvalMonicPolynomial(double x, const double* c, int degree) {
  double r = x + c[0];
  for (int i = 1; i < degree; ++i) r = r * x + c[i];
  return r;
}

// The fraction is dropped first, so 3.7 gives ln 6. Up to 1000 the logarithms are summed; above
// that Stirling's formula avoids the long loop. Negative and NaN arguments give 0.
double LogFactorial(double x) {
  const double n = std::floor(x);
  if (n == 0) return 0;
  if (n > 1000) return n * std::log(n) - n + 1 / (12 * n + 0.4 / n) + std::log(std::sqrt(2 * Pi() * n));
  if (!(n >= 1)) return 0;
  double s = 0;
  for (double i = 1; i <= n; ++i) s += std::log(i);
  return s;
}

double LogGamma(double x) {
  // Infinity must be caught before the Whole test, which it would pass.
  if (std::isinf(x)) return x > 0 ? x : kNaN;
  // Gamma(n) is (n - 1)!, so x = 5 returns ln 24.
  if (Whole(x)) return LogFactorial(x - 1);
  if (x <= 1e8) return LogGammaRational(x);
  const double y = x - 1;
  return y * std::log(y) - y + 1 / (12 * y + 0.4 / y) + std::log(std::sqrt(2 * Pi() * y));
}

double LogGamma(const double* x) { return LogGamma(*x); }

// Gives the logarithm of the absolute value of gamma. Far negative x is reflected to positive,
// values below 13 are shifted into the interval from 2 up to 3, and larger ones use Stirling's
// series.
double LogGammaRational(double x) {
  if (x < -34) {
    const double q = -x;
    const double w = LogGammaRational(q);
    const double p = std::floor(q);
    double z = q - p;
    // z becomes the distance to the nearest whole number, which keeps the sine's argument within a
    // quarter turn: q = 40.75 gives 0.25.
    if (z > 0.5) z = (p + 1) - q;
    z = q * std::sin(Pi() * z);
    return std::log(Pi()) - std::log(z) - w;
  }
  if (x < 13) {
    double z = 1;
    // z gathers the factors removed by the shift: 4.5 goes to 3.5 and then 2.5, leaving z = 3.5 *
    // 2.5 = 8.75. The next loop divides instead: 0.5 rises to 2.5 with z = 1 / (0.5 * 1.5).
    while (x >= 3) {
      x -= 1;
      z *= x;
    }
    while (x < 2) {
      z /= x;
      x += 1;
    }
    z = std::fabs(z);
    if (x == 2) return std::log(z);
    const double t = x - 2;
    return std::log(z) + t * EvalPolynomial(t, kB, 5) / EvalMonicPolynomial(t, kC, 6);
  }
  const double q = (x - 0.5) * std::log(x) - x + kLnSqrtTwoPi;
  // Beyond this size the correction, about 1 / (12 x), is lost in the rounding of q.
  if (x > 1e8) return q;
  const double p = 1 / (x * x);
  if (x >= 1000)
    return q + ((0.0007936507936507937 * p - 0.002777777777777778) * p + 0.08333333333333333) / x;
  return q + EvalPolynomial(p, kA, 4) / x;
}

// Both arguments are floored: 5.9 and 2.2 give ln 120 - ln 2 - ln 6 = ln 10.
double LogBinomialCoefficient(double a, double b) {
  const double fa = std::floor(a), fb = std::floor(b);
  return LogFactorial(fa) - LogFactorial(fb) - LogFactorial(fa - fb);
}

bool Factorial(const double* x, double* out) {
  *out = 1;
  const double n = std::trunc(*x);
  // Tests the untruncated value, so -0.5 is refused although it truncates to 0; NaN fails too.
  if (!(*x >= 0)) return false;
  if (n == 0) return true;
  if (n <= 32) {
    double r = 1;
    for (double i = 2; i <= n; ++i) r *= i;
    *out = r;
  } else {
    *out = std::exp(LogGamma(n + 1));
  }
  // From 171 on the factorial exceeds the range of a double, so the result is false and out holds
  // infinity.
  return std::isfinite(*out);
}

// Goes through logarithms so that large factorials cannot overflow on the way, then rounds to the
// nearest whole number to remove the error of exp.
bool BinomialCoefficient(double n, double k, double* out) {
  if (!(n >= 0) || !(k >= 0) || !(k <= n)) return false;
  const double ni = std::trunc(n), ki = std::trunc(k);
  *out = std::floor(std::exp(LogGamma(ni + 1) - LogGamma(ki + 1) - LogGamma(ni - ki + 1)) + 0.5);
  return std::isfinite(*out);
}

bool BetaContinuedFraction(double a, double b, double x, double* out) {
  const double h = BetaFraction(a, b, x, 1e-30, 3e-7, 1000000);
  if (!std::isfinite(h)) return false;
  *out = h;
  return true;
}

bool IncompleteBetaRatio(double a, double b, double x, double* out) {
  if (!(x >= 0 && x <= 1)) return false;
  // The fraction has no meaning outside positive finite shapes.
  if (!(a > 0 && b > 0) || std::isinf(a) || std::isinf(b)) return false;
  const double bt = BetaPrefactor(a, b, x);
  double f = 0, r;
  // The fraction converges quickly below this point; above it the symmetry I_x(a, b) = 1 -
  // I_(1-x)(b, a) is used. With a = 2, b = 3 and x = 0.6 the limit is 3/7, so the fraction is
  // taken at 0.4. The prefactor is the same for both.
  if (x < (a + 1) / (a + b + 2)) {
    if (!BetaContinuedFraction(a, b, x, &f)) return false;
    r = bt * f / a;
  } else {
    if (!BetaContinuedFraction(b, a, 1 - x, &f)) return false;
    r = 1 - bt * f / b;
  }
  if (!std::isfinite(r)) return false;
  *out = r;
  return true;
}

double BetaContinuedFractionValue(double a, double b, double x) {
  return BetaFraction(a, b, x, 1e-100, 1e-10, kSeriesCap);
}

// Uses a tighter tolerance than IncompleteBetaRatio and reports failure as NaN. The ends are
// answered first, whatever the shapes are.
double IncompleteBetaValue(double a, double b, double x) {
  if (x == 1) return 1;
  if (x == 0) return 0;
  if (std::isnan(a) || std::isnan(b) || std::isnan(x)) return kNaN;
  const double bt = BetaPrefactor(a, b, x);
  if (x < (a + 1) / (a + b + 2)) return bt * BetaContinuedFractionValue(a, b, x) / a;
  return 1 - bt * BetaContinuedFractionValue(b, a, 1 - x) / b;
}

// Each term is the previous one times x / (a + i). For a = 1 and x = 1 the sum 1 + 1/2 + 1/6 + ...
// is e - 1, and the factor 1/e makes it 0.632.
double GammaSeriesP(double a, double x) {
  if (!std::isfinite(a) || !std::isfinite(x)) return kNaN;
  double ap = a, del = 1 / a, sum = del;
  for (long i = 0;; ++i) {
    if (i == kSeriesCap) return kNaN;
    ap += 1;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * 1e-10) break;
  }
  return sum * std::exp(a * std::log(x) - x - LogGamma(a));
}

double GammaContinuedFractionQ(double a, double x) {
  if (!std::isfinite(a) || std::isnan(x)) return kNaN;
  if (x == std::numeric_limits<double>::infinity()) return 0;
  // The callers here come with x at least a + 1, so b starts at 2 or more and 1 / b is finite.
  double b = x + 1 - a, c = 1e100, d = 1 / b, h = d;
  for (long i = 1;; ++i) {
    if (i > kSeriesCap) return kNaN;
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < 1e-100) d = 1e-100;
    c = b + an / c;
    if (std::fabs(c) < 1e-100) c = 1e-100;
    d = 1 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < 1e-10) break;
  }
  return std::exp(a * std::log(x) - x - LogGamma(a)) * h;
}

double IncompleteGammaQValue(double a, double x) {
  if (x < a + 1) return 1 - GammaSeriesP(a, x);
  return GammaContinuedFractionQ(a, x);
}

// P and Q each take the branch that computes them directly (the series gives P, the fraction Q),
// so neither loses its small values to the cancellation of 1 - (1 - v).
int IncompleteGammaP(double a, double x, double* out) {
  if (!(x >= 0) || !(a > 0)) return kStatusInvalidArgument;  // NaN included
  *out = x < a + 1 ? GammaSeriesP(a, x) : 1 - GammaContinuedFractionQ(a, x);
  return kStatusOk;
}

int IncompleteGammaQ(double a, double x, double* out) {
  if (!(x >= 0) || !(a > 0)) return kStatusInvalidArgument;
  *out = IncompleteGammaQValue(a, x);
  return kStatusOk;
}

// Uses erf(x) = P(1/2, x * x) for positive x and restores the sign that squaring drops: -1 gives
// -0.8427. For NaN the status is invalid and out is not written.
int Erf(double x, double* out) {
  const int status = IncompleteGammaP(0.5, x * x, out);
  if (status == kStatusOk && x < 0) *out = -*out;
  return status;
}

}  // namespace interp
