/*
 * Records a computation for reverse-mode differentiation and sweeps it backwards into a gradient.
 * The operation helpers take a value and its local partials from the derivative rules and store
 * them in a slot from Append, on one flat tape or in the block of the current node. Operands are
 * named by reference: positive for an earlier entry, negative for a variable, 0 for none. The
 * sweeps reuse the value fields as adjoints, so recorded values are lost once a sweep starts.
 * Storage must be prepared by AllocateAdjointTape or PrepareAdjointNodeStorage before recording.
 */
#include "interp/values/adjoint_entry.h"

#include <algorithm>
#include <limits>
#include <new>

#include "interp/values/derivative_family.h"
#include "interp/values/derivative_rules.h"
#include "interp/values/derivative_state.h"
#include "interp/values/derivative_arrays.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

InterpreterContext* ContextOf(const AdjointEntry& x) { return PayloadContext(x); }

// Counts the next entry of the current block (a node's, or the flat tape) and answers it. The
// flat tape grows past the measured capacity; a node block holds what the counting pass measured
// for its node, and a node that appends more records error 37, so that the evaluator falls back to
// finite differences for the function. Null when nothing can be appended.
AdjointEntry* Append(InterpreterContext* ctx) {
  DerivativeState& d = Derivatives(ctx);
  // Slots count from 1, because reference 0 means "no operand"; slot 0 is never handed out.
  const int32_t next = ctx->tapeLength + 1;
  if (d.nodeMode) {
    AdjointBlock* block = d.currentBlock;
    // A block cannot grow: its entries own a fixed run of consecutive references, and the next
    // block's run starts right behind it.
    if (!block || next > block->Capacity()) {
      RecordError(ctx, kInterpMissingCountingPass, L"node block full", ctx->currentCell);
      return nullptr;
    }
    if (next == 1) block->terms.clear();  // a new recording of the node
    // The block keeps its own length because tapeLength is reset for the next node, while the node
    // sweep still needs to know how much each node recorded.
    ctx->tapeLength = block->length = next;
    return &block->entries[static_cast<size_t>(next)];
  }
  // Setting tapeLength to 0 is enough to restart a recording, since the old terms are dropped here
  // on the first append.
  if (next == 1) d.adjointTerms.clear();  // a new recording
  if (d.adjointTape.empty() || next < 1) {
    RecordError(ctx, kInterpMissingCountingPass, L"no adjoint tape", ctx->currentCell);
    return nullptr;
  }
  if (static_cast<size_t>(next) >= d.adjointTape.size()) {
    try {
      const size_t old = d.adjointTape.size();
      // Grows by half, but by at least 16 slots: 101 becomes 151, and 9 becomes 25. Resizing may
      // move the tape, so pointers from earlier calls must not be kept; entries refer to each
      // other by number.
      d.adjointTape.resize(old + std::max<size_t>(old / 2, 16));
      // New slots need their own number and context, as AllocateAdjointTape gave the earlier ones;
      // Record does not set own.
      for (size_t k = old; k < d.adjointTape.size(); ++k) {
        d.adjointTape[k].own = static_cast<int32_t>(k);
        d.adjointTape[k].context = ctx;
      }
    } catch (const std::bad_alloc&) {
      RecordError(ctx, kInterpMissingCountingPass, L"adjoint tape full", ctx->currentCell);
      return nullptr;
    }
  }
  ctx->tapeLength = next;
  return &d.adjointTape[static_cast<size_t>(next)];
}

// Fills a slot and returns a copy of it. The copy carries the slot's own number, by which later
// operations name it as an operand. A partial whose reference is 0 is stored as 0.
AdjointEntry Record(InterpreterContext* ctx, const LocalPartials& p, int32_t r1, double p1, int32_t r2, double p2) {
  AdjointEntry* e = Append(ctx);
  AdjointEntry local;
  if (!e) e = &local;  // the value still flows on; the recorded error fails the derivative
  e->value = p.value;
  e->partial1 = r1 ? p1 : 0.0;
  e->partial2 = r2 ? p2 : 0.0;
  e->operand1 = r1;
  e->operand2 = r2;
  // Slots are reused between recordings, so an old term range must be cleared; a termCount of 0
  // makes the sweep use the two operands.
  e->termFirst = e->termCount = 0;
  e->context = ctx;
  return *e;
}

