/*
 * Stores one double per simulation trial and computes arithmetic, comparisons, logic and
 * elementary functions trial by trial. The free functions go through Unary or Binary, which size
 * the context's single scratch vector, write each trial there and return a pointer to it, or null
 * on refusal. TrialVectorKind connects them to the interpreter: it picks the function for an
 * operator and hands the result to Install, which fills the result slot or sets an error. Because
 * the scratch vector is shared, a returned pointer shows the next operation's values once another
 * one runs in the same context. Trials are numbered from 1 throughout, so element 0 is allocated
 * but not used.
 */
#include "interp/values/trial_vector.h"

#include <cmath>
#include <limits>
#include <new>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/kind_family.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

// The context is replaced even if the allocation then fails. A negative n counts as 0, and n = 0
// still allocates one element, so values_ is not null after success. Shrinking keeps the array:
// going from 1000 trials to 10 leaves the capacity at 1000, and a later request for 500 reuses it,
// with trials 11 to 500 holding whatever was there before.
bool TrialVector::Resize(int32_t n, InterpreterContext* context) {
  context_ = context;
  if (n < 0) n = 0;
  if (values_ && capacity_ >= n) {
    count_ = n;
    return true;
  }
  // The old array is released before the new one is requested, so both are not held at once; the
  // count and capacity are cleared here so that a failure below leaves a consistent empty vector.
  values_.reset();
  count_ = 0;
  capacity_ = 0;
  // The addition is done in size_t, because n + 1 would overflow int32_t for the largest n. For
  // 1000 trials this asks for 1001 doubles.
  const size_t elements = static_cast<size_t>(n) + 1;
  if (elements > std::numeric_limits<size_t>::max() / sizeof(double)) {
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  values_.reset(new (std::nothrow) double[elements]);
  if (!values_) {
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  capacity_ = n;
  count_ = n;
  return true;
}

void TrialVector::Fill(double x, int32_t index) {
  if (index >= 1 && index <= count_) {
    values_[index] = x;
    return;
  }
  SetAll(x);
}

void TrialVector::SetAll(double x) {
  for (int32_t i = 1; i <= count_; ++i) values_[i] = x;
}

// The source is numbered from 1 as well, so it must reach index n, and source[0] is not read.
bool TrialVector::CopyValues(int32_t n, const double* source) {
  if (n != count_) return false;
  for (int32_t i = 1; i <= count_; ++i) values_[i] = source[i];
  return true;
}

// The target takes over the source's context, but keeps its own when the source has none. Only the
// count is matched, so a target with a larger array keeps its spare capacity. On failure the
// target is left empty, not with its former values.
bool TrialVector::AssignFrom(const TrialVector& source) {
  if (&source == this) return true;
  if (!Resize(source.count_, source.context_ ? source.context_ : context_)) return false;
  for (int32_t i = 1; i <= count_; ++i) values_[i] = source.values_[i];
  return true;
}

// A vector without trials gives 0 / 0, which is NaN, and one NaN trial makes the whole mean NaN.
double TrialVector::Mean() const {
  double sum = 0.0;
  for (int32_t i = 1; i <= count_; ++i) sum += values_[i];
  return sum / static_cast<double>(count_);
}

// NaN trials are passed over, because a comparison with NaN is false. With no trials, or only NaN
// ones, the starting value kMinusInfinity is returned; Min mirrors this with kPlusInfinity.
double TrialVector::Max() const {
  double best = kMinusInfinity;
  for (int32_t i = 1; i <= count_; ++i)
    if (values_[i] > best) best = values_[i];
  return best;
}

double TrialVector::Min() const {
  double best = kPlusInfinity;
  for (int32_t i = 1; i <= count_; ++i)
    if (values_[i] < best) best = values_[i];
  return best;
}

namespace {

// The scratch vector of v's context, sized to n trials; null when there is none to write.
TrialVector* Scratch(const TrialVector& v, int32_t n) {
  InterpreterContext* context = v.context();
  if (!context || !context->trialScratch) return nullptr;
  // When v is itself the scratch vector, n is its own count, so Resize keeps the array and the
  // operand's values survive. Passing another size here would break operations applied to an
  // earlier result.
  if (!context->trialScratch->Resize(n, context)) return nullptr;
  return context->trialScratch.get();
}

template <class F>
TrialVectorResult Unary(const TrialVector& v, F f) {
  const int32_t n = v.count();
  TrialVector* out = Scratch(v, n);
  if (!out) return nullptr;
  // Each trial is read before the same index is written, so this also works in place when v is the
  // scratch vector.
  for (int32_t i = 1; i <= n; ++i) out->at(i) = f(v.at(i));
  return out;
}

template <class F>
TrialVectorResult Binary(const TrialVector& x, const TrialVector& y, F f) {
  // The counts are compared before the scratch vector is touched, so a refusal leaves an earlier
  // result intact. There is no broadcasting: a vector of 1 trial against one of 1000 is refused
  // too.
  if (x.count() != y.count()) {
    InterpreterContext* context = x.context() ? x.context() : y.context();
    RecordError(context, kInterpUnsupportedVector, {}, context ? context->currentCell : nullptr);
    return nullptr;
  }
  const int32_t n = x.count();
  // Only x's context supplies the scratch vector; y's serves merely to report a count mismatch
  // when x has none.
  TrialVector* out = Scratch(x, n);
  if (!out) return nullptr;
  for (int32_t i = 1; i <= n; ++i) out->at(i) = f(x.at(i), y.at(i));
  return out;
}

double Truth(bool b) { return b ? 1.0 : 0.0; }
// An infinite or NaN divisor is refused as well as 0: 6 / 3 gives 2, but 6 / 0 and 6 / infinity
// both give NaN, where plain division would give infinity and 0. The numerator is not checked.
double GuardedDivide(double a, double b) {
  return std::isfinite(b) && b != 0.0 ? a / b : kNotANumber;
}

}  // namespace

TrialVectorResult TrialVectorSub(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return a - b; });
}
// The lambda captures r by value. Since r arrives by reference it could refer to an element of the
// scratch vector, and the copy keeps it constant while that vector is overwritten.
TrialVectorResult TrialVectorRealSub(const double& r, const TrialVector& v) {
  return Unary(v, [r](double a) { return r - a; });
}
TrialVectorResult TrialVectorSubReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return a - r; });
}
TrialVectorResult TrialVectorAdd(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return a + b; });
}
TrialVectorResult TrialVectorRealAdd(const double& r, const TrialVector& v) {
  return Unary(v, [r](double a) { return a + r; });
}
TrialVectorResult TrialVectorAddReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return a + r; });
}
TrialVectorResult TrialVectorMul(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return a * b; });
}
TrialVectorResult TrialVectorRealMul(const double& r, const TrialVector& v) {
  return Unary(v, [r](double a) { return a * r; });
}
TrialVectorResult TrialVectorMulReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return a * r; });
}
TrialVectorResult TrialVectorDiv(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, GuardedDivide);
}
TrialVectorResult TrialVectorRealDiv(const double& r, const TrialVector& v) {
  return Unary(v, [r](double a) { return GuardedDivide(r, a); });
}
TrialVectorResult TrialVectorDivReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return GuardedDivide(a, r); });
}
TrialVectorResult TrialVectorNegate(const TrialVector& v) {
  return Unary(v, [](double a) { return -a; });
}

