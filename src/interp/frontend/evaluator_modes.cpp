// The evaluator's tape and box entry points: the reverse Hessian through the operation tape, the
// interval Hessian (forward, or through the interval-gradient tape), the interval adjoint gradient,
// affine forms and the contraction of a box by a constraint.
#include <algorithm>
#include <cmath>
#include <span>

#include "interp/frontend/evaluator_support.h"
#include "interp/frontend/formula_evaluator.h"
#include "interp/values/adjoint_entry.h"
#include "interp/values/affine_form.h"
#include "interp/values/arithmetic.h"
#include "interp/values/derivative_state.h"
#include "interp/values/gradient_value.h"
#include "interp/values/interval_adjoint_entry.h"
#include "interp/values/interval_gradient_value.h"
#include "interp/values/interval_hessian_value.h"
#include "interp/values/interval_state.h"
#include "interp/values/interval_tape.h"
#include "interp/values/interval_value.h"
#include "interp/values/operation_tape.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

namespace {

// The tape reference of a recorded result (0 a constant, -j variable j, positive an entry).
int32_t RecordedReference(const TypedValue& v) {
  // Kinds without a tape entry of their own fall to 0, so callers treat them like constants and
  // start no sweep.
  switch (v.kind()) {
    case kKindGradient: return v.PayloadAs<GradientValue>().tapeReference;
    case kKindAdjoint: return v.PayloadAs<AdjointEntry>().own;
    case kKindIntervalGradient: return v.PayloadAs<IntervalGradientValue>().tapeReference;
    case kKindIntervalAdjoint: return v.PayloadAs<IntervalAdjointEntry>().own;
    case kKindIntervalTape: return v.PayloadAs<IntervalTapeEntry>().own;
    default: return 0;
  }
}

// The tape sizes start here until the counting pass has measured them; the tapes grow as needed.
constexpr int32_t kUnmeasuredTapeSize = 64;

std::vector<Interval> Boxes(const std::vector<double>& lower, const std::vector<double>& upper) {
  std::vector<Interval> boxes(std::min(lower.size(), upper.size()));
  for (size_t j = 0; j < boxes.size(); ++j) boxes[j] = Interval{lower[j], upper[j]};
  return boxes;
}

}  // namespace

// The backward sweeps are passed no starting reference, so a side's result has to be the tape's
// last entry. A result that merely repeats an earlier value may sit at entry 3 of 5; multiplying
// it by 1.0 records a further entry with the same value and derivatives.
void FormulaEvaluator::SealRecording(TypedValue& result) {
  const int32_t reference = RecordedReference(result);
  if (reference <= 0 || reference == context_->tapeLength) return;
  TypedValue sealed(context_);
  sealed.Assign(MulValueReal(result, 1.0));
  result.Assign(sealed);
}

// Evaluates one side and sorts the outcome for the callers of each mode. A missing root is a
// constant: 0 on the left, rightConstant on the right. When the result is a payload, scalar keeps
// its preset and must not be read as the value. Anything else must be a plain number, as a side
// that involves no variable may give; otherwise an error is recorded and the side fails.
FormulaEvaluator::SideOutcome FormulaEvaluator::RunSide(const ProblemFunction& f, int side, int32_t kind,
                                                        TypedValue& result, double& scalar) {
  CellNode* root = side ? f.rightRoot : f.leftRoot;
  scalar = side ? f.rightConstant : 0.0;
  if (!root) return SideOutcome::kConstant;
  if (!EvaluateSide(f, side == 1, result)) return SideOutcome::kFailed;
  if (result.kind() == kind) return SideOutcome::kPayload;
  return ScalarOf(result, scalar, context_, CellOf(root)) ? SideOutcome::kScalar : SideOutcome::kFailed;
}

