// The larger and the smaller of two interpreter values of any kind: the building block of MAX,
// MIN, DMAX and DMIN. Per-trial vectors compare trial by trial, derivative and interval kinds use
// their own maximum and minimum, the structure passes merge classes. Both read their operands
// without freeing them and return the context's result slot.
#pragma once

#include "interp/values/typed_value.h"

namespace interp {

const TypedValue& MaxValueValue(const TypedValue& a, const TypedValue& b);
const TypedValue& MinValueValue(const TypedValue& a, const TypedValue& b);

}  // namespace interp
