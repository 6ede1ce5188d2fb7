// The information worksheet functions: COUNTBLANK, ERROR.TYPE, the IS functions, N, NA and TYPE.
// They classify a value by its kind; in the structure passes a value that depends on decision
// variables makes most of them a nonsmooth function of it. The numbers of the derivative and
// interval kinds are numbers: ISNUMBER and TYPE answer for them as for the plain value, so that a
// model branches alike in every evaluation mode.
#pragma once
#include <cstdint>

#include "interp/values/typed_value.h"

namespace interp {

const TypedValue& EvalCountBlank(const TypedValue& x);
const TypedValue& EvalErrorType(const TypedValue& x);
const TypedValue& EvalIsBlank(const TypedValue& x);
const TypedValue& EvalIsErr(const TypedValue& x);
const TypedValue& EvalIsError(const TypedValue& x);
const TypedValue& EvalIsEven(const TypedValue& x);
const TypedValue& EvalIsOdd(const TypedValue& x);
const TypedValue& EvalIsLogical(const TypedValue& x);
const TypedValue& EvalIsNA(const TypedValue& x);
const TypedValue& EvalIsNonText(const TypedValue& x);
const TypedValue& EvalIsNumber(const TypedValue& x);
const TypedValue& EvalIsRef(const TypedValue& x);
const TypedValue& EvalIsText(const TypedValue& x);
const TypedValue& EvalN(const TypedValue& x);
const TypedValue& EvalNA(InterpreterContext* context);
const TypedValue& EvalType(const TypedValue& x);

}  // namespace interp