// The term list of the block or tape that entries are appended to now.
std::vector<AdjointTerm>& CurrentTerms(InterpreterContext* ctx) {
  // The choice must agree with Append, because termFirst is an offset into the list that belongs
  // to the entry's own block or tape.
  DerivativeState& d = Derivatives(ctx);
  return d.nodeMode && d.currentBlock ? d.currentBlock->terms : d.adjointTerms;
}

// Nothing is appended on an error; the caller gets the named operand back, so evaluation can
// continue with an existing entry.
AdjointEntry Fail(InterpreterContext* ctx, int32_t error, const AdjointEntry& named) {
  RecordError(ctx, error, {}, ctx->currentCell);
  return named;
}

}  // namespace

// With both partials at 0 a finite adjoint passes nothing on to the two operands. The entry keeps
// its own number and its references.
void AdjointEntry::SetConstant(double c) {
  value = c;
  partial1 = partial2 = 0.0;
}

// Recorded as 0 - x, so a negation takes a slot like any other operation.
AdjointEntry AdjointEntry::Negate() const { return AdjointRealBinary(kOpSubtract, 0.0, *this); }

// The rule is evaluated at x's recorded value before a slot is taken, so a domain error leaves the
// tape unchanged.
AdjointEntry AdjointUnary(int32_t op, const AdjointEntry& x) {
  InterpreterContext* ctx = ContextOf(x);
  const LocalPartials p = UnaryPartials(op, x.value);
  if (p.error) return Fail(ctx, p.error, x);
  return Record(ctx, p, x.own, p.fx, 0, 0.0);
}

// For x = 3 and y = 5, multiplication records the value 15 with partials 5 toward x and 3 toward
// y. The context comes from x alone, so both operands must belong to the same one.
AdjointEntry AdjointBinary(int32_t op, const AdjointEntry& x, const AdjointEntry& y) {
  InterpreterContext* ctx = ContextOf(x);
  const LocalPartials p = BinaryPartials(op, x.value, y.value, Operands::Both);
  if (p.error) return Fail(ctx, p.error, x);
  return Record(ctx, p, x.own, p.fx, y.own, p.fy);
}

// The constant has no reference, so the second operand is recorded as 0 and the sweep skips it.
AdjointEntry AdjointBinaryReal(int32_t op, const AdjointEntry& x, double c) {
  InterpreterContext* ctx = ContextOf(x);
  const LocalPartials p = BinaryPartials(op, x.value, c, Operands::Left);
  if (p.error) return Fail(ctx, p.error, x);
  return Record(ctx, p, x.own, p.fx, 0, 0.0);
}

// The mirrored case: the first operand is 0 and the partial for y goes into the second place.
AdjointEntry AdjointRealBinary(int32_t op, double c, const AdjointEntry& y) {
  InterpreterContext* ctx = ContextOf(y);
  const LocalPartials p = BinaryPartials(op, c, y.value, Operands::Right);
  if (p.error) return Fail(ctx, p.error, y);
  return Record(ctx, p, 0, 0.0, y.own, p.fy);
}

// Records one entry for a value that depends on any number of operands. They go into the term list
// instead of the two operand fields, which stay 0.
AdjointEntry AdjointSumOfTerms(double value, std::span<const AdjointTerm> terms, InterpreterContext* context) {
  AdjointEntry* e = Append(context);
  AdjointEntry local;
  if (!e) e = &local;  // the value still flows on; the recorded error fails the derivative
  e->value = value;
  e->partial1 = e->partial2 = 0.0;
  e->operand1 = e->operand2 = 0;
  e->termFirst = e->termCount = 0;
  e->context = context;
  // Without a slot no entry could own the terms, so the list is left alone.
  if (e == &local) return local;
  std::vector<AdjointTerm>& list = CurrentTerms(context);
  try {
    // The offset must be read after Append, which empties the list at the first entry of a
    // recording. With 5 terms present and 3 given, one of them with operand 0, termFirst is 5 and
    // termCount becomes 2.
    e->termFirst = static_cast<int32_t>(list.size());
    for (const AdjointTerm& t : terms)
      if (t.operand != 0) list.push_back(t);
    e->termCount = static_cast<int32_t>(list.size()) - e->termFirst;
  } catch (const std::bad_alloc&) {
    // Terms already pushed stay in the list but belong to no entry. With termCount and both
    // operands 0, this entry passes nothing on.
    e->termCount = 0;
    RecordError(context, kInterpNoMemory, {}, context->currentCell);
  }
  return *e;
}

