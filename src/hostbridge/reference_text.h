// Scanners of reference texts that skip single-quoted sheet names, and the quoting of texts that
// are spliced into macro formulas. The reference operations themselves are members of
// Excel::CExcelApplication and Excel::CExcelRange (reference_text.cpp).
#pragma once

#include <afx.h>

#include <cstddef>
#include <optional>
#include <string_view>

// The position of the first `ch` outside single-quoted parts ('' inside them stands for one quote).
std::optional<size_t> FindUnquotedChar(std::wstring_view text, wchar_t ch);
// The position of the first occurrence of `pattern` outside quoted parts; while comparing, two
// quotes in a row in the text match one quote of the pattern.
std::optional<size_t> FindUnquotedText(std::wstring_view text, std::wstring_view pattern);
// The text with every double quote doubled, for a quoted text inside a macro formula.
CString DoubleQuotes(const wchar_t* text);
