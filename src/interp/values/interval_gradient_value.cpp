/*
 * Propagates value, gradient and curvature sign through the chain rule with intervals, then
 * encloses the Hessian by walking the recorded operations backward. The unary and binary entry
 * points obtain local partials and pass them to Combine, which fills the next tape item or the
 * shared scratch record. For a Hessian the tape is allocated first, then the variables are set,
 * then operations are recorded, because allocation zeroes the variable intervals that the sweep
 * reads back. The sweep ends the recording and recomputes the partials from the stored forward
 * intervals.
 */
#include "interp/values/interval_gradient_value.h"

#include <limits>
#include <new>

#include "interp/values/derivative_family.h"
#include "interp/values/derivative_state.h"
#include "interp/values/derivative_arrays.h"
#include "interp/values/error_codes.h"
#include "interp/values/interval_partials.h"
#include "interp/values/interval_state.h"

namespace interp {

namespace {

const Interval kZero{0, 0};

InterpreterContext* ContextOf(const IntervalGradientValue& x) { return PayloadContext(x); }

// The record an operation computes into: the next tape item while recording, else the scratch
// record; null when neither can be sized for n variables (the error is recorded).
IntervalGradientValue* ResultRecord(InterpreterContext* ctx, int32_t op, int32_t r1, int32_t r2, const Interval& c,
                                    int32_t n) {
  IntervalState& s = Intervals(ctx);
  if (ctx->tapeRecording) {
    if (IntervalGradientTapeItem* item = s.gradientTape.Append(ctx, n)) {
      item->opCode = op;
      item->operand1 = r1;
      item->operand2 = r2;
      item->constant = c;
      return &item->forward;
    }
  }
  // Also reached while recording when Append gave no item, so the caller still gets a computed
  // result although the tape lacks the operation.
  if (!s.gradientScratch.Resize(n, ctx)) return nullptr;
  return &s.gradientScratch;
}

// The chain rule over one or two kind-9 operands (y null, or a constant operand: only x varies;
// x null: only y varies) with the local partials p.
IntervalGradientResult Combine(InterpreterContext* ctx, int32_t op, const IntervalPartials& p,
                               const IntervalGradientValue* x, const IntervalGradientValue* y, const Interval& c) {
  // At least one of x and y must be non-null; when both are given, their counts must already
  // agree, since n is taken from one of them.
  const IntervalGradientValue& lead = x ? *x : *y;
  const int32_t n = lead.count;
  IntervalGradientValue* r = ResultRecord(ctx, op, x ? x->tapeReference : 0, y ? y->tapeReference : 0, c, n);
  // With no record to write to, the operand itself goes back unchanged; the recorded error is the
  // sign of failure.
  if (!r) return lead;
  // A failed partial still leaves a complete record: value NaN, gradient zero. While recording,
  // its item stays on the tape.
  if (p.error) {
    RecordError(ctx, p.error, p.name ? p.name : L"", nullptr);
    r->SetConstant(std::numeric_limits<double>::quiet_NaN());
    return *r;
  }
  // The curvature reads the operands' gradients, so it is formed before the result's (which may
  // share the scratch record with an operand) are written.
  if (Intervals(ctx).convexity) {
    // Sign form of the second derivative of f(x, y): fx x'' + fxx x'x' + fy y'' + fyy y'y' + the
    // fxy cross term. Terms are accumulated from class zero, and a missing operand contributes
    // none.
    SignClass k = SignClass::kZero;
    if (x) {
      k = SignClassAdd(k, SignClassMultiply(SignClass::FromInterval(p.fx), x->curvature));
      k = SignClassAdd(
          k, SignClassMultiply(SignClass::FromInterval(p.fxx), GradientSquareSignClass(n, x->gradient.get())));
    }
    if (y) {
      k = SignClassAdd(k, SignClassMultiply(SignClass::FromInterval(p.fy), y->curvature));
      k = SignClassAdd(
          k, SignClassMultiply(SignClass::FromInterval(p.fyy), GradientSquareSignClass(n, y->gradient.get())));
    }
    if (x && y) {
      k = SignClassAdd(k, SignClassMultiply(SignClass::FromInterval(p.fxy),
                                            GradientCrossSignClass(n, x->gradient.get(), y->gradient.get())));
    }
    r->curvature = k;
  }
  // Sharing the record with an operand is harmless here: element i is computed from the operands'
  // element i before it is overwritten, and no later step reads it. For a product with x = [1, 2],
  // y = [3, 4] and gradient elements [1, 1] and [0, 0], the result is [3, 4] * [1, 1] + [1, 2] *
  // [0, 0] = [3, 4].
  for (int32_t i = 1; i <= n; ++i) {
    Interval g = x ? IntervalMul(p.fx, x->gradient[i]) : kZero;
    if (y) g = x ? IntervalAdd(g, IntervalMul(p.fy, y->gradient[i])) : IntervalMul(p.fy, y->gradient[i]);
    r->gradient[i] = g;
  }
  r->value = p.value;
  return *r;
}

}  // namespace

bool IntervalGradientValue::Resize(int32_t n, InterpreterContext* ctx) {
  context = ctx;
  return ResizeDerivativeArrays<Interval>(gradient, nullptr, count, capacity, n, ctx);
}

// With n = 3 and j = 3 the tape reference becomes -3 and the gradient (0, 0, 1).
void IntervalGradientValue::SetVariable(int32_t j, const Interval& interval) {
  tapeReference = -j;
  value = interval;
  curvature = SignClass::kZero;
  // The sweep knows a variable by its number alone, so its interval is kept here. The table has n
  // + 1 entries once the tape is allocated; an index outside it is not stored.
  if (context && context->intervals) {
    auto& intervals = context->intervals->gradientTape.variableIntervals;
    if (j >= 1 && static_cast<size_t>(j) < intervals.size()) intervals[static_cast<size_t>(j)] = interval;
  }
  if (!gradient) return;
  for (int32_t i = 1; i <= count; ++i) gradient[i] = kZero;
  if (j >= 1 && j <= count) gradient[j] = Interval{1, 1};
}

// Leaving the tape reference alone lets a failed operation in Combine keep the identity of the
// tape item it was writing.
void IntervalGradientValue::SetConstant(double c) {
  value = Interval{c, c};
  curvature = SignClass::kZero;
  if (!gradient) return;
  for (int32_t i = 1; i <= count; ++i) gradient[i] = kZero;
}

// The self test comes first because a result may be assigned to the record that holds it. If
// Resize fails, the value, curvature and reference are not copied.
bool IntervalGradientValue::CopyFrom(const IntervalGradientValue& source) {
  if (&source == this) return true;
  if (!Resize(source.count, source.context)) return false;
  if (source.context && source.context->tapeRecording) tapeReference = source.tapeReference;
  value = source.value;
  curvature = source.curvature;
  for (int32_t i = 1; i <= count; ++i) gradient[i] = source.gradient[i];
  return true;
}

// Computed as 0 - x, so while recording it appends a subtraction whose constant operand is [0, 0].
// The reference follows the result record's lifetime, not this object's.
const IntervalGradientValue& IntervalGradientValue::Negate() const {
  return IntervalGradientRealBinary(kOpSubtract, 0.0, *this);
}

IntervalGradientResult IntervalGradientUnary(int32_t op, const IntervalGradientValue& x) {
  // The partials work on a copy, so narrowing to a function's domain cannot reach the operand.
  Interval v = x.value;
  return Combine(ContextOf(x), op, IntervalUnaryPartials(op, v), &x, nullptr, kZero);
}

IntervalGradientResult IntervalGradientBinary(int32_t op, const IntervalGradientValue& x,
                                              const IntervalGradientValue& y) {
  InterpreterContext* ctx = ContextOf(x);
  if (x.count != y.count) {
    RecordError(ctx, kInterpInvalidOperation, {}, nullptr);
    return x;
  }
  // An operand that depends on nothing is a constant, as a real operand would be.
  if (y.tapeReference == 0 && x.tapeReference != 0 && ctx->tapeRecording)
    return IntervalGradientBinaryInterval(op, x, y.value);
  if (x.tapeReference == 0 && y.tapeReference != 0 && ctx->tapeRecording)
    return IntervalGradientIntervalBinary(op, x.value, y);
  Interval u = x.value, v = y.value;
  return Combine(ctx, op, IntervalBinaryPartials(op, u, v, Operands::Both), &x, &y, kZero);
}

// Operands::Left marks x as the varying side; c also travels to the tape item, where the sweep
// picks it up again.
IntervalGradientResult IntervalGradientBinaryInterval(int32_t op, const IntervalGradientValue& x, const Interval& c) {
  Interval u = x.value, v = c;
  return Combine(ContextOf(x), op, IntervalBinaryPartials(op, u, v, Operands::Left), &x, nullptr, c);
}

IntervalGradientResult IntervalGradientIntervalBinary(int32_t op, const Interval& c, const IntervalGradientValue& y) {
  Interval u = c, v = y.value;
  return Combine(ContextOf(y), op, IntervalBinaryPartials(op, u, v, Operands::Right), nullptr, &y, c);
}

IntervalGradientResult IntervalGradientBinaryReal(int32_t op, const IntervalGradientValue& x, double c) {
  return IntervalGradientBinaryInterval(op, x, Interval{c, c});
}

IntervalGradientResult IntervalGradientRealBinary(int32_t op, double c, const IntervalGradientValue& y) {
  return IntervalGradientIntervalBinary(op, Interval{c, c}, y);
}

bool AllocateIntervalGradientTape(InterpreterContext* context, int32_t n) {
  IntervalState& s = Intervals(context);
  IntervalGradientTape& tape = s.gradientTape;
  const int32_t capacity = Derivatives(context).tapeCapacity;
  // A negative capacity means that no counting pass has run; zero is accepted as a measured count.
  if (capacity < 0) {
    RecordError(context, kInterpMissingCountingPass, L"tape capacity not measured", nullptr);
    return false;
  }
  try {
    // Index 0 is unused, hence n + 1 entries. This wipes earlier intervals, so variables must be
    // set afterwards.
    tape.variableIntervals.assign(static_cast<size_t>(n) + 1, kZero);
  } catch (const std::bad_alloc&) {
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  return tape.Prepare(capacity, n, context);
}

// Reverse pass in which an item's adjoint holds the derivative of the result by that item, and the
// adjoint's gradient holds the derivatives of that quantity by the variables. A failure inside the
// loop returns at once, so rows may then hold part of the sum.
bool IntervalGradientHessianSweep(Interval* const* rows, bool zeroBased, bool subtract, InterpreterContext* context) {
  IntervalGradientTape& tape = Intervals(context).gradientTape;
  // Cleared before any check, so recording is off on the failing paths too. An empty recording
  // succeeds and leaves rows untouched.
  context->tapeRecording = 0;
  const int32_t length = context->tapeLength;
  if (length <= 0) return true;
  if (length > tape.Capacity()) {
    RecordError(context, kInterpInvalidOperation, L"sweep past the recording", nullptr);
    return false;
  }
  const int32_t n = tape.variableCount;
  const int32_t b = zeroBased ? 1 : 0;
  std::vector<Interval> unit, none, contribution;
  try {
    unit.assign(static_cast<size_t>(n) + 1, kZero);
    none.assign(static_cast<size_t>(n) + 1, kZero);
    contribution.assign(static_cast<size_t>(n) + 1, kZero);
  } catch (const std::bad_alloc&) {
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  // The loop below only accumulates into adjoints, so their starting values have to come from
  // here.
  if (!tape.ResetAdjoints(length, n, context)) return false;
  // Operands of an item have smaller numbers than the item, so going downward guarantees that an
  // adjoint has received all its contributions before it is passed on.
  for (int32_t k = length; k >= 1; --k) {
    const IntervalGradientTapeItem& item = *tape.items[static_cast<size_t>(k)];
    const IntervalGradientValue& z = item.adjoint;
    if (!IsTapeOpCode(item.opCode)) {
      RecordError(context, kInterpInvalidOperation, L"invalid tape operation", nullptr);
      return false;
    }
    // An operand: an item before this one, a decision variable (unit gradient) or the constant.
    const bool binary = IsBinaryOpCode(item.opCode);
    // Null means either a variable, whose gradient is implied, or an item of the wrong size; the
    // sign of the reference tells them apart. References out of range fall through to the constant
    // and are rejected by the check that follows.
    auto operand = [&](int32_t r, Interval& value) -> const Interval* {
      if (r > 0 && r < k) {
        const IntervalGradientValue& f = tape.items[static_cast<size_t>(r)]->forward;
        if (f.count != n) return nullptr;
        value = f.value;
        return f.gradient.get();
      }
      if (r < 0 && -r <= n) {
        value = tape.variableIntervals[static_cast<size_t>(-r)];
        return nullptr;
      }
      value = item.constant;
      return none.data();
    };
    Interval u, v;
    const Interval* ug = operand(item.operand1, u);
    const Interval* vg = binary ? operand(item.operand2, v) : none.data();
    // A variable operand's gradient is its unit vector.
    auto gradientOf = [&](int32_t r, const Interval* g, int32_t i) -> Interval {
      if (r < 0) return -r == i ? Interval{1, 1} : kZero;
      return g ? g[i] : kZero;
    };
    // A positive reference with a null gradient is an item sized for another n. The remaining
    // tests reject references to this item or later ones and variables beyond n.
    if ((item.operand1 > 0 && !ug) || (binary && item.operand2 > 0 && !vg) || item.operand1 >= k ||
        (binary && item.operand2 >= k) || -item.operand1 > n || (binary && -item.operand2 > n)) {
      RecordError(context, kInterpInvalidOperation, L"invalid tape reference", nullptr);
      return false;
    }
    IntervalPartials p;
    if (binary) {
      // Repeats the choice made in the forward pass: a zero reference marks the side that was
      // constant.
      const Operands which = item.operand1 == 0   ? Operands::Right
                             : item.operand2 == 0 ? Operands::Left
                                                  : Operands::Both;
      p = IntervalBinaryPartials(item.opCode, u, v, which);
    } else {
      p = IntervalUnaryPartials(item.opCode, u);
    }
    if (p.error) {
      RecordError(context, p.error, p.name ? p.name : L"", nullptr);
      return false;
    }
    // The contribution f' Z to one operand: its value the first-order adjoint, its gradient the
    // second-order terms (f'' by both operands times their gradients, times Z's value, plus f'
    // times Z's gradient).
    auto deliver = [&](int32_t r, const Interval& f, const Interval& fu, const Interval& fv) {
      // For a product of variables 1 and 2 with z.value [1, 1] and z's gradient zero, delivery to
      // variable 1 gives at i = 2 fxx * 0 + fxy * 1 = [1, 1], added at row 1, column 2. Delivery
      // to variable 2 fills the mirrored element, so both triangles are written.
      if (r == 0) return;
      for (int32_t i = 1; i <= n; ++i) {
        Interval second = IntervalMul(fu, gradientOf(item.operand1, ug, i));
        if (binary) second = IntervalAdd(second, IntervalMul(fv, gradientOf(item.operand2, vg, i)));
        contribution[static_cast<size_t>(i)] = IntervalAdd(IntervalMul(second, z.value), IntervalMul(f, z.gradient[i]));
      }
      if (r > 0) {
        IntervalGradientValue& a = tape.items[static_cast<size_t>(r)]->adjoint;
        a.value.AddInPlace(IntervalMul(f, z.value));
        for (int32_t i = 1; i <= n; ++i) a.gradient[i].AddInPlace(contribution[static_cast<size_t>(i)]);
      } else {
        // For a variable just the second-order terms are kept; the first-order part is not stored.
        // With zeroBased, reference -3 selects rows[3 - 1] = rows[2], and columns shift the same
        // way.
        Interval* row = rows[-r - b];
        for (int32_t i = 1; i <= n; ++i) {
          if (subtract)
            row[i - b].SubInPlace(contribution[static_cast<size_t>(i)]);
          else
            row[i - b].AddInPlace(contribution[static_cast<size_t>(i)]);
        }
      }
    };
    // The last two arguments are the derivatives of the delivered partial by the first and the
    // second operand, in that order, which is why the second call passes fxy before fyy.
    deliver(item.operand1, p.fx, p.fxx, p.fxy);
    if (binary) deliver(item.operand2, p.fy, p.fxy, p.fyy);
  }
  return true;
}

const KindFamily* IntervalGradientFamily() {
  static const DerivativeKind<IntervalGradientValue, kKindIntervalGradient, IntervalGradientBinary,
                              IntervalGradientBinaryReal, IntervalGradientRealBinary>
      family;
  return &family;
}

}  // namespace interp
