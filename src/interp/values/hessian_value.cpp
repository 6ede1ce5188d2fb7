/*
 * Carries a value with its full gradient and Hessian forward through one arithmetic operation at a
 * time. Each named operation fixes an op code and goes to one of four entry points, which get the
 * local partials from the operand values and hand them to Compose for the second-order chain rule.
 * Compose asks Prepare for the context's one scratch record, writes the result there and returns a
 * reference to it. On an error the operand comes back instead, so callers receive a reference
 * either way.
 */
#include "interp/values/hessian_value.h"

#include <new>

#include "interp/values/derivative_arrays.h"
#include "interp/values/derivative_family.h"
#include "interp/values/derivative_rules.h"
#include "interp/values/derivative_state.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

InterpreterContext* ContextOf(const HessianValue& x) { return PayloadContext(x); }

// Returns the operand itself, not the scratch record, so a failed operation leaves the previous
// result in place and only the recorded error tells it from a success.
const HessianValue& Fail(InterpreterContext* ctx, int32_t error, const HessianValue& named) {
  RecordError(ctx, error, {}, ctx->currentCell);
  return named;
}

// The scratch record sized for n, and the operands to read: an operand that is the scratch record
// itself is first copied aside, since the Hessian formulas read every operand component while
// the result is written.
HessianValue* Prepare(InterpreterContext* ctx, int32_t n, const HessianValue*& x, const HessianValue*& y) {
  DerivativeState& d = Derivatives(ctx);
  // Row i of the formulas reads gradient[j] for j < i, which the loop has already overwritten,
  // hence the copy. It must precede the Resize below, which may change the scratch arrays. One
  // copy serves when both operands are the scratch record, as in squaring a result by multiplying
  // it with itself.
  if (x == &d.hessianScratch || y == &d.hessianScratch) {
    if (!d.hessianSpare.CopyFrom(d.hessianScratch)) return nullptr;
    if (x == &d.hessianScratch) x = &d.hessianSpare;
    if (y == &d.hessianScratch) y = &d.hessianSpare;
  }
  if (!d.hessianScratch.Resize(n, ctx)) return nullptr;
  return &d.hessianScratch;
}

// Second-order chain rule with the local partials p: operand y may be null (a constant).
const HessianValue& Compose(InterpreterContext* ctx, const LocalPartials& p, const HessianValue* x,
                            const HessianValue* y, const HessianValue& named) {
  // At least one operand must be non-null, and both must have the same count, which HessianBinary
  // checks beforehand.
  const int32_t n = (x ? x : y)->count;
  const HessianValue* keep = &named;
  HessianValue* r = Prepare(ctx, n, x, y);
  if (!r) return *keep;
  // For the product of variables 1 and 2 at 3 and 4, fx = 4, fy = 3 and fxy = 1: the gradient
  // becomes (4, 3), and H(1, 2) = 1 * (1 * 1 + 0 * 0) = 1, with H(2, 1) the same. Both triangles
  // are computed, so the work grows with n squared.
  for (int32_t i = 1; i <= n; ++i) {
    const double xi = x ? x->gradient[i] : 0.0, yi = y ? y->gradient[i] : 0.0;
    r->gradient[i] = p.fx * xi + p.fy * yi;
    for (int32_t j = 1; j <= n; ++j) {
      const double xj = x ? x->gradient[j] : 0.0, yj = y ? y->gradient[j] : 0.0;
      double h = p.fxx * xi * xj + p.fxy * (xi * yj + yi * xj) + p.fyy * yi * yj;
      // The curvature an operand already has is scaled by the first partial; a null operand has
      // none.
      if (x) h += p.fx * x->H(i, j);
      if (y) h += p.fy * y->H(i, j);
      r->H(i, j) = h;
    }
  }
  r->value = p.value;
  return *r;
}

// Moves the partials of a left constant to the right slot, so that Compose sees (x = null, y).
LocalPartials RightOnly(LocalPartials p) {
  // The copies come before the zeroing, which would otherwise lose fy and fyy. For 6 / y at y = 2,
  // fy = -1.5 and fyy = 1.5 move to fx and fxx. The value and error fields pass through unchanged.
  p.fx = p.fy;
  p.fxx = p.fyy;
  p.fy = p.fxy = p.fyy = 0.0;
  return p;
}

}  // namespace

