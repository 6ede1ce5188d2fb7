/*
 * Answers worksheet questions about what a value is: its kind, its error code, whether it is
 * blank, a reference, odd or even. Each evaluator writes its answer into its context's result slot
 * and returns that slot, so an answer lasts only until the slot is next written. Most evaluators
 * first ask Structure whether the value carries a linearity or dependency class, and if so return
 * the nonsmooth class in place of an answer. Classify joins that check to a simple kind test,
 * while ErrorTest and Parity each serve two functions through a flag.
 */
#include "interp/functions/information/information.h"

#include <cmath>

#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/trial_vector.h"

namespace interp {

namespace {

TypedValue& Slot(const TypedValue& x) { return OperandContext(x)->Result(); }

// A value that depends on decision variables: the function is nonsmooth in it.
bool Structure(const TypedValue& x, const TypedValue*& out) {
  if (x.kind() == kKindLinearity) {
    out = &LinearityNonsmoothUnary(x, false);
    return true;
  }
  if (x.kind() == kKindDependency) {
    out = &DependencyNonsmoothUnary(x, false);
    return true;
  }
  return false;
}

// The Boolean of a test of the value's kind, after the structure passes.
template <class Test>
const TypedValue& Classify(const TypedValue& x, Test test) {
  const TypedValue* structure = nullptr;
  if (Structure(x, structure)) return *structure;
  // The test has finished before SetBool writes, so the answer holds even when x is the slot
  // itself.
  return Slot(x).SetBool(test(x) ? 1 : 0);
}

// The numbers of the payload kinds: per-trial vectors, derivatives, intervals, affine forms.
bool IsNumberKind(int32_t k) {
  // Relies on the payload kinds being numbered without a gap between kKindTrialVector and
  // kKindAffineForm; a kind added between them counts as a number here and in EvalType.
  return k == kKindInteger || k == kKindReal || (k >= kKindTrialVector && k <= kKindAffineForm);
}

// An Error keeps kErrorValueBase plus its code in its real value, so base + n gives n. This means
// something only for the Error kind, which callers test first.
int32_t ErrorCodeOf(const TypedValue& x) {
  return static_cast<int32_t>(static_cast<uint32_t>(x.real()) - kErrorValueBase);
}

// Asks more than a non-null cellReference(): sheet 0 or a first row below 1 does not count as a
// reference.
bool HasReference(const TypedValue& x) {
  const CellRange* r = x.cellReference();
  return r && r->sheet != 0 && r->firstRow > 0;
}

// ISERR (notAvailable false) and ISERROR: a per-trial vector gives the per-trial answer (a NaN
// trial is that trial's error).
const TypedValue& ErrorTest(const TypedValue& x, bool notAvailable) {
  const TypedValue* structure = nullptr;
  if (Structure(x, structure)) return *structure;
  TypedValue& slot = Slot(x);
  if (x.kind() == kKindTrialVector) {
    const TrialVector& v = x.PayloadAs<TrialVector>();
    TrialVector out(OperandContext(x));
    if (!out.Resize(v.count(), OperandContext(x))) return slot.SetError(kSheetErrorNA);
    // Trials are numbered from 1. notAvailable plays no part here, so a NaN trial counts for ISERR
    // and ISERROR alike.
    for (int32_t i = 1; i <= v.count(); ++i) out.at(i) = std::isnan(v.at(i)) ? 1 : 0;
    if (!slot.SetTrialVector(out)) return slot.SetError(kSheetErrorNA);
    return slot;
  }
  // #N/A is true for ISERROR and false for ISERR; other errors are true for both.
  if (x.kind() == kKindError) return slot.SetBool(notAvailable || ErrorCodeOf(x) != kSheetErrorNA);
  return slot.SetBool(IsScalarKind(x.kind()) && std::isnan(x.real()) ? 1 : 0);
}

// ISEVEN (even) and ISODD of the number truncated toward zero.
const TypedValue& Parity(const TypedValue& x, bool even) {
  TypedValue& slot = Slot(x);
  if (x.kind() == kKindError) return slot.Assign(x);
  const TypedValue* structure = nullptr;
  if (Structure(x, structure)) return *structure;
  double v = 0;
  if (x.kind() == kKindEmpty || x.kind() == kKindInteger || x.kind() == kKindReal) {
    // Text held in a cell fails the reference test and ends as #VALUE!, as a Boolean does; only
    // text given directly is converted.
    v = x.real();
  } else if (x.kind() == kKindString && !x.cellReference()) {
    // A typed number text is read as its number.
    TypedValue number(OperandContext(x));
    if (!ConvertText(x, number)) return slot.SetError(kSheetErrorValue);
    v = number.real();
  } else {
    return slot.SetError(kSheetErrorValue);
  }
  // Must come before the parity test: fmod of an infinity is NaN, which would compare unequal to 0
  // and pass for odd.
  if (!std::isfinite(v)) return slot.SetError(kSheetErrorNum);
  // -3.7 truncates to -3 with remainder -1, so it is odd; -2.5 truncates to -2 and is even.
  // Testing against 0 spares a case for negative remainders.
  const bool isEven = std::fmod(std::trunc(v), 2.0) == 0;
  return slot.SetBool(isEven == even ? 1 : 0);
}

}  // namespace

// Empty text counts as blank here, while EvalIsBlank accepts the Empty kind only.
const TypedValue& EvalCountBlank(const TypedValue& x) {
  auto blank = [](const TypedValue& v) {
    return v.kind() == kKindEmpty || (v.kind() == kKindString && v.text().empty());
  };
  int64_t n = 0;
  if (x.kind() == kKindRange) {
    // A whole column's blank rows past the cells in use count, each one.
    ForEachHeld(x, [&](const TypedValue& e, int32_t, int32_t, int64_t cells) {
      // One visited element can stand for many cells: two single blanks and one blank standing for
      // 1000 rows add up to 1002.
      n += blank(e) ? cells : 0;
      return true;
    });
  } else if (x.cellReference()) {
    n = blank(x);
  } else {
    // A value that is no reference (COUNTBLANK(5)): the spreadsheet takes a range only.
    return Slot(x).SetError(kSheetErrorValue);
  }
  return Slot(x).SetCount(n);
}

const TypedValue& EvalErrorType(const TypedValue& x) {
  const TypedValue* structure = nullptr;
  if (Structure(x, structure)) return *structure;
  TypedValue& slot = Slot(x);
  if (x.kind() != kKindError) return slot.SetError(kSheetErrorNA);
  switch (ErrorCodeOf(x)) {
    case kSheetErrorNull: return slot.SetInteger(1);
    case kSheetErrorDiv0: return slot.SetInteger(2);
    case kSheetErrorValue: return slot.SetInteger(3);
    case kSheetErrorRef: return slot.SetInteger(4);
    case kSheetErrorName: return slot.SetInteger(5);
    case kSheetErrorNum: return slot.SetInteger(6);
    case kSheetErrorNA: return slot.SetInteger(7);
    // An error code outside the seven gives #N/A, the same answer as a value that is no error.
    default: return slot.SetError(kSheetErrorNA);
  }
}

const TypedValue& EvalIsBlank(const TypedValue& x) {
  return Classify(x, [](const TypedValue& v) { return v.kind() == kKindEmpty; });
}
const TypedValue& EvalIsErr(const TypedValue& x) { return ErrorTest(x, false); }
const TypedValue& EvalIsError(const TypedValue& x) { return ErrorTest(x, true); }
const TypedValue& EvalIsEven(const TypedValue& x) { return Parity(x, true); }
const TypedValue& EvalIsOdd(const TypedValue& x) { return Parity(x, false); }
const TypedValue& EvalIsLogical(const TypedValue& x) {
  return Classify(x, [](const TypedValue& v) { return v.kind() == kKindBoolean; });
}
const TypedValue& EvalIsNA(const TypedValue& x) {
  // The kind test comes first because ErrorCodeOf would read an ordinary number as a code.
  return Classify(x, [](const TypedValue& v) { return v.kind() == kKindError && ErrorCodeOf(v) == kSheetErrorNA; });
}
const TypedValue& EvalIsNonText(const TypedValue& x) { return Slot(x).SetBool(x.kind() != kKindString ? 1 : 0); }
const TypedValue& EvalIsNumber(const TypedValue& x) {
  return Classify(x, [](const TypedValue& v) { return IsNumberKind(v.kind()); });
}
const TypedValue& EvalIsRef(const TypedValue& x) {
  // Tested ahead of the structure pass, so a referenced cell that depends on decision variables
  // still answers a plain TRUE.
  if (HasReference(x)) return Slot(x).SetBool(1);
  return Classify(x, [](const TypedValue&) { return false; });
}
const TypedValue& EvalIsText(const TypedValue& x) {
  return Classify(x, [](const TypedValue& v) { return v.kind() == kKindString; });
}

const TypedValue& EvalN(const TypedValue& x) {
  TypedValue& slot = Slot(x);
  const int32_t k = x.kind();
  auto plain = [](const TypedValue& v, TypedValue& out) {
    const int32_t e = v.kind();
    if (e == kKindBoolean) return void(out.SetInteger(v.real() != 0 ? 1 : 0));
    // Text is not converted, unlike in Parity: the text 12 gives 0.
    if (e == kKindEmpty || e == kKindOmitted || e == kKindString || e == kKindRange) return void(out.SetInteger(0));
    // Numbers and errors pass through unchanged; the address test skips the copy when the operand
    // already is the slot.
    if (&out != &v) out.Assign(v);
  };
  if (k != kKindRange) {
    plain(x, slot);
    return slot;
  }
  // The array is built apart and assigned at the end, so x stays readable while its elements are
  // converted, even if it lies in the slot.
  TypedValue out(OperandContext(x));
  if (!out.ResizeAsHeld(x)) return slot.SetError(kSheetErrorValue);
  for (int32_t i = 0; i < x.HeldRows(); ++i)
    for (int32_t j = 0; j < x.HeldColumns(); ++j) plain(x.HeldElement(i, j), out.HeldElement(i, j));
  return slot.Assign(out);
}

const TypedValue& EvalNA(InterpreterContext* context) { return context->Result().SetError(kSheetErrorNA); }

const TypedValue& EvalType(const TypedValue& x) {
  const TypedValue* structure = nullptr;
  if (Structure(x, structure)) return *structure;
  TypedValue& slot = Slot(x);
  const int32_t k = x.kind();
  // Empty is named apart because IsNumberKind leaves it out, yet TYPE reports it as a number.
  if (k == kKindEmpty || IsNumberKind(k)) return slot.SetInteger(1);
  if (k == kKindBoolean) return slot.SetInteger(4);
  if (k == kKindError) return slot.SetInteger(16);
  if (k == kKindString) return slot.SetInteger(2);
  if (k == kKindRange) return slot.SetInteger(64);
  return slot.SetError(kSheetErrorValue);
}

}  // namespace interp
