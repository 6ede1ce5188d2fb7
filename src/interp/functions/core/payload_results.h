// Putting a payload operation's result into a function's result slot: a result the operation could
// not make (or the slot could not take) becomes #VALUE!.
#pragma once

#include <cstdint>

#include "interp/values/error_codes.h"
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

}  // namespace interp::payload_results
