/*
 * Computes with signs instead of numbers: reals and intervals are reduced to a sign class, and
 * sums, products and quotients of classes follow from small case tables. Subtraction goes through
 * negation and addition, and division through multiplication by the class of the reciprocal. Where
 * the signs do not settle the result, the answer is kUnknown. The gradient functions at the end
 * apply the same classes to matrices built from gradient intervals, indexed from 1.
 */
#include "interp/values/sign_class.h"

#include <cmath>

namespace interp {

namespace {

bool IsZeroInterval(const IntervalBounds& v) { return v.lower == 0.0 && v.upper == 0.0; }
bool InNonPositive(int32_t c) { return c == SignClass::kNegative || c == SignClass::kNonPositive; }

}  // namespace

SignClass SignClass::FromReal(double x) {
  if (x > 0) return kPositive;
  if (x < 0) return kNegative;
  return kZero;
}

SignClass SignClass::FromInterval(double lower, double upper) {
  // The order of the tests matters: [0, 0] must be caught first, or it would pass as kNonNegative.
  // After that [0, 3] is kNonNegative, [-2, 0] is kNonPositive and [-1, 2] is kUnknown.
  if (lower == 0.0 && upper == 0.0) return kZero;
  if (0 < lower) return kPositive;
  if (0 <= lower) return kNonNegative;
  if (upper < 0) return kNegative;
  if (upper <= 0) return kNonPositive;
  return kUnknown;
}

SignClass SignClass::Negate(SignClass c) {
  switch (c.code) {
    case kNegative: return kPositive;
    case kPositive: return kNegative;
    case kNonPositive: return kNonNegative;
    case kNonNegative: return kNonPositive;
    default: return c;
  }
}

bool SignClassEqual(SignClass a, SignClass b) { return a.code == b.code; }

SignClass SignClassAdd(SignClass a, SignClass b) {
  if (a.code == b.code) return a;
  if (a.code == SignClass::kZero) return b;
  if (b.code == SignClass::kZero) return a;
  const auto pair = [&](int32_t x, int32_t y) {
    return (a.code == x && b.code == y) || (a.code == y && b.code == x);
  };
  // A strict sign survives adding a weak one of the same direction, since the weak term can at
  // worst be 0. Opposite directions, such as kPositive and kNonPositive, can give either sign.
  if (pair(SignClass::kNonNegative, SignClass::kPositive)) return SignClass::kPositive;
  if (pair(SignClass::kNegative, SignClass::kNonPositive)) return SignClass::kNegative;
  return SignClass::kUnknown;
}

// Works on classes only, so equal operands do not cancel: kPositive minus kPositive is kPositive
// plus kNegative, hence kUnknown.
SignClass SignClassSubtract(SignClass a, SignClass b) { return SignClassAdd(a, SignClass::Negate(b)); }

SignClass SignClassMultiply(SignClass a, SignClass b) {
  // Zero is tested before kUnknown because zero times anything of unknown sign is still zero.
  if (a.code == SignClass::kZero || b.code == SignClass::kZero) return SignClass::kZero;
  if (a.code == SignClass::kUnknown || b.code == SignClass::kUnknown) return SignClass::kUnknown;
  if (a.code == SignClass::kPositive) return b;
  if (b.code == SignClass::kPositive) return a;
  if (a.code == SignClass::kNegative && b.code == SignClass::kNegative) return SignClass::kPositive;
  // Two strict negatives have already returned kPositive, so at least one factor here may be 0 and
  // the product is only kNonNegative.
  if ((InNonPositive(a.code) && InNonPositive(b.code)) ||
      (a.code == SignClass::kNonNegative && b.code == SignClass::kNonNegative))
    return SignClass::kNonNegative;
  if ((a.code == SignClass::kNonNegative && InNonPositive(b.code)) ||
      (b.code == SignClass::kNonNegative && InNonPositive(a.code)))
    return SignClass::kNonPositive;
  return SignClass::kUnknown;
}

SignClass SignClassTimesInterval(SignClass c, const IntervalBounds& v) {
  return SignClassMultiply(c, SignClass::FromInterval(v));
}
SignClass IntervalTimesSignClass(const IntervalBounds& v, SignClass c) {
  return SignClassMultiply(SignClass::FromInterval(v), c);
}
SignClass RealTimesSignClass(double x, SignClass c) { return SignClassMultiply(SignClass::FromReal(x), c); }
SignClass SignClassTimesReal(SignClass c, double x) { return SignClassMultiply(c, SignClass::FromReal(x)); }
SignClass SignClassOverReal(SignClass c, double x) { return SignClassMultiply(c, SignClass::FromReal(1.0 / x)); }

SignClass SignClassOverInterval(SignClass c, const IntervalBounds& v) {
  // The sign class of 1 / v as outward-rounded division gives it: [1/upper, 1/lower] for a divisor
  // on one side of 0, whose bound next to 0 is exactly 0 when the far bound is infinite.
  IntervalBounds inverse{-INFINITY, INFINITY};
  // Only the signs of the bounds are read later, so 1.0 serves for any positive finite bound: [2,
  // 4] gives kPositive, [2, infinity] gives [0, 1] and so kNonNegative. A divisor that touches or
  // spans 0 keeps the infinite bounds, and the quotient is kUnknown unless c is kZero.
  if (0 < v.lower) inverse = {std::isinf(v.upper) ? 0.0 : 1.0, 1.0};
  else if (v.upper < 0) inverse = {-1.0, std::isinf(v.lower) ? 0.0 : -1.0};
  return SignClassMultiply(c, SignClass::FromInterval(inverse));
}

SignClass GradientSquareSignClass(int32_t n, const IntervalBounds* g) {
  int32_t nonzero = 0;
  for (int32_t i = 1; i <= n; ++i)
    if (!IsZeroInterval(g[i])) ++nonzero;
  if (nonzero == 0) return SignClass::kZero;
  return nonzero == 1 ? SignClass::kPositive : SignClass::kNonNegative;
}

SignClass GradientCrossSignClass(int32_t n, const IntervalBounds* g, const IntervalBounds* h) {
  int32_t first = 0;
  for (int32_t i = 1; i <= n && first == 0; ++i)
    if (!IsZeroInterval(g[i])) first = i;
  if (first == 0) return SignClass::kZero;
  // g h' + h g' is semidefinite only when both gradients lie along the same axis: with g = (1, 1)
  // and h = (1, 0) it is [[2, 1], [1, 0]], indefinite.
  for (int32_t j = 1; j <= n; ++j)
    if (j != first && (!IsZeroInterval(h[j]) || !IsZeroInterval(g[j]))) return SignClass::kUnknown;
  // Both gradients now lie on axis first, so the matrix has the single entry 2 g h on its
  // diagonal. With g = [1, 2] and h = [3, 4] there, that entry is positive, but other directions
  // give 0, so the strict class is weakened to kNonNegative.
  const SignClass c = SignClassMultiply(SignClass::FromInterval(g[first]), SignClass::FromInterval(h[first]));
  if (c.code == SignClass::kPositive) return SignClass::kNonNegative;
  if (c.code == SignClass::kNegative) return SignClass::kNonPositive;
  return c;
}

}  // namespace interp
