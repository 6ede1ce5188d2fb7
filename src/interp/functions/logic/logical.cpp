// The logical functions. AND and OR fold their arguments into a double and, from the first
// per-trial argument on, into a trial vector of their own; IF chooses its branch by the value of
// its condition, trial by trial for a per-trial condition.
#include "interp/functions/logic/logical.h"

#include <cmath>
#include <optional>

#include "interp/functions/core/branch_value.h"
#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/trial_vector.h"

namespace interp {

namespace {

// A text as a logical value: "TRUE" or "FALSE" in any case; false for any other text.
bool TextAsLogical(const std::wstring& text, bool& out) {
  if (CompareTextNoCase(text, L"TRUE") == 0) {
    out = true;
    return true;
  }
  if (CompareTextNoCase(text, L"FALSE") == 0) {
    out = false;
    return true;
  }
  return false;
}

const TypedValue& GiveNA(InterpreterContext* context, int32_t code) {
  RecordError(context, code, L"", context->currentCell);
  return context->Result().SetError(kSheetErrorNA);
}

// The fold of AND (isAnd) or OR over values. Each Take answers false when the result is decided
// (an error met or an argument refused).
class LogicalFold {
 public:
  LogicalFold(bool isAnd, InterpreterContext* context) : isAnd_(isAnd), a_(isAnd), context_(context) {}

  bool TakeArgument(const TypedValue& x) {
    switch (x.kind()) {
      case kKindRange:
        // The elements held: a tail's element decides for all its cells alike.
        return ForEachHeld(x, [&](const TypedValue& e, int32_t, int32_t, int64_t) { return TakeElement(e); });
      case kKindString: {
        // A text read from a cell is skipped; a typed text must be TRUE or FALSE.
        if (x.cellReference()) return true;
        bool b = false;
        if (!TextAsLogical(x.text(), b)) return Fail(kSheetErrorValue);
        TakeReal(b ? 1 : 0);
        return true;
      }
      case kKindOmitted:
        TakeReal(0);
        return true;
      default:
        return TakeElement(x);
    }
  }

  // The result: a Boolean, a trial vector, or the error met.
  const TypedValue& Finish() {
    TypedValue& slot = context_->Result();
    if (error_) return slot.Assign(*error_);
    if (failure_) return slot.SetError(*failure_);
    if (trials_) {
      const TrialVector* r = isAnd_ ? TrialVectorAndReal(*trials_, a_) : TrialVectorOrReal(*trials_, a_);
      if (!r || !slot.SetTrialVector(*r)) return GiveNA(context_, kInterpUnsupportedVector);
      return slot;
    }
    // The spreadsheet refuses a list that holds no logical value, the empty list of AND() included.
    if (!any_) return slot.SetError(kSheetErrorValue);
    return slot.SetBool(a_ != 0 ? 1 : 0);
  }

 private:
  bool Fail(int32_t code) {
    failure_ = code;
    return false;
  }

  void TakeReal(double v) {
    any_ = true;
    const bool b = !(v == 0);  // a NaN counts as true
    a_ = isAnd_ ? (a_ != 0 && b) : (a_ != 0 || b);
  }

  bool TakeElement(const TypedValue& x) {
    const int32_t k = x.kind();
    if (k == kKindError) {
      error_ = &x;
      return false;
    }
    if (k == kKindEmpty || k == kKindString) return true;  // empty cells and texts of ranges
    if (k >= kKindOmitted && k <= kKindReal) {
      TakeReal(x.real());
      return true;
    }
    if (k == kKindTrialVector) return TakeTrials(x.PayloadAs<TrialVector>());
    return Fail(kSheetErrorValue);
  }

  bool TakeTrials(const TrialVector& v) {
    any_ = true;
    if (!trials_) {
      trials_.emplace(context_);
      if (!trials_->Resize(v.count(), context_)) return Fail(kSheetErrorNA);
      trials_->Fill(isAnd_ ? 1 : 0, 0);
    }
    // Every per-trial argument has as many trials as the first one.
    if (v.count() != trials_->count()) {
      RecordError(context_, kInterpUnsupportedVector, L"", context_->currentCell);
      return Fail(kSheetErrorNA);
    }
    const TrialVector* r = isAnd_ ? TrialVectorAnd(*trials_, v) : TrialVectorOr(*trials_, v);
    if (!r || !trials_->AssignFrom(*r)) return Fail(kSheetErrorNA);
    return true;
  }

