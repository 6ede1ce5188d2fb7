// Putting a payload operation's result into a function's result slot: a result the operation could
// not make (or the slot could not take) becomes #VALUE!.
#pragma once

#include <cstdint>

#include "interp/values/adjoint_entry.h"
#include "interp/values/affine_form.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/interval_adjoint_entry.h"
#include "interp/values/interval_gradient_value.h"
#include "interp/values/interval_hessian_value.h"
#include "interp/values/interval_tape.h"
#include "interp/values/interval_value.h"
#include "interp/values/trial_vector.h"
#include "interp/values/typed_value.h"

namespace interp::payload_results {

inline const TypedValue& Refuse(TypedValue& slot) { return slot.SetError(kSheetErrorValue); }

template <class P>
const TypedValue& Install(TypedValue& slot, int32_t kind, const P& payload) {
  if (!slot.SetPayload(kind, payload)) return Refuse(slot);
  return slot;
}

inline const TypedValue& InstallTrials(TypedValue& slot, TrialVectorResult r) {
  if (!r || !slot.SetTrialVector(*r)) return Refuse(slot);
  return slot;
}

inline const TypedValue& InstallInterval(TypedValue& slot, const Interval& i) {
  IntervalValue v;
  v.value = i;
  return Install(slot, kKindInterval, v);
}

// Operation `op` on two operands of one of the payload kinds whose binary operation takes the
// operation code (derivative, adjoint, affine and interval-derivative kinds), into the slot; null
// for any other kind, which the caller handles.
inline const TypedValue* InstallBinaryByCode(int32_t op, const TypedValue& x, const TypedValue& y, TypedValue& slot) {
  switch (x.kind()) {
    case kKindGradient:
      return &Install(slot, kKindGradient, GradientBinary(op, x.PayloadAs<GradientValue>(), y.PayloadAs<GradientValue>()));
    case kKindAdjoint:
      return &Install(slot, kKindAdjoint, AdjointBinary(op, x.PayloadAs<AdjointEntry>(), y.PayloadAs<AdjointEntry>()));
    case kKindHessian:
      return &Install(slot, kKindHessian, HessianBinary(op, x.PayloadAs<HessianValue>(), y.PayloadAs<HessianValue>()));
    case kKindAffineForm:
      return &Install(slot, kKindAffineForm, AffineBinary(op, x.PayloadAs<AffineForm>(), y.PayloadAs<AffineForm>()));
    case kKindIntervalGradient:
      return &Install(slot, kKindIntervalGradient,
                      IntervalGradientBinary(op, x.PayloadAs<IntervalGradientValue>(), y.PayloadAs<IntervalGradientValue>()));
    case kKindIntervalAdjoint:
      return &Install(slot, kKindIntervalAdjoint,
                      IntervalAdjointBinary(op, x.PayloadAs<IntervalAdjointEntry>(), y.PayloadAs<IntervalAdjointEntry>()));
    case kKindIntervalHessian:
      return &Install(slot, kKindIntervalHessian,
                      IntervalHessianBinary(op, x.PayloadAs<IntervalHessianValue>(), y.PayloadAs<IntervalHessianValue>()));
    case kKindIntervalTape:
      return &Install(slot, kKindIntervalTape,
                      IntervalTapeBinary(op, x.PayloadAs<IntervalTapeEntry>(), y.PayloadAs<IntervalTapeEntry>()));
    default:
      return nullptr;
  }
}

}  // namespace interp::payload_results
