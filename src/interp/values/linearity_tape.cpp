/*
 * Records which operands each operation reads and how strongly it depends on them, then derives
 * from that how a result depends on each decision variable. Operations go through AppendEntry,
 * which takes the next entry from the context's tape, and the value in the slot then stands for
 * that entry. LinearityTape::Allocate must have run first, or an operation records an error and
 * yields #VALUE!. LinearityBackwardPass later walks the tape from the result to the variables and
 * notes the cell where a variable first reached its class. Tape, tape length and first-cell table
 * live in the context.
 */
#include "interp/values/linearity_tape.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/families/linearity.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/kind_family.h"
#include "interp/values/operand_rules.h"
#include "interp/values/structure_merges.h"

namespace interp {

namespace {

constexpr int32_t kModeLinearity = 15;
// Smallest capacity a growing tape gets: one allocated for 0 operations goes straight to 64 on its
// first append, not to 1.
constexpr int32_t kMinimumGrowth = 64;

}  // namespace

// The own reference is copied too, so a copied value still stands for the same tape entry or
// variable, and copying adds nothing to the tape.
void LinearityEntry::Assign(const LinearityEntry& source) {
  accumulatedClass = source.accumulatedClass;
  operand1Class = source.operand1Class;
  operand2Class = source.operand2Class;
  operand1 = source.operand1;
  operand2 = source.operand2;
  own = source.own;
  context = source.context;
  highestClass = source.highestClass;
}

// A variable is a leaf without a tape entry: variable 3 gets own reference -3, which later
// operations store as their operand. Position 0 gives reference 0, which AppendEntry treats as no
// operand.
void LinearityEntry::SetVariable(int32_t p, InterpreterContext* ctx) {
  accumulatedClass = kDependLinear;
  operand1Class = 0;
  operand2Class = 0;
  operand1 = 0;
  operand2 = 0;
  own = -p;
  context = ctx;
  highestClass = kDependLinear;
}

bool LinearityTape::Allocate(InterpreterContext* context) {
  if (!context) return false;
  // A negative count means that nothing was measured; 0 is valid and gives a tape that grows on
  // first use.
  if (context->measuredOperationCount < 0) {
    RecordError(context, kInterpMissingCountingPass, {}, nullptr);
    return false;
  }
  // Built aside and handed to the context only once its storage exists, so a failure leaves an
  // earlier tape in place.
  std::unique_ptr<LinearityTape> tape(new (std::nothrow) LinearityTape());
  if (!tape || !tape->Reserve(context->measuredOperationCount, context)) {
    if (tape) return false;  // Reserve recorded error 2
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  context->linearityTape = std::move(tape);
  return true;
}

// Entries 0..capacity, the existing ones kept; every new entry zero with its own reference and the
// context.
bool LinearityTape::Reserve(int32_t capacity, InterpreterContext* context) {
  // The tape never shrinks. Testing entries_ as well lets a new tape with capacity 0 still
  // allocate its entry 0.
  if (entries_ && capacity <= capacity_) return true;
  std::unique_ptr<LinearityEntry[]> grown;
  std::unique_ptr<CellRef[]> grownCells;
  // The largest int32 is refused because the loop over i <= capacity could not end there. A
  // refused capacity leaves both arrays null and is reported as lack of memory.
  if (capacity >= 0 && capacity < std::numeric_limits<int32_t>::max()) {
    // One more than the capacity, so that a reference is directly an index and 0 stays free to
    // mean no operand.
    grown.reset(new (std::nothrow) LinearityEntry[static_cast<size_t>(capacity) + 1]);
    grownCells.reset(new (std::nothrow) CellRef[static_cast<size_t>(capacity) + 1]);
  }
  if (!grown || !grownCells) {
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  // With no storage yet this is -1 and the copy loop does not run. Growing from 64 to 128 copies
  // entries 0 to 64 and numbers 65 to 128.
  const int32_t kept = entries_ ? capacity_ : -1;
  for (int32_t i = 0; i <= kept; ++i) {
    grown[static_cast<size_t>(i)].Assign(entries_[static_cast<size_t>(i)]);
    grownCells[static_cast<size_t>(i)] = cells_[static_cast<size_t>(i)];
  }
  for (int32_t i = std::max(kept + 1, 1); i <= capacity; ++i) {
    grown[static_cast<size_t>(i)].own = i;
    grown[static_cast<size_t>(i)].context = context;
  }
  // The members change only after both allocations succeeded, so a failed growth keeps the old
  // tape usable. Growth moves the entries, and pointers obtained from at() or Append before it
  // become invalid.
  entries_ = std::move(grown);
  cells_ = std::move(grownCells);
  capacity_ = capacity;
  return true;
}

LinearityEntry* LinearityTape::Append(InterpreterContext* context) {
  // A negative length counts as an empty tape.
  const int32_t length = std::max(context->tapeLength, 0);
  // Keeps next at or below the largest capacity that Reserve accepts.
  if (length >= std::numeric_limits<int32_t>::max() - 1) {
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return nullptr;
  }
  const int32_t next = length + 1;
  if (next > capacity_) {
    // More operations than the counting pass measured (a re-evaluation, a cell added at run time).
    const int64_t wanted = std::max<int64_t>({static_cast<int64_t>(capacity_) * 2, next, kMinimumGrowth});
    // The doubling is done in 64 bits and cut back before narrowing: a full tape of 100 grows to
    // 200, and one near the int32 limit stops just below it.
    const int32_t grown = static_cast<int32_t>(std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max() - 1));
    if (!Reserve(grown, context)) return nullptr;
  }
  // The length advances only after room is certain, so a failed growth does not count an entry
  // that was never written.
  context->tapeLength = next;
  // The backward pass uses this cell to say where a variable's class arose.
  cells_[static_cast<size_t>(next)] = context->currentCell ? *context->currentCell : CellRef{};
  return &at(next);
}

namespace {

// One operand as an entry stores it: the class with which the operation reads it, and its
// reference. A reference of 0 marks an absent operand.
struct Operand {
  int32_t cls = 0;
  int32_t ref = 0;
  int32_t highest = 0;  // the operand's own highest class
};

Operand On(int32_t cls, const LinearityEntry& x) { return {cls, x.own, x.highestClass}; }

// The class of a product or a square of operands whose highest classes are a and b: quadratic
// while both are at most linear, smooth once either is not (x * y * z is cubic in z too).
int32_t ProductClass(int32_t a, int32_t b) {
  // The comparison, like each std::max over classes here, relies on the class codes rising from
  // linear through quadratic to smooth.
  return std::max(a, b) <= kDependLinear ? kDependQuadratic : kDependSmooth;
}

InterpreterContext* ContextOf(const LinearityEntry* x, const LinearityEntry* y) {
  if (x && x->context) return x->context;
  return y ? y->context : nullptr;
}

// The next tape entry with its two operands; null (with the error recorded) when none can be had.
LinearityResult AppendEntry(InterpreterContext* ctx, Operand a, Operand b) {
  // Without a context there is nowhere to record an error, so only null comes back. The operands
  // come in by value, so a growing tape cannot invalidate them.
  if (!ctx) return nullptr;
  if (!ctx->linearityTape) {
    RecordError(ctx, kInterpMissingCountingPass, {}, ctx->currentCell);
    return nullptr;
  }
  LinearityEntry* e = ctx->linearityTape->Append(ctx);
  if (!e) return nullptr;
  // The entry may hold data from an earlier recording, so each field is rewritten except own and
  // context, which Reserve set for this index.
  e->accumulatedClass = 0;
  // An operand without a reference gets class 0, so a constant leaves no trace in the entry.
  e->operand1Class = a.ref ? a.cls : 0;
  e->operand1 = a.ref;
  e->operand2Class = b.ref ? b.cls : 0;
  e->operand2 = b.ref;
  e->highestClass = 0;
  // The highest class counts what lies beneath the operands too. For x * y it is quadratic; adding
  // z reads that entry linearly and stays quadratic, and multiplying the sum by another variable
  // is then smooth.
  for (const Operand& o : {a, b})
    if (o.ref) e->highestClass = std::max(e->highestClass, LinearityCombine(o.cls, o.highest));
  return e;
}

LinearityResult Unary(int32_t cls, const LinearityEntry& x) { return AppendEntry(ContextOf(&x, nullptr), On(cls, x), {}); }
LinearityResult Binary(int32_t cls, const LinearityEntry& x, const LinearityEntry& y) {
  return AppendEntry(ContextOf(&x, &y), On(cls, x), On(cls, y));
}
// An entry that depends on nothing (a constant factor of 0).
LinearityResult NoOperand(const LinearityEntry& x) { return AppendEntry(ContextOf(&x, nullptr), {}, {}); }

}  // namespace

LinearityResult LinearityNegate(const LinearityEntry& x) { return Unary(kDependLinear, x); }
// Also serves subtraction, since a sign does not change the class.
LinearityResult LinearityAdd(const LinearityEntry& x, const LinearityEntry& y) { return Binary(kDependLinear, x, y); }
LinearityResult LinearityRealAdd(const double&, const LinearityEntry& y) { return Unary(kDependLinear, y); }
LinearityResult LinearityAddReal(const LinearityEntry& x, const double&) { return Unary(kDependLinear, x); }
LinearityResult LinearityMul(const LinearityEntry& x, const LinearityEntry& y) {
  return Binary(ProductClass(x.highestClass, y.highestClass), x, y);
}
// A factor of 0 removes the dependence: 0 * y gets an entry without operands, so the backward pass
// stops there.
LinearityResult LinearityRealMul(const double& c, const LinearityEntry& y) {
  return c != 0.0 ? Unary(kDependLinear, y) : NoOperand(y);
}
LinearityResult LinearityMulReal(const LinearityEntry& x, const double& c) {
  return c != 0.0 ? Unary(kDependLinear, x) : NoOperand(x);
}
// A reciprocal is smooth but not quadratic, whatever y is. A numerator of 0 leaves nothing that
// depends on y.
LinearityResult LinearityRealDiv(const double& c, const LinearityEntry& y) {
  return c != 0.0 ? Unary(kDependSmooth, y) : NoOperand(y);
}
LinearityResult LinearityDivReal(const LinearityEntry& x, const double& c) {
  if (c == 0.0) {
    RecordError(x.context, kInterpDivisionByZero, {}, nullptr);
    // No entry is appended for a zero divisor. The operand itself comes back, so the caller sees a
    // non-null result and the recorded error is the only sign.
    return &x;
  }
  // Only whether the factor is 0 matters: dividing by 4 passes 0.25 and is linear, while an
  // infinite divisor passes 0 and drops the operand.
  return LinearityMulReal(x, 1.0 / c);
}
// x ^ 1 is x itself: linear.
LinearityResult LinearityPowReal(const LinearityEntry& x, const double& p) {
  if (p == 1.0) return Unary(kDependLinear, x);
  // The square of a linear operand is quadratic, and that of x * y is smooth. Other exponents, 0
  // and 0.5 included, count as smooth.
  return Unary(p == 2.0 ? ProductClass(x.highestClass, 0) : kDependSmooth, x);
}
LinearityResult LinearityRealPow(const double&, const LinearityEntry& y) { return Unary(kDependSmooth, y); }
LinearityResult LinearityPowBoth(const LinearityEntry& x, const LinearityEntry& y) {
  return Binary(kDependSmooth, x, y);
}
LinearityResult LinearitySquare(const LinearityEntry& x) { return Unary(ProductClass(x.highestClass, 0), x); }
LinearityResult LinearityEntryUnary(const LinearityEntry& x) { return Unary(kDependSmooth, x); }

namespace {

// Null tells the callers that the operand is a plain value, which they treat as independent of the
// variables.
const LinearityEntry* EntryOf(const TypedValue& v) {
  return v.kind() == kKindLinearity && v.payload() ? &v.PayloadAs<LinearityEntry>() : nullptr;
}

// The appended entry becomes the slot's value; a failed append (error recorded) leaves #VALUE!.
const TypedValue& Install(TypedValue& slot, LinearityResult entry) {
  // A slot that cannot take the entry ends the same way as a failed append.
  if (!entry || !slot.SetLinearityEntry(*entry)) return slot.SetError(kSheetErrorValue);
  return slot;
}

// One entry with class cls on each kind-15 operand (b may be null).
const TypedValue& RecordOperation(int32_t cls, const TypedValue& a, const TypedValue* b) {
  // For a single operand a is passed twice, because OperandContext takes two values. The result
  // goes into the slot this context supplies.
  TypedValue& slot = OperandContext(a, b ? *b : a)->Result();
  const LinearityEntry* ea = EntryOf(a);
  const LinearityEntry* eb = b ? EntryOf(*b) : nullptr;
  // With no kind-15 operand there is no dependence to record, so the result is a plain 0 and the
  // tape stays as it is.
  if (!ea && !eb) return slot.SetReal(0.0);
  InterpreterContext* ctx = ContextOf(ea, eb);
  if (!ctx) ctx = slot.context();
  // An operand of another kind becomes an empty one, so a mixed operation records only the side
  // that depends on variables.
  const Operand first = ea ? On(cls, *ea) : Operand{};
  const Operand second = eb ? On(cls, *eb) : Operand{};
  return Install(slot, AppendEntry(ctx, first, second));
}

}  // namespace

const TypedValue& LinearitySmoothUnary(const TypedValue& x) { return RecordOperation(kDependSmooth, x, nullptr); }
const TypedValue& LinearitySmoothBinary(const TypedValue& a, const TypedValue& b) {
  return RecordOperation(kDependSmooth, a, &b);
}
// The flag decides only whether the current cell is also noted as non-smooth; the entry is
// recorded either way.
const TypedValue& LinearityNonsmoothUnary(const TypedValue& x, bool record) {
  const TypedValue& result = RecordOperation(kDependNonsmooth, x, nullptr);
  if (record) RecordNonsmoothAtCell(result.context());
  return result;
}
const TypedValue& LinearityNonsmoothBinary(const TypedValue& a, const TypedValue& b, bool record) {
  const TypedValue& result = RecordOperation(kDependNonsmooth, a, &b);
  if (record) RecordNonsmoothAtCell(result.context());
  return result;
}
const TypedValue& LinearityUnknownArg(const TypedValue& x) { return RecordOperation(kDependUnknown, x, nullptr); }

namespace {

// The first argument's entry becomes the result; each further one joins it, so that the result
// depends on every argument: per variable the higher of the result's class and the argument's.
void MergeUnknown(TypedValue& slot, const TypedValue& e) {
  const LinearityEntry* result = EntryOf(slot);
  const LinearityEntry* argument = EntryOf(e);
  if (!result) {
    // Writes to the result slot of e's context and not to the slot parameter, so the merge
    // accumulates only when both are the same slot.
    LinearityUnknownArg(e);
    return;
  }
  if (!argument) return;
  // Reading the previous result as linear leaves the classes of earlier arguments as they were,
  // and only the new argument is read as unknown. Arguments x and y thus give entry 1 reading x,
  // then entry 2 reading entry 1 and y.
  Install(slot, AppendEntry(ContextOf(argument, result), On(kDependLinear, *result), On(kDependUnknown, *argument)));
}

// The initialisers are positional: kind, evaluation mode, the four recorders (smooth before
// non-smooth, unary before binary) and the merge for unknown functions.
const StructureRules kLinearityRules{kKindLinearity,        kModeLinearity,           LinearitySmoothUnary,
                                     LinearitySmoothBinary, LinearityNonsmoothUnary, LinearityNonsmoothBinary,
                                     MergeUnknown};

}  // namespace

// The closing false asks the shared merge for non-smooth recording; the smooth variants below pass
// true.
bool LinearityNonsmoothArg(const TypedValue& x) { return StructureMergeArg(kLinearityRules, x, false); }
bool MergeLinearityArgsNonsmooth(int32_t count, const TypedValue* const* arguments) {
  return StructureMergeArgs(kLinearityRules, count, arguments, false);
}
bool MergeLinearityArgsNonsmooth2(const TypedValue& a, const TypedValue& b) {
  const TypedValue* arguments[] = {&a, &b};
  return MergeLinearityArgsNonsmooth(2, arguments);
}
bool MergeLinearityArgsNonsmooth3(const TypedValue& a, const TypedValue& b, const TypedValue& c) {
  const TypedValue* arguments[] = {&a, &b, &c};
  return MergeLinearityArgsNonsmooth(3, arguments);
}
bool LinearitySmoothArg(const TypedValue& x) { return StructureMergeArg(kLinearityRules, x, true); }
bool MergeLinearityArgSmooth(const TypedValue& x) {
  const TypedValue* arguments[] = {&x};
  return StructureMergeArgs(kLinearityRules, 1, arguments, true);
}
bool MergeLinearityArgNonsmooth(const TypedValue& x, bool spread) {
  return StructureMergeSpread(kLinearityRules, x, spread);
}
bool MergeLinearityArgsUnknown(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  return StructureMergeUnknown(kLinearityRules, count, arguments, context);
}

// Chains two steps of dependence. The higher class wins, so linear with quadratic is quadratic,
// but a quadratic of a quadratic has degree four and becomes smooth.
int32_t LinearityCombine(int32_t a, int32_t b) {
  if (a == kDependQuadratic && b == kDependQuadratic) return kDependSmooth;
  return std::max(a, b);
}

namespace {

// The first entry up to root, in the order of evaluation, on which the live entries (those with
// an accumulated class) depend through variable p with class cls or more; 0 when none.
int32_t FirstEntryOfClass(const LinearityTape& tape, int32_t root, int32_t p, int32_t cls, std::vector<int32_t>& scratch) {
  // Holds, per entry, its class of dependence on p, with 0 for none. The vector is refilled on
  // each call and shared between calls only to reuse its memory.
  scratch.assign(static_cast<size_t>(root) + 1, 0);
  for (int32_t i = 1; i <= root; ++i) {
    const LinearityEntry& e = tape.at(i);
    // Entries that do not lead to the result keep 0 in scratch, so no class passes through them.
    if (e.accumulatedClass == 0) continue;
    int32_t c = 0;
    for (const Operand operand : {Operand{e.operand1Class, e.operand1}, Operand{e.operand2Class, e.operand2}}) {
      if (operand.ref == -p) c = std::max(c, operand.cls);
      else if (operand.ref > 0 && operand.ref < i && scratch[static_cast<size_t>(operand.ref)] > 0)
        c = std::max(c, LinearityCombine(operand.cls, scratch[static_cast<size_t>(operand.ref)]));
    }
    // Going forward, the first hit is the earliest in evaluation order. With entry 1 as x * x and
    // entry 2 as its square, a search for smooth passes entry 1 as quadratic and returns 2.
    if (c >= cls) return i;
    scratch[static_cast<size_t>(i)] = c;
  }
  return 0;
}

}  // namespace

void LinearityBackwardPass(std::span<int32_t> classes, bool zeroBased, InterpreterContext* context, int32_t root) {
  if (!context || !context->linearityTape) return;
  LinearityTape& tape = *context->linearityTape;
  // The length is kept within the storage, so at() is not asked for an entry beyond the capacity.
  const int32_t length = std::min(context->tapeLength, tape.capacity());
  if (root < 0 || root > length) return;
  // The result depends linearly on itself; with no root, on every entry.
  for (int32_t i = 1; i <= length; ++i) tape.at(i).accumulatedClass = root == 0 || i == root ? kDependLinear : 0;
  // Entries after the root cannot feed it, as an entry refers only to earlier ones.
  const int32_t last = root == 0 ? length : root;
  // Per variable reached in this pass: its class and the first live entry that reads it.
  struct Reached {
    int32_t p, cls, firstReader;
  };
  std::vector<Reached> reached;
  std::vector<int32_t> reachedAt;
  const bool cells = context->variableFirstCells != nullptr;
  // Maps a variable's position to its place in reached, with -1 for not yet seen.
  if (cells) reachedAt.assign(context->variableFirstCells->size(), -1);
  // Going from last to first, all readers of an entry are handled before the entry itself, so its
  // accumulated class is final when it is passed on. The order must not be reversed.
  for (int32_t i = last; i >= 1; --i) {
    const LinearityEntry& e = tape.at(i);
    if (e.accumulatedClass == 0) continue;  // does not lead to the result
    for (const Operand operand : {Operand{e.operand1Class, e.operand1}, Operand{e.operand2Class, e.operand2}}) {
      const int32_t r = operand.ref;
      if (r == 0) continue;
      // For x * y as entry 1 and entry 1 + z as root 2, z gets linear and entry 1 is marked
      // linear. At entry 1 that combines with quadratic, so x and y come out quadratic.
      const int32_t c = LinearityCombine(operand.cls, e.accumulatedClass);
      if (r > 0) {
        // An entry refers only to earlier ones; anything else is no entry of this evaluation.
        if (r < i && tape.at(r).accumulatedClass < c) tape.at(r).accumulatedClass = c;
        continue;
      }
      // Widened before negation, because the smallest int32 has no positive counterpart.
      const int64_t p = -static_cast<int64_t>(r);
      if (cells && p < static_cast<int64_t>(reachedAt.size())) {
        int32_t& at = reachedAt[static_cast<size_t>(p)];
        if (at < 0) {
          at = static_cast<int32_t>(reached.size());
          reached.push_back({static_cast<int32_t>(p), c, i});
        } else {
          Reached& seen = reached[static_cast<size_t>(at)];
          seen.cls = std::max(seen.cls, c);
          seen.firstReader = i;  // the entries are visited last to first
        }
      }
      // Variable 1 sits at index 0 when zeroBased and at index 1 otherwise.
      const int64_t index = zeroBased ? p - 1 : p;
      if (index < 0 || index >= static_cast<int64_t>(classes.size())) continue;
      int32_t& slot = classes[static_cast<size_t>(index)];
      // Merged with what the caller left there, so passes over several results accumulate until
      // the caller clears the span.
      slot = std::max(slot, c);
    }
  }
  std::vector<int32_t> scratch;
  for (const auto& [p, c, firstReader] : reached) {
    // Skips the forward search when the table already holds this class or a higher one. The table
    // exists here because reached is filled only when it does, and p was checked against its size.
    if (c <= (*context->variableFirstCells)[static_cast<size_t>(p)].highestClass) continue;
    // Linear: the first entry that reads the variable; else the class arose further on.
    const int32_t first = c == kDependLinear ? firstReader : FirstEntryOfClass(tape, last, p, c, scratch);
    // A search that finds no entry returns 0, and then nothing is recorded.
    if (first > 0) RecordVariableFirstCell(p, c, tape.CellAt(first), context);
  }
}

void RecordVariableFirstCell(int32_t p, int32_t cls, const CellRef& cell, InterpreterContext* context) {
  if (!context || !context->variableFirstCells || p < 0) return;
  std::vector<VariableFirstCell>& table = *context->variableFirstCells;
  if (static_cast<size_t>(p) >= table.size()) return;
  VariableFirstCell& entry = table[static_cast<size_t>(p)];
  // Only a strictly higher class replaces the entry, so the first cell reported for a class keeps
  // its place when later passes reach the same class.
  if (cls <= entry.highestClass) return;
  entry.highestClass = cls;
  entry.cell = cell;
}

namespace {

class LinearityKind final : public KindFamily {
 public:
  std::unique_ptr<ValuePayload> Make(InterpreterContext*) const override {
    return std::unique_ptr<LinearityEntry>(new (std::nothrow) LinearityEntry());
  }
  bool Copy(ValuePayload& target, const ValuePayload& source, InterpreterContext*) const override {
    static_cast<LinearityEntry&>(target).Assign(static_cast<const LinearityEntry&>(source));
    return true;
  }
  void Arith(ArithOp op, const TypedValue& x, const TypedValue& y, TypedValue& slot) const override {
    const auto& a = x.PayloadAs<LinearityEntry>();
    const auto& b = y.PayloadAs<LinearityEntry>();
    switch (op) {
      case ArithOp::Sub:
      case ArithOp::Add: Install(slot, LinearityAdd(a, b)); return;
      case ArithOp::Mul: Install(slot, LinearityMul(a, b)); return;
      // A quotient is smooth in both operands, the same record as a power with two variable
      // operands.
      case ArithOp::Div: Install(slot, LinearityPowBoth(a, b)); return;
    }
  }
  void ArithValueReal(ArithOp op, const TypedValue& x, double r, TypedValue& slot) const override {
    const auto& a = x.PayloadAs<LinearityEntry>();
    switch (op) {
      case ArithOp::Sub:
      case ArithOp::Add: Install(slot, LinearityAddReal(a, r)); return;
      case ArithOp::Mul: Install(slot, LinearityMulReal(a, r)); return;
      case ArithOp::Div: Install(slot, LinearityDivReal(a, r)); return;
    }
  }
  void ArithRealValue(ArithOp op, double r, const TypedValue& y, TypedValue& slot) const override {
    const auto& b = y.PayloadAs<LinearityEntry>();
    switch (op) {
      case ArithOp::Sub:
      case ArithOp::Add: Install(slot, LinearityRealAdd(r, b)); return;
      case ArithOp::Mul: Install(slot, LinearityRealMul(r, b)); return;
      case ArithOp::Div: Install(slot, LinearityRealDiv(r, b)); return;
    }
  }
  void Negate(const TypedValue& x, TypedValue& slot) const override {
    Install(slot, LinearityNegate(x.PayloadAs<LinearityEntry>()));
  }
  // Comparisons are smooth where the model allows them, non-smooth otherwise.
  void Compare(CompareOp, const TypedValue& x, const TypedValue& y, TypedValue&) const override {
    // The slot parameter is unused because these functions write to the operand context's result
    // slot. The false leaves the cell out of the non-smooth record.
    if (OperandContext(x, y)->nonsmoothComparisonsAllowed) LinearitySmoothBinary(x, y);
    else LinearityNonsmoothBinary(x, y, false);
  }
  void JoinStructure(const TypedValue& x, const TypedValue& y, TypedValue&) const override {
    LinearityNonsmoothBinary(x, y, false);
  }
  bool SetVariable(TypedValue& value, int32_t p, int32_t, double, IntervalBounds) const override {
    // The kind changes first, since PayloadAs needs a linearity payload in place. Of the arguments
    // only the position matters; count, current value and range have no bearing on the class.
    if (!value.ChangeKind(kKindLinearity)) return false;
    value.PayloadAs<LinearityEntry>().SetVariable(p, value.context());
    return true;
  }
};

}  // namespace

const KindFamily* LinearityFamily() {
  static const LinearityKind family;
  return &family;
}

}  // namespace interp
