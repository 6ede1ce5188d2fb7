/*
 * Evaluates formulas for their structure instead of their numbers: a kind-16 value carries one
 * class per variable, from no dependence through linear, quadratic, smooth and nonsmooth to
 * unknown. An operation takes the higher class of its operands for each variable and lets a rule
 * raise it; operands of other kinds count as constants. The free functions fetch the context's
 * result slot, count the operation and write the classes through Apply, and the kind family maps
 * arithmetic, comparisons and joins onto them. The context is the shared state: result slot,
 * operation count, counting-pass switch and the table of cells where variables reached their
 * highest class.
 */
#include "interp/values/dependency_classes.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <string>

#include "interp/values/error_codes.h"
#include "interp/values/families/dependency.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/kind_family.h"
#include "interp/values/operand_rules.h"
#include "interp/values/structure_merges.h"

namespace interp {

namespace {

constexpr int32_t kModeDependency = 16;

}  // namespace

// Sets the number of classes, reusing the array when it is large enough. Growing discards the old
// classes and leaves the new ones uninitialised, so the caller must write 1..n before reading
// them. On no memory the object ends up empty and the error is recorded if there is a context.
bool DependencyClasses::Resize(int32_t n, InterpreterContext* context) {
  if (n < 0) n = 0;
  if (classes_ && capacity_ < n) {
    classes_.reset();
    capacity_ = 0;
  }
  if (!classes_ && n > 0) {
    // Element 0 is unused, so n classes take n + 1 elements. A byte size that would overflow
    // size_t leaves the pointer null and falls into the no-memory branch below.
    if (static_cast<uint64_t>(n) + 1 > std::numeric_limits<size_t>::max() / sizeof(int32_t))
      classes_.reset();
    else
      classes_.reset(new (std::nothrow) int32_t[static_cast<size_t>(n) + 1]);
    if (!classes_) {
      if (context) RecordError(context, kInterpNoMemory, {}, nullptr);
      count_ = 0;
      capacity_ = 0;
      return false;
    }
    // Capacity counts usable classes, without element 0, so it compares directly with n.
    capacity_ = n;
  }
  count_ = n;
  return true;
}

void DependencyClasses::Release() {
  classes_.reset();
  count_ = 0;
  capacity_ = 0;
}

bool DependencyClasses::AssignFrom(const DependencyClasses& source, InterpreterContext* context) {
  if (&source == this) return true;
  if (!Resize(source.count_, context)) return false;
  std::copy_n(source.classes_.get() + 1, count_, classes_.get() + 1);
  return true;
}

// Stores the class and notes the current cell when variable i rises above its highest class so
// far. Index i must lie inside the array, since the store comes before the range check, which only
// guards the context's table.
void DependencyClasses::SetClass(int32_t i, int32_t cls, InterpreterContext* context) {
  classes_[i] = cls;
  if (!context || !context->variableFirstCells) return;
  std::vector<VariableFirstCell>& table = *context->variableFirstCells;
  if (i < 0 || static_cast<size_t>(i) >= table.size()) return;
  VariableFirstCell& entry = table[static_cast<size_t>(i)];
  // An equal class does not replace the entry, so the first cell to reach it is kept: linear at
  // cell A, smooth at B and smooth again at C leaves B.
  if (cls <= entry.highestClass) return;
  entry.highestClass = cls;
  entry.cell = context->currentCell ? *context->currentCell : CellRef{};
}

// Makes the value stand for variable p itself: linear in p, independent of the others. A p outside
// 1..count leaves every class at none.
void DependencyClasses::SetVariable(int32_t p, InterpreterContext* context) {
  for (int32_t i = 1; i <= count_; ++i) SetClass(i, i == p ? kDependLinear : kDependNone, context);
}

namespace {

// Null means the value carries no classes; the operations below then treat it as a constant.
const DependencyClasses* ClassesOf(const TypedValue& v) {
  return v.kind() == kKindDependency && v.payload() ? &v.PayloadAs<DependencyClasses>() : nullptr;
}

// Class i of d, or none when d is not there or holds fewer classes (never read past the array).
int32_t ClassAt(const DependencyClasses* d, int32_t i) { return d && i <= d->count() ? d->at(i) : kDependNone; }

// How an operation changes the classes of its operands. A rule never lowers a class and never
// turns none into a dependence.
enum class Rule { Linear, Quadratic, Smooth, Nonsmooth, Unknown };

// The class a rule makes of c.
int32_t Mapped(Rule rule, int32_t c) {
  switch (rule) {
    case Rule::Linear: return c;
    // A class that is already quadratic stays so, which is why products and squares first check
    // AtMostLinear and pick Smooth when a factor is above linear.
    case Rule::Quadratic: return c == kDependLinear ? kDependQuadratic : c;
    case Rule::Smooth: return c == kDependLinear || c == kDependQuadratic ? kDependSmooth : c;
    case Rule::Nonsmooth: return c >= kDependLinear && c <= kDependSmooth ? kDependNonsmooth : c;
    case Rule::Unknown: return c >= kDependLinear && c <= kDependNonsmooth ? kDependUnknown : c;
  }
  return c;
}

// Writes rule(max(a[i], b[i])) for i = 1..n into the slot as kind 16, n being a's count (0 in the
// counting pass); b may be null. A class the rule raises goes through SetClass, one copied
// unchanged does not. The operands may be the slot itself: each element is read before it is
// written, and an operand whose array the slot would give up is copied first.
void Apply(TypedValue& slot, const DependencyClasses& a, const DependencyClasses* b, Rule rule) {
  InterpreterContext* ctx = slot.context();
  // The length follows a alone: classes of b beyond a's count are ignored, and missing ones read
  // as none.
  const int32_t n = ctx && ctx->dependencyCounting ? 0 : a.count();
  const auto* own = slot.kind() == kKindDependency ? &slot.PayloadAs<DependencyClasses>() : nullptr;
  // Growing the slot frees its array, which would destroy an operand living there. For example, a
  // has 5 classes and b is the slot with capacity 2: b is copied, and the second call no longer
  // finds the slot among its operands, so the recursion ends there.
  if (own && n > own->capacity() && (own == &a || own == b)) {
    DependencyClasses copy;
    if (!copy.AssignFrom(*own, ctx)) return;
    return Apply(slot, own == &a ? copy : a, own == b ? &copy : b, rule);
  }
  if (!slot.ChangeKind(kKindDependency)) return;
  auto& out = slot.PayloadAs<DependencyClasses>();
  if (!out.Resize(n, ctx)) return;
  for (int32_t i = 1; i <= n; ++i) {
    // The maximum is taken before the rule, relying on the class codes rising from none to
    // unknown.
    const int32_t m = std::max(ClassAt(&a, i), ClassAt(b, i));
    const int32_t c = Mapped(rule, m);
    // Linear and none under Smooth give the maximum linear, raised to smooth, so the cell is
    // noted; a maximum already smooth is just stored.
    if (c != m) out.SetClass(i, c, ctx);
    else out.classes()[i] = c;
  }
}

// Whether rule(max(a[i], b[i])) stays quadratic-or-less for every i: every maximum 0 or 1.
bool AtMostLinear(const DependencyClasses& a, const DependencyClasses* b) {
  for (int32_t i = 1; i <= a.count(); ++i)
    if (std::max(a.at(i), ClassAt(b, i)) > kDependLinear) return false;
  return true;
}

// One operation of the evaluation: the tape length counts it.
void Count(TypedValue& slot) {
  if (slot.context()) ++slot.context()->tapeLength;
}

// The result slot of an operation on a and b, the operation counted.
TypedValue& Operation(const TypedValue& a, const TypedValue& b) {
  // The operation is counted before its operands are examined, so one that yields a constant
  // counts too.
  TypedValue& slot = OperandContext(a, b)->Result();
  Count(slot);
  return slot;
}

// Neither operand depends on a variable: the result is a constant.
const TypedValue& Constant(TypedValue& slot) { return slot.SetReal(0.0); }

// The 0.0 written for a constant is not the formula's value; what matters is that the result no
// longer has kind 16.
const TypedValue& Unary(TypedValue& slot, const TypedValue& x, Rule rule) {
  const DependencyClasses* d = ClassesOf(x);
  if (!d) return Constant(slot);
  Apply(slot, *d, nullptr, rule);
  return slot;
}

// Both kind 16: the rule over the maxima; one: the rule over its classes (the other operand,
// whatever its kind, is a constant).
const TypedValue& Binary(TypedValue& slot, const TypedValue& a, const TypedValue& b, Rule rule) {
  const DependencyClasses* da = ClassesOf(a);
  const DependencyClasses* db = ClassesOf(b);
  if (da && db) {
    Apply(slot, *da, db, rule);
    return slot;
  }
  if (da || db) {
    Apply(slot, da ? *da : *db, nullptr, rule);
    return slot;
  }
  return Constant(slot);
}

// One test over all variables picks the rule for the whole product. Classes (linear, none) times
// (none, linear) give quadratic for both; (linear, none) times (none, quadratic) has a maximum
// above linear, so both become smooth.
const TypedValue& Product(TypedValue& slot, const TypedValue& a, const TypedValue& b) {
  const DependencyClasses* da = ClassesOf(a);
  const DependencyClasses* db = ClassesOf(b);
  if (!da || !db) return Binary(slot, a, b, Rule::Linear);  // a constant factor
  return Binary(slot, a, b, AtMostLinear(*da, db) ? Rule::Quadratic : Rule::Smooth);
}

// Keeps the count and clears the classes in place. Writing past SetClass leaves the table of first
// cells as it was.
void ZeroClasses(TypedValue& slot) {
  if (slot.kind() != kKindDependency || !slot.payload()) return;
  auto& d = slot.PayloadAs<DependencyClasses>();
  for (int32_t i = 1; i <= d.count(); ++i) d.classes()[i] = kDependNone;
}

// A copy of a kind-16 value, counted as one operation; times 0 leaves no dependence.
const TypedValue& CopyCounted(TypedValue& slot, const TypedValue& v, bool zero) {
  slot.Assign(v);
  Count(slot);
  if (zero) ZeroClasses(slot);
  return slot;
}

// The comparison is exact: -0.0 matches 0.0, and a NaN matches nothing.
bool IsScalarValue(const TypedValue& v, double x) { return IsScalarKind(v.kind()) && v.real() == x; }

// Sheet 1, row 2, column 3 gives "S1R2C3"; without a current cell a default CellRef is printed.
// The text is plain ASCII, so widening it char by char is enough.
std::wstring CellText(const InterpreterContext* context) {
  const CellRef cell = context && context->currentCell ? *context->currentCell : CellRef{};
  char buf[64];
  std::snprintf(buf, sizeof buf, "S%dR%dC%d", static_cast<int>(cell.sheet), static_cast<int>(cell.row),
                static_cast<int>(cell.column));
  return std::wstring(buf, buf + std::char_traits<char>::length(buf));
}

// Connects kind 16 to the general value operations. It has no fields, so one shared instance
// serves all values.
class DependencyKind final : public KindFamily {
 public:
  // The payload starts without a class array; a null result means that memory ran out.
  std::unique_ptr<ValuePayload> Make(InterpreterContext*) const override {
    return std::unique_ptr<DependencyClasses>(new (std::nothrow) DependencyClasses());
  }
  bool Copy(ValuePayload& target, const ValuePayload& source, InterpreterContext* context) const override {
    return static_cast<DependencyClasses&>(target).AssignFrom(static_cast<const DependencyClasses&>(source), context);
  }
  bool Resize(ValuePayload& payload, int32_t n, InterpreterContext* context) const override {
    auto& d = static_cast<DependencyClasses&>(payload);
    // A size of 0 gives the array back here, whereas DependencyClasses::Resize(0) keeps it for
    // reuse.
    if (n <= 0) {
      d.Release();
      return true;
    }
    return d.Resize(n, context);
  }

