// Kind 10: the interval counterpart of the adjoint entries. Every operation appends one entry (its
// interval result, the interval enclosures of its partials by its at most two operands, and their
// references) to the current block and hands back a copy of it; a reverse sweep over a block then
// encloses the gradient of the formula over the variables' boxes.
//
// Blocks: a cell node keeps its own block between evaluations (PrepareIntervalAdjointNodeStorage,
// sized by the node's item count; an append past it records error 37), and a formula evaluated
// without per-node storage uses the context's whole-formula block, which grows as needed.
//
// References: 0 none (a constant), -j decision variable j, positive an entry (in the whole-formula
// block its index; in node blocks a number unique across the blocks of the context).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "interp/values/interval_arithmetic.h"
#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

struct IntervalAdjointEntry : ValuePayload {
  Interval value;
  Interval partial1;
  Interval partial2;
  int32_t operand1 = 0;
  int32_t operand2 = 0;
  int32_t own = 0;
  InterpreterContext* context = nullptr;

  IntervalAdjointEntry() = default;
  IntervalAdjointEntry(const IntervalAdjointEntry&) = default;
  IntervalAdjointEntry& operator=(const IntervalAdjointEntry&) = default;

  static constexpr int32_t count = 0;

  // Value [c, c], partials 0; references and context stay.
  void SetConstant(double c);
  void SetIndependentConstant(double c) {
    SetConstant(c);
    operand1 = operand2 = own = 0;
  }
  // Decision variable j over its interval: own reference -j.
  void SetVariable(int32_t j, const Interval& interval) {
    SetIndependentConstant(0);
    value = interval;
    own = -j;
  }
  bool CopyFrom(const IntervalAdjointEntry& source) {
    *this = source;
    return true;
  }
  bool Resize(int32_t, InterpreterContext* ctx) {
    context = ctx;
    return true;
  }
  IntervalAdjointEntry Negate() const;
};

const KindFamily* IntervalAdjointFamily();

struct IntervalAdjointBlock {
  std::vector<IntervalAdjointEntry> entries;  // [1..k]; entry 0 never written
  int32_t firstReference = 1;                 // entry i has reference firstReference + i - 1
  bool grows = false;                         // the whole-formula block grows past its capacity
  int32_t Capacity() const { return static_cast<int32_t>(entries.size()) - 1; }
};

// The interval reverse storage of one cell node: the kind its block was made for (10), the item
// count the counting pass measured for it, and the block.
struct IntervalAdjointNodeStorage {
  int32_t payloadKind = 0;
  int32_t itemCount = 0;
  std::unique_ptr<IntervalAdjointBlock> payload;
  void ReleasePayload() {
    payload.reset();
    payloadKind = 0;
  }
};

// Makes the node's block for its item count unless it already has one of kind 10 (kept whatever
// the count), and makes it the current block with the length 0. A null node leaves no block, so
// that appends record error 37. No memory: error 2, false, the context unchanged.
bool PrepareIntervalAdjointNodeStorage(IntervalAdjointNodeStorage* node, InterpreterContext* context);
// Makes the whole-formula block current (sized for capacity entries, growing as needed), length 0.
bool PrepareIntervalAdjointFormula(InterpreterContext* context, int32_t capacity);

// Reverse sweep of the current block's recording, from its last entry, into gradient (variable j at
// index j - 1 when zeroBased, else j); adds, or subtracts when subtract is set. A reference outside
// the recording or the array records error 33 and answers false.
bool IntervalAdjointSweep(std::span<Interval> gradient, bool zeroBased, bool subtract, InterpreterContext* context);

IntervalAdjointEntry IntervalAdjointUnary(int32_t op, const IntervalAdjointEntry& x);
IntervalAdjointEntry IntervalAdjointBinary(int32_t op, const IntervalAdjointEntry& x, const IntervalAdjointEntry& y);
IntervalAdjointEntry IntervalAdjointBinaryReal(int32_t op, const IntervalAdjointEntry& x, double c);
IntervalAdjointEntry IntervalAdjointRealBinary(int32_t op, double c, const IntervalAdjointEntry& y);

}  // namespace interp
