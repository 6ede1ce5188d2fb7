/*
 * Evaluates - + * / on values of mixed kinds and returns the context's result slot. The public
 * operators are thin entries into ValueValue (two values) or Mixed (a value and a double).
 * ValueValue settles operand errors and dependency values first, then scalars, then texts, which
 * it converts and sends round again, then payload kinds; a payload paired with a scalar goes on to
 * Mixed. Payload arithmetic is left to the kind's family once the divisor has passed its zero
 * test. The next operation reuses the slot, so an intermediate result must be copied out first.
 */
#include "interp/values/arithmetic.h"

#include <algorithm>
#include <cmath>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/kind_family.h"
#include "interp/values/operand_rules.h"

namespace interp {

namespace {

double Compute(ArithOp op, double a, double b) {
  switch (op) {
    case ArithOp::Sub: return a - b;
    case ArithOp::Add: return a + b;
    case ArithOp::Mul: return a * b;
    case ArithOp::Div: return a / b;
  }
  return 0.0;
}

const TypedValue& Error(TypedValue& slot, int32_t n) { return slot.SetError(n); }

// A number result that overflowed (or came from operands that were not finite) is #NUM!, as the
// spreadsheet shows it.
const TypedValue& FiniteOrNum(TypedValue& slot) {
  // SetError also changes the slot's kind, which is how callers notice the failure and skip the
  // significance check. 1e308 + 1e308 gives infinity and so #NUM!.
  return std::isfinite(slot.real()) ? slot : slot.SetError(kSheetErrorNum);
}

// The significance check of the diagnosis after a scalar - or +.
void CheckSignificance(InterpreterContext* ctx, ArithOp op, double a, double b) {
  // Only a sum or difference can cancel leading digits, so products and quotients are not checked.
  if (op != ArithOp::Sub && op != ArithOp::Add) return;
  if (!ctx->checkEvaluation || !ctx->diagnosis) return;
  ctx->diagnosis->CheckSignificanceLoss(a, b, ctx->currentCell ? *ctx->currentCell : CellRef{});
}

const TypedValue& Unavailable(InterpreterContext* ctx, int32_t kind) {
  ReportFamilyUnavailable(ctx, kind);
  return Error(ctx->Result(), kSheetErrorValue);
}

enum class Divisor { Usable, Zero, ContainsZero };

// The zero tests of a payload divisor: a derivative value of 0, an interval or enclosure holding 0.
Divisor CheckPayloadDivisor(const TypedValue& y) {
  const int32_t k = y.kind();
  // Kinds outside this range and values without a payload are not tested here and count as Usable.
  if (k < kKindGradient || k > kKindAffineForm || !y.payload()) return Divisor::Usable;
  const KindFamily* family = FamilyFor(k);
  if (!family) return Divisor::Usable;
  if (IsDerivativeKind(k)) {
    auto v = family->LeadingValue(*y.payload());
    return v && *v == 0.0 ? Divisor::Zero : Divisor::Usable;
  }
  auto iv = family->LeadingInterval(*y.payload());
  // Both ends are closed: [-1, 2] and [0, 3] contain zero, [1, 2] does not.
  return iv && iv->lower <= 0.0 && 0.0 <= iv->upper ? Divisor::ContainsZero : Divisor::Usable;
}

// Applies a payload divisor's zero test; true when the operator must stop (result set or left).
bool StopOnDivisor(InterpreterContext* ctx, ArithOp op, const TypedValue& y) {
  if (op != ArithOp::Div) return false;
  switch (CheckPayloadDivisor(y)) {
    case Divisor::Usable: return false;
    case Divisor::Zero: Error(ctx->Result(), kSheetErrorDiv0); return true;
    case Divisor::ContainsZero:
      // No result: the slot keeps what it held; the evaluation stops at the recorded error.
      RecordError(ctx, kInterpDivisionByZero, {}, nullptr);
      return true;
  }
  return false;
}

const TypedValue& Mixed(ArithOp op, const TypedValue& v, double r, bool valueLeft);

const TypedValue& ValueValue(ArithOp op, const TypedValue& x, const TypedValue& y) {
  InterpreterContext* ctx = OperandContext(x, y);
  TypedValue& slot = ctx->Result();
  const int32_t kx = x.kind(), ky = y.kind();
  if (TakeOperandError(x, y, true, slot)) return slot;
  // Dependency values come before the scalar, text and zero-divisor rules, so even a text operand
  // or a divisor of 0 reaches their family.
  if (kx == kKindDependency || ky == kKindDependency) {
    const KindFamily* family = FamilyFor(kKindDependency);
    if (!family) return Unavailable(ctx, kKindDependency);
    family->Arith(op, x, y, slot);
    return slot;
  }
  if (IsScalarKind(kx) && IsScalarKind(ky)) {
    const double a = x.real(), b = y.real();
    if (op == ArithOp::Div) {
      // Tested before dividing because 1/0 and 0/0 would give infinity or NaN and end as #NUM!
      // instead of #DIV/0!. A quotient is stored as a Real whatever the operand kinds.
      if (b == 0.0) return Error(slot, kSheetErrorDiv0);
      return FiniteOrNum(slot.SetReal(a / b));
    }
    // An omitted argument counts as empty; the result takes the higher of the two kinds.
    const int32_t kind = std::max(kx == kKindOmitted ? kKindEmpty : kx, ky == kKindOmitted ? kKindEmpty : ky);
    // a and b were copied out before this write, so an operand that is itself the result slot is
    // still read correctly.
    if (FiniteOrNum(slot.SetScalar(NumberKindOf(kind), Compute(op, a, b))).kind() == kKindError) return slot;
    CheckSignificance(ctx, op, a, b);
    return slot;
  }
  if (op == ArithOp::Div && IsScalarKind(ky) && y.real() == 0.0 && IsFamilyKind(kx)) return Error(slot, kSheetErrorDiv0);
  // A text operand is converted and the operator runs again on the number.
  if (kx == kKindString || (ky == kKindString && (IsScalarKind(kx) || kx == ky))) {
    // The converted numbers live in locals, but the reference returned below is to the result
    // slot, so it outlives them.
    TypedValue cx(ctx), cy(ctx);
    const bool convertLeft = kx == kKindString, convertRight = ky == kKindString && (!convertLeft || kx == ky);
    if ((convertLeft && !ConvertText(x, cx)) || (convertRight && !ConvertText(y, cy)))
      return Error(slot, kSheetErrorValue);
    return ValueValue(op, convertLeft ? cx : x, convertRight ? cy : y);
  }
  if (kx == ky) {
    if (!IsFamilyKind(kx)) return Error(slot, kSheetErrorValue);
    if (StopOnDivisor(ctx, op, y)) return slot;
    FamilyFor(kx)->Arith(op, x, y, slot);
    return slot;
  }
  // The payload is passed first whichever side it stood on, and the flag keeps the order: 2 - y
  // becomes Mixed(Sub, y, 2, false), which computes 2 - y and not y - 2.
  if (IsScalarKind(kx) && IsFamilyKind(ky)) return Mixed(op, y, x.real(), false);
  if (IsScalarKind(ky) && IsFamilyKind(kx)) return Mixed(op, x, y.real(), true);
  // Scalars and texts on the left were dealt with above, so this serves a payload on the left; the
  // converted number sends it to Mixed on the next round.
  if (ky == kKindString) {
    TypedValue cy(ctx);
    if (!ConvertText(y, cy)) return Error(slot, kSheetErrorValue);
    return ValueValue(op, x, cy);
  }
  return Error(slot, kSheetErrorValue);
}

// A value with a real: v op r when valueLeft, r op v otherwise. Scalars give a Real.
const TypedValue& Mixed(ArithOp op, const TypedValue& v, double r, bool valueLeft) {
  InterpreterContext* ctx = OperandContext(v);
  TypedValue& slot = ctx->Result();
  const int32_t k = v.kind();
  if (IsScalarKind(k)) {
    const double a = valueLeft ? v.real() : r, b = valueLeft ? r : v.real();
    if (op == ArithOp::Div && b == 0.0) return Error(slot, kSheetErrorDiv0);
    if (FiniteOrNum(slot.SetReal(Compute(op, a, b))).kind() == kKindError) return slot;
    CheckSignificance(ctx, op, a, b);
    return slot;
  }
  if (IsFamilyKind(k) || k == kKindDependency) {
    const KindFamily* family = FamilyFor(k);
    if (!family) return Unavailable(ctx, k);
    // A dependency value divided by 0 keeps its classes: the family decides.
    if (valueLeft && op == ArithOp::Div && r == 0.0 && k != kKindDependency) return Error(slot, kSheetErrorDiv0);
    // With the value on the right it is the divisor, so its payload is tested; otherwise the
    // divisor is r, tested just above.
    if (!valueLeft && StopOnDivisor(ctx, op, v)) return slot;
    if (valueLeft) family->ArithValueReal(op, v, r, slot);
    else family->ArithRealValue(op, r, v, slot);
    return slot;
  }
  // An error's code is held in its real part, so copying that keeps the original error.
  if (k == kKindError) return slot.SetScalar(kKindError, v.real());
  if (k == kKindString) {
    TypedValue converted(ctx);
    if (!ConvertText(v, converted)) return Error(slot, kSheetErrorValue);
    return Mixed(op, converted, r, valueLeft);
  }
  return Error(slot, kSheetErrorValue);
}

}  // namespace

const TypedValue& SubValueValue(const TypedValue& x, const TypedValue& y) { return ValueValue(ArithOp::Sub, x, y); }
const TypedValue& SubValueReal(const TypedValue& x, const double& r) { return Mixed(ArithOp::Sub, x, r, true); }
// The arguments swap places and valueLeft is false, so r stays the minuend, and likewise the
// dividend in DivRealValue.
const TypedValue& SubRealValue(const double& r, const TypedValue& y) { return Mixed(ArithOp::Sub, y, r, false); }
const TypedValue& AddValueValue(const TypedValue& x, const TypedValue& y) { return ValueValue(ArithOp::Add, x, y); }
const TypedValue& AddValueReal(const TypedValue& x, const double& r) { return Mixed(ArithOp::Add, x, r, true); }
const TypedValue& AddRealValue(const double& r, const TypedValue& y) { return Mixed(ArithOp::Add, y, r, false); }
const TypedValue& MulValueValue(const TypedValue& x, const TypedValue& y) { return ValueValue(ArithOp::Mul, x, y); }
const TypedValue& MulValueReal(const TypedValue& x, const double& r) { return Mixed(ArithOp::Mul, x, r, true); }
const TypedValue& MulRealValue(const double& r, const TypedValue& y) { return Mixed(ArithOp::Mul, y, r, false); }
const TypedValue& DivValueValue(const TypedValue& x, const TypedValue& y) { return ValueValue(ArithOp::Div, x, y); }
const TypedValue& DivValueReal(const TypedValue& x, const double& r) { return Mixed(ArithOp::Div, x, r, true); }
const TypedValue& DivRealValue(const double& r, const TypedValue& y) { return Mixed(ArithOp::Div, y, r, false); }

const TypedValue& AddValueTimes(const TypedValue& x, const TypedValue& y, int64_t n) {
  if (n == 1) return AddValueValue(x, y);
  TypedValue repeated(OperandContext(x, y));
  // The product comes back in the result slot, which the addition writes to, so it is copied out
  // first. With x = 10, y = 2 and n = 3 the copy holds 6 and the sum is 16. Unless n is 1, x must
  // not be the result slot: the product would overwrite it before it is read.
  repeated.Assign(MulValueReal(y, static_cast<double>(n)));
  return AddValueValue(x, repeated);
}

bool MakeConstantLike(const TypedValue& templ, double c, bool refuseBoolean) {
  InterpreterContext* ctx = OperandContext(templ);
  const int32_t k = templ.kind();
  // Booleans are scalars too, so the refusal has to come before the scalar branch.
  if (k == kKindBoolean && refuseBoolean) return false;
  if (IsScalarKind(k)) {
    ctx->Result().SetReal(c);
    return true;
  }
  if (k >= kKindTrialVector && k <= kKindAffineForm && templ.payload()) {
    const KindFamily* family = FamilyFor(k);
    return family && family->SetConstant(templ, c, ctx->Result());
  }
  return false;
}

}  // namespace interp
