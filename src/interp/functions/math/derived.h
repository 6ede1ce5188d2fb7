// Worksheet functions written as formulas of other operations (DEGREES, PI, RADIANS, LOG10, LOG,
// SQRTPI, ACOSH, ASINH, ATANH, ATAN2), so that every value kind follows from those operations.
#pragma once
#include <cstdint>

#include "interp/values/typed_value.h"

namespace interp {

const TypedValue& EvalDegrees(const TypedValue& x);
const TypedValue& EvalPi(InterpreterContext* context);
const TypedValue& EvalRadians(const TypedValue& x);
const TypedValue& EvalLog10(const TypedValue& x);
// LOG(x [, base]); an omitted base is 10.
const TypedValue& EvalLog(int32_t count, const TypedValue* const* arguments);
const TypedValue& EvalSqrtPi(const TypedValue& x);
const TypedValue& EvalAcosh(const TypedValue& x);
const TypedValue& EvalAsinh(const TypedValue& x);
const TypedValue& EvalAtanh(const TypedValue& x);
// ATAN2(x, y): the angle of the point (x, y), x first as the spreadsheet writes it.
const TypedValue& EvalAtan2(const TypedValue& x, const TypedValue& y);

}  // namespace interp
