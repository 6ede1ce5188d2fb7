#include "interp/values/gradient_value.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "interp/values/derivative_arrays.h"
#include "interp/values/derivative_family.h"
#include "interp/values/derivative_rules.h"
#include "interp/values/derivative_state.h"
#include "interp/values/derivative_text.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

InterpreterContext* ContextOf(const GradientValue& x) { return PayloadContext(x); }

// Op codes that keep their constant operand in the tape item.
bool KeepsConstant(int32_t op) { return op != kOpSubtract && op != kOpAdd; }

// The record an operation computes into: the next tape item while recording, else the scratch
// record; null when neither can be sized for n variables (the error is recorded).
GradientValue* ResultRecord(InterpreterContext* ctx, int32_t op, int32_t r1, int32_t r2, double c, int32_t n) {
  DerivativeState& d = Derivatives(ctx);
  if (ctx->tapeRecording) {
    if (TapeItem* item = d.tape.Append(ctx, n)) {
      item->opCode = op;
      item->operand1 = r1;
      item->operand2 = r2;
      item->constant = c;
      return &item->forward;
    }
  }
  if (!d.gradientScratch.Resize(n, ctx)) return nullptr;
  return &d.gradientScratch;
}

const GradientValue& Fail(InterpreterContext* ctx, int32_t error, const GradientValue& named) {
  RecordError(ctx, error, {}, ctx->currentCell);
  return named;
}

// A result whose pattern holds more than 1/kDenseShareDivisor of the variables is computed dense:
// past it the merge of the patterns costs more than the loop over every component saves (forward
// gradients of 200 variables: half beats a quarter on the dense quadratic, 37 against 60 us, and
// ties on the chained Rosenbrock function; sparse ops against none: 37 against 118 us).
constexpr int32_t kDenseShareDivisor = 2;

// The pattern of a result from operands x and y (y may be null): the union of theirs when both are
// sparse, the local derivatives finite (a dense loop would turn 0 times an infinity into NaN) and the
// union within the share; null for the dense form. The union is built in the context's scratch list.
const std::vector<int32_t>* ResultPattern(InterpreterContext* ctx, const GradientValue& x, const GradientValue* y,
                                          double fx, double fy) {
  if (!x.sparse || (y && !y->sparse) || !std::isfinite(fx) || !std::isfinite(fy)) return nullptr;
  std::vector<int32_t>& u = Derivatives(ctx).patternScratch;
  const size_t limit = static_cast<size_t>(x.count / kDenseShareDivisor);
  if (x.nonzeros.size() > limit || (y && y->nonzeros.size() > limit)) return nullptr;
  u.clear();
  if (!y) {
    u.insert(u.end(), x.nonzeros.begin(), x.nonzeros.end());
    return &u;
  }
  std::set_union(x.nonzeros.begin(), x.nonzeros.end(), y->nonzeros.begin(), y->nonzeros.end(), std::back_inserter(u));
  return u.size() > limit ? nullptr : &u;
}

// Writes component(i) into r over the pattern (sparse; r's other components cleared unless r is an
// operand, whose pattern the union holds), or over every component (dense). Each component is read
// from the operands before it is written, so r may be an operand.
template <class Component>
void WriteComponents(GradientValue& r, const GradientValue& x, const GradientValue* y,
                     const std::vector<int32_t>* pattern, Component component) {
  if (!pattern) {
    for (int32_t i = 1; i <= r.count; ++i) r.gradient[i] = component(i);
    r.sparse = false;
    return;
  }
  if (&r != &x && &r != y) r.ClearComponents();
  for (int32_t i : *pattern) r.gradient[i] = component(i);
  r.nonzeros.assign(pattern->begin(), pattern->end());
  r.sparse = true;
}

}  // namespace

bool GradientValue::Resize(int32_t n, InterpreterContext* ctx) {
  context = ctx;
  if (n < 0) n = 0;
  if (ctx && InTextMode(ctx)) return ResizeTexts(*this, n);
  const double* before = gradient.get();
  const int32_t was = count;
  const bool ok = ResizeDerivativeArrays<double>(gradient, nullptr, count, capacity, n, ctx);
  if (gradient.get() != before || count != was) sparse = false;
  return ok;
}

void GradientValue::ClearComponents() {
  if (!gradient) return;
  if (sparse) {
    for (int32_t i : nonzeros)
      if (i >= 1 && i <= count) gradient[i] = 0.0;
  } else {
    for (int32_t i = 1; i <= count; ++i) gradient[i] = 0.0;
  }
}

