// SUBTOTAL: one of eleven aggregates chosen by a code, over reference arguments whose cells that
// hold SUBTOTAL formulas are left out, so that nested subtotals are not counted twice. Codes 101
// to 111 act as 1 to 11 (hidden rows count alike here).
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalSubtotal(const FunctionCall& call);

// Marks the cells of the value's reference whose formula text holds "subtotal"; true when there is
// nothing to mark or the marks are made, false when the texts cannot be read.
bool PrepareSubtotalMask(const TypedValue& value, FunctionLibrary& library);

}  // namespace interp
