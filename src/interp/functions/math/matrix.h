// The matrix worksheet functions: MDETERM and MINVERSE on plain numbers through the dense kernels
// (nonsmooth in the structure passes), MMULT with the value operators in every kind.
#pragma once
#include "interp/values/typed_value.h"

namespace interp {

const TypedValue& EvalMDeterm(const TypedValue& array);
const TypedValue& EvalMInverse(const TypedValue& array);
const TypedValue& EvalMMult(const TypedValue& a, const TypedValue& b);

}  // namespace interp
