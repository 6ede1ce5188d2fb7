/*
 * Carries out arithmetic on closed intervals for the value layer. Each arithmetic override reads
 * the operands' intervals, picks the interval routine for the operation and the operand shapes,
 * and passes the result to Install, which turns the slot into kind 12 and stores it. The family
 * keeps no state, so one static instance serves all callers. Comparisons and structure joins are
 * not overridden here, so the base class answers them with #VALUE!.
 */
#include "interp/values/interval_value.h"

#include <new>

#include "interp/values/kind_family.h"

namespace interp {

namespace {

Interval Binary(ArithOp op, const Interval& x, const Interval& y) {
  switch (op) {
    case ArithOp::Sub: return IntervalSub(x, y);
    case ArithOp::Add: return IntervalAdd(x, y);
    case ArithOp::Mul: return IntervalMul(x, y);
    case ArithOp::Div: return IntervalDiv(x, y);
  }
  // Reached only by a code outside the four enumerators, which then yields a NaN interval.
  return NaNInterval();
}

Interval BinaryReal(ArithOp op, const Interval& x, double r) {
  switch (op) {
    case ArithOp::Sub: return IntervalSubScalar(x, r);
    case ArithOp::Add: return IntervalAddScalar(x, r);
    case ArithOp::Mul: return IntervalMulScalar(x, r);
    case ArithOp::Div: return IntervalDivScalar(x, r);
  }
  return NaNInterval();
}

Interval RealBinary(ArithOp op, double r, const Interval& y) {
  switch (op) {
    case ArithOp::Sub: return ScalarSubInterval(r, y);
    case ArithOp::Add: return ScalarAddInterval(r, y);
    case ArithOp::Mul: return ScalarMulInterval(r, y);
    case ArithOp::Div: return ScalarDivInterval(r, y);
  }
  return NaNInterval();
}

class IntervalKind final : public KindFamily {
 public:
  std::unique_ptr<ValuePayload> Make(InterpreterContext*) const override {
    return std::unique_ptr<ValuePayload>(new (std::nothrow) IntervalValue());
  }
  bool Copy(ValuePayload& target, const ValuePayload& source, InterpreterContext*) const override {
    // The casts are unchecked: both payloads must already be of this kind.
    static_cast<IntervalValue&>(target).value = static_cast<const IntervalValue&>(source).value;
    return true;
  }
  bool Resize(ValuePayload&, int32_t, InterpreterContext*) const override { return true; }
  void Arith(ArithOp op, const TypedValue& x, const TypedValue& y, TypedValue& slot) const override {
    // Binary returns by value, so x - y is complete before the kind change can touch a payload
    // that x or y still refers to.
    Install(Binary(op, Of(x), Of(y)), slot);
  }
  void ArithValueReal(ArithOp op, const TypedValue& x, double r, TypedValue& slot) const override {
    Install(BinaryReal(op, Of(x), r), slot);
  }
  void ArithRealValue(ArithOp op, double r, const TypedValue& y, TypedValue& slot) const override {
    Install(RealBinary(op, r, Of(y)), slot);
  }
  void Negate(const TypedValue& x, TypedValue& slot) const override { Install(IntervalNegate(Of(x)), slot); }
  std::optional<IntervalBounds> LeadingInterval(const ValuePayload& payload) const override {
    return static_cast<const IntervalValue&>(payload).value;
  }
  // A real becomes an interval of width zero: 2.5 is stored as [2.5, 2.5]. The template is not
  // read, because an interval has no size to take over.
  bool SetConstant(const TypedValue&, double c, TypedValue& slot) const override { return Install(Interval{c, c}, slot); }
  // Only the range counts: a variable at 3 with range [1, 5] enters as [1, 5].
  bool SetVariable(TypedValue& value, int32_t, int32_t, double, IntervalBounds range) const override {
    return Install(range, value);
  }

 private:
  static const Interval& Of(const TypedValue& v) { return v.PayloadAs<IntervalValue>().value; }
  // Operands are read before the slot changes kind, so the slot may be one of them.
  static bool Install(const Interval& result, TypedValue& slot) {
    // When the kind change fails, nothing is stored. SetConstant and SetVariable pass the false
    // on, while the arithmetic overrides ignore it.
    if (!slot.ChangeKind(kKindInterval)) return false;
    slot.PayloadAs<IntervalValue>().value = result;
    return true;
  }
};

}  // namespace

const KindFamily* IntervalFamily() {
  static const IntervalKind family;
  return &family;
}

}  // namespace interp
