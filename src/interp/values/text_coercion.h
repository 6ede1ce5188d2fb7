// How the operators turn a text operand into a number, through the context's text converter (the
// workbook reader), and whether the current cell's sheet uses transition formula evaluation.
#pragma once

#include "interp/values/interpreter_context.h"

namespace interp {

// The text of a String value as a number, else a date serial (mode 4), at the current cell; false
// when it is neither or when the context has no converter.
bool ConvertText(const TypedValue& text, TypedValue& out);

// Whether the current cell exists and its sheet is evaluated with transition formula evaluation.
bool OnTransitionSheet(const InterpreterContext* context);

}  // namespace interp
