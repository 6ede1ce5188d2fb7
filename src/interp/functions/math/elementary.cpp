// The elementary functions: a kind dispatch shared by all fourteen, the domain tests, and the
// nonsmooth-tolerance rule of ABS and SIGN.
#include "interp/functions/math/elementary.h"

#include <cmath>

#include "interp/values/adjoint_entry.h"
#include "interp/values/affine_form.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/derivative_rules.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/interval_adjoint_entry.h"
#include "interp/values/interval_gradient_value.h"
#include "interp/values/interval_hessian_value.h"
#include "interp/values/interval_tape.h"
#include "interp/values/interval_value.h"
#include "interp/values/kind_family.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/op_codes.h"
#include "interp/values/operand_rules.h"
#include "interp/values/scalar_helpers.h"
#include "interp/values/trial_vector.h"

namespace interp {

// Out of line: inlined, the compiler cannot see that the slot outlives the callers' temporaries and
// warns at every caller.
const TypedValue& InResultSlot(InterpreterContext* context, const TypedValue& r) {
  TypedValue& slot = context->Result();
  // r may refer to a temporary of the caller, so the copy has to be made here, before that caller
  // returns and the temporary is destroyed.
  if (&r != &slot) slot.Assign(r);
  return slot;
}

namespace {

TrialVectorResult TrialVectorOp(int32_t op, const TrialVector& v) {
  switch (op) {
    case kOpAbs:
      return TrialVectorAbs(v);
    case kOpAcos:
      return TrialVectorAcos(v);
    case kOpAsin:
      return TrialVectorAsin(v);
    case kOpAtan:
      return TrialVectorAtan(v);
    case kOpCos:
      return TrialVectorCos(v);
    case kOpCosh:
      return TrialVectorCosh(v);
    case kOpExp:
      return TrialVectorExp(v);
    case kOpLn:
      return TrialVectorLn(v);
    case kOpSign:
      return TrialVectorSign(v);
    case kOpSin:
      return TrialVectorSin(v);
    case kOpSinh:
      return TrialVectorSinh(v);
    case kOpSquare:
      return TrialVectorSquare(v);
    case kOpSqrt:
      return TrialVectorSqrt(v);
    case kOpTan:
      return TrialVectorTan(v);
    case kOpTanh:
      return TrialVectorTanh(v);
  }
  // An op outside the switch answers null, which ApplyToPayload tests before it dereferences the
  // result and turns into #VALUE!.
  return nullptr;
}

// Works on the bare interval. An argument wholly outside the domain was stopped by FailsDomain
// earlier, but one that lies only partly outside still arrives here.
Interval IntervalOp(int32_t op, Interval i) {
  switch (op) {
    case kOpAbs:
      return IntervalAbs(i);
    case kOpAcos:
      return IntervalAcos(i);
    case kOpAsin:
      return IntervalAsin(i);
    case kOpAtan:
      return IntervalAtan(i);
    case kOpCos:
      return IntervalCos(i);
    case kOpCosh:
      return IntervalCosh(i);
    case kOpExp:
      return IntervalExp(i);
    case kOpLn:
      return IntervalLn(i);
    case kOpSign:
      return IntervalSign(i);
    case kOpSin:
      return IntervalSin(i);
    case kOpSinh:
      return IntervalSinh(i);
    case kOpSquare:
      return IntervalSqr(i);
    case kOpSqrt:
      return IntervalSqrt(i);
    case kOpTan:
      return IntervalTan(i);
    case kOpTanh:
      return IntervalTanh(i);
  }
  // An unlisted op gives a NaN interval, not an error value, unlike the null of TrialVectorOp.
  return NaNInterval();
}

// The bounds of the functions that have a domain test. ACOS and ASIN take -1 and 1 themselves,
// as the spreadsheet does (ACOS(1) is 0).
const DomainBounds* DomainOf(int32_t op) {
  // The bounds are static because callers receive pointers to them. LN is closed at 0, so LN(0)
  // fails, while SQRT is not, so SQRT(0) passes and is 0.
  static const DomainBounds kUnit{-1.0, false, 1.0, false};
  static const DomainBounds kLn{0.0, true, kPlusInfinity, false};
  static const DomainBounds kSqrt{0.0, false, kPlusInfinity, false};
  switch (op) {
    case kOpAcos:
    case kOpAsin:
      return &kUnit;
    case kOpLn:
      return &kLn;
    case kOpSqrt:
      return &kSqrt;
  }
  // Null means there is nothing to test; EvalElementary checks the pointer before it calls
  // FailsDomain.
  return nullptr;
}

// The payload kinds computed by their own operation; the result lands in slot.
const TypedValue& ApplyToPayload(int32_t op, const TypedValue& x, TypedValue& slot) {
  // Each case computes with the kind's own operation and stores the result under the same kind, so
  // derivatives and intervals survive the call. A store that fails becomes #VALUE!.
  switch (x.kind()) {
    case kKindTrialVector: {
      TrialVectorResult r = TrialVectorOp(op, x.PayloadAs<TrialVector>());
      if (!r || !slot.SetTrialVector(*r)) return slot.SetError(kSheetErrorValue);
      return slot;
    }
    case kKindGradient:
      if (!slot.SetPayload(kKindGradient, GradientUnary(op, x.PayloadAs<GradientValue>())))
        return slot.SetError(kSheetErrorValue);
      return slot;
    case kKindAdjoint: {
      const AdjointEntry entry = AdjointUnary(op, x.PayloadAs<AdjointEntry>());
      if (!slot.SetPayload(kKindAdjoint, entry)) return slot.SetError(kSheetErrorValue);
      return slot;
    }
    case kKindHessian:
      if (!slot.SetPayload(kKindHessian, HessianUnary(op, x.PayloadAs<HessianValue>())))
        return slot.SetError(kSheetErrorValue);
      return slot;
    case kKindInterval: {
      // The operation is applied to the interval inside the payload, and its result is wrapped in
      // a new IntervalValue for the slot.
      IntervalValue v;
      v.value = IntervalOp(op, x.PayloadAs<IntervalValue>().value);
      if (!slot.SetPayload(kKindInterval, v)) return slot.SetError(kSheetErrorValue);
      return slot;
    }
    case kKindAffineForm:
      if (!slot.SetPayload(kKindAffineForm, AffineUnary(op, x.PayloadAs<AffineForm>())))
        return slot.SetError(kSheetErrorValue);
      return slot;
    case kKindIntervalGradient:
      if (!slot.SetPayload(kKindIntervalGradient, IntervalGradientUnary(op, x.PayloadAs<IntervalGradientValue>())))
        return slot.SetError(kSheetErrorValue);
      return slot;
    case kKindIntervalAdjoint:
      if (!slot.SetPayload(kKindIntervalAdjoint, IntervalAdjointUnary(op, x.PayloadAs<IntervalAdjointEntry>())))
        return slot.SetError(kSheetErrorValue);
      return slot;
    case kKindIntervalHessian:
      if (!slot.SetPayload(kKindIntervalHessian, IntervalHessianUnary(op, x.PayloadAs<IntervalHessianValue>())))
        return slot.SetError(kSheetErrorValue);
      return slot;
    case kKindIntervalTape:
      if (!slot.SetPayload(kKindIntervalTape, IntervalTapeUnary(op, x.PayloadAs<IntervalTapeEntry>())))
        return slot.SetError(kSheetErrorValue);
      return slot;
  }
  // Kinds whose family is not in this build never exist as values; refuse them all the same.
  ReportFamilyUnavailable(slot.context(), x.kind());
  return slot.SetError(kSheetErrorValue);
}

double ScalarOp(int32_t op, double x) {
  switch (op) {
    case kOpAcos:
      return std::acos(x);
    case kOpAsin:
      return std::asin(x);
    case kOpAtan:
      return std::atan(x);
    case kOpCos:
      return std::cos(x);
    case kOpCosh:
      return std::cosh(x);
    case kOpExp:
      return std::exp(x);
    case kOpLn:
      return std::log(x);
    case kOpSin:
      return std::sin(x);
    case kOpSinh:
      return std::sinh(x);
    case kOpSquare:
      return x * x;
    case kOpSqrt:
      return std::sqrt(x);
    case kOpTan:
      return std::tan(x);
    case kOpTanh:
      return std::tanh(x);
  }
  // ABS and SIGN have no case above because EvalElementary answers them before calling here. Any
  // other op without a case takes the value part of UnaryPartials and leaves its derivatives
  // unused.
  return UnaryPartials(op, x).value;
}

}  // namespace

bool FailsDomain(const TypedValue& x, const DomainBounds& b) {
  const int32_t k = x.kind();
  // Per-trial vectors and the kinds from kKindLinearity up go to their operation untested, so a
  // false answer does not mean that their values lie inside the bounds.
  if (k == kKindTrialVector || k >= kKindLinearity) return false;
  // A closed flag means that the bound itself fails, the reverse of a closed interval. With the LN
  // bounds, 0 <= 0 holds and 0 is refused; an interval from -1 to 2 passes because some of its
  // points are valid.
  const bool fails = CompareWithReal(x, b.below, b.belowClosed ? kCompareLessEqual : kCompareLess) ||
                     CompareWithReal(x, b.above, b.aboveClosed ? kCompareGreaterEqual : kCompareGreater);
  if (!fails) return false;
  // Callers return the slot as it stands when the answer is true, so both branches have to fill
  // it.
  TypedValue& slot = OperandContext(x)->Result();
  if (k <= kKindHessian) {
    slot.SetError(kSheetErrorNum);
  } else {
    RecordError(OperandContext(x), kInterpUnfeasibleArgument, L"", OperandContext(x)->currentCell);
    // For the interval kinds the recorded error is the only sign of the failure, since the slot
    // then holds an ordinary looking copy of x.
    if (&slot != &x) slot.Assign(x);
  }
  return true;
}

const TypedValue& EvalElementary(int32_t op, const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  TypedValue& slot = context->Result();
  // The kind is read once, before anything is written, since x may be the result slot itself.
  const int32_t k = x.kind();
  if (k == kKindError) {
    if (&slot != &x) slot.Assign(x);
    return slot;
  }
  const bool nonsmooth = op == kOpAbs || op == kOpSign;
  const bool tolerated = context->nonsmoothComparisonsAllowed != 0;
  // ABS has a kink and SIGN a jump at 0. Unless the context tolerates this, the derivative and
  // interval kinds are refused by kind alone, so even an argument of 5 gives #VALUE!.
  if (nonsmooth && k >= kKindGradient && k <= kKindAffineForm && !tolerated) {
    RecordError(context, kInterpNonsmoothSpecial, L"", context->currentCell);
    return slot.SetError(kSheetErrorValue);
  }
  // The test runs ahead of the scalar branch, so a plain number outside the bounds never reaches
  // std::log, std::sqrt, std::acos or std::asin. LN(-1) ends here with #NUM!.
  if (const DomainBounds* bounds = DomainOf(op); bounds && FailsDomain(x, *bounds)) return slot;
  if (IsScalarKind(k)) {
    const double v = x.real();
    // ABS keeps the number kind that NumberKindOf gives instead of always making a Real; the kinds
    // up to kKindOmitted become Real.
    if (op == kOpAbs) return slot.SetScalar(k <= kKindOmitted ? kKindReal : NumberKindOf(k), std::fabs(v));
    // SIGN stores an Integer, so SIGN(-2.5) is the integer -1 and not a Real.
    if (op == kOpSign) return slot.SetInteger(static_cast<int32_t>(SignReal(v)));
    // A result no double holds is #NUM!, as the spreadsheet gives it (EXP(710)).
    const double r = ScalarOp(op, v);
    return std::isfinite(r) ? slot.SetReal(r) : slot.SetError(kSheetErrorNum);
  }
  // The structure kinds record a class, not a number. A tolerated ABS or SIGN is recorded as
  // smooth, so the tolerance flag changes the class found for the model; the dependency branch
  // below follows the same rule.
  if (k == kKindLinearity) {
    if (nonsmooth && !tolerated) return LinearityNonsmoothUnary(x, false);
    return LinearitySmoothUnary(x);
  }
  if (k == kKindDependency) {
    if (nonsmooth && !tolerated) return DependencyNonsmoothUnary(x, false);
    return DependencySmoothUnary(x);
  }
  if (k == kKindString) {
    TypedValue number(context);
    if (!ConvertText(x, number)) return slot.SetError(kSheetErrorValue);
    // The call repeats on the converted number, which brings the domain test and the finite test
    // with it: ACOS of the text "2" is #NUM!, while text that does not convert is #VALUE!.
    return InResultSlot(context, EvalElementary(op, number));
  }
  // A text block counts as a payload kind but has no case in ApplyToPayload, so it is kept out and
  // gets #VALUE! with whatever else no branch took.
  if (IsPayloadKind(k) && k != kKindTextBlock) return ApplyToPayload(op, x, slot);
  return slot.SetError(kSheetErrorValue);
}

// This wrapper and those below only choose the op code; the checks and the dispatch are in
// EvalElementary. The reference returned is the shared result slot, so a caller that goes on
// computing must copy it first, as the formulas in derived.cpp do.
const TypedValue& EvalAbs(const TypedValue& x) {
  return EvalElementary(kOpAbs, x);
}
const TypedValue& EvalAcos(const TypedValue& x) {
  return EvalElementary(kOpAcos, x);
}
const TypedValue& EvalAsin(const TypedValue& x) {
  return EvalElementary(kOpAsin, x);
}
const TypedValue& EvalAtan(const TypedValue& x) {
  return EvalElementary(kOpAtan, x);
}
const TypedValue& EvalCos(const TypedValue& x) {
  return EvalElementary(kOpCos, x);
}
const TypedValue& EvalCosh(const TypedValue& x) {
  return EvalElementary(kOpCosh, x);
}
const TypedValue& EvalExp(const TypedValue& x) {
  return EvalElementary(kOpExp, x);
}
const TypedValue& EvalLn(const TypedValue& x) {
  return EvalElementary(kOpLn, x);
}
const TypedValue& EvalSign(const TypedValue& x) {
  return EvalElementary(kOpSign, x);
}
const TypedValue& EvalSin(const TypedValue& x) {
  return EvalElementary(kOpSin, x);
}
// SINH has no domain test, so overflow is caught by the finite test: SINH(710) is still a double,
// about 1.1e308, and SINH(711) is #NUM!.
const TypedValue& EvalSinh(const TypedValue& x) {
  return EvalElementary(kOpSinh, x);
}
const TypedValue& EvalSqrt(const TypedValue& x) {
  return EvalElementary(kOpSqrt, x);
}
// TAN is not tested near its poles. At the double nearest to pi/2 std::tan gives about 1.6e16,
// which is finite and is returned as a number.
const TypedValue& EvalTan(const TypedValue& x) {
  return EvalElementary(kOpTan, x);
}
const TypedValue& EvalTanh(const TypedValue& x) {
  return EvalElementary(kOpTanh, x);
}

}  // namespace interp
