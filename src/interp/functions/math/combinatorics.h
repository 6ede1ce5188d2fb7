// Combinatorics and number theory on plain numbers: COMBIN, FACT, FACTDOUBLE, GCD, LCM and
// MULTINOMIAL. Nonsmooth in the structure passes.
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalCombin(const TypedValue& n, const TypedValue& k);
const TypedValue& EvalFact(const TypedValue& x);
const TypedValue& EvalFactDouble(const TypedValue& x);
const TypedValue& EvalGcd(const FunctionCall& call);
const TypedValue& EvalLcm(const FunctionCall& call);
const TypedValue& EvalMultinomial(const FunctionCall& call);

}  // namespace interp
