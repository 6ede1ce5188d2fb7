// The engineering worksheet functions (ids 401 to 439): number-base conversions, complex numbers
// written as text, Bessel functions, the error function and step tests, and CONVERT. Each takes
// the call, builds its value in the context's result slot and returns it.
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

// BIN2DEC ... OCT2HEX: from and to are the bases 2, 8, 10 and 16.
const TypedValue& EvalBaseConversion(const FunctionCall& call, int32_t from, int32_t to);

// Complex numbers: construction and parts.
const TypedValue& EvalComplex(const FunctionCall& call);
const TypedValue& EvalImReal(const FunctionCall& call);
const TypedValue& EvalImaginary(const FunctionCall& call);
const TypedValue& EvalImAbs(const FunctionCall& call);
const TypedValue& EvalImArgument(const FunctionCall& call);
const TypedValue& EvalImConjugate(const FunctionCall& call);
// Complex arithmetic and elementary functions.
enum class ComplexFunction { Sqrt, Exp, Ln, Log10, Log2, Sin, Cos };
const TypedValue& EvalComplexUnary(const FunctionCall& call, ComplexFunction which);
enum class ComplexOperation { Sub, Div, Power };
const TypedValue& EvalComplexBinary(const FunctionCall& call, ComplexOperation which);
const TypedValue& EvalComplexList(const FunctionCall& call, bool product);

// Bessel functions; kind is 'I', 'J', 'K' or 'Y'.
const TypedValue& EvalBessel(const FunctionCall& call, char kind);
// The error function and the step tests.
const TypedValue& EvalErf(const FunctionCall& call);
const TypedValue& EvalErfc(const FunctionCall& call);
const TypedValue& EvalDelta(const FunctionCall& call);
const TypedValue& EvalGeStep(const FunctionCall& call);

const TypedValue& EvalConvert(const FunctionCall& call);

}  // namespace interp
