// The reference functions that read a value's cell reference or the calling cell's position: ROW,
// COLUMN, ROWS, COLUMNS, AREAS and TRANSPOSE. Without a calling cell ROW() and COLUMN() are
// #VALUE!.
#pragma once

#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalRow(const FunctionCall& call);
const TypedValue& EvalColumn(const FunctionCall& call);
const TypedValue& EvalRows(const FunctionCall& call);
const TypedValue& EvalColumns(const FunctionCall& call);
const TypedValue& EvalAreas(const FunctionCall& call);
const TypedValue& EvalTranspose(const FunctionCall& call);

}  // namespace interp
