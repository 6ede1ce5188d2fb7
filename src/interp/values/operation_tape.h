// The operation tape of the gradient kind: while the context records, every kind-6 operation
// appends one item (op code, operand references, constant, forward result). After one side of a
// function has been evaluated, TapeHessianSweep walks the items backwards with adjoints that are
// themselves gradient values (forward over reverse) and adds that side's Hessian into the
// caller's matrix, or subtracts it for the right-hand side.
//
// Operand references: 0 no dependency (a constant), -j decision variable j, positive a tape item.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "interp/values/derivative_arrays.h"
#include "interp/values/gradient_value.h"

namespace interp {

struct TapeItem {
  GradientValue forward;  // the operation's result; its tape reference names this item
  GradientValue adjoint;  // used by the sweep only
  int32_t opCode = 0;     // 0: never recorded into
  // The value of the constant operand of a multiply, divide, power, max or min (also of a kind-6
  // operand that depends on nothing); 0 otherwise.
  double constant = 0.0;
  int32_t operand1 = 0;
  int32_t operand2 = 0;
};

// The items of the tape (ItemTape: Append grows past the measured capacity; when it cannot, error
// 37 is recorded and the answer is null, so that the evaluator falls back to finite differences).
class OperationTape : public ItemTape<TapeItem> {
 public:
  // The values of the decision variables as the recording set them ([1..variableCount]).
  std::vector<double> variableValues;

 private:
  friend bool AllocateOperationTape(InterpreterContext* context, int32_t n);
  friend bool TapeHessianSweep(double* const* hessian, bool zeroBased, bool subtract, InterpreterContext* context);
  // Sweep scratch: the gradients of operand 1 and 2 and of their contributions.
  std::vector<double> u_, v_, m_, w_;
};

// Prepares the tape for n decision variables from the function table's tape capacity (the context's
// derivative state). No capacity measured: error 37, false; no memory: error 2, false.
bool AllocateOperationTape(InterpreterContext* context, int32_t n);

// Sweeps items length .. 1 of the current recording into hessian (rows of the caller's matrix;
// variable j at row and column j - 1 when zeroBased, else at j), adding, or subtracting when
// subtract is set. Clears the recording flag. An op code outside 1 .. 22 records error 33, the
// errors of the local derivatives 30 and 31; the answer is then false.
bool TapeHessianSweep(double* const* hessian, bool zeroBased, bool subtract, InterpreterContext* context);

}  // namespace interp
