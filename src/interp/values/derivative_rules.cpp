/*
 * Evaluates one operation at given operand values and returns its value with the first and second
 * partials that callers use as chain-rule factors. Nothing is stored between calls. A failed
 * operation returns a record that is zero except for its error code, so error has to be looked at
 * before the numbers are used. Maximum and minimum share two helpers, one picking the value and
 * one picking the side that carries the derivative.
 */
#include "interp/values/derivative_rules.h"

#include <cmath>

#include "interp/values/error_codes.h"
#include "interp/values/op_codes.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

namespace {

// The step from 0 at which a power's derivatives are taken where they are infinite at 0: the
// relative difference step, as a difference quotient from 0 would take it.
constexpr double kZeroPowerStep = 1.4901161193848e-8;

LocalPartials Failure(int32_t error) {
  LocalPartials p;
  p.error = error;
  return p;
}

LocalPartials Unary(double v, double d1, double d2) {
  LocalPartials p;
  p.value = v;
  p.fx = d1;
  p.fxx = d2;
  return p;
}

}  // namespace

int32_t MaxMinSide(bool isMax, double x, double y) {
  if (NearlyEqualValues(x, y)) return 1;
  return (isMax ? x > y : x < y) ? 1 : 2;
}

double MaxMinValue(bool isMax, double x, double y) { return (isMax ? x > y : x < y) ? x : y; }

LocalPartials UnaryPartials(int32_t op, double x) {
  switch (op) {
    case kOpAbs: return Unary(std::fabs(x), SignReal(x), 0.0);
    case kOpAcos:
    case kOpAsin: {
      // The end points are refused although the angle exists there: q would be 0, and both
      // partials divide by its root.
      if (x <= -1.0 || x >= 1.0) return Failure(kInterpUnfeasibleArgument);
      const double q = 1.0 - x * x, r = std::sqrt(q);
      const double s = op == kOpAcos ? -1.0 : 1.0;
      // For asin at x = 0.6, q is 0.64 and r is 0.8, so the slope is 1.25 and the second
      // derivative 0.6 / 0.512 = 1.171875.
      return Unary(op == kOpAcos ? std::acos(x) : std::asin(x), s / r, s * x / (q * r));
    }
    case kOpAtan: {
      const double q = 1.0 + x * x;
      return Unary(std::atan(x), 1.0 / q, -2.0 * x / (q * q));
    }
    case kOpCos: return Unary(std::cos(x), -std::sin(x), -std::cos(x));
    case kOpCosh: return Unary(std::cosh(x), std::sinh(x), std::cosh(x));
    case kOpExp: {
      const double v = std::exp(x);
      return Unary(v, v, v);
    }
    case kOpLn:
      if (x <= 0.0) return Failure(kInterpUnfeasibleArgument);
      return Unary(std::log(x), 1.0 / x, -1.0 / (x * x));
    case kOpSign: return Unary(SignReal(x), 0.0, 0.0);
    case kOpSin: return Unary(std::sin(x), std::cos(x), -std::sin(x));
    case kOpSinh: return Unary(std::sinh(x), std::cosh(x), std::sinh(x));
    case kOpSquare: return Unary(x * x, 2.0 * x, 2.0);
    case kOpSqrt: {
      // Zero is refused too, because the slope divides by the root.
      if (x <= 0.0) return Failure(kInterpUnfeasibleArgument);
      const double v = std::sqrt(x);
      return Unary(v, 0.5 / v, -0.25 / (x * v));
    }
    case kOpTan: {
      const double t = std::tan(x), d = t * t + 1.0;
      return Unary(t, d, 2.0 * t * d);
    }
    case kOpTanh: {
      const double t = std::tanh(x), d = 1.0 - t * t;
      return Unary(t, d, -2.0 * t * d);
    }
    default: return Failure(kInterpInvalidOperation);
  }
}

LocalPartials BinaryPartials(int32_t op, double x, double y, Operands operands) {
  LocalPartials p;
  switch (op) {
    case kOpSubtract:
      p.value = x - y;
      p.fx = 1.0;
      p.fy = -1.0;
      return p;
    case kOpAdd:
      p.value = x + y;
      p.fx = p.fy = 1.0;
      return p;
    case kOpMultiply:
      p.value = x * y;
      p.fx = y;
      p.fy = x;
      p.fxy = 1.0;
      return p;
    case kOpDivide:
      if (y == 0.0) return Failure(kInterpDivisionByZero);
      p.value = x / y;
      p.fx = 1.0 / y;
      // Both partials by y reuse the quotient: at (6, 2) the value is 3, fy is -1.5 and fyy is
      // 1.5.
      p.fy = -p.value / y;
      p.fxy = -1.0 / (y * y);
      p.fyy = 2.0 * p.value / (y * y);
      return p;
    case kOpMax:
    case kOpMin: {
      const bool isMax = op == kOpMax;
      p.value = MaxMinValue(isMax, x, y);
      (MaxMinSide(isMax, x, y) == 1 ? p.fx : p.fy) = 1.0;
      return p;
    }
    case kOpPower: {
      // A variable exponent needs the logarithm of the base. With a constant exponent a negative
      // base is let through: (-2) ^ 3 gives -8 with slope 12.
      if (operands == Operands::Both && x <= 0.0) return Failure(kInterpUnfeasibleArgument);
      const double v = std::pow(x, y);
      p.value = v;
      if (operands != Operands::Right) {
        // x^c written without division by x, so that x = 0 with a constant exponent works.
        const double k2 = y * (y - 1.0);
        // The zero factor is tested first, since 0 times an infinite power at x = 0 would give NaN
        // instead of 0.
        p.fx = y == 0.0 ? 0.0 : y * std::pow(x, y - 1.0);
        p.fxx = k2 == 0.0 ? 0.0 : k2 * std::pow(x, y - 2.0);
        // A fractional exponent at x = 0 has a finite value but an infinite slope or curvature: the
        // derivatives are those a difference step inside the domain sees, so that an engine that
        // reaches the bound 0 can still turn back.
        if (x == 0.0 && std::isfinite(v)) {
          // The square root as 0 ^ 0.5 has value 0 and gets a slope of about 0.5 * 8192 = 4096
          // instead of infinity.
          if (!std::isfinite(p.fx)) p.fx = y * std::pow(kZeroPowerStep, y - 1.0);
          if (!std::isfinite(p.fxx)) p.fxx = k2 * std::pow(kZeroPowerStep, y - 2.0);
        }
      }
      if (operands != Operands::Left) {
        const double l = std::log(x);
        p.fy = v * l;
        p.fyy = v * l * l;
        if (operands == Operands::Both) p.fxy = std::pow(x, y - 1.0) * (1.0 + y * l);
      }
      return p;
    }
    default: return Failure(kInterpInvalidOperation);
  }
}

}  // namespace interp