bool AllocateAdjointTape(InterpreterContext* context) {
  DerivativeState& d = Derivatives(context);
  // A negative capacity means that the counting pass has not run; 0 is a valid measurement.
  if (d.tapeCapacity < 0) {
    RecordError(context, kInterpMissingCountingPass, L"tape capacity not measured", nullptr);
    return false;
  }
  if (d.adjointTape.empty()) {
    try {
      // The extra slot covers the unused position 0. It also keeps the tape non-empty for a
      // capacity of 0, which Append needs before it can grow it.
      d.adjointTape.resize(static_cast<size_t>(d.tapeCapacity) + 1);
    } catch (const std::bad_alloc&) {
      RecordError(context, kInterpNoMemory, {}, nullptr);
      return false;
    }
  }
  // Runs for a kept tape as well, so that its slots point to the context given now.
  for (size_t k = 1; k < d.adjointTape.size(); ++k) {
    d.adjointTape[k].own = static_cast<int32_t>(k);
    d.adjointTape[k].context = context;
  }
  return true;
}

bool PrepareAdjointNodeStorage(NodeReverseStorage* node, InterpreterContext* context) {
  DerivativeState& d = Derivatives(context);
  // A block of the right kind with enough room is reused along with its references; otherwise the
  // node gets a new one.
  if (node && node->itemCount > 0 &&
      (node->payloadKind != kKindAdjoint || !node->payload || node->payload->Capacity() < node->itemCount)) {
    const int32_t k = node->itemCount;
    node->ReleasePayload();
    // Compared by subtraction, because adding k first could overflow. References of a released
    // block are not handed out again here, so the counter keeps rising.
    if (d.nextNodeReference > std::numeric_limits<int32_t>::max() - k) {
      RecordError(context, kInterpMissingCountingPass, L"node references exhausted", nullptr);
      return false;
    }
    auto block = std::unique_ptr<AdjointBlock>(new (std::nothrow) AdjointBlock());
    try {
      if (block) block->entries.resize(static_cast<size_t>(k) + 1);
    } catch (const std::bad_alloc&) {
      block.reset();
    }
    if (!block) {
      RecordError(context, kInterpNoMemory, {}, nullptr);
      return false;
    }
    // With nextNodeReference at 11 and k = 4, the slots own references 11 to 14 and the next block
    // starts at 15.
    block->firstReference = d.nextNodeReference;
    d.nextNodeReference += k;
    for (int32_t i = 1; i <= k; ++i) {
      block->entries[static_cast<size_t>(i)].own = block->firstReference + i - 1;
      block->entries[static_cast<size_t>(i)].context = context;
    }
    node->payload = std::move(block);
    node->payloadKind = kKindAdjoint;
  }
  // Node mode is switched on even when there is no block. An append then records an error instead
  // of landing on the flat tape.
  d.nodeMode = true;
  d.currentBlock = node && node->payloadKind == kKindAdjoint ? node->payload.get() : nullptr;
  // Without this, a node that records nothing this time would still offer its previous entries to
  // the sweep.
  if (d.currentBlock) d.currentBlock->length = 0;
  context->tapeLength = 0;
  return true;
}

// Sends later appends back to the flat tape. The block keeps its length and entries for
// AdjointNodeSweep.
void EndAdjointNodeEvaluation(InterpreterContext* context) {
  DerivativeState& d = Derivatives(context);
  d.nodeMode = false;
  d.currentBlock = nullptr;
}

