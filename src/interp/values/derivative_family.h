// The value-layer face of the derivative kinds (gradients, adjoint entries, Hessians): one family
// class over a payload type whose traits supply the payload's own operations.
//
// The payload P supplies CopyFrom, Resize (n, context), count, value (a real or an interval),
// Negate, SetVariable (j, x or its interval)
// and SetIndependentConstant (c) (a constant that depends on nothing); the three two-operand forms
// are the kind's operations by op code.
#pragma once
#include <new>
#include <type_traits>

#include "interp/values/kind_family.h"
#include "interp/values/op_codes.h"

namespace interp {

constexpr int32_t ArithOpCode(ArithOp op) {
  switch (op) {
    case ArithOp::Sub: return kOpSubtract;
    case ArithOp::Add: return kOpAdd;
    case ArithOp::Mul: return kOpMultiply;
    case ArithOp::Div: return kOpDivide;
  }
  return kOpNone;
}

template <class P, int32_t Kind, auto Binary, auto BinaryReal, auto RealBinary>
class DerivativeKind final : public KindFamily {
 public:
  std::unique_ptr<ValuePayload> Make(InterpreterContext* context) const override {
    std::unique_ptr<P> p(new (std::nothrow) P());
    if (p) p->context = context;
    return p;
  }
  bool Copy(ValuePayload& target, const ValuePayload& source, InterpreterContext*) const override {
    return static_cast<P&>(target).CopyFrom(static_cast<const P&>(source));
  }
  bool Resize(ValuePayload& payload, int32_t n, InterpreterContext* context) const override {
    return static_cast<P&>(payload).Resize(n, context);
  }
  void Arith(ArithOp op, const TypedValue& x, const TypedValue& y, TypedValue& slot) const override {
    Install(Binary(ArithOpCode(op), x.PayloadAs<P>(), y.PayloadAs<P>()), slot);
  }
  void ArithValueReal(ArithOp op, const TypedValue& x, double r, TypedValue& slot) const override {
    Install(BinaryReal(ArithOpCode(op), x.PayloadAs<P>(), r), slot);
  }
  void ArithRealValue(ArithOp op, double r, const TypedValue& y, TypedValue& slot) const override {
    Install(RealBinary(ArithOpCode(op), r, y.PayloadAs<P>()), slot);
  }
  void Negate(const TypedValue& x, TypedValue& slot) const override { Install(x.PayloadAs<P>().Negate(), slot); }
  std::optional<double> LeadingValue(const ValuePayload& payload) const override {
    if constexpr (std::is_same_v<decltype(P::value), double>) return static_cast<const P&>(payload).value;
    return std::nullopt;
  }
  std::optional<IntervalBounds> LeadingInterval(const ValuePayload& payload) const override {
    if constexpr (std::is_same_v<decltype(P::value), Interval>) return static_cast<const P&>(payload).value;
    return std::nullopt;
  }
  bool SetConstant(const TypedValue& templ, double c, TypedValue& slot) const override {
    const int32_t n = templ.PayloadAs<P>().count;
    if (!slot.ChangeKind(Kind)) return false;
    auto& p = slot.PayloadAs<P>();
    if (!p.Resize(n, slot.context())) return false;
    p.SetIndependentConstant(c);
    return true;
  }
  // The interval kinds take the variable's range, the real kinds its current value.
  bool SetVariable(TypedValue& value, int32_t p, int32_t n, double current, IntervalBounds range) const override {
    if (!value.ResetToKind(Kind, n)) return false;
    if constexpr (std::is_same_v<decltype(P::value), Interval>) value.PayloadAs<P>().SetVariable(p, range);
    else value.PayloadAs<P>().SetVariable(p, current);
    return true;
  }

 private:
  static void Install(const P& result, TypedValue& slot) { slot.SetPayload(Kind, result); }
};

}  // namespace interp
