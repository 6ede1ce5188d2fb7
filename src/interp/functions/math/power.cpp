// Powers and squares: plain numbers by the spreadsheet's rules, payload kinds by their own power
// operations, structure kinds by their classes (a square is quadratic, any other power smooth).
#include "interp/functions/math/power.h"

#include <algorithm>
#include <cmath>

#include "interp/functions/math/elementary.h"
#include "interp/functions/core/payload_results.h"
#include "interp/values/adjoint_entry.h"
#include "interp/values/affine_form.h"
#include "interp/values/dependency_classes.h"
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

namespace {

using payload_results::Install;
using payload_results::InstallInterval;
using payload_results::InstallTrials;
using payload_results::Refuse;

// The operand may be the result slot itself; its value is then already in place and the
// self-assignment is skipped.
const TypedValue& Copy(TypedValue& slot, const TypedValue& x) {
  if (&slot != &x) slot.Assign(x);
  return slot;
}


// An empty entry and one the slot does not accept both end as a refusal; the entry is dereferenced
// only after the test for empty.
const TypedValue& InstallLinearity(TypedValue& slot, LinearityResult entry) {
  if (!entry || !slot.SetLinearityEntry(*entry)) return Refuse(slot);
  return slot;
}


// Both operands of one payload kind.
const TypedValue& SameKindPower(const TypedValue& x, const TypedValue& y, TypedValue& slot) {
  // Three kinds have power functions of their own here. The others go through the shared dispatch
  // by operation code, where a null answer means that nothing was installed and the kind is
  // reported as unavailable.
  switch (x.kind()) {
    case kKindTrialVector:
      return InstallTrials(slot, TrialVectorPow(x.PayloadAs<TrialVector>(), y.PayloadAs<TrialVector>()));
    case kKindInterval: {
      Interval base = x.PayloadAs<IntervalValue>().value;
      return InstallInterval(slot, IntervalPowInterval(base, y.PayloadAs<IntervalValue>().value));
    }
    case kKindLinearity:
      return InstallLinearity(slot, LinearityPowBoth(x.PayloadAs<LinearityEntry>(), y.PayloadAs<LinearityEntry>()));
  }
  if (const TypedValue* done = payload_results::InstallBinaryByCode(kOpPower, x, y, slot)) return *done;
  ReportFamilyUnavailable(slot.context(), x.kind());
  return Refuse(slot);
}

// A plain base to a payload exponent.
const TypedValue& RealBasePower(double c, const TypedValue& y, TypedValue& slot) {
  // The base stays a plain double and is not lifted to the exponent's kind, and the result takes
  // the kind of the exponent: 2 ^ y with a gradient y calls GradientRealBinary with c = 2 and
  // installs a gradient.
  switch (y.kind()) {
    case kKindTrialVector:
      return InstallTrials(slot, TrialVectorRealPow(c, y.PayloadAs<TrialVector>()));
    case kKindGradient:
      return Install(slot, kKindGradient, GradientRealBinary(kOpPower, c, y.PayloadAs<GradientValue>()));
    case kKindAdjoint:
      return Install(slot, kKindAdjoint, AdjointRealBinary(kOpPower, c, y.PayloadAs<AdjointEntry>()));
    case kKindHessian:
      return Install(slot, kKindHessian, HessianRealBinary(kOpPower, c, y.PayloadAs<HessianValue>()));
    case kKindInterval:
      return InstallInterval(slot, ScalarPowInterval(c, y.PayloadAs<IntervalValue>().value));
    case kKindLinearity:
      return InstallLinearity(slot, LinearityRealPow(c, y.PayloadAs<LinearityEntry>()));
    case kKindAffineForm:
      return Install(slot, kKindAffineForm, AffineRealBinary(kOpPower, c, y.PayloadAs<AffineForm>()));
    case kKindIntervalGradient:
      return Install(slot, kKindIntervalGradient,
                     IntervalGradientRealBinary(kOpPower, c, y.PayloadAs<IntervalGradientValue>()));
    case kKindIntervalAdjoint:
      return Install(slot, kKindIntervalAdjoint,
                     IntervalAdjointRealBinary(kOpPower, c, y.PayloadAs<IntervalAdjointEntry>()));
    case kKindIntervalHessian:
      return Install(slot, kKindIntervalHessian,
                     IntervalHessianRealBinary(kOpPower, c, y.PayloadAs<IntervalHessianValue>()));
    case kKindIntervalTape:
      return Install(slot, kKindIntervalTape, IntervalTapeRealBinary(kOpPower, c, y.PayloadAs<IntervalTapeEntry>()));
  }
  // Reached by a kind that passes the range test of IsPowerFamilyKind but has no case above.
  ReportFamilyUnavailable(slot.context(), y.kind());
  return Refuse(slot);
}

// A payload base to a plain exponent; integer says whether the interval kinds take the integer
// rule (n is then the exponent truncated).
const TypedValue& PayloadBasePower(const TypedValue& x, double p, bool integer, TypedValue& slot) {
  // Only the interval and affine cases look at the integer flag here; every other case hands p on
  // as a double whatever the flag says.
  switch (x.kind()) {
    case kKindTrialVector:
      return InstallTrials(slot, TrialVectorPowReal(x.PayloadAs<TrialVector>(), p));
    case kKindGradient:
      return Install(slot, kKindGradient, GradientBinaryReal(kOpPower, x.PayloadAs<GradientValue>(), p));
    case kKindAdjoint:
      return Install(slot, kKindAdjoint, AdjointBinaryReal(kOpPower, x.PayloadAs<AdjointEntry>(), p));
    case kKindHessian:
      return Install(slot, kKindHessian, HessianBinaryReal(kOpPower, x.PayloadAs<HessianValue>(), p));
    case kKindInterval: {
      Interval base = x.PayloadAs<IntervalValue>().value;
      int32_t n = 0;
      // The integer rule needs both the flag and an exponent that fits an int; otherwise the real
      // rule takes p unchanged. The truncation drops a fraction, so p should be whole when the
      // flag is set: 2.5 would be raised as 2.
      if (integer && TruncateToInt32(p, n)) return InstallInterval(slot, IntervalPowInt(base, n));
      return InstallInterval(slot, IntervalPowReal(base, p));
    }
    case kKindLinearity:
      return InstallLinearity(slot, LinearityPowReal(x.PayloadAs<LinearityEntry>(), p));
    case kKindAffineForm: {
      int32_t n = 0;
      // The same choice as for plain intervals: AffinePowInt for a flagged exponent that fits an
      // int, else the general operation with the untruncated p.
      if (integer && TruncateToInt32(p, n))
        return Install(slot, kKindAffineForm, AffinePowInt(x.PayloadAs<AffineForm>(), n));
      return Install(slot, kKindAffineForm, AffineBinaryReal(kOpPower, x.PayloadAs<AffineForm>(), p));
    }
    // The interval derivative kinds take a whole exponent by their integer rule themselves.
    case kKindIntervalGradient:
      return Install(slot, kKindIntervalGradient,
                     IntervalGradientBinaryReal(kOpPower, x.PayloadAs<IntervalGradientValue>(), p));
    case kKindIntervalAdjoint:
      return Install(slot, kKindIntervalAdjoint,
                     IntervalAdjointBinaryReal(kOpPower, x.PayloadAs<IntervalAdjointEntry>(), p));
    case kKindIntervalHessian:
      return Install(slot, kKindIntervalHessian,
                     IntervalHessianBinaryReal(kOpPower, x.PayloadAs<IntervalHessianValue>(), p));
    case kKindIntervalTape:
      return Install(slot, kKindIntervalTape, IntervalTapeBinaryReal(kOpPower, x.PayloadAs<IntervalTapeEntry>(), p));
  }
  ReportFamilyUnavailable(slot.context(), x.kind());
  return Refuse(slot);
}

// The dispatch leans on the numbering of the kinds. A new kind numbered between these two is let
// into the payload functions above, and needs a case in RealBasePower and PayloadBasePower or it
// ends there as a refusal.
bool IsPowerFamilyKind(int32_t k) {
  return k >= kKindTrialVector && k <= kKindLinearity;
}

}  // namespace

