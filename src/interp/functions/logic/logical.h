// The logical worksheet functions AND, OR, NOT, IF and IFERROR on every value kind: per-trial
// vectors give per-trial answers, derivative and interval conditions are refused or decided by
// their value as the model tolerates nonsmooth functions, and the structure passes mark the
// variables that decide a branch as nonsmooth. Plain values give what the spreadsheet gives
// (Booleans from AND, OR and NOT; texts and empty cells of ranges skipped).
#pragma once
#include <cstdint>

#include "interp/values/typed_value.h"

namespace interp {

const TypedValue& EvalAnd(int32_t count, const TypedValue* const* arguments, InterpreterContext* context);
const TypedValue& EvalOr(int32_t count, const TypedValue* const* arguments, InterpreterContext* context);
const TypedValue& EvalNot(const TypedValue& x);
// IF(condition, value_if_true [, value_if_false]); a branch that is a reference keeps it.
const TypedValue& EvalIf(int32_t count, const TypedValue* const* arguments, InterpreterContext* context);
const TypedValue& EvalIfError(const TypedValue& value, const TypedValue& fallback);

}  // namespace interp