// Records each side as first-order gradients on the operation tape, then sweeps that tape
// backwards to add the side's second derivatives to hessian, a row-major n by n matrix. Everything
// accumulates as left minus right. In sparse mode n counts the function's own variables, so row i
// belongs to the i-th entry of its dependency list.
bool FormulaEvaluator::ReverseHessian(int32_t index, const std::vector<double>& x, double& value,
                                      std::vector<double>& gradient, std::vector<double>& hessian) {
  value = 0;
  const ProblemFunction* f = FunctionAt(index);
  if (!f) return false;
  const int32_t n = DerivativeCount(index);
  const auto N = static_cast<size_t>(n);
  gradient.assign(N, 0.0);
  hessian.assign(N * N, 0.0);
  if (n == 0) return EvalReal(index, x, value);
  StartSparsePass(index, kModeGradient, x);
  DerivativeState& d = Derivatives(context_);
  if (d.tapeCapacity < 0) d.tapeCapacity = kUnmeasuredTapeSize;
  if (!AllocateOperationTape(context_, n)) return false;
  // Starting the pass switched caching on again, so this has to follow it. A cached node value
  // would carry references into an earlier recording.
  context_->nodeValueCaching = 0;
  std::vector<double*> rows(N);
  // The sweep writes through these pointers straight into hessian, so the vector must not be
  // resized before both sides are done.
  for (size_t i = 0; i < N; ++i) rows[i] = hessian.data() + i * N;
  TypedValue result(context_);
  for (int side = 0; side < 2; ++side) {
    const double sign = side ? -1.0 : 1.0;
    double s = 0;
    context_->tapeLength = 0;
    context_->tapeRecording = 1;
    ++pass_;  // node values of a recording hold its references
    const SideOutcome outcome = RunSide(*f, side, kKindGradient, result, s);
    if (outcome == SideOutcome::kFailed) {
      context_->tapeRecording = 0;
      return false;
    }
    // A side without a payload has no derivatives and moves only the value: with a right constant
    // of 5, sign is -1 and value drops by 5.
    if (outcome != SideOutcome::kPayload) {
      value += sign * s;
      context_->tapeRecording = 0;
      continue;
    }
    {
      const auto& g = result.PayloadAs<GradientValue>();
      value += sign * g.value;
      for (int32_t j = 1; j <= n && j <= g.count; ++j) gradient[static_cast<size_t>(j - 1)] += sign * g.at(j);
    }
    // A negative reference means the side is a variable itself: its gradient is already added
    // above and its second derivatives are zero, so there is nothing to sweep.
    if (RecordedReference(result) > 0) {
      SealRecording(result);
      // Nothing later subtracts the right side's Hessian, so the sweep is told by side == 1 to do
      // it.
      if (!TapeHessianSweep(rows.data(), true, side == 1, context_)) return false;
    }
    context_->tapeRecording = 0;
  }
  // Moves to a new pass so that no later evaluation takes up node values that refer to this tape.
  ++pass_;
  const CellRef* cell = CellOf(f->leftRoot);
  bool finite = CheckFinite(value, context_, cell);
  for (double g : gradient) finite = finite && CheckFinite(g, context_, cell);
  for (double h : hessian) finite = finite && CheckFinite(h, context_, cell);
  if (context_->firstErrorCode == kInterpErrorValueReturned) value = kNotANumber;
  return context_->errorCount == 0;
}

// Before planning, the forward road is taken whatever it costs. Afterwards the tape is used where
// its doubled estimate fits and beats the forward one and the function may be taped; otherwise the
// forward road needs its own switch. With neither open the answer is false and the outputs stay as
// they came in.
bool FormulaEvaluator::IntervalHessian(int32_t index, const std::vector<double>& lower,
                                       const std::vector<double>& upper, Interval& value,
                                       std::vector<Interval>& gradient, std::vector<Interval>& hessian) {
  const ProblemFunction* f = FunctionAt(index);
  if (!f) return false;
  if (switches.planned && switches.reverseHessian2 && f->tapeAllowed)
    return TapeIntervalHessian(index, lower, upper, value, gradient, hessian);
  if (switches.planned && !switches.forwardHessian2) return false;
  return ForwardIntervalHessian(index, lower, upper, value, gradient, hessian);
}

