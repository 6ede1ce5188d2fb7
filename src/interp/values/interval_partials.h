// The local derivatives of every taped operation in interval arithmetic: the enclosure of the
// value and of the first and second partials by each operand over the operands' intervals. The
// interval gradient, interval Hessian and interval adjoint kinds and the interval-gradient tape
// sweep all take their chain-rule factors from here, so the interval modes agree by construction
// (the real modes take theirs from derivative_rules).
#pragma once
#include <cstdint>

#include "interp/values/derivative_rules.h"
#include "interp/values/interval_arithmetic.h"

namespace interp {

struct IntervalPartials {
  Interval value;
  Interval fx, fy;  // by operand 1 and by operand 2
  Interval fxx, fxy, fyy;
  int32_t error = 0;              // 30 or 31 when the operation's domain fails
  const wchar_t* name = nullptr;  // the operation's name for the error record
};

// A one-operand op code (abs ... tanh) over x. ACOS, ASIN, LN and SQRT narrow x in place to their
// domain, and the derivatives use the narrowed interval.
IntervalPartials IntervalUnaryPartials(int32_t op, Interval& x);

// A two-operand op code (subtract, add, multiply, divide, max, min, power) over (x, y); operands
// says which of them vary (the other one is a constant). A power with a constant exponent that is a
// whole number (a point interval) follows the integer power, any other constant exponent the real
// power; the real and two-sided powers narrow the base in place. Division by an interval holding 0
// gives the whole line without an error.
IntervalPartials IntervalBinaryPartials(int32_t op, Interval& x, Interval& y, Operands operands);

// The weights of maximum and minimum: [1, 1] for an operand certainly chosen, [0, 0] for one
// certainly not chosen, [0, 1] for both when undecided.
void IntervalMaxMinWeights(bool isMax, const Interval& x, const Interval& y, Interval& wx, Interval& wy);

// Whether x is a whole number that fits an int32.
bool IsIntegralExponent(double x);

}  // namespace interp