  // Value by value: at least one operand is kind 16.
  void Arith(ArithOp op, const TypedValue& x, const TypedValue& y, TypedValue& slot) const override {
    // The Dependency functions find the result slot through the operands' context, so slot must be
    // that same slot for the later ZeroClasses to act on their result.
    const bool x16 = x.kind() == kKindDependency, y16 = y.kind() == kKindDependency;
    switch (op) {
      case ArithOp::Sub:
      case ArithOp::Add: DependencyLinearBinary(x, y); return;
      case ArithOp::Mul:
        if (x16 && y16) {
          DependencyProduct(x, y);
          return;
        }
        DependencyLinearBinary(x, y);
        // A factor that is exactly 0 removes the dependence, but the classes must first be in the
        // slot to be cleared.
        if (IsScalarValue(x16 ? y : x, 0.0)) ZeroClasses(slot);
        return;
      case ArithOp::Div:
        if (x16 && y16) {
          DependencySmoothBinary(x, y);
          return;
        }
        if (x16) {
          CopyCounted(slot, x, false);
          return;
        }
        DivideIntoValue(x, y, slot);
        return;
    }
  }
  void ArithValueReal(ArithOp op, const TypedValue& x, double r, TypedValue& slot) const override {
    // Adding, subtracting, multiplying or dividing by a real leaves the classes as they are; only
    // a factor of 0 clears them.
    CopyCounted(slot, x, op == ArithOp::Mul && r == 0.0);
  }
  void ArithRealValue(ArithOp op, double r, const TypedValue& y, TypedValue& slot) const override {
    if (op != ArithOp::Div) {
      CopyCounted(slot, y, op == ArithOp::Mul && r == 0.0);
      return;
    }
    // The real is wrapped in a value so that both division paths share the test for a zero
    // numerator. The wrapper has no context of its own; the result slot comes from y.
    TypedValue constant;
    constant.SetReal(r);
    DivideIntoValue(constant, y, slot);
  }
  // Comparisons are smooth where the model allows them, non-smooth otherwise.
  void Compare(CompareOp, const TypedValue& x, const TypedValue& y, TypedValue&) const override {
    // The context is used without a null check, so at least one operand must supply one.
    const InterpreterContext* ctx = OperandContext(x, y);
    if (ctx->nonsmoothComparisonsAllowed) DependencySmoothBinary(x, y);
    else DependencyNonsmoothBinary(x, y, false);
  }
  void JoinStructure(const TypedValue& x, const TypedValue& y, TypedValue&) const override {
    DependencyNonsmoothBinary(x, y, false);
  }
  // The variable's value and bounds are ignored, as classes depend only on its position p among n.
  bool SetVariable(TypedValue& value, int32_t p, int32_t n, double, IntervalBounds) const override {
    if (!value.ChangeKind(kKindDependency)) return false;
    auto& d = value.PayloadAs<DependencyClasses>();
    if (!d.Resize(n, value.context())) return false;
    d.SetVariable(p, value.context());
    return true;
  }