// Comparisons yield 1.0 or 0.0 per trial, so their results are trial vectors that can feed
// arithmetic or the logical operations. A NaN on either side gives 0 in every comparison but
// not-equal, which gives 1.
TrialVectorResult TrialVectorEqual(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return Truth(a == b); });
}
TrialVectorResult TrialVectorEqualReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return Truth(a == r); });
}
TrialVectorResult TrialVectorNotEqual(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return Truth(a != b); });
}
TrialVectorResult TrialVectorNotEqualReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return Truth(a != r); });
}
TrialVectorResult TrialVectorLess(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return Truth(a < b); });
}
TrialVectorResult TrialVectorLessReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return Truth(a < r); });
}
TrialVectorResult TrialVectorGreater(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return Truth(a > b); });
}
TrialVectorResult TrialVectorGreaterReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return Truth(a > r); });
}
TrialVectorResult TrialVectorLessEqual(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return Truth(a <= b); });
}
TrialVectorResult TrialVectorLessEqualReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return Truth(a <= r); });
}
TrialVectorResult TrialVectorGreaterEqual(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return Truth(a >= b); });
}
TrialVectorResult TrialVectorGreaterEqualReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return Truth(a >= r); });
}

// Any value other than 0, a NaN included, counts as true.
TrialVectorResult TrialVectorAnd(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return Truth(a != 0.0 && b != 0.0); });
}
TrialVectorResult TrialVectorAndReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return Truth(a != 0.0 && r != 0.0); });
}
TrialVectorResult TrialVectorOr(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return Truth(a != 0.0 || b != 0.0); });
}
TrialVectorResult TrialVectorOrReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return Truth(a != 0.0 || r != 0.0); });
}
// Consistent with a NaN counting as true, its negation is 0.
TrialVectorResult TrialVectorNot(const TrialVector& v) {
  return Unary(v, [](double a) { return Truth(a == 0.0); });
}

