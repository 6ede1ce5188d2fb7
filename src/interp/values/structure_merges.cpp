/*
 * Folds arguments into the context's result slot by the rules of one structure kind, after
 * checking that the context runs in that kind's mode. The slot is both accumulator and result: its
 * current kind tells whether an element is the first to carry the kind (unary rule) or a later one
 * (binary rule). Merges over an argument list reset the slot first, while the single-argument
 * merge adds to what it holds. An argument may be the slot itself, so its value or shape is taken
 * before the reset.
 */
#include "interp/values/structure_merges.h"

#include "interp/values/dependency_classes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/operand_rules.h"

namespace interp {

namespace {

bool InMode(const StructureRules& rules, const InterpreterContext* context) {
  return context && context->mode == rules.mode;
}

// The value, or each element a range holds: a class merged once is merged for every cell a tail's
// element, or a blank row shared by many rows, stands for.
template <class F>
void ForEachElement(const TypedValue& x, F f) {
  if (x.kind() != kKindRange) return f(x);
  ForEachHeld(x, [&](const TypedValue& e, int32_t, int32_t, int64_t) {
    f(e);
    return true;
  });
}

// The rules' return values are dropped, so a merge counts only through what the rule leaves in the
// slot, whose kind is read again for each element. With the slot at Real 0 and elements 3, A, B,
// where A and B carry the kind, 3 is skipped, A goes to the unary rule and B, once the slot has
// the kind, to the binary one.
void MergeInto(const StructureRules& rules, TypedValue& slot, const TypedValue& x, bool smooth) {
  ForEachElement(x, [&](const TypedValue& e) {
    if (e.kind() != rules.kind) return;
    if (slot.kind() == rules.kind)
      smooth ? rules.smoothBinary(slot, e) : rules.nonsmoothBinary(slot, e, false);
    else
      smooth ? rules.smoothUnary(e) : rules.nonsmoothUnary(e, false);
  });
}

// The arguments of one merge. One handed over as the result slot itself is copied away before the
// slot is reset to the Real 0.
class MergeArguments {
 public:
  // A null argument array counts as no arguments. The reset must follow the loop, or the value to
  // be copied would already be gone; one copy serves however many entries point at the slot.
  MergeArguments(InterpreterContext* context, int32_t count, const TypedValue* const* arguments)
      : copy_(context), slot_(&context->Result()), count_(arguments ? count : 0), arguments_(arguments) {
    for (int32_t a = 0; a < count_; ++a)
      if (arguments_[a] == slot_ && !aliased_) {
        copy_.Assign(*slot_);
        aliased_ = true;
      }
    context->Result().SetReal(0.0);
  }
  const TypedValue* operator[](int32_t a) const {
    const TypedValue* v = arguments_[a];
    return aliased_ && v == slot_ ? &copy_ : v;
  }
  int32_t count() const { return count_; }

 private:
  TypedValue copy_;
  const TypedValue* slot_;
  bool aliased_ = false;
  int32_t count_;
  const TypedValue* const* arguments_;
};

}  // namespace

bool StructureMergeArg(const StructureRules& rules, const TypedValue& x, bool smooth) {
  InterpreterContext* ctx = OperandContext(x);
  if (!InMode(rules, ctx)) return false;
  MergeInto(rules, ctx->Result(), x, smooth);
  return ctx->Result().kind() == rules.kind;
}

bool StructureMergeArgs(const StructureRules& rules, int32_t count, const TypedValue* const* arguments, bool smooth) {
  if (count <= 0 || !arguments || !arguments[0]) return false;
  InterpreterContext* ctx = OperandContext(*arguments[0]);
  if (!InMode(rules, ctx)) return false;
  MergeArguments args(ctx, count, arguments);
  for (int32_t a = 0; a < args.count(); ++a)
    if (args[a]) MergeInto(rules, ctx->Result(), *args[a], smooth);
  return ctx->Result().kind() == rules.kind;
}

bool StructureMergeSpread(const StructureRules& rules, const TypedValue& x, bool spread) {
  InterpreterContext* ctx = OperandContext(x);
  if (!InMode(rules, ctx)) return false;
  // The shape first: x may be the result slot that the merge resets.
  const bool range = x.kind() == kKindRange;
  const int32_t rows = x.HeldRows(), columns = x.HeldColumns(), tailRows = x.TailRows(), tailColumns = x.TailColumns();
  const TypedValue* arguments[] = {&x};
  StructureMergeArgs(rules, 1, arguments, false);
  TypedValue& slot = ctx->Result();
  if (!spread || !range) return slot.kind() == rules.kind;
  if (slot.kind() != rules.kind) return false;
  // Built apart from the slot, since each held cell is assigned from the slot's merged value; the
  // finished range replaces it at the end. A held shape of 2 by 3 gets 6 copies.
  TypedValue spreadRange(ctx);
  if (!spreadRange.ResizeRange(rows, columns)) return false;
  spreadRange.SetTail(tailRows, tailColumns);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) spreadRange.HeldElement(i, j).Assign(slot);
  slot.Assign(spreadRange);
  return true;
}

bool StructureMergeUnknown(const StructureRules& rules, int32_t count, const TypedValue* const* arguments,
                           InterpreterContext* context) {
  if (!InMode(rules, context)) return false;
  MergeArguments args(context, count, arguments);
  TypedValue& slot = context->Result();
  for (int32_t a = 0; a < args.count(); ++a) {
    if (!args[a]) continue;
    ForEachElement(*args[a], [&](const TypedValue& e) {
      if (e.kind() == rules.kind) rules.unknownMerge(slot, e);
    });
  }
  if (slot.kind() == rules.kind && context->diagnostics.count == 0) RecordUnknownFunctionAtCell(context);
  // When no argument carries the kind the slot stays at Real 0, and the answer is still true.
  return true;
}

}  // namespace interp
