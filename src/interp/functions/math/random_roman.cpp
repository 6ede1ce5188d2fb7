/*
 * Draws continuous or whole uniform random numbers and has the host spreadsheet write numbers as
 * Roman numerals. Both random functions first offer the call to RegisterCallSite, which in the
 * structure pass of a simulation finishes it with an empty dependence. Otherwise they hand the
 * sampler the stored uniform of the trial, or -1 for a fresh one, and return a single number, or a
 * trial vector when the context runs several trials.
 */
#include "interp/functions/math/random_roman.h"

#include <cmath>

#include "interp/functions/math/plain_arguments.h"
#include "interp/uncertainty/distribution_sampler.h"
#include "interp/uncertainty/uncertainty_model.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/scalar_helpers.h"
#include "interp/values/trial_vector.h"

namespace interp {

namespace {

constexpr int32_t kEntryRand = 51;
constexpr int32_t kEntryRandBetween = 24;

// The structure pass of a simulation model registers the call site and gives an empty dependence.
bool RegisterCallSite(const FunctionCall& call, int32_t code, bool dependencyArguments) {
  InterpreterContext* context = call.context;
  FunctionLibrary& library = call.library;
  // On false nothing has been changed and the caller goes on to draw; on true the slot already
  // holds the result.
  if (context->mode != 16 || context->trialCount <= 0 || !library.dependencyPass) return false;
  // Without an uncertainty model there is nowhere to register, but the empty dependence is still
  // returned.
  if (library.uncertainty)
    library.uncertainty->SetEntry(call.callSite, code, 1, dependencyArguments, nullptr, kMinusInfinity, kPlusInfinity);
  context->Result().ChangeKind(kKindDependency);
  return true;
}

// The stored uniform number of trial t, or -1 (draw a fresh one).
double StoredUniform(const FunctionCall& call, int32_t t) {
  // Trials count from 1 and call sites must be positive, so trial 0 or one past the model's
  // trialCount gets a fresh number.
  if (!call.library.uncertainty || call.callSite <= 0) return -1.0;
  const double* buffer = call.library.uncertainty->GetTrialBuffer(call.callSite);
  if (!buffer || t < 1 || t > call.library.uncertainty->trialCount) return -1.0;
  return buffer[t];
}

// A whole number between bottom and top by the spreadsheet's rule: the bounds are rounded inward;
// equal bounds give that number; no whole number between them is #NUM! (NaN in a trial).
double WholeBetween(DistributionSampler& sampler, double bottom, double top, double u, int32_t stream) {
  if (!std::isfinite(bottom) || !std::isfinite(top)) return kNotANumber;
  // Bounds 1.2 and 4.7 become 2 and 4; 2.5 and 3.2 both become 3, which is returned without a
  // draw; 1.2 and 1.8 become 2 and 1, so no whole number lies between them.
  const double lo = std::ceil(bottom), hi = std::floor(top);
  if (lo > hi) return kNotANumber;
  if (lo == hi) return lo;
  return sampler.UniformBetween(lo, hi, true, u, stream);
}

}  // namespace

const TypedValue& EvalRand(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  TypedValue& slot = context->Result();
  if (RegisterCallSite(call, kEntryRand, false)) return slot;
  DistributionSampler& sampler = call.library.Sampler();
  // A trialCount of 0 counts as one trial, so the function then gives a single number and no
  // vector.
  const int32_t n = std::max(context->trialCount, 1);
  if (n == 1)
    return slot.SetReal(
        sampler.UniformBetween(0, 1, false, StoredUniform(call, std::max(context->currentTrial, 1)), call.callSite));
  // The slot must hold a trial vector before its payload can be resized, so the kind changes
  // first.
  if (!slot.ChangeKind(kKindTrialVector) || !slot.PayloadAs<TrialVector>().Resize(n, context))
    return slot.SetError(kSheetErrorValue);
  TrialVector& v = slot.PayloadAs<TrialVector>();
  for (int32_t t = 1; t <= n; ++t) v.at(t) = sampler.UniformBetween(0, 1, false, StoredUniform(call, t), call.callSite);
  return slot;
}

const TypedValue& EvalRandBetween(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  TypedValue& slot = context->Result();
  if (call.count != 2) return slot.SetError(kSheetErrorValue);
  const TypedValue& bottom = call.arg(0);
  const TypedValue& top = call.arg(1);
  // Outside a simulation the structure passes only classify the bounds. When neither bound carries
  // a structure kind, the merge answers false and the call goes on to draw.
  if (context->trialCount <= 0) {
    if (context->mode == 15 && MergeLinearityArgsNonsmooth2(bottom, top)) return slot;
    if (context->mode == 16 && MergeDependencyArgsNonsmooth2(bottom, top)) return slot;
  }
  const bool dependencyArguments = bottom.kind() == kKindDependency || top.kind() == kKindDependency;
  // Registration comes before the error tests, so a bound holding an error does not keep the call
  // site from being registered.
  if (RegisterCallSite(call, kEntryRandBetween, dependencyArguments)) return slot;
  if (bottom.kind() == kKindError) return slot.Assign(bottom);
  if (top.kind() == kKindError) return slot.Assign(top);
  // Each bound: a plain number (a number text read as one) or a per-trial vector.
  double b = 0, t = 0;
  const TrialVector* bv = bottom.kind() == kKindTrialVector ? &bottom.PayloadAs<TrialVector>() : nullptr;
  const TrialVector* tv = top.kind() == kKindTrialVector ? &top.PayloadAs<TrialVector>() : nullptr;
  // An unreadable bound gives #VALUE! when either bound is a text, else #NUM!.
  if ((!bv && !PlainNumberOf(bottom, b)) || (!tv && !PlainNumberOf(top, t)))
    return slot.SetError(bottom.kind() == kKindString || top.kind() == kKindString ? kSheetErrorValue : kSheetErrorNum);
  DistributionSampler& sampler = call.library.Sampler();
  const int32_t n = std::max(context->trialCount, 1);
  // A plain bound serves every trial. A vector shorter than the trial count gives NaN for the
  // trials it lacks, and WholeBetween passes that on.
  auto boundAt = [](const TrialVector* v, double plain, int32_t i) {
    return v ? (i <= v->count() ? v->at(i) : kNotANumber) : plain;
  };
  if (n == 1) {
    const double x = WholeBetween(sampler, boundAt(bv, b, 1), boundAt(tv, t, 1),
                                  StoredUniform(call, std::max(context->currentTrial, 1)), call.callSite);
    // A single NaN becomes #NUM!, whereas in the vector below it stays in its own trial and the
    // others keep their numbers.
    return std::isnan(x) ? slot.SetError(kSheetErrorNum) : slot.SetReal(x);
  }
  if (!slot.ChangeKind(kKindTrialVector) || !slot.PayloadAs<TrialVector>().Resize(n, context))
    return slot.SetError(kSheetErrorValue);
  TrialVector& v = slot.PayloadAs<TrialVector>();
  for (int32_t i = 1; i <= n; ++i)
    v.at(i) = WholeBetween(sampler, boundAt(bv, b, i), boundAt(tv, t, i), StoredUniform(call, i), call.callSite);
  return slot;
}

const TypedValue& EvalRoman(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  TypedValue& slot = context->Result();
  if (call.count < 1 || call.count > 2) return slot.SetError(kSheetErrorValue);
  const TypedValue& number = call.arg(0);
  const bool hasForm = call.count == 2 && call.arg(1).kind() != kKindOmitted;
  for (int32_t i = 0; i < call.count; ++i)
    if (call.arg(i).kind() == kKindError) return slot.Assign(call.arg(i));
  // The second entry is a mere filler when no form is given; used keeps the merges from reading
  // it.
  const TypedValue* structure[] = {&number, hasForm ? &call.arg(1) : &number};
  const int32_t used = hasForm ? 2 : 1;
  if (context->mode == 15 && MergeLinearityArgsNonsmooth(used, structure)) return slot;
  if (context->mode == 16 && MergeDependencyArgsNonsmooth(used, structure)) return slot;
  double x = 0, form = 0;
  // The negated comparison also refuses a NaN, which would slip past a test for x < 0 or x > 3999.
  if (!PlainNumberOf(number, x) || !(x >= 0 && x <= 3999)) return slot.SetError(kSheetErrorValue);
  // The logical kind must survive the conversion to a number: the spreadsheet's ROMAN reads TRUE
  // as the classic form but 1 as a more concise one.
  const bool booleanForm = hasForm && call.arg(1).kind() == kKindBoolean;
  if (hasForm && (!PlainNumberOf(call.arg(1), form) || !(form >= 0 && form <= 4)))
    return slot.SetError(kSheetErrorValue);
  std::vector<SheetArgument> arguments;
  arguments.push_back({SheetArgument::Type::Number, x, {}});
  if (hasForm)
    arguments.push_back({booleanForm ? SheetArgument::Type::Boolean : SheetArgument::Type::Number, form, {}});
  // The host writes into a local value, so the slot changes only once the outcome is known.
  TypedValue text(context);
  if (!call.library.host || !call.library.host->CallWorksheetFunction(L"roman", arguments, text))
    return slot.SetError(kSheetErrorValue);
  return slot.Assign(text);
}

}  // namespace interp
