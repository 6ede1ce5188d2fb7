/*
 * Computes, for one operation over given operand intervals, an enclosure of the result and of its
 * first and second partial derivatives. A switch on the op code picks the formulas, which reuse
 * the value or the first derivative where calculus allows it. Domain failures come back as an
 * error code and name inside the result, and the caller does the recording. The value is computed
 * before the derivatives wherever that step may narrow the operand, because the derivatives must
 * see the narrowed interval.
 */
#include "interp/values/interval_partials.h"

#include <cmath>

#include "interp/values/error_codes.h"
#include "interp/values/op_codes.h"

namespace interp {

namespace {

// The lower bound that keeps the derivatives of a square root finite at 0.
constexpr double kTinyPositive = 2.2204460492503e-16;

const Interval kZero{0, 0};
const Interval kOne{1, 1};

// Only the value is set to NaN; the partials stay at their defaults, so callers must test error
// before using them.
IntervalPartials Failure(int32_t error, const wchar_t* name) {
  IntervalPartials p;
  p.error = error;
  p.name = name;
  p.value = NaNInterval();
  return p;
}

IntervalPartials Unary(const Interval& v, const Interval& d1, const Interval& d2) {
  IntervalPartials p;
  p.value = v;
  p.fx = d1;
  p.fxx = d2;
  return p;
}

Interval Point(double x) {
  return Interval{x, x};
}

// An exact 0 lower bound moved to the smallest positive clamp (the upper bound too when below).
Interval AwayFromZero(Interval v) {
  // For example [0, 4] becomes [2.2e-16, 4], so dividing by it stays finite.
  if (v.lower == 0) v.lower = kTinyPositive;
  if (v.upper < kTinyPositive) v.upper = kTinyPositive;
  return v;
}

bool MeetsUnit(const Interval& x) {
  return x.Intersects(Interval{-1, 1});
}

// c * x^k for integer k, 0 when c is 0 (so that no negative power of an interval holding 0 is
// formed for a vanishing coefficient).
Interval ScaledPowInt(double c, const Interval& x, int32_t k) {
  if (c == 0) return kZero;
  return ScalarMulInterval(c, IntervalPowInt(x, k));
}

}  // namespace

// -2147483648 is refused although it fits, so an accepted exponent can be negated in int32 without
// overflow.
bool IsIntegralExponent(double x) {
  return std::isfinite(x) && std::trunc(x) == x && std::fabs(x) <= 2147483647.0;
}

// For the maximum of x = [1, 2] and y = [3, 4], 3 > 2 gives y weight 1 and x weight 0; for the
// minimum the same test picks x.
void IntervalMaxMinWeights(bool isMax, const Interval& x, const Interval& y, Interval& wx, Interval& wy) {
  // For the minimum the roles of "above" swap.
  const bool yWins = isMax ? y.lower > x.upper : IntervalEntirelyAbove(x, y);
  const bool xWins = isMax ? IntervalEntirelyAbove(x, y) : y.lower > x.upper;
  if (yWins) {
    wx = kZero;
    wy = kOne;
  } else if (xWins) {
    wx = kOne;
    wy = kZero;
  } else {
    wx = wy = Interval{0, 1};
  }
}

IntervalPartials IntervalUnaryPartials(int32_t op, Interval& x) {
  switch (op) {
    case kOpAbs: {
      // An interval that merely touches 0, such as [0, 3], already gets slope [-1, 1].
      const Interval s = x.upper < 0 ? Point(-1) : x.lower > 0 ? kOne : Interval{-1, 1};
      return Unary(IntervalAbs(x), s, kZero);
    }
    case kOpAcos:
    case kOpAsin: {
      const bool acos = op == kOpAcos;
      if (!MeetsUnit(x)) return Failure(kInterpUnfeasibleArgument, acos ? L"IACOS" : L"IASIN");
      const Interval v = acos ? IntervalAcos(x) : IntervalAsin(x);
      // The slope is r = 1/sqrt(q) with q = 1 - x^2, and the second derivative is r * x / q. For
      // asin at 0.6, q = 0.64, r = 1.25 and the second derivative is about 1.17. Negating r for
      // acos flips both.
      const Interval q = ScalarSubInterval(1, IntervalSqr(x));
      // The square root takes a modifiable argument, so it works on a copy and q stays intact for
      // the division below.
      Interval qs = q;
      Interval r = ScalarDivInterval(1, IntervalSqrt(qs));
      if (acos) r = IntervalNegate(r);
      return Unary(v, r, IntervalDiv(IntervalMul(r, x), q));
    }
    case kOpAtan: {
      // At x = 1, b is 0.5 and the second derivative -2 * 1 * 0.25 = -0.5.
      const Interval b = ScalarDivInterval(1, ScalarAddInterval(1, IntervalSqr(x)));
      return Unary(IntervalAtan(x), b, IntervalMul(ScalarMulInterval(-2, x), IntervalSqr(b)));
    }
    case kOpCos: {
      const Interval v = IntervalCos(x);
      return Unary(v, IntervalNegate(IntervalSin(x)), IntervalNegate(v));
    }
    case kOpCosh: {
      const Interval v = IntervalCosh(x);
      return Unary(v, IntervalSinh(x), v);
    }
    case kOpExp: {
      const Interval v = IntervalExp(x);
      return Unary(v, v, v);
    }
    case kOpLn: {
      // Written as a negation so that a NaN upper bound fails too.
      if (!(x.upper > 0)) return Failure(kInterpUnfeasibleArgument, L"ILN");
      const Interval v = IntervalLn(x);
      return Unary(v, ScalarDivInterval(1, x), IntervalNegate(ScalarDivInterval(1, IntervalSqr(x))));
    }
    case kOpSign:
      return Unary(IntervalSign(x), kZero, kZero);
    case kOpSin: {
      const Interval v = IntervalSin(x);
      return Unary(v, IntervalCos(x), IntervalNegate(v));
    }
    case kOpSinh: {
      const Interval v = IntervalSinh(x);
      return Unary(v, IntervalCosh(x), v);
    }
    case kOpSquare:
      return Unary(IntervalSqr(x), ScalarMulInterval(2, x), Point(2));
    case kOpSqrt: {
      // One rule for every interval derivative kind: a square root whose operand reaches no positive
      // value has no derivative enclosure.
      if (!(x.upper > 0)) return Failure(kInterpUnfeasibleArgument, L"ISQRT");
      const Interval v = IntervalSqrt(x);
      const Interval d = ScalarDivInterval(1, ScalarMulInterval(2, AwayFromZero(v)));
      // The second derivative is -d / (2x): at x = 4 the root is 2, d = 0.25 and e = -0.25 / 8 =
      // -0.03125.
      const Interval e = IntervalNegate(IntervalMul(d, ScalarDivInterval(1, ScalarMulInterval(2, AwayFromZero(x)))));
      return Unary(v, d, e);
    }
    case kOpTan: {
      const Interval v = IntervalTan(x);
      const Interval d = ScalarAddInterval(1, IntervalSqr(v));
      return Unary(v, d, IntervalMul(ScalarMulInterval(2, v), d));
    }
    case kOpTanh: {
      const Interval v = IntervalTanh(x);
      const Interval d = ScalarSubInterval(1, IntervalSqr(v));
      return Unary(v, d, IntervalMul(ScalarMulInterval(-2, v), d));
    }
    default:
      return Failure(kInterpInvalidOperation, nullptr);
  }
}

IntervalPartials IntervalBinaryPartials(int32_t op, Interval& x, Interval& y, Operands operands) {
  // Second partials that a case does not assign keep their defaults, yet the Hessian chain rule
  // multiplies by them, so a nonzero default would corrupt sums and differences.
  IntervalPartials p;
  switch (op) {
    case kOpSubtract:
      p.value = IntervalSub(x, y);
      p.fx = kOne;
      p.fy = Point(-1);
      return p;
    case kOpAdd:
      p.value = IntervalAdd(x, y);
      p.fx = p.fy = kOne;
      return p;
    case kOpMultiply:
      p.value = IntervalMul(x, y);
      p.fx = y;
      p.fy = x;
      p.fxy = kOne;
      return p;
    case kOpDivide: {
      p.value = IntervalDiv(x, y);
      // With x = 6 and y = 2: fx = 0.5, fy = -6/4 = -1.5, fxy = -0.25 and fyy = 12/8 = 1.5.
      const Interval y2 = IntervalSqr(y);
      p.fx = ScalarDivInterval(1, y);
      p.fy = IntervalDiv(IntervalNegate(x), y2);
      p.fxy = ScalarDivInterval(-1, y2);
      p.fyy = IntervalDiv(ScalarMulInterval(2, x), IntervalMul(y2, y));
      return p;
    }
    case kOpMax:
    case kOpMin: {
      const bool isMax = op == kOpMax;
      p.value = isMax ? IntervalMax(x, y) : IntervalMin(x, y);
      IntervalMaxMinWeights(isMax, x, y, p.fx, p.fy);
      return p;
    }
    case kOpPower: {
      if (operands == Operands::Left) {
        if (y.lower == y.upper && IsIntegralExponent(y.lower)) {
          const auto n = static_cast<int32_t>(y.lower);
          if (n < 0 && x.Contains(0)) return Failure(kInterpDivisionByZero, L"IPOW");
          p.value = IntervalPowInt(x, n);
          // For n = 2 and x = [1, 3], fx is [2, 6] and fxx is 2. For n = 1 the second coefficient
          // is 0, so x^-1 is never formed.
          p.fx = ScaledPowInt(n, x, n - 1);
          // The coefficient is multiplied in double because n * (n - 1) leaves the int32 range for
          // n = 100000.
          p.fxx = ScaledPowInt(static_cast<double>(n) * (static_cast<double>(n) - 1), x, n - 2);
          return p;
        }
        // An upper bound of exactly 0 passes here, unlike in the cases below, which need the
        // logarithm of the base.
        if (x.upper < 0) return Failure(kInterpUnfeasibleArgument, L"IPOW");
        p.value = IntervalPowInterval(x, y);
        // Each power gets its own copy of the base, so narrowing for one exponent cannot affect
        // the other.
        Interval b1 = x, b2 = x;
        const Interval e1 = IntervalSubScalar(y, 1);
        p.fx = IntervalMul(y, IntervalPowInterval(b1, e1));
        p.fxx = IntervalMul(IntervalMul(y, e1), IntervalPowInterval(b2, IntervalSubScalar(y, 2)));
        return p;
      }
      if (operands == Operands::Right) {
        if (!(x.upper > 0)) return Failure(kInterpUnfeasibleArgument, L"IPOW");
        Interval base = x;
        p.value = IntervalPowInterval(base, y);
        const Interval l = IntervalLn(base);
        // Each derivative by the exponent multiplies by ln(base) once more: 2^3 gives 8, then
        // about 5.55, then about 3.84.
        p.fy = IntervalMul(p.value, l);
        p.fyy = IntervalMul(p.fy, l);
        return p;
      }
      if (!(x.upper > 0)) return Failure(kInterpUnfeasibleArgument, L"IPOW");
      p.value = IntervalPowInterval(x, y);
      Interval b1 = x, b2 = x;
      // Taken after the value, so the logarithm sees the narrowed base.
      const Interval l = IntervalLn(x);
      const Interval e1 = IntervalSubScalar(y, 1);
      const Interval xe1 = IntervalPowInterval(b1, e1);
      p.fx = IntervalMul(y, xe1);
      p.fy = IntervalMul(p.value, l);
      p.fxx = IntervalMul(IntervalMul(y, e1), IntervalPowInterval(b2, IntervalSubScalar(y, 2)));
      // At x = 1 and y = 3 the logarithm is 0, so fxy = 1 * (1 + 0) = 1, while fx = 3 and fxx = 6.
      p.fxy = IntervalMul(xe1, ScalarAddInterval(1, IntervalMul(y, l)));
      p.fyy = IntervalMul(p.fy, l);
      return p;
    }
    default:
      return Failure(kInterpInvalidOperation, nullptr);
  }
}

}  // namespace interp
