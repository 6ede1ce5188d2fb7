// The per-variable arrays of the derivative payloads (gradients, Hessians, their interval forms,
// affine coefficients) and the recorded item tapes of the gradient and interval-gradient kinds:
// one sizing rule and one growth rule for all of them.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

// Sizes a payload for n variables: the vector [1..n] and, when matrix is given, the (n + 1) x (n + 1)
// matrix, both zeroed when made; arrays that are large enough are kept with their contents. No
// memory: error 2, count and capacity 0, false.
template <class T>
bool ResizeDerivativeArrays(std::unique_ptr<T[]>& vector, std::unique_ptr<T[]>* matrix, int32_t& count,
                            int32_t& capacity, int32_t n, InterpreterContext* context) {
  if (n < 0) n = 0;
  if (capacity < n || !vector || (matrix && !*matrix)) {
    const size_t side = static_cast<size_t>(n) + 1;
    vector.reset(new (std::nothrow) T[side]());
    if (matrix) matrix->reset(vector ? new (std::nothrow) T[side * side]() : nullptr);
    if (!vector || (matrix && !*matrix)) {
      vector.reset();
      count = capacity = 0;
      RecordError(context, kInterpNoMemory, {}, nullptr);
      return false;
    }
    capacity = n;
  }
  count = n;
  return true;
}

// The context a payload records into; a payload that has none records into a context of its own.
template <class P>
InterpreterContext* PayloadContext(const P& x) {
  if (x.context) return x.context;
  static InterpreterContext orphans;
  return &orphans;
}

// Copies the value, the vector [1..count] and the matrix entries (i, j) in 1..count of a sized
// payload from a source of the same count (the Hessian kinds).
template <class P>
void CopyDenseEntries(P& target, const P& source) {
  target.value = source.value;
  for (int32_t i = 1; i <= target.count; ++i) {
    target.gradient[i] = source.gradient[i];
    for (int32_t j = 1; j <= target.count; ++j) target.H(i, j) = source.H(i, j);
  }
}

// The items of a recorded tape, 1 .. Capacity() (item 0 is never recorded into), held one by one so
// that a result handed out keeps its address when the tape grows. An item has a forward and an
// adjoint record, each with a tape reference and Resize (n, context).
template <class Item>
class ItemTape {
 public:
  std::vector<std::unique_ptr<Item>> items;
  int32_t variableCount = 0;

  bool Allocated() const { return !items.empty(); }
  int32_t Capacity() const { return items.empty() ? 0 : static_cast<int32_t>(items.size()) - 1; }

  // Adds count items sized for n variables whose records name their item; false on no memory.
  bool AddItems(int32_t count, int32_t n, InterpreterContext* context) {
    try {
      items.reserve(items.size() + static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) {
        auto item = std::make_unique<Item>();
        const auto own = static_cast<int32_t>(items.size());
        item->forward.tapeReference = item->adjoint.tapeReference = own;
        if (own > 0 && (!item->forward.Resize(n, context) || !item->adjoint.Resize(n, context))) return false;
        items.push_back(std::move(item));
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Counts the next item and answers it, sized for n variables. Past the capacity the tape grows
  // (the counting pass measured an upper bound that a re-evaluation may exceed); when it cannot (no
  // tape allocated, no memory) error 37 is recorded and the answer is null.
  Item* Append(InterpreterContext* context, int32_t n) {
    const int32_t next = context->tapeLength + 1;
    if (!Allocated() || next < 1) {
      RecordError(context, kInterpMissingCountingPass, L"no tape", context->currentCell);
      return nullptr;
    }
    if (next > Capacity() && !AddItems(next > 1024 ? next / 2 : next, variableCount, context)) {
      RecordError(context, kInterpMissingCountingPass, L"tape full", context->currentCell);
      return nullptr;
    }
    Item* item = items[static_cast<size_t>(next)].get();
    if (item->forward.count != n && !item->forward.Resize(n, context)) return nullptr;
    context->tapeLength = next;
    return item;
  }

  // Starts a sweep of items length .. 1: every adjoint record sized for n and zero, the last one's
  // value 1. False when memory runs out (error 2).
  bool ResetAdjoints(int32_t length, int32_t n, InterpreterContext* context) {
    for (int32_t k = length; k >= 1; --k) {
      auto& z = items[static_cast<size_t>(k)]->adjoint;
      if (z.count != n && !z.Resize(n, context)) return false;
      z.SetConstant(k == length ? 1.0 : 0.0);
    }
    return true;
  }

  // Makes the tape of capacity items when there is none, then clears every item's recording and
  // sizes its records for n variables. No memory: error 2, false.
  bool Prepare(int32_t capacity, int32_t n, InterpreterContext* context) {
    variableCount = n;
    if (!Allocated() && !AddItems(capacity + 1, n, context)) {
      items.clear();
      RecordError(context, kInterpNoMemory, {}, nullptr);
      return false;
    }
    for (size_t k = 1; k < items.size(); ++k) {
      Item& item = *items[k];
      item.opCode = 0;
      item.constant = {};
      item.operand1 = item.operand2 = 0;
      item.forward.tapeReference = item.adjoint.tapeReference = static_cast<int32_t>(k);
      if (!item.forward.Resize(n, context) || !item.adjoint.Resize(n, context)) return false;
    }
    return true;
  }
};

}  // namespace interp
