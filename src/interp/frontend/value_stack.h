// The operand stack of the byte-code evaluator: 256 reusable values with a movable pointer per slot,
// so that a node's value can stand on the stack without being copied. A push beyond 256 values
// records error 27, a pop of an empty stack error 28; the evaluation goes on and its caller
// discards the result.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "interp/values/typed_value.h"

namespace interp {

class ValueStack {
 public:
  static constexpr int32_t kCapacity = 256;

  ValueStack();
  void Bind(InterpreterContext* context);
  // Slot pointers back to their own slots, empty (values kept for reuse).
  void Reset();
  // A deep copy of value onto the stack.
  void PushValue(const TypedValue& value);
  void PushString(std::wstring_view text);
  // Puts value on the stack without a copy: the next slot and value trade contents, so value takes
  // the slot's old allocations back for its next use. Neither keeps a cell reference or binding.
  void PushExchange(TypedValue& value);
  // Moves value onto the stack: the next slot's old contents are released and value is left
  // empty. Neither keeps a cell reference or binding.
  void PushTaken(TypedValue& value);
  // Points the next slot at value itself (not copied); it must outlive the stack's use of it.
  void PushReference(const TypedValue& value);
  TypedValue* Pop();
  // The value i places below the top (0 the top), without popping.
  const TypedValue* Peek(int32_t below) const;
  void DestroyValues();

  int32_t top() const { return top_; }
  int32_t peak() const { return peak_; }
  int32_t dependencyPeak(int32_t slot) const { return dependencyPeaks_[static_cast<size_t>(slot)]; }

 private:
  bool Grow();
  std::array<TypedValue, kCapacity> slots_;
  std::array<TypedValue*, kCapacity> pointers_{};
  std::array<int32_t, kCapacity> dependencyPeaks_{};
  int32_t top_ = -1;
  int32_t peak_ = -1;
  InterpreterContext* context_ = nullptr;
};

}  // namespace interp
