// The arithmetic operators - + * / on values of any kind: the kind of the result (Booleans and
// Integers keep their kind where the spreadsheet's arithmetic allows), payload kinds handed to
// their family, texts converted to numbers, and the spreadsheet's error values. Each returns the
// context's result slot.
#pragma once

#include "interp/values/typed_value.h"

namespace interp {

const TypedValue& SubValueValue(const TypedValue& x, const TypedValue& y);
const TypedValue& SubValueReal(const TypedValue& x, const double& r);
const TypedValue& SubRealValue(const double& r, const TypedValue& y);
const TypedValue& AddValueValue(const TypedValue& x, const TypedValue& y);
const TypedValue& AddValueReal(const TypedValue& x, const double& r);
const TypedValue& AddRealValue(const double& r, const TypedValue& y);
const TypedValue& MulValueValue(const TypedValue& x, const TypedValue& y);
const TypedValue& MulValueReal(const TypedValue& x, const double& r);
const TypedValue& MulRealValue(const double& r, const TypedValue& y);
const TypedValue& DivValueValue(const TypedValue& x, const TypedValue& y);
const TypedValue& DivValueReal(const TypedValue& x, const double& r);
const TypedValue& DivRealValue(const double& r, const TypedValue& y);

// x + y added n times over: y is an element standing for n cells of a range (a tail), which sums
// take once for them all, as n y.
const TypedValue& AddValueTimes(const TypedValue& x, const TypedValue& y, int64_t n);

// Puts c into the result slot in the template's kind (scalars as a Real, payload kinds with zero
// derivatives) and answers true; false, the slot untouched, for a Boolean template when
// refuseBoolean is set and for kinds that have no constant.
bool MakeConstantLike(const TypedValue& templ, double c, bool refuseBoolean);

}  // namespace interp
