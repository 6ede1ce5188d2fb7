// LX, GEXP and POLY3: scalar worksheet functions over plain doubles, one procedure for both forms.
#include <cmath>

#include "addin/xll_exports.h"

extern "C" {

double WINAPI lx(double x) { return std::log(x / (1 - x)); }

double WINAPI gexp(double x, double p1, double p2, double p3) { return (std::exp(x * p1) + p2) * p3; }

double WINAPI poly3(double x, double a0, double a1, double a2, double a3) { return a0 + x * (a1 + x * (a2 + x * a3)); }

}  // extern "C"
