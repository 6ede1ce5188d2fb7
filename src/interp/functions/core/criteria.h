// The criteria of the conditional functions (SUMIF, SUMIFS, COUNTIF, COUNTIFS, AVERAGEIF,
// AVERAGEIFS): a value, or a text with a leading comparison ("<=5", "<>x", "=") whose rest is read
// as a number, a Boolean, an error or a text, as the spreadsheet reads criteria; texts compare
// without regard to case, and equality understands the wildcards "*" and "?" ("~" makes the next
// character literal).
#pragma once
#include <string_view>

#include "interp/values/typed_value.h"

namespace interp {

// 0 when the text matches the pattern; otherwise -1 or 1, the order of the text against the
// pattern read literally.
int MatchWildcard(std::wstring_view text, std::wstring_view pattern);

// Whether a cell value meets a criterion value. Cells of a kind above String (payloads, ranges)
// meet no text criterion.
bool MatchCriterion(const TypedValue& value, const TypedValue& criterion);

}  // namespace interp