// The second argument wins whenever the test is false, which covers ties and NaN: the pair (NaN,
// 3) gives 3, while (3, NaN) gives NaN. The order of the operands therefore matters.
TrialVectorResult TrialVectorMax(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return b < a ? a : b; });
}
// Here the real is the first argument and the vector the second, so a NaN trial stays NaN.
// TrialVectorRealMax takes them the other way round and returns r for such a trial. Merging the
// two would change results for NaN input.
TrialVectorResult TrialVectorMaxReal(const double& r, const TrialVector& v) {
  return Unary(v, [r](double a) { return a < r ? r : a; });
}
TrialVectorResult TrialVectorRealMax(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return r < a ? a : r; });
}
// Follows the same rule as the maximum: on a tie or a NaN the second argument is returned, in the
// two forms with a real as well.
TrialVectorResult TrialVectorMin(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return b > a ? a : b; });
}
TrialVectorResult TrialVectorMinReal(const double& r, const TrialVector& v) {
  return Unary(v, [r](double a) { return a > r ? r : a; });
}
TrialVectorResult TrialVectorRealMin(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return r > a ? a : r; });
}

// A negative base with a fractional exponent gives NaN for that trial alone; the other trials are
// unaffected and no error is recorded.
TrialVectorResult TrialVectorPow(const TrialVector& x, const TrialVector& y) {
  return Binary(x, y, [](double a, double b) { return std::pow(a, b); });
}
TrialVectorResult TrialVectorRealPow(const double& r, const TrialVector& v) {
  return Unary(v, [r](double a) { return std::pow(r, a); });
}
TrialVectorResult TrialVectorPowReal(const TrialVector& v, const double& r) {
  return Unary(v, [r](double a) { return std::pow(a, r); });
}

TrialVectorResult TrialVectorAbs(const TrialVector& v) { return Unary(v, [](double a) { return std::fabs(a); }); }
TrialVectorResult TrialVectorSign(const TrialVector& v) { return Unary(v, SignReal); }
TrialVectorResult TrialVectorSquare(const TrialVector& v) { return Unary(v, SquareReal); }
// Arguments outside a function's domain stay inside the vector as NaN or infinity instead of
// refusing the operation: the root of -1 is NaN, the logarithm of 0 is minus infinity, and the
// arcsine of 2 is NaN.
TrialVectorResult TrialVectorSqrt(const TrialVector& v) { return Unary(v, [](double a) { return std::sqrt(a); }); }
TrialVectorResult TrialVectorExp(const TrialVector& v) { return Unary(v, [](double a) { return std::exp(a); }); }
TrialVectorResult TrialVectorLn(const TrialVector& v) { return Unary(v, [](double a) { return std::log(a); }); }
TrialVectorResult TrialVectorSin(const TrialVector& v) { return Unary(v, [](double a) { return std::sin(a); }); }
TrialVectorResult TrialVectorCos(const TrialVector& v) { return Unary(v, [](double a) { return std::cos(a); }); }
TrialVectorResult TrialVectorTan(const TrialVector& v) { return Unary(v, [](double a) { return std::tan(a); }); }
TrialVectorResult TrialVectorAsin(const TrialVector& v) { return Unary(v, [](double a) { return std::asin(a); }); }
TrialVectorResult TrialVectorAcos(const TrialVector& v) { return Unary(v, [](double a) { return std::acos(a); }); }
TrialVectorResult TrialVectorAtan(const TrialVector& v) { return Unary(v, [](double a) { return std::atan(a); }); }
TrialVectorResult TrialVectorSinh(const TrialVector& v) { return Unary(v, [](double a) { return std::sinh(a); }); }
TrialVectorResult TrialVectorCosh(const TrialVector& v) { return Unary(v, [](double a) { return std::cosh(a); }); }
TrialVectorResult TrialVectorTanh(const TrialVector& v) { return Unary(v, [](double a) { return std::tanh(a); }); }

