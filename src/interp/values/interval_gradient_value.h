// Kind 9: an interval enclosure of a value over the box of the decision variables, with an interval
// enclosure of every partial derivative and, while the convexity flag is set, the sign class of the
// curvature. While the context records, every operation also appends an item to the interval-
// gradient tape, from which IntervalGradientHessianSweep encloses the Hessian (forward over
// reverse, as the operation tape of the gradient kind does with reals).
//
// Every operation writes its result into one record and hands back a reference to it: the next
// tape item while recording, else the context's kind-9 scratch record, valid until that record is
// written again; a holder copies it with CopyFrom (TypedValue::SetPayload). Operations read their
// operands' intervals without changing them: where a function narrows its argument to its domain
// (ACOS, ASIN, LN, SQRT, real powers) the narrowing applies to the result and its derivatives.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "interp/values/derivative_arrays.h"
#include "interp/values/interval_arithmetic.h"
#include "interp/values/sign_class.h"
#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

class IntervalGradientValue : public ValuePayload {
 public:
  IntervalGradientValue() = default;
  explicit IntervalGradientValue(InterpreterContext* context) : context(context) {}

  Interval value;
  std::unique_ptr<Interval[]> gradient;  // [1..count]; element 0 unused
  SignClass curvature{SignClass::kZero};
  int32_t count = 0;
  int32_t capacity = 0;
  // 0 not on the tape (a constant), -j decision variable j, positive a tape item.
  int32_t tapeReference = 0;
  InterpreterContext* context = nullptr;

  // Sizes for n variables; shrinking keeps the array. No memory: error 2, count and capacity 0.
  bool Resize(int32_t n, InterpreterContext* ctx);
  // Value the interval, gradient e_j, curvature 0 (class 2), tape reference -j.
  void SetVariable(int32_t j, const Interval& interval);
  // Value [c, c], gradient 0, curvature class 2; the tape reference stays.
  void SetConstant(double c);
  void SetConstantInt(int32_t k) { SetConstant(static_cast<double>(k)); }
  void SetIndependentConstant(double c) {
    SetConstant(c);
    tapeReference = 0;
  }
  // A deep copy; the tape reference is copied only while the source's context records.
  bool CopyFrom(const IntervalGradientValue& source);
  const IntervalGradientValue& Negate() const;
};

const KindFamily* IntervalGradientFamily();

using IntervalGradientResult = const IntervalGradientValue&;

// The one-operand operation of op code op (abs ... tanh); the two-operand ones (subtract ... power)
// with both operands of the kind, a real on either side, or an interval constant on either side.
IntervalGradientResult IntervalGradientUnary(int32_t op, const IntervalGradientValue& x);
IntervalGradientResult IntervalGradientBinary(int32_t op, const IntervalGradientValue& x,
                                              const IntervalGradientValue& y);
IntervalGradientResult IntervalGradientBinaryReal(int32_t op, const IntervalGradientValue& x, double c);
IntervalGradientResult IntervalGradientRealBinary(int32_t op, double c, const IntervalGradientValue& y);
IntervalGradientResult IntervalGradientBinaryInterval(int32_t op, const IntervalGradientValue& x, const Interval& c);
IntervalGradientResult IntervalGradientIntervalBinary(int32_t op, const Interval& c, const IntervalGradientValue& y);

struct IntervalGradientTapeItem {
  IntervalGradientValue forward;  // the operation's result; its tape reference names this item
  IntervalGradientValue adjoint;  // used by the sweep only
  int32_t opCode = 0;             // 0: never recorded into
  Interval constant;              // the constant operand of a two-operand operation; [0, 0] otherwise
  int32_t operand1 = 0;
  int32_t operand2 = 0;
};

// The items of the tape (ItemTape: Append grows past the measured capacity; when it cannot, error
// 37 is recorded and the answer is null).
class IntervalGradientTape : public ItemTape<IntervalGradientTapeItem> {
 public:
  // The intervals of the decision variables as the recording set them ([1..variableCount]).
  std::vector<Interval> variableIntervals;
};

// Prepares the interval-gradient tape for n variables from the one-side operation count that the
// counting pass measured (the derivative state's tape capacity). None measured: error 37, false;
// no memory: error 2, false.
bool AllocateIntervalGradientTape(InterpreterContext* context, int32_t n);

// Sweeps items length .. 1 of the current recording and adds the enclosed Hessian of that side into
// rows (variable j at row and column j - 1 when zeroBased, else j), or subtracts it when subtract is
// set. Clears the recording flag. An op code outside 1 .. 22 or a reference outside the recording
// records error 33 and answers false.
bool IntervalGradientHessianSweep(Interval* const* rows, bool zeroBased, bool subtract, InterpreterContext* context);

}  // namespace interp