// Works like ReverseHessian with intervals for numbers. The left gradient goes straight into the
// output and the right one into a vector of its own until FinishIntervalDerivatives subtracts
// them, while the sweeps combine both sides' Hessians in place.
bool FormulaEvaluator::TapeIntervalHessian(int32_t index, const std::vector<double>& lower,
                                           const std::vector<double>& upper, Interval& value,
                                           std::vector<Interval>& gradient, std::vector<Interval>& hessian) {
  bool ok = false;
  int32_t n = 0;
  const ProblemFunction* f =
      StartIntervalDerivatives(index, kModeIntervalGradient, lower, upper, value, gradient, &hessian, n, ok);
  if (!f) return ok;
  const auto N = static_cast<size_t>(n);
  DerivativeState& d = Derivatives(context_);
  if (d.tapeCapacity < 0) d.tapeCapacity = kUnmeasuredTapeSize;
  if (!AllocateIntervalGradientTape(context_, n)) return false;
  context_->nodeValueCaching = 0;
  std::vector<Interval*> rows(N);
  for (size_t i = 0; i < N; ++i) rows[i] = hessian.data() + i * N;
  TypedValue result(context_);
  Interval sides[2];
  std::vector<Interval> right(N, Interval{});
  for (int side = 0; side < 2; ++side) {
    double s = 0;
    context_->tapeLength = 0;
    context_->tapeRecording = 1;
    ++pass_;
    const SideOutcome outcome = RunSide(*f, side, kKindIntervalGradient, result, s);
    if (outcome == SideOutcome::kFailed) {
      context_->tapeRecording = 0;
      return false;
    }
    sides[side] = Interval{s, s};
    if (outcome == SideOutcome::kPayload) {
      const auto& g = result.PayloadAs<IntervalGradientValue>();
      sides[side] = g.value;
      std::vector<Interval>& target = side ? right : gradient;
      for (int32_t j = 1; j <= n && j <= g.count; ++j) target[static_cast<size_t>(j - 1)] = g.gradient[j];
      if (RecordedReference(result) > 0) {
        SealRecording(result);
        if (!IntervalGradientHessianSweep(rows.data(), true, side == 1, context_)) return false;
      }
    }
    context_->tapeRecording = 0;
  }
  ++pass_;
  ok = FinishIntervalDerivatives(*f, sides, gradient, right, hessian);
  value = lastInterval_;
  return ok;
}

// Needs no tape, because each intermediate value carries its own interval gradient and Hessian.
// The two sides therefore fill separate matrices that are subtracted at the end.
bool FormulaEvaluator::ForwardIntervalHessian(int32_t index, const std::vector<double>& lower,
                                              const std::vector<double>& upper, Interval& value,
                                              std::vector<Interval>& gradient, std::vector<Interval>& hessian) {
  bool ok = false;
  int32_t n = 0;
  const ProblemFunction* f =
      StartIntervalDerivatives(index, kModeIntervalHessian, lower, upper, value, gradient, &hessian, n, ok);
  if (!f) return ok;
  const auto N = static_cast<size_t>(n);
  TypedValue result(context_);
  Interval sides[2];
  std::vector<Interval> right(N, Interval{}), rightHessian(N * N, Interval{});
  for (int side = 0; side < 2; ++side) {
    double s = 0;
    const SideOutcome outcome = RunSide(*f, side, kKindIntervalHessian, result, s);
    if (outcome == SideOutcome::kFailed) return false;
    sides[side] = Interval{s, s};
    if (outcome != SideOutcome::kPayload) continue;
    const auto& h = result.PayloadAs<IntervalHessianValue>();
    sides[side] = h.value;
    std::vector<Interval>& g = side ? right : gradient;
    std::vector<Interval>& H = side ? rightHessian : hessian;
    for (int32_t i = 1; i <= n && i <= h.count; ++i) {
      g[static_cast<size_t>(i - 1)] = h.gradient[i];
      // The payload counts from 1 and the output is row-major from 0: with n = 3, H(2, 3) lands at
      // 1 * 3 + 2 = 5.
      for (int32_t k = 1; k <= n && k <= h.count; ++k) H[static_cast<size_t>(i - 1) * N + static_cast<size_t>(k - 1)] = h.H(i, k);
    }
  }
  for (size_t e = 0; e < hessian.size(); ++e) hessian[e] = IntervalSub(hessian[e], rightHessian[e]);
  ok = FinishIntervalDerivatives(*f, sides, gradient, right, hessian);
  value = lastInterval_;
  return ok;
}