void GradientValue::SetVariable(int32_t j, double x) {
  InterpreterContext* ctx = ContextOf(*this);
  tapeReference = -j;
  // The sweep reads a variable operand's value from the tape.
  if (ctx->derivatives) {
    auto& values = ctx->derivatives->tape.variableValues;
    if (j >= 1 && static_cast<size_t>(j) < values.size()) values[static_cast<size_t>(j)] = x;
  }
  if (InTextMode(ctx)) return TextSetVariable(*this, j);
  value = x;
  if (!gradient) return;
  ClearComponents();
  nonzeros.clear();
  if (j >= 1 && j <= count) {
    gradient[j] = 1.0;
    nonzeros.push_back(j);
  }
  sparse = true;
}

void GradientValue::SetConstant(double c) {
  InterpreterContext* ctx = ContextOf(*this);
  if (InTextMode(ctx)) return TextSetConstant(*this, c);
  value = c;
  if (!gradient) return;
  ClearComponents();
  nonzeros.clear();
  sparse = true;
}

bool GradientValue::CopyFrom(const GradientValue& source) {
  if (&source == this) return true;
  if (!Resize(source.count, source.context)) return false;
  tapeReference = source.tapeReference;
  value = source.value;
  if (InTextMode(context)) return TextCopy(*this, source);
  if (source.sparse) {
    ClearComponents();
    for (int32_t i : source.nonzeros) gradient[i] = source.gradient[i];
    nonzeros.assign(source.nonzeros.begin(), source.nonzeros.end());
    sparse = true;
    return true;
  }
  for (int32_t i = 1; i <= count; ++i) gradient[i] = source.gradient[i];
  sparse = false;
  return true;
}

const GradientValue& GradientValue::Negate() const { return GradientRealBinary(kOpSubtract, 0.0, *this); }

GradientResult GradientUnary(int32_t op, const GradientValue& x) {
  InterpreterContext* ctx = ContextOf(x);
  if (InTextMode(ctx)) return TextUnary(op, x);
  const LocalPartials p = UnaryPartials(op, x.value);
  if (p.error) return Fail(ctx, p.error, x);
  GradientValue* r = ResultRecord(ctx, op, x.tapeReference, 0, 0.0, x.count);
  if (!r) return x;
  WriteComponents(*r, x, nullptr, ResultPattern(ctx, x, nullptr, p.fx, 0.0),
                  [&](int32_t i) { return p.fx * x.gradient[i]; });
  r->value = p.value;
  return *r;
}

GradientResult GradientBinary(int32_t op, const GradientValue& x, const GradientValue& y) {
  InterpreterContext* ctx = ContextOf(x);
  if (x.count != y.count) return Fail(ctx, kInterpInvalidOperation, x);
  if (InTextMode(ctx)) return TextBinary(op, x, y);
  const LocalPartials p = BinaryPartials(op, x.value, y.value, Operands::Both);
  if (p.error) return Fail(ctx, p.error, x);
  // An operand that depends on nothing is kept as the item's constant, as a real operand would be.
  double c = 0.0;
  if (KeepsConstant(op)) c = x.tapeReference == 0 ? x.value : y.tapeReference == 0 ? y.value : 0.0;
  GradientValue* r = ResultRecord(ctx, op, x.tapeReference, y.tapeReference, c, x.count);
  if (!r) return x;
  WriteComponents(*r, x, &y, ResultPattern(ctx, x, &y, p.fx, p.fy),
                  [&](int32_t i) { return p.fx * x.gradient[i] + p.fy * y.gradient[i]; });
  r->value = p.value;
  return *r;
}

GradientResult GradientBinaryReal(int32_t op, const GradientValue& x, double c) {
  InterpreterContext* ctx = ContextOf(x);
  if (InTextMode(ctx)) return TextBinaryReal(op, x, c);
  const LocalPartials p = BinaryPartials(op, x.value, c, Operands::Left);
  if (p.error) return Fail(ctx, p.error, x);
  GradientValue* r = ResultRecord(ctx, op, x.tapeReference, 0, KeepsConstant(op) ? c : 0.0, x.count);
  if (!r) return x;
  WriteComponents(*r, x, nullptr, ResultPattern(ctx, x, nullptr, p.fx, 0.0),
                  [&](int32_t i) { return p.fx * x.gradient[i]; });
  r->value = p.value;
  return *r;
}

GradientResult GradientRealBinary(int32_t op, double c, const GradientValue& y) {
  InterpreterContext* ctx = ContextOf(y);
  if (InTextMode(ctx)) return TextRealBinary(op, c, y);
  const LocalPartials p = BinaryPartials(op, c, y.value, Operands::Right);
  if (p.error) return Fail(ctx, p.error, y);
  GradientValue* r = ResultRecord(ctx, op, 0, y.tapeReference, KeepsConstant(op) ? c : 0.0, y.count);
  if (!r) return y;
  WriteComponents(*r, y, nullptr, ResultPattern(ctx, y, nullptr, p.fy, 0.0),
                  [&](int32_t i) { return p.fy * y.gradient[i]; });
  r->value = p.value;
  return *r;
}

