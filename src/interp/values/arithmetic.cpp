#include "interp/values/arithmetic.h"

#include <algorithm>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/kind_family.h"
#include "interp/values/text_coercion.h"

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

InterpreterContext* ContextOf(const TypedValue& x, const TypedValue& y) { return x.context() ? x.context() : y.context(); }

const TypedValue& Error(TypedValue& slot, int32_t n) { return slot.SetError(n); }

// The significance check of the diagnosis after a scalar - or +.
void CheckSignificance(InterpreterContext* ctx, ArithOp op, double a, double b) {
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
  if (k < kKindGradient || k > kKindAffineForm || !y.payload()) return Divisor::Usable;
  const KindFamily* family = FamilyFor(k);
  if (!family) return Divisor::Usable;
  if (IsDerivativeKind(k)) {
    auto v = family->LeadingValue(*y.payload());
    return v && *v == 0.0 ? Divisor::Zero : Divisor::Usable;
  }
  auto iv = family->LeadingInterval(*y.payload());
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

const TypedValue& ValueValue(ArithOp op, const TypedValue& x, const TypedValue& y);
const TypedValue& ValueReal(ArithOp op, const TypedValue& x, double r);
const TypedValue& RealValue(ArithOp op, double r, const TypedValue& y);

const TypedValue& ValueValue(ArithOp op, const TypedValue& x, const TypedValue& y) {
  InterpreterContext* ctx = ContextOf(x, y);
  TypedValue& slot = ctx->Result();
  const int32_t kx = x.kind(), ky = y.kind();
  if (kx == kKindError) return slot.SetScalar(kKindError, x.real());
  // The spreadsheet reads the left operand first: one that is no number fails before anything
  // of the right operand is seen.
  if (kx == kKindTextBlock || kx == kKindRange) return Error(slot, kSheetErrorValue);
  if (ky == kKindError) {
    if (kx == kKindString) {
      TypedValue cx(ctx);
      if (!ConvertText(x, cx)) return Error(slot, kSheetErrorValue);
    }
    return slot.SetScalar(kKindError, y.real());
  }
  if (kx == kKindDependency || ky == kKindDependency) {
    const KindFamily* family = FamilyFor(kKindDependency);
    if (!family) return Unavailable(ctx, kKindDependency);
    family->Arith(op, x, y, slot);
    return slot;
  }
  if (IsScalarKind(kx) && IsScalarKind(ky)) {
    const double a = x.real(), b = y.real();
    if (op == ArithOp::Div) {
      if (b == 0.0) return Error(slot, kSheetErrorDiv0);
      return slot.SetReal(a / b);
    }
    // An omitted argument counts as empty; the result takes the higher of the two kinds.
    const int32_t kind = std::max(kx == kKindOmitted ? kKindEmpty : kx, ky == kKindOmitted ? kKindEmpty : ky);
    slot.SetScalar(kind, Compute(op, a, b));
    CheckSignificance(ctx, op, a, b);
    return slot;
  }
  if (op == ArithOp::Div && IsScalarKind(ky) && y.real() == 0.0 && IsFamilyKind(kx)) return Error(slot, kSheetErrorDiv0);
  if (kx == ky) {
    if (IsFamilyKind(kx)) {
      if (StopOnDivisor(ctx, op, y)) return slot;
      FamilyFor(kx)->Arith(op, x, y, slot);
      return slot;
    }
    if (kx == kKindString) {
      TypedValue cx(ctx), cy(ctx);
      if (!ConvertText(x, cx) || !ConvertText(y, cy)) return Error(slot, kSheetErrorValue);
      return ValueValue(op, cx, cy);
    }
    return Error(slot, kSheetErrorValue);
  }
  if (IsScalarKind(kx)) {
    if (IsFamilyKind(ky)) {
      if (StopOnDivisor(ctx, op, y)) return slot;
      FamilyFor(ky)->ArithRealValue(op, x.real(), y, slot);
      return slot;
    }
    if (ky == kKindString) {
      TypedValue cy(ctx);
      if (!ConvertText(y, cy)) return Error(slot, kSheetErrorValue);
      return ValueValue(op, x, cy);
    }
    return Error(slot, kSheetErrorValue);
  }
  if (kx == kKindString) {
    TypedValue cx(ctx);
    if (!ConvertText(x, cx)) return Error(slot, kSheetErrorValue);
    return ValueValue(op, cx, y);
  }
  if (IsScalarKind(ky)) {
    if (IsFamilyKind(kx)) {
      FamilyFor(kx)->ArithValueReal(op, x, y.real(), slot);
      return slot;
    }
    return Error(slot, kSheetErrorValue);
  }
  if (ky == kKindString) {
    TypedValue cy(ctx);
    if (!ConvertText(y, cy)) return Error(slot, kSheetErrorValue);
    return ValueValue(op, x, cy);
  }
  return Error(slot, kSheetErrorValue);
}

const TypedValue& ValueReal(ArithOp op, const TypedValue& x, double r) {
  InterpreterContext* ctx = x.context();
  TypedValue& slot = ctx->Result();
  const int32_t k = x.kind();
  if (IsScalarKind(k)) {
    const double a = x.real();
    if (op == ArithOp::Div && r == 0.0) return Error(slot, kSheetErrorDiv0);
    slot.SetReal(Compute(op, a, r));
    CheckSignificance(ctx, op, a, r);
    return slot;
  }
  if (IsFamilyKind(k)) {
    if (op == ArithOp::Div && r == 0.0) return Error(slot, kSheetErrorDiv0);
    FamilyFor(k)->ArithValueReal(op, x, r, slot);
    return slot;
  }
  if (k == kKindDependency) {
    const KindFamily* family = FamilyFor(kKindDependency);
    if (!family) return Unavailable(ctx, kKindDependency);
    family->ArithValueReal(op, x, r, slot);
    return slot;
  }
  if (k == kKindError) return slot.SetScalar(kKindError, x.real());
  if (k == kKindString) {
    TypedValue cx(ctx);
    if (!ConvertText(x, cx)) return Error(slot, kSheetErrorValue);
    return ValueReal(op, cx, r);
  }
  return Error(slot, kSheetErrorValue);
}

const TypedValue& RealValue(ArithOp op, double r, const TypedValue& y) {
  InterpreterContext* ctx = y.context();
  TypedValue& slot = ctx->Result();
  const int32_t k = y.kind();
  if (IsScalarKind(k)) {
    const double b = y.real();
    if (op == ArithOp::Div && b == 0.0) return Error(slot, kSheetErrorDiv0);
    slot.SetReal(Compute(op, r, b));
    CheckSignificance(ctx, op, r, b);
    return slot;
  }
  if (IsFamilyKind(k)) {
    if (StopOnDivisor(ctx, op, y)) return slot;
    FamilyFor(k)->ArithRealValue(op, r, y, slot);
    return slot;
  }
  if (k == kKindDependency) {
    const KindFamily* family = FamilyFor(kKindDependency);
    if (!family) return Unavailable(ctx, kKindDependency);
    family->ArithRealValue(op, r, y, slot);
    return slot;
  }
  if (k == kKindError) return slot.SetScalar(kKindError, y.real());
  if (k == kKindString) {
    TypedValue cy(ctx);
    if (!ConvertText(y, cy)) return Error(slot, kSheetErrorValue);
    return RealValue(op, r, cy);
  }
  return Error(slot, kSheetErrorValue);
}

}  // namespace