// Both zero-base rules must come before std::pow, which gives 1 for 0 ^ 0 and an infinity for 0 ^
// -1. Without them the first would pass as a number and the second would come out as #NUM! instead
// of #DIV/0!.
int32_t ScalarPowerError(double base, double exponent, double& out) {
  if (base == 0.0 && exponent == 0.0) return kSheetErrorNum;
  if (base == 0.0 && exponent < 0.0) return kSheetErrorDiv0;
  out = std::pow(base, exponent);
  // One test covers the NaN of (-8) ^ 0.5 and the overflow of 10 ^ 400. out already holds that
  // value by then, so callers look at the returned error before they use it.
  if (!std::isfinite(out)) return kSheetErrorNum;
  return 0;
}

// The order of the tests decides the result: errors come first, the base's before the exponent's,
// then dependencies, plain numbers, texts and payload kinds. With an error in both operands the
// base's error is returned.
const TypedValue& EvalPower(const TypedValue& base, const TypedValue& exponent) {
  InterpreterContext* context = OperandContext(base, exponent);
  TypedValue& slot = context->Result();
  const int32_t bk = base.kind(), ek = exponent.kind();
  if (bk == kKindError) return Copy(slot, base);
  if (ek == kKindError) return Copy(slot, exponent);
  // A dependent exponent makes the power smooth whatever the base is, apart from an error. For a
  // dependent base the plain exponent's value is passed on, because the class depends on it: a
  // square is quadratic. A dependent base with a text exponent passes both tests and comes back
  // here after the text is converted below.
  if (ek == kKindDependency) return DependencySmoothBinary(base, exponent);
  if (bk == kKindDependency && IsScalarKind(ek)) return DependencyFixedPower(base, exponent.real());
  if (IsScalarKind(bk) && IsScalarKind(ek)) {
    double out = 0;
    if (const int32_t error = ScalarPowerError(base.real(), exponent.real(), out)) return slot.SetError(error);
    // The result takes the higher numbered of the two operand kinds, but none below kKindInteger.
    const int32_t kind = std::max({bk, ek, static_cast<int32_t>(kKindInteger)});
    return slot.SetScalar(kind, out);
  }
  if (bk == kKindString || ek == kKindString) {
    TypedValue b(context), e(context);
    // A text side is converted and any other side is copied. The comma expression yields false
    // after the copy, so the condition holds only when a conversion fails.
    if (bk == kKindString ? !ConvertText(base, b) : (b.Assign(base), false)) return Refuse(slot);
    if (ek == kKindString ? !ConvertText(exponent, e) : (e.Assign(exponent), false)) return Refuse(slot);
    // The second pass sees the converted kinds and runs through all the tests again, so a text
    // operand follows the same route as the number it reads as.
    return InResultSlot(context, EvalPower(b, e));
  }
  // Two payload operands combine only when their kinds are equal. An interval base with a gradient
  // exponent matches none of these three tests and is refused at the end.
  if (bk == ek) return IsPowerFamilyKind(bk) ? SameKindPower(base, exponent, slot) : Refuse(slot);
  if (IsScalarKind(bk) && IsPowerFamilyKind(ek)) return RealBasePower(base.real(), exponent, slot);
  // The exponent's kind, not its value, selects the integer rule: a 2 held as a Real takes the
  // real rule on an interval base, a 2 held as an Integer takes the integer one.
  if (IsPowerFamilyKind(bk) && IsScalarKind(ek)) return PayloadBasePower(base, exponent.real(), ek != kKindReal, slot);
  return Refuse(slot);
}

