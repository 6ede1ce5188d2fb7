// SUMIF and SUMIFS: sums of the cells whose partner cells meet a criterion. The sums use the value
// operators, so summed derivatives, intervals and per-trial vectors keep their kind; in the
// structure passes the criteria make the result nonsmooth in the criteria ranges.
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalSumIf(const FunctionCall& call);
const TypedValue& EvalSumIfs(const FunctionCall& call);

// The criterion of a criteria argument: the argument itself, or for a one-row or one-column range
// the element in the row (column) of the cell being evaluated; null when there is none.
const TypedValue* CriterionValue(const TypedValue& argument, const InterpreterContext* context);

}  // namespace interp