namespace {

// Passes an entry's adjoint a on to its operands: into the entry named by a positive reference
// (found by lookup), or into the gradient at a variable.
// An entry over many operands takes its terms from terms (the list beside its tape), last first.
template <class Lookup>
bool Propagate(const AdjointEntry& e, double a, std::span<double> gradient, int32_t b, double sign, Lookup lookup,
               const std::vector<AdjointTerm>& terms, InterpreterContext* context) {
  auto pass = [&](int32_t r, double partial) {
    if (r == 0) return true;
    if (r > 0) {
      AdjointEntry* target = lookup(r);
      if (!target) {
        RecordError(context, kInterpInvalidOperation, L"invalid adjoint reference", nullptr);
        return false;
      }
      // Added rather than assigned, because several later entries may use the same operand and
      // each contributes a share.
      target->value += partial * a;
      return true;
    }
    // Variable 1 is reference -1: it goes to element 0 with b = 1 and to element 1 with b = 0.
    // Widening before the negation keeps the most negative reference from overflowing.
    const int64_t index = static_cast<int64_t>(-static_cast<int64_t>(r)) - b;
    if (index < 0 || index >= static_cast<int64_t>(gradient.size())) {
      RecordError(context, kInterpInvalidOperation, L"variable outside the gradient", nullptr);
      return false;
    }
    // Contributions are added to what the gradient already holds, so the caller decides whether it
    // starts from zero.
    gradient[static_cast<size_t>(index)] += sign * partial * a;
    return true;
  };
  if (e.termCount > 0) {
    // The whole range is checked once, with the sum taken in size_t so that it cannot overflow
    // int32_t.
    if (e.termFirst < 0 || static_cast<size_t>(e.termFirst) + static_cast<size_t>(e.termCount) > terms.size()) {
      RecordError(context, kInterpInvalidOperation, L"invalid adjoint terms", nullptr);
      return false;
    }
    for (int32_t t = e.termFirst + e.termCount - 1; t >= e.termFirst; --t) {
      const AdjointTerm& term = terms[static_cast<size_t>(t)];
      if (!pass(term.operand, term.partial)) return false;
    }
    return true;
  }
  return pass(e.operand1, e.partial1) && pass(e.operand2, e.partial2);
}

}  // namespace

// Take x * y + x at x = 3, y = 5. Entry 1 holds partials 5 and 3; entry 2 holds 1 toward entry 1
// and 1 toward x. The sweep gives x 1 from entry 2 and 5 from entry 1, so the gradient is 6 for x
// and 3 for y.
bool AdjointSweep(std::span<double> gradient, bool zeroBased, bool subtract, InterpreterContext* context) {
  DerivativeState& d = Derivatives(context);
  const int32_t length = context->tapeLength;
  // An empty recording depends on no variable, so the gradient stays as it is and the call
  // succeeds.
  if (length <= 0) return true;
  if (static_cast<size_t>(length) >= d.adjointTape.size()) {
    RecordError(context, kInterpInvalidOperation, L"sweep past the recording", nullptr);
    return false;
  }
  // Values become adjoints from here on. The partials are not touched, so sweeping again adds the
  // same contributions.
  for (int32_t k = 1; k <= length; ++k) d.adjointTape[static_cast<size_t>(k)].value = 0.0;
  // The last entry is taken as the function's value, whose derivative with respect to itself is 1.
  d.adjointTape[static_cast<size_t>(length)].value = 1.0;
  // Going backwards ensures that all users of entry k have added their share before its adjoint is
  // passed on.
  for (int32_t k = length; k >= 1; --k) {
    const AdjointEntry& e = d.adjointTape[static_cast<size_t>(k)];
    // Operands precede their users on the tape.
    auto lookup = [&](int32_t r) -> AdjointEntry* { return r < k ? &d.adjointTape[static_cast<size_t>(r)] : nullptr; };
    // The sign is applied at the gradient and not between entries. A failure here can leave the
    // gradient partly updated.
    if (!Propagate(e, e.value, gradient, zeroBased ? 1 : 0, subtract ? -1.0 : 1.0, lookup, d.adjointTerms, context))
      return false;
  }
  return true;
}

