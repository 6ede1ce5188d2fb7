// The add-in's own model functions: DOTPRODUCT, QUADPRODUCT and QUADTERM (linear and quadratic
// terms over ranges), and GEXP, LX and POLY3 (smooth one-variable terms). All compute with the
// value operators, so derivatives, intervals and the structure classes follow from them.
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

const TypedValue& EvalDotProduct(const FunctionCall& call);
const TypedValue& EvalQuadProduct(const FunctionCall& call);
const TypedValue& EvalQuadTerm(const FunctionCall& call);
const TypedValue& EvalGexp(const TypedValue& x, const TypedValue& a, const TypedValue& b, const TypedValue& c);
const TypedValue& EvalLx(const TypedValue& x);
const TypedValue& EvalPoly3(const TypedValue& x, const TypedValue& c0, const TypedValue& c1, const TypedValue& c2,
                            const TypedValue& c3);

}  // namespace interp
