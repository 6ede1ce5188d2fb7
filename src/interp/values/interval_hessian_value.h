// Kind 11: an interval enclosure of a value over the box of the decision variables, with interval
// enclosures of its gradient and of its full Hessian (forward second-order differentiation). No
// tape. Every operation writes its result into the context's kind-11 scratch record and hands back
// a reference to it, valid until the next kind-11 operation. Operands are read, never narrowed.
#pragma once
#include <cstdint>
#include <memory>

#include "interp/values/interval_arithmetic.h"
#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

class IntervalHessianValue : public ValuePayload {
 public:
  IntervalHessianValue() = default;
  explicit IntervalHessianValue(InterpreterContext* context) : context(context) {}

  Interval value;
  std::unique_ptr<Interval[]> gradient;  // [1..count]
  std::unique_ptr<Interval[]> hessian;   // (capacity + 1) rows of capacity + 1, used at [1..count][1..count]
  int32_t count = 0;
  int32_t capacity = 0;
  InterpreterContext* context = nullptr;

  Interval& H(int32_t i, int32_t j) { return hessian[static_cast<size_t>(i) * (capacity + 1) + j]; }
  const Interval& H(int32_t i, int32_t j) const { return hessian[static_cast<size_t>(i) * (capacity + 1) + j]; }

  // Sizes for n variables; shrinking keeps the arrays. No memory: error 2, count and capacity 0.
  bool Resize(int32_t n, InterpreterContext* ctx);
  // Value the interval, gradient e_j, Hessian 0.
  void SetVariable(int32_t j, const Interval& interval);
  void SetConstant(double c);
  void SetIndependentConstant(double c) { SetConstant(c); }
  bool CopyFrom(const IntervalHessianValue& source);
  const IntervalHessianValue& Negate() const;
};

const KindFamily* IntervalHessianFamily();

using IntervalHessianResult = const IntervalHessianValue&;

IntervalHessianResult IntervalHessianUnary(int32_t op, const IntervalHessianValue& x);
IntervalHessianResult IntervalHessianBinary(int32_t op, const IntervalHessianValue& x, const IntervalHessianValue& y);
IntervalHessianResult IntervalHessianBinaryReal(int32_t op, const IntervalHessianValue& x, double c);
IntervalHessianResult IntervalHessianRealBinary(int32_t op, double c, const IntervalHessianValue& y);

}  // namespace interp