// Passing the Hessian array along has both arrays sized in one call, so a null gradient can stand
// for both being absent.
bool HessianValue::Resize(int32_t n, InterpreterContext* ctx) {
  context = ctx;
  return ResizeDerivativeArrays<double>(gradient, &hessian, count, capacity, n, ctx);
}

// The value is set even when no arrays exist yet. Only the used square [1..count] is cleared.
void HessianValue::SetConstant(double c) {
  value = c;
  if (!gradient) return;
  for (int32_t i = 1; i <= count; ++i) {
    gradient[i] = 0.0;
    for (int32_t j = 1; j <= count; ++j) H(i, j) = 0.0;
  }
}

// An index outside 1..count leaves a plain constant x with a zero gradient. With count 3 and j = 2
// the gradient is (0, 1, 0).
void HessianValue::SetVariable(int32_t j, double x) {
  SetConstant(x);
  if (gradient && j >= 1 && j <= count) gradient[j] = 1.0;
}

// Takes over the source's context as well. Returns false when the arrays cannot be sized, before
// any entry is copied.
bool HessianValue::CopyFrom(const HessianValue& source) {
  if (&source == this) return true;
  if (!Resize(source.count, source.context)) return false;
  CopyDenseEntries(*this, source);
  return true;
}

// Computed as 0 - x, so this record stays unchanged unless it is the scratch record itself.
const HessianValue& HessianValue::Negate() const { return HessianRealBinary(kOpSubtract, 0.0, *this); }

HessianResult HessianUnary(int32_t op, const HessianValue& x) {
  InterpreterContext* ctx = ContextOf(x);
  const LocalPartials p = UnaryPartials(op, x.value);
  if (p.error) return Fail(ctx, p.error, x);
  return Compose(ctx, p, &x, nullptr, x);
}

HessianResult HessianBinary(int32_t op, const HessianValue& x, const HessianValue& y) {
  InterpreterContext* ctx = ContextOf(x);
  // Compose takes n from x alone, so a shorter y would be read past its end.
  if (x.count != y.count) return Fail(ctx, kInterpInvalidOperation, x);
  const LocalPartials p = BinaryPartials(op, x.value, y.value, Operands::Both);
  if (p.error) return Fail(ctx, p.error, x);
  return Compose(ctx, p, &x, &y, x);
}

// The constant enters only through the partials; Compose sees a single operand.
HessianResult HessianBinaryReal(int32_t op, const HessianValue& x, double c) {
  InterpreterContext* ctx = ContextOf(x);
  const LocalPartials p = BinaryPartials(op, x.value, c, Operands::Left);
  if (p.error) return Fail(ctx, p.error, x);
  return Compose(ctx, p, &x, nullptr, x);
}

// After RightOnly, y travels in Compose's first operand slot and the second stays null.
HessianResult HessianRealBinary(int32_t op, double c, const HessianValue& y) {
  InterpreterContext* ctx = ContextOf(y);
  const LocalPartials p = BinaryPartials(op, c, y.value, Operands::Right);
  if (p.error) return Fail(ctx, p.error, y);
  return Compose(ctx, RightOnly(p), &y, nullptr, y);
}