// Common opening of the interval derivative methods: clears and sizes the outputs, then starts the
// box pass. A null return means the caller is finished and must hand back ok, which is false for
// an unknown index and the outcome of IntervalValue when there are no variables.
const ProblemFunction* FormulaEvaluator::StartIntervalDerivatives(int32_t index, int32_t mode,
                                                                 const std::vector<double>& lower,
                                                                 const std::vector<double>& upper, Interval& value,
                                                                 std::vector<Interval>& gradient,
                                                                 std::vector<Interval>* hessian, int32_t& n, bool& ok) {
  value = Interval{};
  gradient.clear();
  if (hessian) hessian->clear();
  ok = false;
  const ProblemFunction* f = FunctionAt(index);
  if (!f) return nullptr;
  // In sparse mode this may run a counting pass, which changes the mode and the variables' values,
  // so it comes before the box pass.
  n = DerivativeCount(index);
  const auto N = static_cast<size_t>(n);
  gradient.assign(N, Interval{});
  if (hessian) hessian->assign(N * N, Interval{});
  if (n == 0) {
    ok = IntervalValue(index, lower, upper, value);
    return nullptr;
  }
  StartSparseBoxPass(index, mode, lower, upper);
  ok = true;
  return f;
}

// Common end of the interval derivative methods. Value and gradient arrive split by side and are
// subtracted here; the Hessian must already be left minus right and is only checked for
// finiteness. Interval subtraction does not cancel: the same variable alone on both sides over [0,
// 1] gives the value [-1, 1]. Callers fetch the value from lastInterval_.
bool FormulaEvaluator::FinishIntervalDerivatives(const ProblemFunction& f, const Interval (&sides)[2],
                                                 std::vector<Interval>& gradient, const std::vector<Interval>& right,
                                                 std::vector<Interval>& hessian) {
  lastInterval_ = IntervalSub(sides[0], sides[1]);
  const CellRef* cell = CellOf(f.leftRoot);
  bool finite = CheckFinite(lastInterval_, context_, cell);
  for (size_t j = 0; j < gradient.size(); ++j) {
    gradient[j] = IntervalSub(gradient[j], right[j]);
    finite = finite && CheckFinite(gradient[j], context_, cell);
  }
  for (const Interval& h : hessian) finite = finite && CheckFinite(h, context_, cell);
  return context_->errorCount == 0;
}

// Records adjoint entries for each side and sweeps them back into gradient, which gathers left
// minus right directly. That is why FinishIntervalDerivatives is handed a right gradient of
// default intervals and an empty Hessian.
bool FormulaEvaluator::IntervalAdjointGradient(int32_t index, const std::vector<double>& lower,
                                               const std::vector<double>& upper, Interval& value,
                                               std::vector<Interval>& gradient) {
  bool ok = false;
  int32_t n = 0;
  const ProblemFunction* f =
      StartIntervalDerivatives(index, kModeIntervalAdjoint, lower, upper, value, gradient, nullptr, n, ok);
  if (!f) return ok;
  context_->nodeValueCaching = 0;
  const int32_t capacity = std::max(Derivatives(context_).tapeCapacity, kUnmeasuredTapeSize);
  TypedValue result(context_);
  Interval sides[2];
  const std::vector<Interval> none(static_cast<size_t>(n), Interval{});
  for (int side = 0; side < 2; ++side) {
    double s = 0;
    ++pass_;
    if (!PrepareIntervalAdjointFormula(context_, capacity)) return false;
    const SideOutcome outcome = RunSide(*f, side, kKindIntervalAdjoint, result, s);
    if (outcome == SideOutcome::kFailed) return false;
    sides[side] = Interval{s, s};
    if (outcome != SideOutcome::kPayload) continue;
    sides[side] = result.PayloadAs<IntervalAdjointEntry>().value;
    const int32_t own = RecordedReference(result);
    // The side is a variable itself, with derivative exactly 1 and no entry to sweep. A reference
    // of -2 adds [1, 1] to gradient[1], or subtracts it for the right side.
    if (own < 0 && -own <= n) {
      Interval& g = gradient[static_cast<size_t>(-own - 1)];
      g = side ? IntervalSub(g, Interval{1, 1}) : IntervalAdd(g, Interval{1, 1});
    } else if (own > 0) {
      SealRecording(result);
      if (!IntervalAdjointSweep(gradient, true, side == 1, context_)) return false;
    }
  }
  ++pass_;
  std::vector<Interval> noHessian;
  ok = FinishIntervalDerivatives(*f, sides, gradient, none, noHessian);
  value = lastInterval_;
  return ok;
}