  bool isAnd_;
  double a_;
  bool any_ = false;
  const TypedValue* error_ = nullptr;  // the error argument met
  std::optional<int32_t> failure_;     // the error code of a refused argument
  std::optional<TrialVector> trials_;
  InterpreterContext* context_;
};

const TypedValue& Fold(bool isAnd, int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  if (MergeLinearityArgsNonsmooth(count, arguments) || MergeDependencyArgsNonsmooth(count, arguments))
    return context->Result();
  LogicalFold fold(isAnd, context);
  for (int32_t i = 0; i < count; ++i)
    if (!fold.TakeArgument(*arguments[i])) break;
  return fold.Finish();
}

// IF on a per-trial condition: both branches are per-trial values of as many trials, or numbers.
const TypedValue& PerTrialIf(const TrialVector& condition, const TypedValue& whenTrue, const TypedValue* whenFalse,
                             InterpreterContext* context) {
  if (!whenFalse) return GiveNA(context, kInterpUnsupportedVector);
  const int32_t n = condition.count();
  auto usable = [n](const TypedValue& b) {
    if (b.kind() == kKindTrialVector) return b.PayloadAs<TrialVector>().count() == n;
    return IsScalarKind(b.kind());
  };
  if (!usable(whenTrue) || !usable(*whenFalse)) return GiveNA(context, kInterpUnsupportedVector);
  TrialVector out(context);
  if (!out.Resize(n, context)) return context->Result().SetError(kSheetErrorNA);
  for (int32_t i = 1; i <= n; ++i) {
    const TypedValue& b = !(condition.at(i) == 0) ? whenTrue : *whenFalse;
    out.at(i) = b.kind() == kKindTrialVector ? b.PayloadAs<TrialVector>().at(i) : b.real();
  }
  TypedValue& slot = context->Result();
  slot.ResetCellReference();
  if (!slot.SetTrialVector(out)) return slot.SetError(kSheetErrorNA);
  return slot;
}

}  // namespace

const TypedValue& EvalAnd(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  return Fold(true, count, arguments, context);
}

const TypedValue& EvalOr(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  return Fold(false, count, arguments, context);
}

const TypedValue& EvalNot(const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  TypedValue& slot = context->Result();
  const int32_t k = x.kind();
  if (k == kKindError) {
    if (&slot != &x) slot.Assign(x);
    return slot;
  }
  if (IsScalarKind(k)) return slot.SetBool(x.real() == 0 ? 1 : 0);
  if (k == kKindString) {
    bool b = false;
    if (!TextAsLogical(x.text(), b)) return slot.SetError(kSheetErrorValue);
    return slot.SetBool(b ? 0 : 1);
  }
  if (k == kKindTrialVector) {
    const TrialVector* r = TrialVectorNot(x.PayloadAs<TrialVector>());
    if (!r || !slot.SetTrialVector(*r)) return slot.SetError(kSheetErrorNA);
    return slot;
  }
  if (k == kKindLinearity) return LinearityNonsmoothUnary(x, false);
  if (k == kKindDependency) return DependencyNonsmoothUnary(x, false);
  return slot.SetError(kSheetErrorValue);
}

const TypedValue& EvalIf(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  const TypedValue& condition = *arguments[0];
  const TypedValue& whenTrue = *arguments[1];
  const TypedValue* whenFalse = count >= 3 ? arguments[2] : nullptr;
  TypedValue& slot = context->Result();
  const bool tolerated = context->nonsmoothComparisonsAllowed != 0;

  // Structure passes: the condition's variables decide the branch, so they are nonsmooth unless
  // the model tolerates nonsmooth functions. A branch counts as if multiplied by a step of the
  // condition: a linear branch is no longer linear (its coefficient jumps between 1 and 0), so the
  // branches join as smooth, as the factors of a product with a nonlinear factor do.
  if (MergeDependencyArgSmooth(condition)) {
    if (!tolerated) MergeDependencyArgNonsmooth(condition, false);
    DependencySmoothArg(whenTrue);
    if (whenFalse) DependencySmoothArg(*whenFalse);
    return slot;
  }
  if (MergeLinearityArgSmooth(condition)) {
    if (!tolerated) MergeLinearityArgNonsmooth(condition, false);
    LinearitySmoothArg(whenTrue);
    if (whenFalse) LinearitySmoothArg(*whenFalse);
    return slot;
  }

  const int32_t k = condition.kind();
  bool chosen = false;
  if (k == kKindError) {
    slot.ResetCellReference();
    if (&slot != &condition) slot.Assign(condition);
    return slot;
  } else if (k == kKindTrialVector) {
    return PerTrialIf(condition.PayloadAs<TrialVector>(), whenTrue, whenFalse, context);
  } else if (k >= kKindGradient && k <= kKindAffineForm) {
    // Branching on a variable is nonsmooth: decided by the value only where the model allows it,
    // and never on an enclosure, which may hold points of both branches.
    if (!tolerated || !IsDerivativeKind(k)) {
      RecordError(context, kInterpNonsmoothSpecial, L"", context->currentCell);
      return slot.SetError(kSheetErrorValue);
    }
    chosen = CompareWithReal(condition, 0, kCompareNotEqual);
  } else if (k == kKindString) {
    if (!TextAsLogical(condition.text(), chosen)) return slot.SetError(kSheetErrorValue);
  } else if (IsScalarKind(k)) {
    chosen = !(condition.real() == 0);  // a NaN is true; the empty and the missing value are false
  } else {
    return slot.SetError(kSheetErrorValue);
  }
  if (chosen) return TakeBranch(&whenTrue, context);
  if (!whenFalse) {
    slot.ResetCellReference();
    return slot.SetBool(0);
  }
  return TakeBranch(whenFalse, context);
}

const TypedValue& EvalIfError(const TypedValue& value, const TypedValue& fallback) {
  InterpreterContext* context = OperandContext(value, fallback);
  TypedValue& slot = context->Result();
  if (MergeLinearityArgsNonsmooth2(value, fallback) || MergeDependencyArgsNonsmooth2(value, fallback)) return slot;
  const TypedValue& chosen = value.kind() == kKindError ? fallback : value;
  // An empty or omitted value shows as 0.
  if (chosen.kind() == kKindEmpty || chosen.kind() == kKindOmitted) return slot.SetReal(0);
  if (&slot != &chosen) slot.Assign(chosen);
  if (value.kind() != kKindTrialVector) return slot;
  // Per trial, a NaN is the trial's error: it takes the fallback's number or its own trial.
  TrialVector& trials = slot.PayloadAs<TrialVector>();
  const bool scalar = IsScalarKind(fallback.kind());
  const TrialVector* other =
      fallback.kind() == kKindTrialVector ? &fallback.PayloadAs<TrialVector>() : nullptr;
  if (other && other->count() < trials.count()) other = nullptr;
  if (!scalar && !other) return slot;
  for (int32_t i = 1; i <= trials.count(); ++i)
    if (std::isnan(trials.at(i))) trials.at(i) = other ? other->at(i) : fallback.real();
  return slot;
}

}  // namespace interp
