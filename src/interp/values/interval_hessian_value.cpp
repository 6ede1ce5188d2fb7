/*
 * Carries interval enclosures of a value, its gradient and its Hessian through one operation at a
 * time. Each operator function turns a real constant into a point interval, obtains the local
 * partials and passes them with the operand records to one shared chain-rule routine. That routine
 * writes into storage held by the context, so a nested expression can feed a result straight back
 * in as an operand.
 */
#include "interp/values/interval_hessian_value.h"

#include <limits>
#include <new>

#include "interp/values/derivative_arrays.h"
#include "interp/values/derivative_family.h"
#include "interp/values/error_codes.h"
#include "interp/values/interval_partials.h"
#include "interp/values/interval_state.h"

namespace interp {

namespace {

const Interval kZero{0, 0};

InterpreterContext* ContextOf(const IntervalHessianValue& x) { return PayloadContext(x); }

// Second-order chain rule over one or two kind-11 operands (null for a constant operand). An
// operand that is the scratch record itself is copied first, since the Hessian reads entries the
// result overwrites.
IntervalHessianResult Combine(InterpreterContext* ctx, const IntervalPartials& p, const IntervalHessianValue* x,
                              const IntervalHessianValue* y) {
  IntervalState& s = Intervals(ctx);
  IntervalHessianValue& r = s.hessianScratch;
  const IntervalHessianValue& lead = x ? *x : *y;
  IntervalHessianValue& spare = s.hessianSpare;
  // When both operands are the scratch record, as in a result multiplied by itself, both pointers
  // move to the one spare.
  if (x == &r || y == &r) {
    if (!spare.CopyFrom(r)) return lead;
    if (x == &r) x = &spare;
    if (y == &r) y = &spare;
  }
  const int32_t n = (x ? x : y)->count;
  if (!r.Resize(n, ctx)) return lead;
  // Checked after the resize, so a failed operation still yields a record of n variables, with NaN
  // value and zero derivatives.
  if (p.error) {
    RecordError(ctx, p.error, p.name ? p.name : L"", nullptr);
    r.SetConstant(std::numeric_limits<double>::quiet_NaN());
    return r;
  }
  r.value = p.value;
  for (int32_t i = 1; i <= n; ++i) {
    Interval g = x ? IntervalMul(p.fx, x->gradient[i]) : kZero;
    if (y) g = IntervalAdd(g, IntervalMul(p.fy, y->gradient[i]));
    r.gradient[i] = g;
  }
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      Interval h = kZero;
      if (x) {
        // Squaring a variable on [1, 2]: fx is [2, 4], the operand's Hessian is 0 and fxx is 2, so
        // its diagonal entry is 0 + 2 * 1 * 1 = 2.
        h = IntervalAdd(IntervalMul(p.fx, x->H(i, j)), IntervalMul(p.fxx, IntervalMul(x->gradient[i], x->gradient[j])));
      }
      if (y) {
        h = IntervalAdd(h, IntervalAdd(IntervalMul(p.fy, y->H(i, j)),
                                       IntervalMul(p.fyy, IntervalMul(y->gradient[i], y->gradient[j]))));
      }
      if (x && y) {
        // Summing both orderings keeps the Hessian symmetric: for variable 1 times variable 2,
        // entries (1, 2) and (2, 1) both get 1, the diagonal 0.
        const Interval cross =
            IntervalAdd(IntervalMul(x->gradient[i], y->gradient[j]), IntervalMul(y->gradient[i], x->gradient[j]));
        h = IntervalAdd(h, IntervalMul(p.fxy, cross));
      }
      r.H(i, j) = h;
    }
  }
  return r;
}

}  // namespace

bool IntervalHessianValue::Resize(int32_t n, InterpreterContext* ctx) {
  context = ctx;
  return ResizeDerivativeArrays<Interval>(gradient, &hessian, count, capacity, n, ctx);
}

// Clearing first removes derivatives left from earlier use; an index outside 1..count leaves the
// gradient zero, so the record acts as a constant.
void IntervalHessianValue::SetVariable(int32_t j, const Interval& interval) {
  SetConstant(0);
  value = interval;
  if (gradient && j >= 1 && j <= count) gradient[j] = Interval{1, 1};
}

void IntervalHessianValue::SetConstant(double c) {
  value = Interval{c, c};
  if (!gradient) return;
  for (int32_t i = 1; i <= count; ++i) {
    gradient[i] = kZero;
    for (int32_t j = 1; j <= count; ++j) H(i, j) = kZero;
  }
}

bool IntervalHessianValue::CopyFrom(const IntervalHessianValue& source) {
  if (&source == this) return true;
  if (!Resize(source.count, source.context)) return false;
  CopyDenseEntries(*this, source);
  return true;
}

// Evaluated as 0 - x, where fy = -1 flips the gradient and the Hessian.
const IntervalHessianValue& IntervalHessianValue::Negate() const {
  return IntervalHessianRealBinary(kOpSubtract, 0.0, *this);
}

IntervalHessianResult IntervalHessianUnary(int32_t op, const IntervalHessianValue& x) {
  Interval u = x.value;
  return Combine(ContextOf(x), IntervalUnaryPartials(op, u), &x, nullptr);
}

IntervalHessianResult IntervalHessianBinary(int32_t op, const IntervalHessianValue& x, const IntervalHessianValue& y) {
  InterpreterContext* ctx = ContextOf(x);
  // Gradients of different lengths cannot be combined, so the first operand itself is handed back,
  // not a NaN record.
  if (x.count != y.count) {
    RecordError(ctx, kInterpInvalidOperation, {}, nullptr);
    return x;
  }
  Interval u = x.value, v = y.value;
  return Combine(ctx, IntervalBinaryPartials(op, u, v, Operands::Both), &x, &y);
}

IntervalHessianResult IntervalHessianBinaryReal(int32_t op, const IntervalHessianValue& x, double c) {
  // With no second operand record, the fy, fyy and fxy terms are skipped.
  Interval u = x.value, v{c, c};
  return Combine(ContextOf(x), IntervalBinaryPartials(op, u, v, Operands::Left), &x, nullptr);
}

IntervalHessianResult IntervalHessianRealBinary(int32_t op, double c, const IntervalHessianValue& y) {
  Interval u{c, c}, v = y.value;
  return Combine(ContextOf(y), IntervalBinaryPartials(op, u, v, Operands::Right), nullptr, &y);
}

const KindFamily* IntervalHessianFamily() {
  static const DerivativeKind<IntervalHessianValue, kKindIntervalHessian, IntervalHessianBinary,
                              IntervalHessianBinaryReal, IntervalHessianRealBinary>
      family;
  return &family;
}

}  // namespace interp
