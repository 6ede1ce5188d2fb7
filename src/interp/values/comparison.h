// The six comparisons on values of any kind, in the spreadsheet's order: numbers below texts,
// texts below Booleans, texts without regard to case, an empty value as 0, "" or FALSE against
// the other side. On sheets evaluated with transition formula evaluation, Booleans compare as
// numbers and texts as 0. Each returns the context's result slot.
#pragma once
#include <string_view>

#include "interp/values/kind_family.h"
#include "interp/values/typed_value.h"

namespace interp {

const TypedValue& CompareEqual(const TypedValue& x, const TypedValue& y);
const TypedValue& CompareNotEqual(const TypedValue& x, const TypedValue& y);
const TypedValue& CompareLess(const TypedValue& x, const TypedValue& y);
const TypedValue& CompareGreater(const TypedValue& x, const TypedValue& y);
const TypedValue& CompareLessEqual(const TypedValue& x, const TypedValue& y);
const TypedValue& CompareGreaterEqual(const TypedValue& x, const TypedValue& y);
const TypedValue& CompareValues(CompareOp op, const TypedValue& x, const TypedValue& y);

// Value op x for the criteria and lookup functions: scalars by their real, derivative kinds by
// their value, intervals only when every point satisfies the test, affine forms when some point
// of the enclosure may; false for kinds 5 and 15 to 20 and for other ops.
bool CompareWithReal(const TypedValue& value, double x, int32_t op);
// Both of kinds 2, 3, 4, 6, 7 or 8, compared by their reals or payload values; false otherwise.
bool CompareNumericValues(const TypedValue& a, const TypedValue& b, int32_t op);

// Texts compared without regard to case, as the spreadsheet folds letters: negative, 0, positive.
int CompareTextNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace interp
