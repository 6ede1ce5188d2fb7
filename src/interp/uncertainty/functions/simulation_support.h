// What the simulation-family functions share: the state of the call (trials, the dependency scan
// of a simulation), the structure step, argument kinds, per-trial parameters, the pre-drawn
// uniforms, results of one value or one value per trial, and the registration of an uncertain
// function in the uncertainty model.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

#include "interp/functions/core/function_library.h"
#include "interp/uncertainty/distribution_sampler.h"
#include "interp/uncertainty/uncertainty_model.h"
#include "interp/values/error_codes.h"
#include "interp/values/trial_vector.h"
#include "interp/values/typed_value.h"

namespace interp::simulation {

inline constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
inline constexpr double kPlusInfinity = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Entry classes of the uncertainty model.
inline constexpr int32_t kClassOwn = 4;
inline constexpr int32_t kClassCb = 3;
inline constexpr int32_t kClassGen = 2;

using C = const FunctionCall&;
using R = const TypedValue&;

inline TypedValue& Slot(C call) { return call.context->Result(); }

// The number of trial values a call yields: the trial count, 1 without a simulation.
inline int32_t TrialsOf(C call) { return call.context->trialCount > 0 ? call.context->trialCount : 1; }

// The dependency scan of a simulation: mode 16 with trials while the scan runs.
inline bool ScanRunning(C call) {
  return call.context->mode == 16 && call.context->trialCount > 0 && call.library.dependencyPass;
}

// The structure merges of a model without a simulation: true when the slot holds the merged
// linearity or dependency value of all the arguments (each counts as a nonsmooth dependence).
bool StructureStep(C call);

// A scalar: empty, omitted, Boolean, Integer or Real.
inline bool IsScalar(const TypedValue& v) { return IsScalarKind(v.kind()); }
// A shape parameter: a scalar or a per-trial vector.
inline bool IsParameter(const TypedValue& v) { return IsScalar(v) || v.kind() == kKindTrialVector; }

// The fraction dropped toward zero, as a signed 32-bit integer; NaN and values beyond the range
// become the nearest end (the samplers refuse them as they refuse any out-of-range count).
int32_t Truncate32(double x);

// The error value of the slot (payload released first).
inline R Fail(C call, int32_t error) {
  TypedValue& slot = Slot(call);
  slot.Destroy();
  return slot.SetError(error);
}
// The slot the Integer i.
inline R Integer(C call, int32_t i) {
  TypedValue& slot = Slot(call);
  slot.Destroy();
  return slot.SetInteger(i);
}
inline R Pass(C call, const TypedValue& error) {
  TypedValue& slot = Slot(call);
  slot.Destroy();
  return slot.Assign(error);
}

// One value of a check that goes value by value: an error value becomes the result, a value that
// is not a scalar gives `error`. False when the slot then holds the answer.
inline bool ScalarOrAnswer(C call, const TypedValue& v, int32_t error) {
  if (v.kind() == kKindError) {
    Pass(call, v);
    return false;
  }
  if (!IsScalar(v)) {
    Fail(call, error);
    return false;
  }
  return true;
}

// A parameter of one call read per trial: value k of a per-trial vector, the real otherwise.
struct TrialParameter {
  const TypedValue* value = nullptr;
  double operator()(int32_t k) const {
    if (value->kind() == kKindTrialVector) return value->PayloadAs<TrialVector>().at(k);
    return value->real();
  }
};

// False, with error 42 recorded at the current cell, when some per-trial argument among the first
// `count` holds fewer values than the call's trials (it is then never read past its end).
bool TrialLengthsFit(C call, int32_t count, int32_t m);

// The result of m trials: the slot made a per-trial vector of m values when m > 1. False (the
// slot then #VALUE!) when memory runs out.
bool PrepareTrials(C call, int32_t m);
// Stores the draw of trial k of m.
void StoreTrial(C call, int32_t m, int32_t k, double x);

// The pre-drawn uniforms of an uncertain function: u of trial k (-1, no uniform, without a buffer).
struct Uniforms {
  const double* buffer = nullptr;
  int32_t length = 0;  // values buffer[1..length]
  int32_t single = 1;  // the trial read when the call yields one value
  double operator()(int32_t m, int32_t k) const {
    const int32_t at = m == 1 ? single : k;
    return buffer && at >= 1 && at <= length ? buffer[at] : -1.0;
  }
};
Uniforms UniformsOf(C call);

// The registration of an uncertain function during the dependency scan: its entry takes the code,
// the class, whether an argument depends on the model, the cell and open bounds.
void SetUncertainEntry(C call, int32_t code, int32_t entryClass);
// The slot made an empty dependency value.
R EmptyDependency(C call);

// Row i of a one-row property range: element (0, i - 1).
inline const TypedValue& RowElement(const TypedValue& row, int32_t i) { return row.Element(0, i - 1); }

}  // namespace interp::simulation
