// Wildcard matching as Find, MATCH and lookups use it: "*" any run, "?" one character, "~" makes
// the next character literal.
#pragma once
#include <string_view>

namespace sheet {

bool WildcardMatch(std::wstring_view pattern, std::wstring_view text, bool matchCase);
// True when some part of `text` matches `pattern`.
bool WildcardContains(std::wstring_view pattern, std::wstring_view text, bool matchCase);
bool HasWildcards(std::wstring_view pattern);

}  // namespace sheet
