// What is known about the sign of a quantity: the interval-gradient kind carries one as the sign
// of a value's curvature, and the rules below propagate it through sums, differences, products and
// quotients. A result class may be wider than the truth (unknown), never narrower. The convexity
// codes of the interval-Hessian tests use the same numbers.
#pragma once
#include <cstdint>

#include "interp/values/kind_family.h"

namespace interp {

struct SignClass {
  enum Code : int32_t {
    kNegative = 0,     // < 0
    kNonPositive = 1,  // <= 0
    kZero = 2,
    kNonNegative = 3,  // >= 0
    kPositive = 4,     // > 0
    kNeither = 5,      // both signs certainly occur
    kUnknown = 6,
  };

  int32_t code = kZero;

  constexpr SignClass() = default;
  constexpr SignClass(int32_t c) : code(c) {}  // NOLINT: the classes are used as their numbers
  constexpr operator int32_t() const { return code; }

  static SignClass FromReal(double x);
  // 2 for exactly [0, 0], 4 when 0 < lower, 3 when 0 <= lower, 0 when upper < 0, 1 when
  // upper <= 0, 6 otherwise (also for NaN bounds).
  static SignClass FromInterval(double lower, double upper);
  static SignClass FromInterval(const IntervalBounds& v) { return FromInterval(v.lower, v.upper); }
  void Assign(SignClass other) { code = other.code; }
  // 0 and 4 swap, 1 and 3 swap, 2, 5 and 6 stay.
  static SignClass Negate(SignClass c);
};

bool SignClassEqual(SignClass a, SignClass b);
SignClass SignClassAdd(SignClass a, SignClass b);
SignClass SignClassSubtract(SignClass a, SignClass b);
SignClass SignClassMultiply(SignClass a, SignClass b);

// Curvature helpers of products, quotients and powers.
SignClass SignClassTimesInterval(SignClass c, const IntervalBounds& v);
SignClass IntervalTimesSignClass(const IntervalBounds& v, SignClass c);
SignClass RealTimesSignClass(double x, SignClass c);
SignClass SignClassTimesReal(SignClass c, double x);
SignClass SignClassOverReal(SignClass c, double x);
// c times the sign of 1 / v, where a divisor containing 0 gives [-inf, +inf].
SignClass SignClassOverInterval(SignClass c, const IntervalBounds& v);

// The curvature sign of the term g g' of a squared value, from its interval gradient g[1..n]:
// 2 when every component is exactly [0, 0], 4 when exactly one is not, 3 when two or more are not.
SignClass GradientSquareSignClass(int32_t n, const IntervalBounds* g);
// The curvature sign of the cross term g h' + h g' of a product: semidefinite (the sign of
// g_i h_i, weakened) only when both gradients lie along the same axis i; otherwise 6. With every
// component of g exactly [0, 0] the term vanishes: 2, the neutral class of SignClassAdd.
SignClass GradientCrossSignClass(int32_t n, const IntervalBounds* g, const IntervalBounds* h);

}  // namespace interp
