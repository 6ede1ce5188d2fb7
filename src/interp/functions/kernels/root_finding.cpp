// Geometric bracket widening and Brent's method in its classic form (state a, b, c, d, e).
#include "interp/functions/kernels/root_finding.h"

#include <algorithm>
#include <cmath>

namespace interp {

namespace {

constexpr double kWidenFactor = 1.6;
constexpr int kWidenSteps = 50;
constexpr long kBrentEvaluations = 1000000;
constexpr double kRelativeTolerance = 6e-9;
constexpr double kAbsoluteTolerance = 1.5e-8;

// An end where f is exactly zero counts as a sign change; a NaN value fails every comparison and
// never brackets.
bool Brackets(double fa, double fb) { return (fa <= 0 && fb >= 0) || (fa >= 0 && fb <= 0); }

}  // namespace

int BracketRoot(double* a, double* b, const void* params, RootObjective f) {
  if (*a == *b) return kRootNoBracket;
  double fa = 0, fb = 0;
  if (int code = f(params, *a, &fa)) return code;
  if (int code = f(params, *b, &fb)) return code;
  for (int step = 0; step < kWidenSteps; ++step) {
    if (Brackets(fa, fb)) return kRootOk;
    // The end with the smaller magnitude moves outward, b on a tie: if a moves, [1, 2] becomes
    // [-0.6, 2], 2.6 times as wide.
    if (std::fabs(fb) > std::fabs(fa)) {
      *a += kWidenFactor * (*a - *b);
      if (int code = f(params, *a, &fa)) return code;
    } else {
      *b += kWidenFactor * (*b - *a);
      if (int code = f(params, *b, &fb)) return code;
    }
  }
  return kRootIterationLimit;
}

int SolveBracketed(double a, double b, const void* params, RootObjective f, double target, double* root) {
  double fa = 0, fb = 0;
  if (int code = f(params, a, &fa)) return code;
  if (int code = f(params, b, &fb)) return code;
  fa -= target;
  fb -= target;
  if ((fa > 0 && fb > 0) || (fa < 0 && fb < 0)) return kRootNoBracket;
  // Starting c at b makes the first pass set c to a and d and e to the full width, unless fb is
  // already 0.
  double c = b, fc = fb, d = 0, e = 0;
  for (long evaluations = 1;;) {
    if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    // Keeps b the best estimate. The swap leaves a equal to c, so an interpolation in this pass is
    // the secant form.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol1 = kRelativeTolerance * std::fabs(b) + kAbsoluteTolerance;
    const double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0) {
      *root = b;
      return kRootOk;
    }
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const double s = fb / fa;
      double p, q;
      if (a == c) {
        p = 2 * xm * s;
        q = 1 - s;
      } else {
        const double qq = fa / fc, r = fb / fc;
        p = s * (2 * xm * qq * (qq - r) - (b - a) * (r - 1));
        q = (qq - 1) * (r - 1) * (s - 1);
      }
      // The step is -p/q; moving the sign into q leaves p non-negative for the test below.
      if (p > 0) q = -q;
      p = std::fabs(p);
      // Interpolation must stay within three quarters of the way to c and below half of e;
      // otherwise the step bisects.
      if (2 * p < std::min(3 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // Moves at least tol1 towards c, so that tiny steps cannot stall the search.
    b += std::fabs(d) > tol1 ? d : (xm > 0 ? tol1 : -tol1);
    if (int code = f(params, b, &fb)) return code;
    fb -= target;
    if (++evaluations > kBrentEvaluations) return kRootIterationLimit;
  }
}

}  // namespace interp
