/*
 * Records interval operations on a tape and runs it backwards to enclose a gradient. A Prepare
 * function first makes a block current and sets the tape length to 0; each operator then computes
 * its value and partials and appends them through Record. The returned copy carries the entry's
 * own reference, which later operations store as their operand. IntervalAdjointSweep follows these
 * references from the last entry down to the variables. The current block and the tape length are
 * shared through the context, so a recording has to be swept before another Prepare call replaces
 * them.
 */
#include "interp/values/interval_adjoint_entry.h"

#include <limits>
#include <new>

#include "interp/values/derivative_family.h"
#include "interp/values/derivative_arrays.h"
#include "interp/values/error_codes.h"
#include "interp/values/interval_partials.h"
#include "interp/values/interval_state.h"
#include "interp/values/op_codes.h"

namespace interp {

namespace {

const Interval kZero{0, 0};

InterpreterContext* ContextOf(const IntervalAdjointEntry& x) { return PayloadContext(x); }

bool InitialiseEntries(IntervalAdjointBlock& block, size_t from, InterpreterContext* context) {
  for (size_t i = from; i < block.entries.size(); ++i) {
    IntervalAdjointEntry& e = block.entries[i];
    // Entry 0 keeps the reference 0, which stands for no operand. With firstReference 21, entry 3
    // gets 23.
    if (i == 0) continue;
    e.own = block.firstReference + static_cast<int32_t>(i) - 1;
    e.context = context;
  }
  return true;
}

// The next entry of the current block, counted. Past the block's capacity the whole-formula block
// grows; a node block (or no block) records error 37 and answers null.
IntervalAdjointEntry* Append(InterpreterContext* ctx) {
  IntervalState& s = Intervals(ctx);
  IntervalAdjointBlock* block = s.currentBlock;
  const int32_t next = ctx->tapeLength + 1;
  if (!block || next < 1) {
    RecordError(ctx, kInterpMissingCountingPass, L"no interval adjoint block", ctx->currentCell);
    return nullptr;
  }
  if (next > block->Capacity()) {
    if (!block->grows) {
      RecordError(ctx, kInterpMissingCountingPass, L"interval adjoint block full", ctx->currentCell);
      return nullptr;
    }
    const size_t old = block->entries.size();
    try {
      // For next = 5 this makes 10 elements, a capacity of 9. Growth can move the entries, so
      // pointers to earlier ones do not survive an append.
      block->entries.resize(static_cast<size_t>(next) * 2);
    } catch (const std::bad_alloc&) {
      RecordError(ctx, kInterpMissingCountingPass, L"interval adjoint block full", ctx->currentCell);
      return nullptr;
    }
    InitialiseEntries(*block, old, ctx);
  }
  // The length advances only once the entry exists, so a failed append leaves the recording as it
  // was.
  ctx->tapeLength = next;
  return &block->entries[static_cast<size_t>(next)];
}

IntervalAdjointEntry Record(const IntervalAdjointEntry& lead, const IntervalPartials& p, int32_t r1, int32_t r2) {
  InterpreterContext* ctx = ContextOf(lead);
  IntervalAdjointEntry* e = Append(ctx);
  if (!e) {
    IntervalAdjointEntry failed = lead;
    // The references become 0, so operations on this NaN do not point at an entry that was never
    // recorded.
    failed.SetIndependentConstant(std::numeric_limits<double>::quiet_NaN());
    return failed;
  }
  e->operand1 = r1;
  e->operand2 = r2;
  if (p.error) {
    RecordError(ctx, p.error, p.name ? p.name : L"", nullptr);
    // SetConstant leaves the references alone: the failed entry stays on the tape with value NaN,
    // and its zero partials overwrite those of an earlier recording in a reused block.
    e->SetConstant(std::numeric_limits<double>::quiet_NaN());
    return *e;
  }
  e->value = p.value;
  e->partial1 = r1 ? p.fx : kZero;
  e->partial2 = r2 ? p.fy : kZero;
  return *e;
}

}  // namespace

void IntervalAdjointEntry::SetConstant(double c) {
  value = Interval{c, c};
  partial1 = partial2 = kZero;
}

// Recorded as 0 - x, so a negation takes one tape entry and counts towards a node block's
// capacity.
IntervalAdjointEntry IntervalAdjointEntry::Negate() const {
  return IntervalAdjointRealBinary(kOpSubtract, 0.0, *this);
}

bool PrepareIntervalAdjointNodeStorage(IntervalAdjointNodeStorage* node, InterpreterContext* context) {
  IntervalState& s = Intervals(context);
  if (node && node->payloadKind != kKindIntervalAdjoint && node->itemCount > 0) {
    auto block = std::unique_ptr<IntervalAdjointBlock>(new (std::nothrow) IntervalAdjointBlock());
    try {
      if (block) block->entries.resize(static_cast<size_t>(node->itemCount) + 1);
    } catch (const std::bad_alloc&) {
      block.reset();
    }
    if (!block) {
      RecordError(context, kInterpNoMemory, {}, nullptr);
      return false;
    }
    // Reserves a range of references for this block: with the counter at 21 and an item count of
    // 5, its entries get 21 to 25 and the next block starts at 26.
    block->firstReference = s.nextNodeReference;
    s.nextNodeReference += node->itemCount;
    InitialiseEntries(*block, 0, context);
    // The old payload goes only after the new block is complete, so running out of memory leaves
    // the node unchanged.
    node->ReleasePayload();
    node->payload = std::move(block);
    node->payloadKind = kKindIntervalAdjoint;
  }
  s.currentBlock = node ? node->payload.get() : nullptr;
  context->tapeLength = 0;
  return true;
}

bool PrepareIntervalAdjointFormula(InterpreterContext* context, int32_t capacity) {
  IntervalState& s = Intervals(context);
  IntervalAdjointBlock& block = s.formulaBlock;
  block.grows = true;
  // Starting at 1 makes an entry's reference equal to its index in this block.
  block.firstReference = 1;
  // An empty block has capacity -1, so even a request for 0 creates the unused entry 0.
  if (block.Capacity() < capacity) {
    const size_t old = block.entries.size();
    try {
      block.entries.resize(static_cast<size_t>(capacity < 0 ? 0 : capacity) + 1);
    } catch (const std::bad_alloc&) {
      RecordError(context, kInterpNoMemory, {}, nullptr);
      return false;
    }
    InitialiseEntries(block, old, context);
  }
  s.currentBlock = &block;
  context->tapeLength = 0;
  return true;
}

bool IntervalAdjointSweep(std::span<Interval> gradient, bool zeroBased, bool subtract, InterpreterContext* context) {
  IntervalState& s = Intervals(context);
  const IntervalAdjointBlock* block = s.currentBlock;
  const int32_t length = context->tapeLength;
  // A formula that is a bare variable or constant records no entry, so the sweep leaves the
  // gradient untouched.
  if (length <= 0) return true;
  if (!block || length > block->Capacity()) {
    RecordError(context, kInterpInvalidOperation, L"sweep past the recording", nullptr);
    return false;
  }
  try {
    s.sweepAdjoints.assign(static_cast<size_t>(length) + 1, kZero);
  } catch (const std::bad_alloc&) {
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  const int32_t b = zeroBased ? 1 : 0;
  // The last entry has to be the formula's result, as its derivative by itself is 1.
  s.sweepAdjoints[static_cast<size_t>(length)] = Interval{1, 1};
  // Operands lie before the entries that use them, so going downwards an adjoint has received its
  // full sum by the time it is passed on.
  for (int32_t k = length; k >= 1; --k) {
    const IntervalAdjointEntry& e = block->entries[static_cast<size_t>(k)];
    const Interval a = s.sweepAdjoints[static_cast<size_t>(k)];
    // Contributions accumulate: if both operands are variable 1 with partials [2, 3] and the
    // adjoint is [1, 1], that variable receives [2, 3] twice, [4, 6] in all.
    for (const auto& [r, partial] : {std::pair{e.operand1, e.partial1}, std::pair{e.operand2, e.partial2}}) {
      if (r == 0) continue;
      const Interval c = IntervalMul(partial, a);
      if (r > 0) {
        const int32_t i = r - block->firstReference + 1;
        // An index at or above k would add to an adjoint that has already been used. On this
        // failure, contributions made so far stay in gradient.
        if (i < 1 || i >= k) {
          RecordError(context, kInterpInvalidOperation, L"invalid tape reference", nullptr);
          return false;
        }
        s.sweepAdjoints[static_cast<size_t>(i)].AddInPlace(c);
      } else {
        // Variable 3 has the reference -3 and goes to slot 2 when zeroBased, else to slot 3.
        const int64_t slot = static_cast<int64_t>(-r) - b;
        if (slot < 0 || slot >= static_cast<int64_t>(gradient.size())) {
          RecordError(context, kInterpInvalidOperation, L"invalid variable reference", nullptr);
          return false;
        }
        if (subtract)
          gradient[static_cast<size_t>(slot)].SubInPlace(c);
        else
          gradient[static_cast<size_t>(slot)].AddInPlace(c);
      }
    }
  }
  return true;
}

IntervalAdjointEntry IntervalAdjointUnary(int32_t op, const IntervalAdjointEntry& x) {
  // Works on a copy, so that a change to the argument cannot reach x.
  Interval u = x.value;
  return Record(x, IntervalUnaryPartials(op, u), x.own, 0);
}

IntervalAdjointEntry IntervalAdjointBinary(int32_t op, const IntervalAdjointEntry& x, const IntervalAdjointEntry& y) {
  Interval u = x.value, v = y.value;
  // An operand with reference 0 is a constant and needs no partial. Two constants count as Both
  // and are still recorded.
  const Operands which = y.own == 0 && x.own != 0   ? Operands::Left
                         : x.own == 0 && y.own != 0 ? Operands::Right
                                                    : Operands::Both;
  // The lead supplies the context, and the constant y only leads when x has a reference: with
  // references 0 and -2 for x and y, y leads.
  return Record(x.own != 0 || y.own == 0 ? x : y, IntervalBinaryPartials(op, u, v, which), x.own, y.own);
}

IntervalAdjointEntry IntervalAdjointBinaryReal(int32_t op, const IntervalAdjointEntry& x, double c) {
  // The real becomes the point interval [c, c] with reference 0, so the sweep passes nothing back
  // to it.
  Interval u = x.value, v{c, c};
  return Record(x, IntervalBinaryPartials(op, u, v, Operands::Left), x.own, 0);
}

IntervalAdjointEntry IntervalAdjointRealBinary(int32_t op, double c, const IntervalAdjointEntry& y) {
  Interval u{c, c}, v = y.value;
  return Record(y, IntervalBinaryPartials(op, u, v, Operands::Right), 0, y.own);
}

const KindFamily* IntervalAdjointFamily() {
  // One instance, built on the first call, serves all callers.
  static const DerivativeKind<IntervalAdjointEntry, kKindIntervalAdjoint, IntervalAdjointBinary,
                              IntervalAdjointBinaryReal, IntervalAdjointRealBinary>
      family;
  return &family;
}

}  // namespace interp