// Bounds the function with affine forms. Each side collapses to an interval before the
// subtraction, so dependence shared between left and right is not used.
bool FormulaEvaluator::AffineValue(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                                   Interval& out) {
  out = Interval{};
  const ProblemFunction* f = FunctionAt(index);
  if (!f) return false;
  StartSparseBoxPass(index, kModeAffine, lower, upper);
  if (!PrepareAffineForms(context_, Boxes(lower, upper))) return false;
  TypedValue result(context_);
  Interval sides[2];
  for (int side = 0; side < 2; ++side) {
    double s = 0;
    const SideOutcome outcome = RunSide(*f, side, kKindAffineForm, result, s);
    if (outcome == SideOutcome::kFailed) return false;
    sides[side] = outcome == SideOutcome::kPayload ? result.PayloadAs<AffineForm>().Enclosure(true) : Interval{s, s};
  }
  out = IntervalSub(sides[0], sides[1]);
  CheckFinite(out, context_, CellOf(f->leftRoot));
  return context_->errorCount == 0;
}

// Narrows the box in place to what the row allows; g returns the row's enclosure over the box as
// it came in. Unlike the derivative methods, it records both sides and their difference on one
// tape, so a single backward pass can go through the whole row. The bounds are written back before
// the error count is tested, so after false they may already have changed.
bool FormulaEvaluator::Contraction(int32_t index, std::vector<double>& lower, std::vector<double>& upper, Interval& g,
                                   bool subtractRight) {
  g = Interval{};
  const ProblemFunction* f = FunctionAt(index);
  if (!f) return false;
  const int32_t n = variables_->count();
  lower.resize(static_cast<size_t>(n), 0.0);
  upper.resize(static_cast<size_t>(n), 0.0);
  StartBoxPass(index, kModeContraction, lower, upper);
  context_->nodeValueCaching = 0;
  IntervalState& state = Intervals(context_);
  if (state.tapeCapacity < 0) state.tapeCapacity = kUnmeasuredTapeSize;
  if (!AllocateIntervalTape(context_)) return false;
  std::vector<Interval> box = Boxes(lower, upper);
  ++pass_;
  // Reset only once: the right side's entries must follow the left side's on the same tape.
  context_->tapeLength = 0;
  TypedValue left(context_), right(context_), result(context_);
  double s = 0;
  SideOutcome outcome = RunSide(*f, 0, kKindIntervalTape, result, s);
  if (outcome == SideOutcome::kFailed) return false;
  if (outcome == SideOutcome::kPayload) left.Assign(result);
  else left.SetReal(s);
  outcome = RunSide(*f, 1, kKindIntervalTape, result, s);
  if (outcome == SideOutcome::kFailed) return false;
  // With subtractRight off, only a constant right side is dropped, and g then encloses the left
  // side alone, negated for a >= row. A right side with a formula is still subtracted.
  if (outcome == SideOutcome::kPayload) right.Assign(result);
  else right.SetReal(outcome == SideOutcome::kConstant && !subtractRight ? 0.0 : s);
  // The constraint as g <= 0 (g = 0 for an equality): the >= rows turn round.
  const bool greater = f->kind == kFunctionGreaterEqual || f->kind == 6;
  // For x >= 3 with x in [0, 5] the difference is 3 - x, about [-2, 3], and demanding g <= 0 cuts
  // x to [3, 5].
  const TypedValue& difference = greater ? SubValueValue(right, left) : SubValueValue(left, right);
  result.Assign(difference);
  ++pass_;
  if (result.kind() == kKindIntervalTape) {
    SealRecording(result);
    g = result.PayloadAs<IntervalTapeEntry>().value;
    const bool equality = f->kind == kFunctionEqual;
    // An equality is contracted only while 0 lies in g; with g = [2, 5] no point of the box
    // satisfies it, which the caller can read from g. An inequality with g = [-4, -1] holds
    // everywhere and cuts nothing off. The objective is not contracted here.
    if (f->kind != kFunctionObjective && (equality ? g.Contains(0) : !(g.upper <= 0)))
      IntervalTapeBackwardContract(box.data(), true, !equality, context_);
  } else if (double v = 0; ScalarOf(result, v, context_, CellOf(f->leftRoot))) {
    g = Interval{v, v};
  } else {
    return false;
  }
  const CellRef* cell = CellOf(f->leftRoot);
  bool finite = CheckFinite(g, context_, cell);
  for (size_t j = 0; j < box.size(); ++j) {
    lower[j] = box[j].lower;
    upper[j] = box[j].upper;
    finite = finite && CheckFinite(box[j], context_, cell);
  }
  return context_->errorCount == 0;
}

}  // namespace interp