 private:
  // A constant divided by a kind-16 value: 0 over it depends on nothing, anything else is smooth.
  static void DivideIntoValue(const TypedValue& x, const TypedValue& y, TypedValue& slot) {
    const DependencyClasses* d = ClassesOf(y);
    // In the counting pass y holds no classes, so 0 over it takes the smooth path; either way one
    // operation is counted.
    if (IsScalarValue(x, 0.0) && d && d->count() > 0) {
      CopyCounted(slot, y, true);
      return;
    }
    DependencySmoothUnary(y);
  }
};

}  // namespace

const KindFamily* DependencyFamily() {
  // Built on the first call and kept for the program's lifetime; callers must not delete it.
  static const DependencyKind family;
  return &family;
}

const TypedValue& DependencyLinearBinary(const TypedValue& a, const TypedValue& b) {
  TypedValue& slot = Operation(a, b);
  return Binary(slot, a, b, Rule::Linear);
}

const TypedValue& DependencySmoothUnary(const TypedValue& x) {
  TypedValue& slot = Operation(x, x);
  return Unary(slot, x, Rule::Smooth);
}

const TypedValue& DependencySmoothBinary(const TypedValue& a, const TypedValue& b) {
  TypedValue& slot = Operation(a, b);
  return Binary(slot, a, b, Rule::Smooth);
}

const TypedValue& DependencyFixedPower(const TypedValue& x, double p) {
  // Delegated before a slot is fetched, so the operation is counted once. Exponent 1 keeps the
  // classes, while 3 or 0.5 makes each dependence smooth or leaves it higher.
  if (p == 2.0) return DependencyQuadraticUnary(x);
  TypedValue& slot = Operation(x, x);
  return Unary(slot, x, p == 1.0 ? Rule::Linear : Rule::Smooth);
}

const TypedValue& DependencyQuadraticUnary(const TypedValue& x) {
  TypedValue& slot = Operation(x, x);
  const DependencyClasses* d = ClassesOf(x);
  if (!d) return Constant(slot);
  // Squaring a value that is linear at most gives quadratic; a single variable above linear makes
  // the rule Smooth for all of them.
  return Unary(slot, x, AtMostLinear(*d, nullptr) ? Rule::Quadratic : Rule::Smooth);
}

const TypedValue& DependencyProduct(const TypedValue& a, const TypedValue& b) {
  TypedValue& slot = Operation(a, b);
  return Product(slot, a, b);
}

const TypedValue& DependencyNonsmoothUnary(const TypedValue& x, bool record) {
  TypedValue& slot = Operation(x, x);
  Unary(slot, x, Rule::Nonsmooth);
  // Recorded whenever the caller asks, even if x was a constant, and after the result is written.
  if (record) RecordNonsmoothAtCell(slot.context());
  return slot;
}

const TypedValue& DependencyNonsmoothBinary(const TypedValue& a, const TypedValue& b, bool record) {
  TypedValue& slot = Operation(a, b);
  Binary(slot, a, b, Rule::Nonsmooth);
  if (record) RecordNonsmoothAtCell(slot.context());
  return slot;
}

const TypedValue& DependencyUnknownArg(const TypedValue& x) {
  TypedValue& slot = Operation(x, x);
  return Unary(slot, x, Rule::Unknown);
}

namespace {

void MergeUnknown(TypedValue& slot, const TypedValue& e) {
  // The first argument to arrive makes the slot kind 16 if it has classes. DependencyUnknownArg
  // counts its own operation, so only the path below calls Count.
  if (slot.kind() != kKindDependency) {
    DependencyUnknownArg(e);
    return;
  }
  // Per variable the higher of the result's class and the argument's mapped class.
  Count(slot);
  // The slot is both operand and target; Apply reads each element before overwriting it.
  Binary(slot, slot, e, Rule::Unknown);
}

// Hands the shared structure-merge routines the kind, the mode and the operations to use for
// dependency classes. The initialiser is positional, so its order must match the fields of
// StructureRules.
const StructureRules kDependencyRules{kKindDependency,        kModeDependency,           DependencySmoothUnary,
                                      DependencySmoothBinary, DependencyNonsmoothUnary, DependencyNonsmoothBinary,
                                      MergeUnknown};

}  // namespace

// The last argument selects the rule: false for nonsmooth, true for smooth, here and in the merges
// of argument lists below.
bool DependencyNonsmoothArg(const TypedValue& x) { return StructureMergeArg(kDependencyRules, x, false); }

bool DependencySmoothArg(const TypedValue& x) { return StructureMergeArg(kDependencyRules, x, true); }

bool MergeDependencyArgsNonsmooth(int32_t count, const TypedValue* const* arguments) {
  return StructureMergeArgs(kDependencyRules, count, arguments, false);
}

bool MergeDependencyArgsNonsmooth2(const TypedValue& a, const TypedValue& b) {
  const TypedValue* arguments[] = {&a, &b};
  return MergeDependencyArgsNonsmooth(2, arguments);
}

bool MergeDependencyArgsNonsmooth3(const TypedValue& a, const TypedValue& b, const TypedValue& c) {
  const TypedValue* arguments[] = {&a, &b, &c};
  return MergeDependencyArgsNonsmooth(3, arguments);
}

bool MergeDependencyArgSmooth(const TypedValue& x) {
  const TypedValue* arguments[] = {&x};
  return StructureMergeArgs(kDependencyRules, 1, arguments, true);
}

bool MergeDependencyArgNonsmooth(const TypedValue& x, bool spread) {
  return StructureMergeSpread(kDependencyRules, x, spread);
}

bool MergeDependencyArgsUnknown(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  return StructureMergeUnknown(kDependencyRules, count, arguments, context);
}

void RecordNonsmoothAtCell(InterpreterContext* context) {
  if (!context) return;
  RecordDiagnostic(context, kDiagNonsmooth, CellText(context), context->currentCell);
}

void RecordUnknownFunctionAtCell(InterpreterContext* context) {
  if (!context) return;
  RecordDiagnostic(context, kDiagUnknownFunction, CellText(context), context->currentCell);
}

// Counts one reference to index j, which starts at 1; smaller values are ignored.
void CountDependencyReference(InterpreterContext* context, int32_t j) {
  if (!context || j < 1) return;
  std::vector<int32_t>& counts = context->dependencyCounts;
  if (static_cast<size_t>(j) >= counts.size()) {
    try {
      // Grows to j + 1 entries with the new ones at 0: for j = 5 and a size of 3, entries 3 to 5
      // are added and entry 5 then becomes 1. A failed resize leaves the existing counts intact,
      // and this reference goes uncounted.
      counts.resize(static_cast<size_t>(j) + 1, 0);
    } catch (const std::exception&) {
      RecordError(context, kInterpNoMemory, {}, nullptr);
      return;
    }
  }
  ++counts[static_cast<size_t>(j)];
}

}  // namespace interp
