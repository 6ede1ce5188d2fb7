// Modified Bessel functions I and K behind BESSELI and BESSELK, by the polynomial approximations
// of Abramowitz and Stegun (9.8.1 to 9.8.8) and recurrences in the order. The callers check the
// domains: n >= 2 for the order-n forms, x > 0 for K.
#pragma once

namespace interp {

double BesselI0(double x);
double BesselI1(double x);
double BesselIn(int n, double x);
double BesselK0(double x);
double BesselK1(double x);
double BesselKn(int n, double x);

}  // namespace interp
