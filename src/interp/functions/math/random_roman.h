// RAND and RANDBETWEEN draw through the distribution sampler with the call site's own stream, one
// value per simulation trial, using the call site's stored uniform numbers when the simulation has
// prepared them, and register the call site in the structure pass of a simulation model. ROMAN
// checks its arguments and lets the spreadsheet write the numeral.
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalRand(const FunctionCall& call);
const TypedValue& EvalRandBetween(const FunctionCall& call);
const TypedValue& EvalRoman(const FunctionCall& call);

}  // namespace interp
