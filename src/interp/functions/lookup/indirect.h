// The functions that make references: ADDRESS writes a reference text; INDIRECT and OFFSET turn a
// text or a moved range into the cells it names, through the library's reference resolver, while
// the model is evaluated. A new cell makes the calling cell wait for one more evaluation; a
// failure is #REF!.
#pragma once

#include <string>
#include <string_view>

#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalAddress(const FunctionCall& call);
const TypedValue& EvalIndirect(const FunctionCall& call);
const TypedValue& EvalOffset(const FunctionCall& call);

// An R1C1 reference text (with or without a sheet, one cell or a block) as the A1 text of the
// cells it names seen from the cell at row, column; false when the text is no such reference.
bool R1C1ToA1(std::wstring_view text, int32_t row, int32_t column, std::wstring& a1);

}  // namespace interp