namespace {

// A fixed exponent: integer says whether the interval kinds take the integer rule and whether a
// plain base keeps an Integer kind.
const TypedValue& FixedPower(const TypedValue& value, double p, bool integer) {
  // Follows the order of EvalPower for a single operand, so an error value passes through
  // unchanged before any kind is examined.
  InterpreterContext* context = OperandContext(value);
  TypedValue& slot = context->Result();
  const int32_t k = value.kind();
  if (k == kKindError) return Copy(slot, value);
  if (k == kKindDependency) return DependencyFixedPower(value, p);
  if (IsPowerFamilyKind(k)) return PayloadBasePower(value, p, integer, slot);
  if (IsScalarKind(k)) {
    double out = 0;
    if (const int32_t error = ScalarPowerError(value.real(), p, out)) return slot.SetError(error);
    // PowerReal gives a plain base a Real result even when p is whole; PowerInt gives an Integer
    // kind unless the base was Real.
    return slot.SetScalar(integer && k != kKindReal ? kKindInteger : kKindReal, out);
  }
  if (k == kKindString) {
    TypedValue number(context);
    if (!ConvertText(value, number)) return Refuse(slot);
    // The flag travels with the converted number, so a text base gets the same rule and the same
    // result kind as that number would.
    return InResultSlot(context, FixedPower(number, p, integer));
  }
  return Refuse(slot);
}

}  // namespace

