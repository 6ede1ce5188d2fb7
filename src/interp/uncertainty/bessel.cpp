// Polynomial approximations switch form at |x| = 3.75 (I) and x = 2 (K).
#include "interp/uncertainty/bessel.h"

#include <cmath>

namespace interp {

double BesselI0(double x) {
  const double ax = std::fabs(x);
  if (ax < 3.75) {
    const double y = (x / 3.75) * (x / 3.75);
    return 1 + y * (3.5156229 + y * (3.0899424 + y * (1.2067492 + y * (0.2659732 + y * (0.0360768 + y * 0.0045813)))));
  }
  const double t = 3.75 / ax;
  return std::exp(ax) / std::sqrt(ax) *
         (0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281 +
          t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))));
}

double BesselI1(double x) {
  const double ax = std::fabs(x);
  double r;
  if (ax < 3.75) {
    const double y = (x / 3.75) * (x / 3.75);
    r = ax * (0.5 + y * (0.87890594 + y * (0.51498869 + y * (0.15084934 + y * (0.02658733 + y * (0.00301532 +
         y * 0.00032411))))));
  } else {
    const double t = 3.75 / ax;
    r = std::exp(ax) / std::sqrt(ax) *
        (0.39894228 + t * (-0.03988024 + t * (-0.00362018 + t * (0.00163801 + t * (-0.01031555 +
         t * (0.02282967 + t * (-0.02895312 + t * (0.01787654 - t * 0.00420059))))))));
  }
  // The fit works on |x|; I1 is odd, so the sign is restored here.
  return x < 0 ? -r : r;
}

double BesselIn(int n, double x) {
  // Returns before 2 / |x| would divide by zero.
  if (x == 0) return 0;
  const double tox = 2 / std::fabs(x);
  double bip = 0, ans = 0, bi = 1;
  for (long long j = 2 * (n + static_cast<long long>(std::sqrt(40.0 * n))); j > 0; --j) {
    const double bim = bip + j * tox * bi;
    bip = bi;
    bi = bim;
    // All three values shrink together, which prevents overflow and keeps their ratios.
    if (std::fabs(bi) > 1e10) {
      ans *= 1e-10;
      bi *= 1e-10;
      bip *= 1e-10;
    }
    // After the shift bip holds order j and bi order j - 1.
    if (j == n) ans = bip;
  }
  // At the end bi stands for order 0, so the true I0 over bi turns the arbitrary scale into the
  // real one.
  ans *= BesselI0(x) / bi;
  return x < 0 && (n & 1) ? -ans : ans;
}

double BesselK0(double x) {
  if (x <= 2) {
    const double y = x * x / 4;
    return -std::log(x / 2) * BesselI0(x) +
           (-0.57721566 + y * (0.4227842 + y * (0.23069756 + y * (0.0348859 + y * (0.00262698 + y * (0.0001075 +
            y * 0.0000074))))));
  }
  const double t = 2 / x;
  return std::exp(-x) / std::sqrt(x) *
         (1.25331414 + t * (-0.07832358 + t * (0.02189568 + t * (-0.01062446 + t * (0.00587872 + t * (-0.0025154 +
          t * 0.00053208))))));
}

double BesselK1(double x) {
  if (x <= 2) {
    const double y = x * x / 4;
    return std::log(x / 2) * BesselI1(x) +
           (1 / x) * (1 + y * (0.15443144 + y * (-0.67278579 + y * (-0.18156897 + y * (-0.01919402 +
            y * (-0.00110404 - y * 0.00004686))))));
  }
  const double t = 2 / x;
  return std::exp(-x) / std::sqrt(x) *
         (1.25331414 + t * (0.23498619 + t * (-0.0365562 + t * (0.01504268 + t * (-0.00780353 + t * (0.00325614 -
          t * 0.00068245))))));
}

double BesselKn(int n, double x) {
  const double tox = 2 / x;
  double bkm = BesselK0(x), bk = BesselK1(x);
  // Upward recurrence is stable for K, which grows with the order; n = 2 takes one pass, K0 + (2 /
  // x) K1.
  for (int j = 1; j < n; ++j) {
    const double bkp = bkm + j * tox * bk;
    bkm = bk;
    bk = bkp;
  }
  return bk;
}

}  // namespace interp