// The constant's side follows the argument order: HessianRealSub(5, y) is 5 - y, HessianSubReal(x,
// 5) is x - 5. Two results cannot be held at once without CopyFrom: in HessianAdd(HessianMul(a,
// b), HessianMul(c, d)) both arguments refer to the scratch record, so the sum doubles whichever
// product was computed last.
HessianResult HessianSub(const HessianValue& x, const HessianValue& y) { return HessianBinary(kOpSubtract, x, y); }
HessianResult HessianRealSub(double c, const HessianValue& y) { return HessianRealBinary(kOpSubtract, c, y); }
HessianResult HessianSubReal(const HessianValue& x, double c) { return HessianBinaryReal(kOpSubtract, x, c); }
HessianResult HessianAdd(const HessianValue& x, const HessianValue& y) { return HessianBinary(kOpAdd, x, y); }
HessianResult HessianRealAdd(double c, const HessianValue& y) { return HessianRealBinary(kOpAdd, c, y); }
HessianResult HessianAddReal(const HessianValue& x, double c) { return HessianBinaryReal(kOpAdd, x, c); }
HessianResult HessianMul(const HessianValue& x, const HessianValue& y) { return HessianBinary(kOpMultiply, x, y); }
HessianResult HessianRealMul(double c, const HessianValue& y) { return HessianRealBinary(kOpMultiply, c, y); }
HessianResult HessianMulReal(const HessianValue& x, double c) { return HessianBinaryReal(kOpMultiply, x, c); }
HessianResult HessianDiv(const HessianValue& x, const HessianValue& y) { return HessianBinary(kOpDivide, x, y); }
HessianResult HessianRealDiv(double c, const HessianValue& y) { return HessianRealBinary(kOpDivide, c, y); }
HessianResult HessianDivReal(const HessianValue& x, double c) { return HessianBinaryReal(kOpDivide, x, c); }
HessianResult HessianMax(const HessianValue& x, const HessianValue& y) { return HessianBinary(kOpMax, x, y); }
HessianResult HessianRealMax(double c, const HessianValue& y) { return HessianRealBinary(kOpMax, c, y); }
HessianResult HessianMaxReal(const HessianValue& x, double c) { return HessianBinaryReal(kOpMax, x, c); }
HessianResult HessianMin(const HessianValue& x, const HessianValue& y) { return HessianBinary(kOpMin, x, y); }
HessianResult HessianRealMin(double c, const HessianValue& y) { return HessianRealBinary(kOpMin, c, y); }
HessianResult HessianMinReal(const HessianValue& x, double c) { return HessianBinaryReal(kOpMin, x, c); }
HessianResult HessianPow(const HessianValue& x, const HessianValue& y) { return HessianBinary(kOpPower, x, y); }
HessianResult HessianRealPow(double c, const HessianValue& y) { return HessianRealBinary(kOpPower, c, y); }
HessianResult HessianPowReal(const HessianValue& x, double c) { return HessianBinaryReal(kOpPower, x, c); }
HessianResult HessianAbs(const HessianValue& x) { return HessianUnary(kOpAbs, x); }
HessianResult HessianAcos(const HessianValue& x) { return HessianUnary(kOpAcos, x); }
HessianResult HessianAsin(const HessianValue& x) { return HessianUnary(kOpAsin, x); }
HessianResult HessianAtan(const HessianValue& x) { return HessianUnary(kOpAtan, x); }
HessianResult HessianCos(const HessianValue& x) { return HessianUnary(kOpCos, x); }
HessianResult HessianCosh(const HessianValue& x) { return HessianUnary(kOpCosh, x); }
HessianResult HessianExp(const HessianValue& x) { return HessianUnary(kOpExp, x); }
HessianResult HessianLn(const HessianValue& x) { return HessianUnary(kOpLn, x); }
HessianResult HessianSign(const HessianValue& x) { return HessianUnary(kOpSign, x); }
HessianResult HessianSin(const HessianValue& x) { return HessianUnary(kOpSin, x); }
HessianResult HessianSinh(const HessianValue& x) { return HessianUnary(kOpSinh, x); }
HessianResult HessianSquare(const HessianValue& x) { return HessianUnary(kOpSquare, x); }
HessianResult HessianSqrt(const HessianValue& x) { return HessianUnary(kOpSqrt, x); }
HessianResult HessianTan(const HessianValue& x) { return HessianUnary(kOpTan, x); }
HessianResult HessianTanh(const HessianValue& x) { return HessianUnary(kOpTanh, x); }

// Built on the first call and shared by later ones; callers must not delete it.
const KindFamily* HessianFamily() {
  static const DerivativeKind<HessianValue, kKindHessian, HessianBinary, HessianBinaryReal, HessianRealBinary> family;
  return &family;
}

}  // namespace interp