GradientResult GradientSub(const GradientValue& x, const GradientValue& y) { return GradientBinary(kOpSubtract, x, y); }
GradientResult GradientRealSub(double c, const GradientValue& y) { return GradientRealBinary(kOpSubtract, c, y); }
GradientResult GradientSubReal(const GradientValue& x, double c) { return GradientBinaryReal(kOpSubtract, x, c); }
GradientResult GradientAdd(const GradientValue& x, const GradientValue& y) { return GradientBinary(kOpAdd, x, y); }
GradientResult GradientRealAdd(double c, const GradientValue& y) { return GradientRealBinary(kOpAdd, c, y); }
GradientResult GradientAddReal(const GradientValue& x, double c) { return GradientBinaryReal(kOpAdd, x, c); }
GradientResult GradientMul(const GradientValue& x, const GradientValue& y) { return GradientBinary(kOpMultiply, x, y); }
GradientResult GradientRealMul(double c, const GradientValue& y) { return GradientRealBinary(kOpMultiply, c, y); }
GradientResult GradientMulReal(const GradientValue& x, double c) { return GradientBinaryReal(kOpMultiply, x, c); }
GradientResult GradientDiv(const GradientValue& x, const GradientValue& y) { return GradientBinary(kOpDivide, x, y); }
GradientResult GradientRealDiv(double c, const GradientValue& y) { return GradientRealBinary(kOpDivide, c, y); }
GradientResult GradientDivReal(const GradientValue& x, double c) { return GradientBinaryReal(kOpDivide, x, c); }
GradientResult GradientMax(const GradientValue& x, const GradientValue& y) { return GradientBinary(kOpMax, x, y); }
GradientResult GradientRealMax(double c, const GradientValue& y) { return GradientRealBinary(kOpMax, c, y); }
GradientResult GradientMaxReal(const GradientValue& x, double c) { return GradientBinaryReal(kOpMax, x, c); }
GradientResult GradientMin(const GradientValue& x, const GradientValue& y) { return GradientBinary(kOpMin, x, y); }
GradientResult GradientRealMin(double c, const GradientValue& y) { return GradientRealBinary(kOpMin, c, y); }
GradientResult GradientMinReal(const GradientValue& x, double c) { return GradientBinaryReal(kOpMin, x, c); }
GradientResult GradientPow(const GradientValue& x, const GradientValue& y) { return GradientBinary(kOpPower, x, y); }
GradientResult GradientRealPow(double c, const GradientValue& y) { return GradientRealBinary(kOpPower, c, y); }
GradientResult GradientPowReal(const GradientValue& x, double c) { return GradientBinaryReal(kOpPower, x, c); }
GradientResult GradientAbs(const GradientValue& x) { return GradientUnary(kOpAbs, x); }
GradientResult GradientAcos(const GradientValue& x) { return GradientUnary(kOpAcos, x); }
GradientResult GradientAsin(const GradientValue& x) { return GradientUnary(kOpAsin, x); }
GradientResult GradientAtan(const GradientValue& x) { return GradientUnary(kOpAtan, x); }
GradientResult GradientCos(const GradientValue& x) { return GradientUnary(kOpCos, x); }
GradientResult GradientCosh(const GradientValue& x) { return GradientUnary(kOpCosh, x); }
GradientResult GradientExp(const GradientValue& x) { return GradientUnary(kOpExp, x); }
GradientResult GradientLn(const GradientValue& x) { return GradientUnary(kOpLn, x); }
GradientResult GradientSign(const GradientValue& x) { return GradientUnary(kOpSign, x); }
GradientResult GradientSin(const GradientValue& x) { return GradientUnary(kOpSin, x); }
GradientResult GradientSinh(const GradientValue& x) { return GradientUnary(kOpSinh, x); }
GradientResult GradientSquare(const GradientValue& x) { return GradientUnary(kOpSquare, x); }
GradientResult GradientSqrt(const GradientValue& x) { return GradientUnary(kOpSqrt, x); }
GradientResult GradientTan(const GradientValue& x) { return GradientUnary(kOpTan, x); }
GradientResult GradientTanh(const GradientValue& x) { return GradientUnary(kOpTanh, x); }

const KindFamily* GradientFamily() {
  static const DerivativeKind<GradientValue, kKindGradient, GradientBinary, GradientBinaryReal, GradientRealBinary> family;
  return &family;
}

}  // namespace interp
