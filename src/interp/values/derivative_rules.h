// The local derivatives of every taped operation: the value, the first partials and the second
// partials by each operand. The forward gradient and Hessian kinds, the adjoint entries and the
// Hessian sweep of the operation tape all take their chain-rule factors from here, so the modes
// agree by construction.
#pragma once
#include <cstdint>

namespace interp {

// Which operands of a two-operand operation are derivative values; the other one is a constant.
enum class Operands : int32_t { Both, Left, Right };

struct LocalPartials {
  double value = 0;
  double fx = 0, fy = 0;  // by operand 1 and by operand 2
  double fxx = 0, fxy = 0, fyy = 0;
  int32_t error = 0;  // 30 or 31 when the operation fails (its result is then the named operand)
};

// A one-operand op code (abs ... tanh) at x.
LocalPartials UnaryPartials(int32_t op, double x);
// A two-operand op code (subtract, add, multiply, divide, max, min, power) at (x, y). A constant
// operand's partials are computed too; the callers use only those of the derivative operands.
LocalPartials BinaryPartials(int32_t op, double x, double y, Operands operands);

// Maximum and minimum: the value is the larger (smaller) one, the right one's when equal. The
// derivative comes wholly from one side: the left one at a tie (nearly equal values), else the
// one that gives the value. Answers 1 for the left side, 2 for the right.
int32_t MaxMinSide(bool isMax, double x, double y);
double MaxMinValue(bool isMax, double x, double y);

}  // namespace interp
