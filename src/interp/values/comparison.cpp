/*
 * Compares two values by the spreadsheet's rules and tells whether the chosen relation holds.
 * CompareValues takes its cases in a fixed order: operand errors, structured kinds, kinds refused
 * as nonsmooth, trial vectors, numbers, then texts; moving one can change the answer for a pair
 * that fits several. Number and text tests reduce to a sign of -1, 0 or 1 that Holds reads against
 * the op. CompareWithReal and CompareNumericValues return a plain bool and leave the result slot
 * alone; the former also judges interval values by their bounds.
 */
#include "interp/values/comparison.h"

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/letter_case.h"
#include "interp/values/operand_rules.h"

namespace interp {

namespace {

bool Holds(int32_t op, int cmp) {
  switch (op) {
    case kCompareEqual:
    case kCompareEqualOrContains: return cmp == 0;
    case kCompareNotEqual: return cmp != 0;
    case kCompareLess: return cmp < 0;
    case kCompareLessEqual: return cmp <= 0;
    case kCompareGreater: return cmp > 0;
    case kCompareGreaterEqual: return cmp >= 0;
    default: return false;
  }
}

// IEEE comparison: with a NaN every op is false except <>.
bool HoldsReal(int32_t op, double a, double b) {
  // Without this test a NaN would fail both < and > below and count as equal.
  if (a != a || b != b) return op == kCompareNotEqual;
  return Holds(op, a < b ? -1 : (a > b ? 1 : 0));
}

// The op seen from the other side: a op b is b op' a.
int32_t Mirror(int32_t op) {
  // 3 < 5 read from the right is 5 > 3; equality and inequality read the same from both sides.
  switch (op) {
    case kCompareLess: return kCompareGreater;
    case kCompareGreater: return kCompareLess;
    case kCompareLessEqual: return kCompareGreaterEqual;
    case kCompareGreaterEqual: return kCompareLessEqual;
    default: return op;
  }
}

bool IsBlank(int32_t k) { return k == kKindEmpty || k == kKindOmitted; }

// The number a scalar or derivative value compares by; false for other kinds.
bool NumberOf(const TypedValue& v, double& out) {
  const int32_t k = v.kind();
  if (IsScalarKind(k)) {
    out = IsBlank(k) ? 0.0 : v.real();
    return true;
  }
  if (IsDerivativeKind(k) && v.payload()) {
    const KindFamily* family = FamilyFor(k);
    auto value = family ? family->LeadingValue(*v.payload()) : std::nullopt;
    // The comparisons built on this then answer false whatever the op, <> included.
    if (!value) return false;
    out = *value;
    return true;
  }
  return false;
}

// The spreadsheet's classes: 0 numbers, 1 texts, 2 Booleans.
int32_t RankOf(int32_t k) {
  if (k == kKindBoolean) return 2;
  if (k == kKindString) return 1;
  return 0;
}

const TypedValue& Truth(TypedValue& slot, bool b) { return slot.SetBool(b ? 1 : 0); }

// Both operands of kinds up to 8 and none a trial vector.
bool CompareNumbers(int32_t op, const TypedValue& x, const TypedValue& y, bool transition) {
  int32_t kx = x.kind(), ky = y.kind();
  if (!transition) {
    // An empty value takes the other side's class; two empty values are equal.
    if (IsBlank(kx) && IsBlank(ky)) return Holds(op, 0);
    // At most one side is blank here. Against TRUE an empty value is classed as a Boolean with
    // value 0, so the values decide and it sorts below TRUE.
    if (IsBlank(kx)) kx = ky;
    if (IsBlank(ky)) ky = kx;
    const int32_t rx = RankOf(kx), ry = RankOf(ky);
    // Different classes are decided without looking at the values: TRUE > 5 holds because rank 2
    // is above rank 0. On a transition sheet this block is skipped and 1 > 5 fails.
    if (rx != ry) return Holds(op, rx < ry ? -1 : 1);
  }
  double a = 0, b = 0;
  if (!NumberOf(x, a) || !NumberOf(y, b)) return false;
  return HoldsReal(op, a, b);
}

// A String s against a value n of kind up to 14; sLeft when s is the left operand.
bool CompareTextWithOther(int32_t op, const TypedValue& s, const TypedValue& n, bool sLeft, bool transition) {
  const int32_t kn = n.kind();
  const int32_t opFromN = sLeft ? Mirror(op) : op;  // the test as "n op' s"
  if (IsBlank(kn)) return Holds(opFromN, CompareTextNoCase(L"", s.text()));
  // On a transition sheet the text counts as 0: "abc" < 5 arrives mirrored to >, and 5 > 0 holds.
  if (transition) return CompareWithReal(n, 0.0, opFromN);
  // Numbers (and every per-trial, derivative or interval value) sort below texts, Booleans above.
  return Holds(opFromN, kn == kKindBoolean ? 1 : -1);
}

}  // namespace

// Compares character codes after upper-casing, not by a locale's collation. When one text is the
// start of the other the shorter sorts first, so "ab" is below "ABC".
int CompareTextNoCase(std::wstring_view a, std::wstring_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const wchar_t x = UpperCaseLetter(a[i]), y = UpperCaseLetter(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

const TypedValue& CompareValues(CompareOp op, const TypedValue& x, const TypedValue& y) {
  InterpreterContext* ctx = OperandContext(x, y);
  TypedValue& slot = ctx->Result();
  const int32_t kx = x.kind(), ky = y.kind();
  if (TakeOperandError(x, y, false, slot)) return slot;
  bool unavailable = false;
  if (const KindFamily* structure = StructureFamily(x, y, slot, unavailable)) {
    structure->Compare(op, x, y, slot);
    return slot;
  }
  if (unavailable) return slot;
  const auto refused = [](const TypedValue& v) {
    // Each value is judged by its own context's setting, and one without a context is not refused.
    // The refusal covers every op, = included, and also a gradient against a text.
    return v.kind() >= kKindGradient && v.kind() <= kKindAffineForm && v.context() &&
           !v.context()->nonsmoothComparisonsAllowed;
  };
  if (refused(x) || refused(y)) {
    RecordError(ctx, kInterpNonsmoothSpecial, {}, nullptr);
    return slot.SetError(kSheetErrorValue);
  }
  if ((kx == kKindTrialVector && (ky == kKindTrialVector || IsScalarKind(ky))) ||
      (IsScalarKind(kx) && ky == kKindTrialVector)) {
    FamilyFor(kKindTrialVector)->Compare(op, x, y, slot);
    return slot;
  }
  const bool transition = OnTransitionSheet(ctx);
  if (kx <= kKindHessian && ky <= kKindHessian) {
    // A trial vector still here faces neither a scalar nor another trial vector, and the answer is
    // FALSE for every op, <> included.
    if (kx == kKindTrialVector || ky == kKindTrialVector) return Truth(slot, false);
    return Truth(slot, CompareNumbers(op, x, y, transition));
  }
  if (kx == kKindString && ky == kKindString) return Truth(slot, Holds(op, CompareTextNoCase(x.text(), y.text())));
  if (kx == kKindString && ky <= kKindAffineForm) return Truth(slot, CompareTextWithOther(op, x, y, true, transition));
  if (ky == kKindString && kx <= kKindAffineForm) return Truth(slot, CompareTextWithOther(op, y, x, false, transition));
  // Pairs without a rule end here, for example an affine form against a number.
  return slot.SetError(kSheetErrorValue);
}

const TypedValue& CompareEqual(const TypedValue& x, const TypedValue& y) { return CompareValues(kCompareEqual, x, y); }
const TypedValue& CompareNotEqual(const TypedValue& x, const TypedValue& y) {
  return CompareValues(kCompareNotEqual, x, y);
}
const TypedValue& CompareLess(const TypedValue& x, const TypedValue& y) { return CompareValues(kCompareLess, x, y); }
const TypedValue& CompareGreater(const TypedValue& x, const TypedValue& y) {
  return CompareValues(kCompareGreater, x, y);
}
const TypedValue& CompareLessEqual(const TypedValue& x, const TypedValue& y) {
  return CompareValues(kCompareLessEqual, x, y);
}
const TypedValue& CompareGreaterEqual(const TypedValue& x, const TypedValue& y) {
  return CompareValues(kCompareGreaterEqual, x, y);
}

bool CompareWithReal(const TypedValue& value, double x, int32_t op) {
  const int32_t k = value.kind();
  if (op < kCompareEqual || op > kCompareEqualOrContains) return false;
  double v = 0;
  if (k <= kKindHessian && k != kKindTrialVector) {
    if (!NumberOf(value, v)) return false;
    return HoldsReal(op == kCompareEqualOrContains ? kCompareEqual : op, v, x);
  }
  if (k < kKindIntervalGradient || k > kKindAffineForm || !value.payload()) return false;
  const KindFamily* family = FamilyFor(k);
  auto iv = family ? family->LeadingInterval(*value.payload()) : std::nullopt;
  if (!iv) return false;
  const double lo = iv->lower, hi = iv->upper;
  switch (op) {
    // Equality needs the interval shrunk onto x, and <> is its exact opposite: [1, 3] against 2
    // fails =, passes <> and passes equal-or-contains.
    case kCompareEqual: return lo == x && hi == x;
    case kCompareNotEqual: return lo != x || hi != x;
    case kCompareEqualOrContains: return lo <= x && x <= hi;
    default: break;
  }
  if (k == kKindAffineForm) {
    // Whether some point of the enclosure may satisfy the test.
    switch (op) {
      // Written as negated opposites, so a NaN bound answers true, meaning the test cannot be
      // ruled out. [1, 3] against 2 passes both < and >.
      case kCompareLess: return !(x <= lo);
      case kCompareLessEqual: return !(x < lo);
      case kCompareGreater: return !(hi <= x);
      case kCompareGreaterEqual: return !(hi < x);
    }
    return false;
  }
  // Whether every point satisfies the test.
  switch (op) {
    // [1, 3] against 2 fails all four of these tests, so a false < must not be read as a true >=.
    case kCompareLess: return hi < x;
    case kCompareLessEqual: return hi <= x;
    case kCompareGreater: return x < lo;
    case kCompareGreaterEqual: return x <= lo;
  }
  return false;
}

bool CompareNumericValues(const TypedValue& a, const TypedValue& b, int32_t op) {
  // No class ranking applies here: TRUE > 5 compares 1 with 5 and fails, though CompareValues lets
  // it hold outside a transition sheet. Other kinds give false with no error recorded.
  const auto numeric = [](int32_t k) { return (k >= kKindBoolean && k <= kKindReal) || IsDerivativeKind(k); };
  if (!numeric(a.kind()) || !numeric(b.kind())) return false;
  double x = 0, y = 0;
  if (!NumberOf(a, x) || !NumberOf(b, y)) return false;
  return HoldsReal(op == kCompareEqualOrContains ? kCompareEqual : op, x, y);
}

}  // namespace interp