// Stops at the first trial that matches: for trials 1, 4, 9 and the test "greater than 5" the
// third one answers true. A NaN trial can match only not-equal. An empty vector gives false for
// each op.
bool TrialVectorAnyCompare(const TypedValue& value, double x, int32_t op) {
  if (value.kind() != kKindTrialVector || !value.payload()) return false;
  const TrialVector& v = value.PayloadAs<TrialVector>();
  for (int32_t i = 1; i <= v.count(); ++i) {
    const double a = v.at(i);
    bool hit = false;
    switch (op) {
      case kCompareEqual: hit = a == x; break;
      case kCompareNotEqual: hit = a != x; break;
      case kCompareLess: hit = a < x; break;
      case kCompareLessEqual: hit = a <= x; break;
      case kCompareGreater: hit = a > x; break;
      case kCompareGreaterEqual: hit = a >= x; break;
      default: return false;
    }
    if (hit) return true;
  }
  return false;
}

namespace {

// Installs an element-wise result in the slot; a refused operation (already recorded) gives #VALUE!.
void Install(TrialVectorResult r, TypedValue& slot) {
  if (!r) {
    slot.SetError(kSheetErrorValue);
    return;
  }
  slot.SetTrialVector(*r);
}

// Holds no state of its own, which lets one const instance serve all values of the kind. The casts
// are unchecked, so callers must pass payloads that really are trial vectors.
class TrialVectorKind final : public KindFamily {
 public:
  std::unique_ptr<ValuePayload> Make(InterpreterContext* context) const override {
    auto p = std::unique_ptr<TrialVector>(new (std::nothrow) TrialVector(context));
    return p;
  }
  bool Copy(ValuePayload& target, const ValuePayload& source, InterpreterContext*) const override {
    return static_cast<TrialVector&>(target).AssignFrom(static_cast<const TrialVector&>(source));
  }
  bool Resize(ValuePayload& payload, int32_t n, InterpreterContext* context) const override {
    return static_cast<TrialVector&>(payload).Resize(n, context);
  }
  // Both operands must be trial vectors here; a scalar on one side goes through ArithValueReal or
  // ArithRealValue instead.
  void Arith(ArithOp op, const TypedValue& x, const TypedValue& y, TypedValue& slot) const override {
    const auto& a = x.PayloadAs<TrialVector>();
    const auto& b = y.PayloadAs<TrialVector>();
    switch (op) {
      case ArithOp::Sub: return Install(TrialVectorSub(a, b), slot);
      case ArithOp::Add: return Install(TrialVectorAdd(a, b), slot);
      case ArithOp::Mul: return Install(TrialVectorMul(a, b), slot);
      case ArithOp::Div: return Install(TrialVectorDiv(a, b), slot);
    }
  }
  void ArithValueReal(ArithOp op, const TypedValue& x, double r, TypedValue& slot) const override {
    const auto& v = x.PayloadAs<TrialVector>();
    switch (op) {
      case ArithOp::Sub: return Install(TrialVectorSubReal(v, r), slot);
      case ArithOp::Add: return Install(TrialVectorAddReal(v, r), slot);
      case ArithOp::Mul: return Install(TrialVectorMulReal(v, r), slot);
      case ArithOp::Div: return Install(TrialVectorDivReal(v, r), slot);
    }
  }
  // Kept apart from ArithValueReal because subtraction and division depend on the side: for r = 10
  // and a trial of 4 this gives 6, not -6.
  void ArithRealValue(ArithOp op, double r, const TypedValue& y, TypedValue& slot) const override {
    const auto& v = y.PayloadAs<TrialVector>();
    switch (op) {
      case ArithOp::Sub: return Install(TrialVectorRealSub(r, v), slot);
      case ArithOp::Add: return Install(TrialVectorRealAdd(r, v), slot);
      case ArithOp::Mul: return Install(TrialVectorRealMul(r, v), slot);
      case ArithOp::Div: return Install(TrialVectorRealDiv(r, v), slot);
    }
  }
  void Negate(const TypedValue& x, TypedValue& slot) const override {
    Install(TrialVectorNegate(x.PayloadAs<TrialVector>()), slot);
  }
  // Per-trial comparison: both trial vectors, or one with a scalar on either side.
  void Compare(CompareOp op, const TypedValue& x, const TypedValue& y, TypedValue& slot) const override {
    if (x.kind() == kKindTrialVector && y.kind() == kKindTrialVector) {
      const auto& a = x.PayloadAs<TrialVector>();
      const auto& b = y.PayloadAs<TrialVector>();
      switch (op) {
        case kCompareEqual: return Install(TrialVectorEqual(a, b), slot);
        case kCompareNotEqual: return Install(TrialVectorNotEqual(a, b), slot);
        case kCompareLess: return Install(TrialVectorLess(a, b), slot);
        case kCompareGreater: return Install(TrialVectorGreater(a, b), slot);
        case kCompareLessEqual: return Install(TrialVectorLessEqual(a, b), slot);
        case kCompareGreaterEqual: return Install(TrialVectorGreaterEqual(a, b), slot);
        // An op outside the six comparisons is passed on as a null result, so the slot ends up
        // with the sheet error.
        default: return Install(nullptr, slot);
      }
    }
    // With the vector on the right the order tests turn round.
    const bool vectorLeft = x.kind() == kKindTrialVector;
    const auto& v = (vectorLeft ? x : y).PayloadAs<TrialVector>();
    // At least one operand must be a trial vector by now; the other is read as a plain real and
    // applied to each trial.
    const double r = (vectorLeft ? y : x).real();
    switch (op) {
      case kCompareEqual: return Install(TrialVectorEqualReal(v, r), slot);
      case kCompareNotEqual: return Install(TrialVectorNotEqualReal(v, r), slot);
      // The real-operand functions test "trial op r", so 5 < v becomes v > 5: trials 3 and 8 give
      // 0 and 1.
      case kCompareLess: return Install(vectorLeft ? TrialVectorLessReal(v, r) : TrialVectorGreaterReal(v, r), slot);
      case kCompareGreater: return Install(vectorLeft ? TrialVectorGreaterReal(v, r) : TrialVectorLessReal(v, r), slot);
      case kCompareLessEqual:
        return Install(vectorLeft ? TrialVectorLessEqualReal(v, r) : TrialVectorGreaterEqualReal(v, r), slot);
      case kCompareGreaterEqual:
        return Install(vectorLeft ? TrialVectorGreaterEqualReal(v, r) : TrialVectorLessEqualReal(v, r), slot);
      default: return Install(nullptr, slot);
    }
  }
  bool SetConstant(const TypedValue& templ, double c, TypedValue& slot) const override {
    // The count is read before the slot changes kind, so it is still right when templ is the slot
    // itself.
    const int32_t n = templ.PayloadAs<TrialVector>().count();
    if (!slot.ChangeKind(kKindTrialVector)) return false;
    auto& v = slot.PayloadAs<TrialVector>();
    if (!v.Resize(n, slot.context())) return false;
    // Needed for every trial, since Resize leaves new elements unset and reused ones with old
    // values.
    v.SetAll(c);
    return true;
  }
};

}  // namespace

// The instance is created on the first call and lives until the program ends; callers share it and
// must not delete it.
const KindFamily* TrialVectorFamily() {
  static const TrialVectorKind family;
  return &family;
}

}  // namespace interp
