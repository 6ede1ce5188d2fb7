/*
 * Picks the larger or the smaller of two interpreter values by sending the pair to the rule for
 * its kinds. MaxMin settles the pairs in a fixed order: errors, the structure passes, the refusal
 * of nonsmooth operations, plain numbers, texts, then payload kinds; later tests rely on the
 * earlier ones having returned. A pair of one payload kind goes to SameKind and a payload against
 * a plain number to WithReal, both of which fill the context's result slot.
 */
#include "interp/functions/core/max_min.h"

#include <algorithm>
#include <cmath>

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
#include "interp/values/trial_vector.h"

namespace interp {

namespace {

using payload_results::Install;
using payload_results::InstallInterval;
using payload_results::InstallTrials;
using payload_results::Refuse;


// Both operands of one payload kind (trial vectors to affine forms).
const TypedValue& SameKind(bool isMax, const TypedValue& x, const TypedValue& y, TypedValue& slot) {
  // Only the kind of x is looked at and y is read as the same payload, so the caller must have
  // checked that the kinds are equal. Trial vectors and intervals come first because their
  // operations are separate functions that take no operation code.
  switch (x.kind()) {
    case kKindTrialVector: {
      const TrialVector& a = x.PayloadAs<TrialVector>();
      const TrialVector& b = y.PayloadAs<TrialVector>();
      return InstallTrials(slot, isMax ? TrialVectorMax(a, b) : TrialVectorMin(a, b));
    }
    case kKindInterval: {
      const Interval& a = x.PayloadAs<IntervalValue>().value;
      const Interval& b = y.PayloadAs<IntervalValue>().value;
      return InstallInterval(slot, isMax ? IntervalMax(a, b) : IntervalMin(a, b));
    }
  }
  // A null return means that no coded operation exists for this kind; the error is then recorded
  // and the slot gets #VALUE!.
  if (const TypedValue* done = payload_results::InstallBinaryByCode(isMax ? kOpMax : kOpMin, x, y, slot)) return *done;
  ReportFamilyUnavailable(slot.context(), x.kind());
  return Refuse(slot);
}

// A payload value against a plain number; the maximum and minimum are symmetric, so the order of
// the operands does not matter.
const TypedValue& WithReal(bool isMax, const TypedValue& x, double c, TypedValue& slot) {
  const int32_t op = isMax ? kOpMax : kOpMin;
  switch (x.kind()) {
    case kKindTrialVector: {
      const TrialVector& v = x.PayloadAs<TrialVector>();
      return InstallTrials(slot, isMax ? TrialVectorRealMax(v, c) : TrialVectorRealMin(v, c));
    }
    case kKindGradient:
      return Install(slot, kKindGradient, GradientBinaryReal(op, x.PayloadAs<GradientValue>(), c));
    case kKindAdjoint:
      return Install(slot, kKindAdjoint, AdjointBinaryReal(op, x.PayloadAs<AdjointEntry>(), c));
    case kKindHessian:
      return Install(slot, kKindHessian, HessianBinaryReal(op, x.PayloadAs<HessianValue>(), c));
    case kKindInterval: {
      const Interval& a = x.PayloadAs<IntervalValue>().value;
      return InstallInterval(slot, isMax ? IntervalMaxScalar(a, c) : IntervalMinScalar(a, c));
    }
    case kKindAffineForm:
      return Install(slot, kKindAffineForm, AffineBinaryReal(op, x.PayloadAs<AffineForm>(), c));
    case kKindIntervalGradient:
      return Install(slot, kKindIntervalGradient, IntervalGradientBinaryReal(op, x.PayloadAs<IntervalGradientValue>(), c));
    case kKindIntervalAdjoint:
      return Install(slot, kKindIntervalAdjoint, IntervalAdjointBinaryReal(op, x.PayloadAs<IntervalAdjointEntry>(), c));
    case kKindIntervalHessian:
      return Install(slot, kKindIntervalHessian, IntervalHessianBinaryReal(op, x.PayloadAs<IntervalHessianValue>(), c));
    case kKindIntervalTape:
      return Install(slot, kKindIntervalTape, IntervalTapeBinaryReal(op, x.PayloadAs<IntervalTapeEntry>(), c));
  }
  ReportFamilyUnavailable(slot.context(), x.kind());
  return Refuse(slot);
}

// A range test on the kind numbers, so it depends on their order: a kind numbered between these
// two counts as smooth too.
bool IsSmoothPayload(int32_t k) { return k >= kKindGradient && k <= kKindAffineForm; }

// A value without a context raises no objection; only a context whose flag is 0 does.
bool Intolerant(const TypedValue& v) {
  const InterpreterContext* c = v.context();
  return c && c->nonsmoothComparisonsAllowed == 0;
}

// On a tie b is returned. A NaN in a drops out in favour of b, while a NaN in b is itself returned
// and becomes #NUM! in Finite.
double Pick(bool isMax, double a, double b) {
  // a wins only on a strict comparison, so a NaN comparison takes b.
  return (isMax ? b < a : b > a) ? a : b;
}

// A text written in the formula takes part by its number; a text read from a cell (one with a
// cell reference) does not take part.
bool TakesPart(const TypedValue& v) { return v.kind() != kKindString || !v.cellReference(); }

// Infinity and NaN never reach a cell as numbers; both turn into #NUM!.
const TypedValue& Finite(TypedValue& slot, int32_t kind, double x) {
  if (!std::isfinite(x)) return slot.SetError(kSheetErrorNum);
  return slot.SetScalar(kind, x);
}

const TypedValue& MaxMin(bool isMax, const TypedValue& a, const TypedValue& b) {
  InterpreterContext* ctx = OperandContext(a, b);
  TypedValue& slot = ctx->Result();
  const int32_t ka = a.kind(), kb = b.kind();
  if (ka == kKindError || kb == kKindError) {
    // With two errors the first operand's wins. The error may already sit in the result slot,
    // hence the address test before assigning.
    const TypedValue& e = ka == kKindError ? a : b;
    if (&slot != &e) slot.Assign(e);
    return slot;
  }
  // One objecting operand is enough to make the whole operation nonsmooth.
  const bool tolerated = !Intolerant(a) && !Intolerant(b);
  // Tested before linearity, so a mixed pair of the two structure kinds is handled as a
  // dependency.
  if (ka == kKindDependency || kb == kKindDependency) {
    if (!tolerated) return DependencyNonsmoothBinary(a, b, false);
    const TypedValue& r = DependencySmoothBinary(a, b);
    // The tape length grows by one only on this tolerated path, after the merge; the nonsmooth
    // path above returns without touching it here.
    ++ctx->tapeLength;
    return r;
  }
  if (ka == kKindLinearity || kb == kKindLinearity)
    return tolerated ? LinearitySmoothBinary(a, b) : LinearityNonsmoothBinary(a, b, false);
  // This must precede the payload rules below, and one smooth operand suffices: a gradient against
  // the number 3 is refused as well. Two plain numbers pass whatever the flag says.
  if (!tolerated && (IsSmoothPayload(ka) || IsSmoothPayload(kb))) {
    RecordError(ctx, kInterpNonsmoothSpecial, L"", ctx->currentCell);
    return Refuse(slot);
  }
  if (IsScalarKind(ka) && IsScalarKind(kb)) {
    // The result takes the higher of the two kind numbers, not the kind of the operand picked: a
    // Boolean against a real gives a real even when the Boolean wins. An omitted argument ranks as
    // an empty one.
    const int32_t kind = std::max(ka == kKindOmitted ? kKindEmpty : ka, kb == kKindOmitted ? kKindEmpty : kb);
    return Finite(slot, kind, Pick(isMax, a.real(), b.real()));
  }
  if (ka == kKindString || kb == kKindString) {
    const TypedValue& other = ka == kKindString ? b : a;
    // A text against a payload kind is #VALUE!, even a cell text that would not have taken part.
    if (other.kind() != kKindString && !IsScalarKind(other.kind())) return Refuse(slot);
    // Convert each text that takes part; an unconvertible written text is #VALUE!.
    double numbers[2] = {0.0, 0.0};
    bool part[2] = {false, false};
    const TypedValue* operands[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
      const TypedValue& v = *operands[i];
      if (v.kind() != kKindString) {
        numbers[i] = v.real();
        part[i] = true;
      } else if (TakesPart(v)) {
        // The conversion goes into a local value, because the result slot may itself be one of the
        // operands.
        TypedValue number(ctx);
        if (!ConvertText(v, number)) return Refuse(slot);
        numbers[i] = number.real();
        part[i] = true;
      }
    }
    // Two cell texts leave nothing to compare, and the answer is the integer 0.
    if (!part[0] && !part[1]) return slot.SetInteger(0);
    if (part[0] && part[1]) return Finite(slot, kKindReal, Pick(isMax, numbers[0], numbers[1]));
    // The side left out must not compete with its initial 0: the maximum of a cell text and -3 is
    // -3, not 0.
    return Finite(slot, kKindReal, part[0] ? numbers[0] : numbers[1]);
  }
  if (ka == kb) {
    // Equal scalar kinds have returned above, so what is refused here is a kind with no payload
    // family.
    if (!IsFamilyKind(ka)) return Refuse(slot);
    return SameKind(isMax, a, b, slot);
  }
  if (IsFamilyKind(ka) && IsScalarKind(kb)) return WithReal(isMax, a, b.real(), slot);
  if (IsScalarKind(ka) && IsFamilyKind(kb)) return WithReal(isMax, b, a.real(), slot);
  // Two different payload kinds have no common rule and end here as #VALUE!.
  return Refuse(slot);
}

}  // namespace

const TypedValue& MaxValueValue(const TypedValue& a, const TypedValue& b) { return MaxMin(true, a, b); }
const TypedValue& MinValueValue(const TypedValue& a, const TypedValue& b) { return MaxMin(false, a, b); }

}  // namespace interp