const TypedValue& SubValueValue(const TypedValue& x, const TypedValue& y) { return ValueValue(ArithOp::Sub, x, y); }
const TypedValue& SubValueReal(const TypedValue& x, const double& r) { return ValueReal(ArithOp::Sub, x, r); }
const TypedValue& SubRealValue(const double& r, const TypedValue& y) { return RealValue(ArithOp::Sub, r, y); }
const TypedValue& AddValueValue(const TypedValue& x, const TypedValue& y) { return ValueValue(ArithOp::Add, x, y); }
const TypedValue& AddValueReal(const TypedValue& x, const double& r) { return ValueReal(ArithOp::Add, x, r); }
const TypedValue& AddRealValue(const double& r, const TypedValue& y) { return RealValue(ArithOp::Add, r, y); }
const TypedValue& MulValueValue(const TypedValue& x, const TypedValue& y) { return ValueValue(ArithOp::Mul, x, y); }
const TypedValue& MulValueReal(const TypedValue& x, const double& r) { return ValueReal(ArithOp::Mul, x, r); }
const TypedValue& MulRealValue(const double& r, const TypedValue& y) { return RealValue(ArithOp::Mul, r, y); }
const TypedValue& DivValueValue(const TypedValue& x, const TypedValue& y) { return ValueValue(ArithOp::Div, x, y); }
const TypedValue& DivValueReal(const TypedValue& x, const double& r) { return ValueReal(ArithOp::Div, x, r); }
const TypedValue& DivRealValue(const double& r, const TypedValue& y) { return RealValue(ArithOp::Div, r, y); }

bool MakeConstantLike(const TypedValue& templ, double c, bool refuseBoolean) {
  InterpreterContext* ctx = templ.context();
  const int32_t k = templ.kind();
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
