#include "interp/frontend/value_stack.h"

#include <algorithm>
#include <utility>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

ValueStack::ValueStack() {
  for (int32_t i = 0; i < kCapacity; ++i) pointers_[static_cast<size_t>(i)] = &slots_[static_cast<size_t>(i)];
}

void ValueStack::Bind(InterpreterContext* context) {
  context_ = context;
  for (auto& slot : slots_) slot.SetContext(context);
  dependencyPeaks_.fill(0);
}

namespace {

// A grid a slot keeps for the next run only up to this many cells, unless its blank rows share one
// row (a whole column read to its cells in use), which costs little more than its cells in use.
constexpr int64_t kKeptCells = int64_t{1} << 16;

bool Large(const TypedValue& slot) {
  const ValueGrid* grid = slot.grid();
  return grid && !grid->blankRow && int64_t{grid->rowCapacity} * grid->columnCapacity > kKeptCells;
}

}  // namespace

void ValueStack::Reset() {
  // Only slots up to the peak can point elsewhere or have taken a grid in the last run. A slot
  // keeps its grid for the next run unless it is large (a transposed whole column): that goes, so
  // that what one formula computed does not stay beside what the next one builds.
  for (int32_t i = 0; i <= peak_ && i < kCapacity; ++i) {
    TypedValue& slot = slots_[static_cast<size_t>(i)];
    pointers_[static_cast<size_t>(i)] = &slot;
    if (Large(slot)) slot.Destroy();
  }
  top_ = peak_ = -1;
}

bool ValueStack::Grow() {
  if (top_ >= kCapacity - 1) {
    RecordError(context_, kInterpStackOverflow, {}, context_ ? context_->currentCell : nullptr);
    return false;
  }
  ++top_;
  peak_ = std::max(peak_, top_);
  return true;
}

void ValueStack::PushValue(const TypedValue& value) {
  if (!Grow()) return;
  TypedValue*& pointer = pointers_[static_cast<size_t>(top_)];
  if (pointer != &slots_[static_cast<size_t>(top_)]) pointer = &slots_[static_cast<size_t>(top_)];
  TypedValue& slot = *pointer;
  // The value may itself sit in this slot's grid or be the slot (a popped value pushed back).
  if (&value != &slot) slot.Assign(value);
  if (context_ && context_->mode == 16 && context_->dependencyCounting) {
    int32_t& peakCount = dependencyPeaks_[static_cast<size_t>(top_)];
    peakCount = std::max(peakCount, CountKind(slot, kKindDependency));
  }
  if (const CellRange* r = value.cellReference()) {
    if (&value != &slot) slot.SetCellReference(*r);
  } else {
    slot.ResetCellReference();
  }
}

void ValueStack::PushExchange(TypedValue& value) {
  if (!Grow()) return;
  TypedValue& slot = *(pointers_[static_cast<size_t>(top_)] = &slots_[static_cast<size_t>(top_)]);
  std::swap(slot, value);
  for (TypedValue* v : {&slot, &value}) {
    v->ResetCellReference();
    v->SetBinding(nullptr);
  }
}

void ValueStack::PushTaken(TypedValue& value) {
  if (!Grow()) return;
  TypedValue& slot = *(pointers_[static_cast<size_t>(top_)] = &slots_[static_cast<size_t>(top_)]);
  InterpreterContext* own = slot.context();
  slot = std::move(value);
  slot.SetContext(own);
  slot.ResetCellReference();
  slot.SetBinding(nullptr);
  if (context_ && context_->mode == 16 && context_->dependencyCounting)
    dependencyPeaks_[static_cast<size_t>(top_)] =
        std::max(dependencyPeaks_[static_cast<size_t>(top_)], CountKind(slot, kKindDependency));
}

void ValueStack::PushString(std::wstring_view text) {
  if (!Grow()) return;
  TypedValue& slot = *(pointers_[static_cast<size_t>(top_)] = &slots_[static_cast<size_t>(top_)]);
  slot.SetString(text);
  // A reused slot may still carry the reference of the value it held before.
  slot.ResetCellReference();
}

void ValueStack::PushReference(const TypedValue& value) {
  if (!Grow()) return;
  pointers_[static_cast<size_t>(top_)] = const_cast<TypedValue*>(&value);
}

TypedValue* ValueStack::Pop() {
  if (top_ < 0) {
    RecordError(context_, kInterpStackEmpty, {}, context_ ? context_->currentCell : nullptr);
    top_ = 0;
    peak_ = std::max(peak_, 0);
    return pointers_[0];
  }
  TypedValue* popped = pointers_[static_cast<size_t>(top_)];
  pointers_[static_cast<size_t>(top_)] = &slots_[static_cast<size_t>(top_)];
  --top_;
  return popped;
}

const TypedValue* ValueStack::Peek(int32_t below) const {
  const int32_t i = top_ - below;
  return i >= 0 && i <= top_ ? pointers_[static_cast<size_t>(i)] : nullptr;
}

void ValueStack::DestroyValues() {
  for (auto& slot : slots_) slot.Destroy();
}

}  // namespace interp