// The same sweep over separate node blocks. The nodes must be listed in the order they were
// evaluated, since both the seed and the backward walk depend on it.
bool AdjointNodeSweep(std::span<NodeReverseStorage* const> nodes, std::span<double> gradient, bool zeroBased,
                      bool subtract, InterpreterContext* context) {
  DerivativeState& d = Derivatives(context);
  auto& blocks = d.sweepBlocks;
  blocks.clear();
  AdjointBlock* seed = nullptr;
  for (NodeReverseStorage* node : nodes) {
    if (!node || node->payloadKind != kKindAdjoint || !node->payload) continue;
    AdjointBlock* block = node->payload.get();
    // All blocks are cleared before propagation begins, because an entry may add to the adjoint of
    // an entry in another block.
    for (int32_t i = 1; i <= block->length; ++i) block->entries[static_cast<size_t>(i)].value = 0.0;
    // Overwritten by each non-empty block, so the last one in node order remains.
    if (block->length > 0) seed = block;
    try {
      blocks.push_back(block);
    } catch (const std::bad_alloc&) {
      RecordError(context, kInterpNoMemory, {}, nullptr);
      return false;
    }
  }
  // The function's value is the last entry appended on this side.
  if (!seed) return true;
  seed->entries[static_cast<size_t>(seed->length)].value = 1.0;
  // The lookup searches by reference, and node order need not match it: a node whose block was
  // replaced has higher references than nodes after it that kept theirs.
  std::sort(blocks.begin(), blocks.end(),
            [](const AdjointBlock* a, const AdjointBlock* b) { return a->firstReference < b->firstReference; });
  auto lookup = [&](int32_t r) -> AdjointEntry* {
    // Finds the first block that starts beyond r; the one before it is the candidate. With blocks
    // starting at 1, 11 and 15, r = 12 selects the second and i = 2.
    auto it = std::upper_bound(blocks.begin(), blocks.end(), r,
                               [](int32_t ref, const AdjointBlock* b) { return ref < b->firstReference; });
    if (it == blocks.begin()) return nullptr;
    const AdjointBlock* block = *(it - 1);
    const int32_t i = r - block->firstReference + 1;
    // Rejects references that fall in a gap between the swept blocks or on a slot not filled in
    // the current recording.
    if (i < 1 || i > block->length) return nullptr;
    return const_cast<AdjointEntry*>(&block->entries[static_cast<size_t>(i)]);
  };
  // Nodes and their entries are walked backwards, so an adjoint is complete when it is passed on.
  // The lookup does not check that an operand precedes its user; that rests on the order of nodes.
  for (auto n = nodes.rbegin(); n != nodes.rend(); ++n) {
    NodeReverseStorage* node = *n;
    if (!node || node->payloadKind != kKindAdjoint || !node->payload) continue;
    const AdjointBlock& block = *node->payload;
    for (int32_t k = block.length; k >= 1; --k) {
      const AdjointEntry& e = block.entries[static_cast<size_t>(k)];
      // Term offsets are relative to the block's own list, not to the flat tape's.
      if (!Propagate(e, e.value, gradient, zeroBased ? 1 : 0, subtract ? -1.0 : 1.0, lookup, block.terms, context))
        return false;
    }
  }
  return true;
}

