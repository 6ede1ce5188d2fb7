// The lookup functions MATCH, VLOOKUP, HLOOKUP, LOOKUP, CHOOSE and INDEX. A lookup whose keys or
// indexes depend on decision variables is one nonsmooth function of its arguments in the structure
// passes; a lookup over constant keys passes the selected element on with its own class.
#pragma once

#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalMatch(const FunctionCall& call);
const TypedValue& EvalVLookup(const FunctionCall& call);
const TypedValue& EvalHLookup(const FunctionCall& call);
const TypedValue& EvalLookup(const FunctionCall& call);
const TypedValue& EvalChoose(const FunctionCall& call);
// INDEX(array, row_num [, column_num]): an element, a row or a column of the array, with the
// cells' reference when the array has one.
const TypedValue& EvalIndex(const FunctionCall& call);

}  // namespace interp
