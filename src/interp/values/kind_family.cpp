// The table of payload families and the "not available" answers of the family interface.
#include "interp/values/kind_family.h"

#include <array>
#include <new>

#include "interp/values/error_codes.h"
#include "interp/values/families/adjoint.h"
#include "interp/values/families/affine_form.h"
#include "interp/values/families/dependency.h"
#include "interp/values/families/gradient.h"
#include "interp/values/families/hessian.h"
#include "interp/values/families/interval.h"
#include "interp/values/families/interval_adjoint.h"
#include "interp/values/families/interval_gradient.h"
#include "interp/values/families/interval_hessian.h"
#include "interp/values/families/interval_tape.h"
#include "interp/values/families/linearity.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/trial_vector.h"

namespace interp {

namespace {

// Kind 17 carries its record only: it is copied, never computed with.
class TextBlockKind final : public KindFamily {
 public:
  // The nothrow form turns exhausted memory into the null pointer that the interface promises.
  std::unique_ptr<ValuePayload> Make(InterpreterContext*) const override {
    return std::unique_ptr<TextBlock>(new (std::nothrow) TextBlock());
  }
  bool Copy(ValuePayload& target, const ValuePayload& source, InterpreterContext* context) const override {
    auto& t = static_cast<TextBlock&>(target);
    const auto& s = static_cast<const TextBlock&>(source);
    try {
      // At most kMaxText characters are taken, and a shorter text is copied whole. This guarded
      // step comes first, so when memory runs out the fields below still hold the target's old
      // content.
      t.text.assign(s.text, 0, TextBlock::kMaxText);
    } catch (const std::bad_alloc&) {
      RecordError(context, kInterpNoMemory, {}, nullptr);
      return false;
    }
    t.head = s.head;
    t.first = s.first;
    t.second = s.second;
    t.third = s.third;
    t.fourth = s.fourth;
    t.flags = s.flags;
    t.tail = s.tail;
    return true;
  }
};

// Shared ending of the operator defaults. The slot's context is preferred for recording the error,
// and the operand's is used when the slot has none. The operand must be the one of the missing
// kind.
void Unavailable(const TypedValue& operand, TypedValue& slot) {
  ReportFamilyUnavailable(slot.context() ? slot.context() : operand.context(), operand.kind());
  slot.SetError(kSheetErrorValue);
}

}  // namespace

// Succeeds without doing anything, which suits families whose payload has a fixed size; the
// linearity and text block families rely on it.
bool KindFamily::Resize(ValuePayload&, int32_t, InterpreterContext*) const { return true; }
void KindFamily::Arith(ArithOp, const TypedValue& x, const TypedValue&, TypedValue& slot) const {
  Unavailable(x, slot);
}
void KindFamily::ArithValueReal(ArithOp, const TypedValue& x, double, TypedValue& slot) const {
  Unavailable(x, slot);
}
// Here y is the only operand that carries a kind, so it is the one reported.
void KindFamily::ArithRealValue(ArithOp, double, const TypedValue& y, TypedValue& slot) const {
  Unavailable(y, slot);
}
void KindFamily::Negate(const TypedValue& x, TypedValue& slot) const { Unavailable(x, slot); }
void KindFamily::Compare(CompareOp, const TypedValue& x, const TypedValue&, TypedValue& slot) const {
  Unavailable(x, slot);
}
void KindFamily::JoinStructure(const TypedValue& x, const TypedValue&, TypedValue& slot) const {
  Unavailable(x, slot);
}
std::optional<double> KindFamily::LeadingValue(const ValuePayload&) const { return std::nullopt; }

std::optional<double> DerivativeLeadingValue(const TypedValue& value) {
  // The payload is tested here because it is dereferenced below.
  if (!IsDerivativeKind(value.kind()) || !value.payload()) return std::nullopt;
  const KindFamily* family = FamilyFor(value.kind());
  // The table may hold no family for the kind, which gives the same empty answer as a kind that is
  // not a derivative.
  return family ? family->LeadingValue(*value.payload()) : std::nullopt;
}
std::optional<IntervalBounds> KindFamily::LeadingInterval(const ValuePayload&) const { return std::nullopt; }
// Declines silently: the caller learns from false that the kind has no constants. SetVariable
// below also returns false but records an error first.
bool KindFamily::SetConstant(const TypedValue&, double, TypedValue&) const { return false; }
bool KindFamily::SetVariable(TypedValue& value, int32_t, int32_t, double, IntervalBounds) const {
  ReportFamilyUnavailable(value.context(), value.kind());
  return false;
}

const KindFamily* FamilyFor(int32_t kind) {
  // Looked up by every kind change and copy: one table, filled once.
  static const TextBlockKind textBlock;
  // The braces start each entry as null, so a kind without an assignment below answers null. The
  // array is indexed by the kind itself, so its length depends on kKindTextBlock being the highest
  // kind stored. The initialiser of a function static runs once, even when threads arrive
  // together.
  static const std::array<const KindFamily*, kKindTextBlock + 1> families = [] {
    std::array<const KindFamily*, kKindTextBlock + 1> f{};
    f[kKindTrialVector] = TrialVectorFamily();
    f[kKindGradient] = GradientFamily();
    f[kKindAdjoint] = AdjointFamily();
    f[kKindHessian] = HessianFamily();
    f[kKindIntervalGradient] = IntervalGradientFamily();
    f[kKindIntervalAdjoint] = IntervalAdjointFamily();
    f[kKindIntervalHessian] = IntervalHessianFamily();
    f[kKindInterval] = IntervalFamily();
    f[kKindIntervalTape] = IntervalTapeFamily();
    f[kKindAffineForm] = AffineFormFamily();
    f[kKindLinearity] = LinearityFamily();
    f[kKindDependency] = DependencyFamily();
    f[kKindTextBlock] = &textBlock;
    return f;
  }();
  // The range is tested before the cast, since a kind of -1 would turn into a huge index. Kind 17
  // is the last one accepted.
  return kind >= 0 && kind <= kKindTextBlock ? families[static_cast<size_t>(kind)] : nullptr;
}

void ReportFamilyUnavailable(InterpreterContext* context, int32_t /*kind*/) {
  // A null context is tolerated when the cell is looked up. The kind does not enter the record, so
  // the message is the same for each missing family.
  RecordError(context, kInterpInvalidOperation, L"value kind not available", context ? context->currentCell : nullptr);
}

}  // namespace interp
