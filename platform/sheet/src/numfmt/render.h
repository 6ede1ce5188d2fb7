// The renderers of one format section, used by the section chooser in format_number.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numfmt/format_code.h"
#include "sheet/numfmt.h"

namespace sheet::numfmt {

// Shows |value| by a number section (fixed, scientific, fraction or General inside literals),
// with a leading "-" when `minus` is set.
std::wstring RenderNumberSection(const Section& section, double value, bool minus,
                                 const FormatSymbols& symbols);

// Shows a date serial (1 = 1900-01-01) by a date or time section; empty for serials the
// calendar cannot show (negative, after 9999-12-31).
std::optional<std::wstring> RenderDateSection(const Section& section, double serial,
                                              const FormatSymbols& symbols);

// Shows a text by a text section: "@" stands for the text.
std::wstring RenderTextSection(const Section& section, std::wstring_view text);

}  // namespace sheet::numfmt
