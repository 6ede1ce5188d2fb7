/*
 * Settles what is common to operators before their own rule runs: the context to compute in,
 * errors in operand order, text read as a number, and the structure kinds that replace computing.
 * TakeOperandError and ScalarOrTextNumber both read text through ConvertText, so text counts as a
 * number only where the context has a converter. Results and errors go into the slot the caller
 * passes.
 */
#include "interp/values/operand_rules.h"

#include <cmath>

#include "interp/values/error_codes.h"
#include "interp/values/kind_family.h"
#include "interp/values/value_kind.h"

namespace interp {

InterpreterContext* OperandContext(const TypedValue& x, const TypedValue& y) {
  if (x.context()) return x.context();
  if (y.context()) return y.context();
  static InterpreterContext orphans;
  return &orphans;
}

InterpreterContext* OperandContext(const TypedValue& x) { return OperandContext(x, x); }

bool ConvertText(const TypedValue& text, TypedValue& out) {
  InterpreterContext* context = text.context();
  if (!context || !context->textConverter) return false;
  out.SetContext(context);
  if (!context->textConverter->CoerceText(kCoerceNumberElseDate, text.text(), out, context->currentCell)) return false;
  // A converter hands back a number; anything else counts as a failed conversion.
  return out.kind() == kKindInteger || out.kind() == kKindReal;
}

bool ScalarOrTextNumber(const TypedValue& v, double& x) {
  if (IsScalarKind(v.kind())) {
    x = v.real();
  } else if (v.kind() == kKindString) {
    TypedValue number(v.context());
    if (!ConvertText(v, number)) return false;
    x = number.real();
  } else {
    return false;
  }
  return std::isfinite(x);
}

bool OnTransitionSheet(const InterpreterContext* context) {
  if (!context || !context->currentCell || !context->textConverter) return false;
  return context->textConverter->IsTransitionEvalSheet(context->currentCell->book, context->currentCell->sheet);
}

bool TakeOperandError(const TypedValue& x, const TypedValue& y, bool leftMustBeNumber, TypedValue& slot) {
  const int32_t kx = x.kind();
  if (kx == kKindError) {
    slot.SetScalar(kKindError, x.real());
    return true;
  }
  if (kx == kKindTextBlock || kx == kKindRange) {
    slot.SetError(kSheetErrorValue);
    return true;
  }
  if (y.kind() != kKindError) return false;
  // Text is converted here only because the right operand is an error and the order decides which
  // error shows: "abc" gives #VALUE!, while "12" lets the right error through. Without a right
  // error the answer is false, and left text stays for the caller to handle.
  if (leftMustBeNumber && kx == kKindString) {
    TypedValue converted(x.context());
    if (!ConvertText(x, converted)) {
      slot.SetError(kSheetErrorValue);
      return true;
    }
  }
  slot.SetScalar(kKindError, y.real());
  return true;
}

const KindFamily* StructureFamily(const TypedValue& x, const TypedValue& y, TypedValue& slot, bool& unavailable) {
  unavailable = false;
  // Linearity is tried first, so it wins when one operand has each kind. A null result has two
  // meanings, so callers must look at unavailable before they go on to compute.
  for (int32_t structure : {kKindLinearity, kKindDependency}) {
    if (x.kind() != structure && y.kind() != structure) continue;
    const KindFamily* family = FamilyFor(structure);
    if (!family) {
      ReportFamilyUnavailable(slot.context(), structure);
      slot.SetError(kSheetErrorValue);
      unavailable = true;
    }
    return family;
  }
  return nullptr;
}

}  // namespace interp
