/*
 * Carries the state of a simulation into the results of its functions. StructureStep answers calls
 * made without trials. Otherwise PrepareTrials shapes the result slot and StoreTrial fills it,
 * both with the same m, so one value and many follow the same path. UniformsOf and
 * SetUncertainEntry both address the uncertainty model by call site, the first to read draws and
 * the second to register the function.
 */
#include "interp/uncertainty/functions/simulation_support.h"

#include "interp/values/dependency_classes.h"
#include "interp/values/linearity_tape.h"

namespace interp::simulation {

bool StructureStep(C call) {
  if (call.context->trialCount != 0) return false;
  // The dependency merge runs only if the linearity merge returns false.
  return MergeLinearityArgsNonsmooth(call.count, call.arguments) ||
         MergeDependencyArgsNonsmooth(call.count, call.arguments);
}

int32_t Truncate32(double x) {
  // NaN and the ends are handled first because casting an out-of-range double to an integer is
  // undefined. 2.9 gives 2, -2.9 gives -2 and 1e10 gives 2147483647.
  if (std::isnan(x)) return std::numeric_limits<int32_t>::min();
  const double t = std::trunc(x);
  if (t <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (t >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(t);
}

bool TrialLengthsFit(C call, int32_t count, int32_t m) {
  for (int32_t i = 0; i < count && i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    if (a.kind() == kKindTrialVector && a.PayloadAs<TrialVector>().count() < m) {
      RecordError(call.context, kInterpUnsupportedVector, L"", call.context->currentCell);
      return false;
    }
  }
  return true;
}

bool PrepareTrials(C call, int32_t m) {
  if (m <= 1) return true;
  TypedValue& slot = Slot(call);
  slot.Destroy();
  if (!slot.ChangeKind(kKindTrialVector) || !slot.PayloadAs<TrialVector>().Resize(m, call.context)) {
    slot.Destroy();
    slot.SetError(kSheetErrorValue);
    return false;
  }
  return true;
}

void StoreTrial(C call, int32_t m, int32_t k, double x) {
  if (m <= 1)
    Slot(call).SetReal(x);
  else
    Slot(call).PayloadAs<TrialVector>().Fill(x, k);
}

Uniforms UniformsOf(C call) {
  Uniforms u;
  // A current trial of 0 reads the first uniform, since the buffer is one-based.
  u.single = std::max(1, call.context->currentTrial);
  if (call.library.uncertainty && call.callSite > 0) {
    u.buffer = call.library.uncertainty->GetTrialBuffer(call.callSite);
    u.length = call.library.uncertainty->trialCount;
  }
  return u;
}

void SetUncertainEntry(C call, int32_t code, int32_t entryClass) {
  if (!call.library.uncertainty) return;
  call.library.uncertainty->SetEntry(call.callSite, code, entryClass,
                                     AnyArgumentHasKind(call.count, call.arguments, kKindDependency),
                                     call.context->currentCell, kMinusInfinity, kPlusInfinity);
}

R EmptyDependency(C call) {
  TypedValue& slot = Slot(call);
  slot.Destroy();
  if (!slot.ChangeKind(kKindDependency)) return slot.SetError(kSheetErrorNum);
  return slot;
}

}  // namespace interp::simulation
