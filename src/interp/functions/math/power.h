// Powers over every value kind: the worksheet function POWER and the "^" operator, the forms with a
// fixed integer or real exponent that other functions call, and the square.
#pragma once
#include <cstdint>

#include "interp/values/typed_value.h"

namespace interp {

const TypedValue& EvalPower(const TypedValue& base, const TypedValue& exponent);
const TypedValue& PowerInt(const TypedValue& value, int32_t n);
const TypedValue& PowerReal(const TypedValue& value, double p);
const TypedValue& Square(const TypedValue& value);

// base ^ exponent on plain numbers by the spreadsheet's rules: 0 ^ 0 and a negative base with a
// fractional exponent are #NUM!, 0 to a negative power #DIV/0!, a result that is not finite
// #NUM!. Answers the error number, or 0 with the power in out.
int32_t ScalarPowerError(double base, double exponent, double& out);

}  // namespace interp