// In these wrappers Real stands on the side of the constant: AdjointRealSub(2, y) is 2 - y, while
// AdjointSubReal(x, 2) is x - 2. Swapping the forms changes the result for subtraction, division
// and power.
AdjointEntry AdjointSub(const AdjointEntry& x, const AdjointEntry& y) { return AdjointBinary(kOpSubtract, x, y); }
AdjointEntry AdjointRealSub(double c, const AdjointEntry& y) { return AdjointRealBinary(kOpSubtract, c, y); }
AdjointEntry AdjointSubReal(const AdjointEntry& x, double c) { return AdjointBinaryReal(kOpSubtract, x, c); }
AdjointEntry AdjointAdd(const AdjointEntry& x, const AdjointEntry& y) { return AdjointBinary(kOpAdd, x, y); }
AdjointEntry AdjointRealAdd(double c, const AdjointEntry& y) { return AdjointRealBinary(kOpAdd, c, y); }
AdjointEntry AdjointAddReal(const AdjointEntry& x, double c) { return AdjointBinaryReal(kOpAdd, x, c); }
AdjointEntry AdjointMul(const AdjointEntry& x, const AdjointEntry& y) { return AdjointBinary(kOpMultiply, x, y); }
AdjointEntry AdjointRealMul(double c, const AdjointEntry& y) { return AdjointRealBinary(kOpMultiply, c, y); }
AdjointEntry AdjointMulReal(const AdjointEntry& x, double c) { return AdjointBinaryReal(kOpMultiply, x, c); }
AdjointEntry AdjointDiv(const AdjointEntry& x, const AdjointEntry& y) { return AdjointBinary(kOpDivide, x, y); }
AdjointEntry AdjointRealDiv(double c, const AdjointEntry& y) { return AdjointRealBinary(kOpDivide, c, y); }
AdjointEntry AdjointDivReal(const AdjointEntry& x, double c) { return AdjointBinaryReal(kOpDivide, x, c); }
AdjointEntry AdjointMax(const AdjointEntry& x, const AdjointEntry& y) { return AdjointBinary(kOpMax, x, y); }
AdjointEntry AdjointRealMax(double c, const AdjointEntry& y) { return AdjointRealBinary(kOpMax, c, y); }
AdjointEntry AdjointMaxReal(const AdjointEntry& x, double c) { return AdjointBinaryReal(kOpMax, x, c); }
AdjointEntry AdjointMin(const AdjointEntry& x, const AdjointEntry& y) { return AdjointBinary(kOpMin, x, y); }
AdjointEntry AdjointRealMin(double c, const AdjointEntry& y) { return AdjointRealBinary(kOpMin, c, y); }
AdjointEntry AdjointMinReal(const AdjointEntry& x, double c) { return AdjointBinaryReal(kOpMin, x, c); }
AdjointEntry AdjointPow(const AdjointEntry& x, const AdjointEntry& y) { return AdjointBinary(kOpPower, x, y); }
AdjointEntry AdjointRealPow(double c, const AdjointEntry& y) { return AdjointRealBinary(kOpPower, c, y); }
AdjointEntry AdjointPowReal(const AdjointEntry& x, double c) { return AdjointBinaryReal(kOpPower, x, c); }
AdjointEntry AdjointAbs(const AdjointEntry& x) { return AdjointUnary(kOpAbs, x); }
AdjointEntry AdjointAcos(const AdjointEntry& x) { return AdjointUnary(kOpAcos, x); }
AdjointEntry AdjointAsin(const AdjointEntry& x) { return AdjointUnary(kOpAsin, x); }
AdjointEntry AdjointAtan(const AdjointEntry& x) { return AdjointUnary(kOpAtan, x); }
AdjointEntry AdjointCos(const AdjointEntry& x) { return AdjointUnary(kOpCos, x); }
AdjointEntry AdjointCosh(const AdjointEntry& x) { return AdjointUnary(kOpCosh, x); }
AdjointEntry AdjointExp(const AdjointEntry& x) { return AdjointUnary(kOpExp, x); }
AdjointEntry AdjointLn(const AdjointEntry& x) { return AdjointUnary(kOpLn, x); }
AdjointEntry AdjointSign(const AdjointEntry& x) { return AdjointUnary(kOpSign, x); }
AdjointEntry AdjointSin(const AdjointEntry& x) { return AdjointUnary(kOpSin, x); }
AdjointEntry AdjointSinh(const AdjointEntry& x) { return AdjointUnary(kOpSinh, x); }
AdjointEntry AdjointSquare(const AdjointEntry& x) { return AdjointUnary(kOpSquare, x); }
AdjointEntry AdjointSqrt(const AdjointEntry& x) { return AdjointUnary(kOpSqrt, x); }
AdjointEntry AdjointTan(const AdjointEntry& x) { return AdjointUnary(kOpTan, x); }
AdjointEntry AdjointTanh(const AdjointEntry& x) { return AdjointUnary(kOpTanh, x); }

const KindFamily* AdjointFamily() {
  // Built on the first call and shared by all later ones; the pointer stays valid until program
  // exit and must not be deleted.
  static const DerivativeKind<AdjointEntry, kKindAdjoint, AdjointBinary, AdjointBinaryReal, AdjointRealBinary> family;
  return &family;
}

}  // namespace interp