// A whole p is not recognised here: PowerReal with 2.0 on an interval still uses the real rule.
// Callers that want the integer rule call PowerInt.
const TypedValue& PowerReal(const TypedValue& value, double p) {
  return FixedPower(value, p, false);
}
// An int converts to double exactly, so the truncation in PayloadBasePower gives back the same n.
const TypedValue& PowerInt(const TypedValue& value, int32_t n) {
  return FixedPower(value, n, true);
}

// Uses each kind's own square rather than a general product, since both factors are the same
// value: the square of the interval [-1, 2] is [0, 4], while a product of two independent factors
// would span [-2, 4].
const TypedValue& Square(const TypedValue& value) {
  InterpreterContext* context = OperandContext(value);
  TypedValue& slot = context->Result();
  const int32_t k = value.kind();
  switch (k) {
    case kKindError:
      return Copy(slot, value);
    case kKindLinearity:
      return InstallLinearity(slot, LinearitySquare(value.PayloadAs<LinearityEntry>()));
    case kKindDependency:
      return DependencyQuadraticUnary(value);
    case kKindTrialVector:
      return InstallTrials(slot, TrialVectorSquare(value.PayloadAs<TrialVector>()));
    case kKindGradient:
      return Install(slot, kKindGradient, GradientUnary(kOpSquare, value.PayloadAs<GradientValue>()));
    case kKindAdjoint:
      return Install(slot, kKindAdjoint, AdjointUnary(kOpSquare, value.PayloadAs<AdjointEntry>()));
    case kKindHessian:
      return Install(slot, kKindHessian, HessianUnary(kOpSquare, value.PayloadAs<HessianValue>()));
    case kKindInterval:
      return InstallInterval(slot, IntervalSqr(value.PayloadAs<IntervalValue>().value));
    case kKindAffineForm:
      return Install(slot, kKindAffineForm, AffineUnary(kOpSquare, value.PayloadAs<AffineForm>()));
    case kKindIntervalGradient:
      return Install(slot, kKindIntervalGradient,
                     IntervalGradientUnary(kOpSquare, value.PayloadAs<IntervalGradientValue>()));
    case kKindIntervalAdjoint:
      return Install(slot, kKindIntervalAdjoint,
                     IntervalAdjointUnary(kOpSquare, value.PayloadAs<IntervalAdjointEntry>()));
    case kKindIntervalHessian:
      return Install(slot, kKindIntervalHessian,
                     IntervalHessianUnary(kOpSquare, value.PayloadAs<IntervalHessianValue>()));
    case kKindIntervalTape:
      return Install(slot, kKindIntervalTape, IntervalTapeUnary(kOpSquare, value.PayloadAs<IntervalTapeEntry>()));
    case kKindString: {
      TypedValue number(context);
      if (!ConvertText(value, number)) return Refuse(slot);
      return InResultSlot(context, Square(number));
    }
  }
  if (IsScalarKind(k)) {
    // The finiteness test catches a NaN as well as an overflow: 1e200 squared exceeds the double
    // range and gives #NUM!.
    const double x = value.real();
    if (!std::isfinite(x * x)) return slot.SetError(kSheetErrorNum);  // as x^2 overflows in the spreadsheet
    // Kinds numbered up to kKindOmitted carry no number kind worth keeping, so their square is
    // stored as a Real; the others keep the kind NumberKindOf assigns.
    return slot.SetScalar(k <= kKindOmitted ? kKindReal : NumberKindOf(k), x * x);
  }
  // Only a payload kind without a square is reported as unavailable; a text block and the
  // remaining kinds are refused without a report.
  if (IsPayloadKind(k) && k != kKindTextBlock) ReportFamilyUnavailable(context, k);
  return Refuse(slot);
}

}  // namespace interp
