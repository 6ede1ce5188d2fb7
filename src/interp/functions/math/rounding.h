// Rounding and integer functions on plain numbers: CEILING, EVEN, FLOOR, INT, MOD, MROUND, ODD,
// QUOTIENT, ROUND, ROUNDDOWN, ROUNDUP and TRUNC. Nonsmooth in the structure passes; INT also maps a
// per-trial vector trial by trial.
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalCeiling(const TypedValue& x, const TypedValue& s);
const TypedValue& EvalEven(const TypedValue& x);
const TypedValue& EvalFloor(const TypedValue& x, const TypedValue& s);
const TypedValue& EvalInt(const TypedValue& x);
const TypedValue& EvalMod(const TypedValue& x, const TypedValue& d);
const TypedValue& EvalMRound(const FunctionCall& call);
const TypedValue& EvalOdd(const TypedValue& x);
const TypedValue& EvalQuotient(const TypedValue& n, const TypedValue& d);
const TypedValue& EvalRound(const TypedValue& x, const TypedValue& digits);
const TypedValue& EvalRoundDown(const TypedValue& x, const TypedValue& digits);
const TypedValue& EvalRoundUp(const TypedValue& x, const TypedValue& digits);
const TypedValue& EvalTrunc(const FunctionCall& call);

// A number cut to 15 significant digits, as the spreadsheet cleans binary noise before it rounds
// (so that ROUND(1.005, 2) is 1.01).
double CleanDigits(double v);

}  // namespace interp
