// What every operator does with its operands before its own rule: the order in which errors win,
// the structure kinds that merge instead of computing, text turned into a number through the
// context's text converter (the workbook reader), and whether the current cell's sheet uses
// transition formula evaluation.
#pragma once

#include "interp/values/interpreter_context.h"

namespace interp {

// The context whose result slot an operator writes: the left operand's, else the right one's. A
// value made without a context (a caller's fault) computes in a context kept for such values
// instead of failing.
InterpreterContext* OperandContext(const TypedValue& x, const TypedValue& y);
InterpreterContext* OperandContext(const TypedValue& x);

// The text of a String value as a number, else a date serial (mode 4), at the current cell; false
// when it is neither or when the context has no converter.
bool ConvertText(const TypedValue& text, TypedValue& out);
// A plain scalar's number, or the number (or date serial) a String reads as; false for any other
// kind, a text that reads as neither, or a number that is not finite.
bool ScalarOrTextNumber(const TypedValue& v, double& x);

// Whether the current cell exists and its sheet is evaluated with transition formula evaluation.
bool OnTransitionSheet(const InterpreterContext* context);

// The spreadsheet reads the left operand first: a left error wins; a left range or text block (and,
// when leftMustBeNumber, a left text that is no number) fails with #VALUE! before anything of the
// right operand is seen; then a right error wins. True when the result is thereby set in slot.
bool TakeOperandError(const TypedValue& x, const TypedValue& y, bool leftMustBeNumber, TypedValue& slot);

// The linearity or dependency family when either operand has that kind, else null. When such an
// operand's family is not available, it is reported, slot gets #VALUE! and unavailable is set.
const class KindFamily* StructureFamily(const TypedValue& x, const TypedValue& y, TypedValue& slot, bool& unavailable);

}  // namespace interp
