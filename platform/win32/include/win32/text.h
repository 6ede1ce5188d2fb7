// Text as the platform keeps it: UTF-8 for narrow text (the ANSI code page), UTF-32 for wide text
// (wchar_t), and the case-insensitive comparison the platform uses for names. One codec and one
// case table serve the whole process: the spreadsheet, its file formats and the host program.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// Decodes UTF-8. Each maximal ill-formed subsequence (overlong forms, encoded surrogates, values past
// U+10FFFF, truncated sequences) becomes one U+FFFD; `invalid` (if given) tells whether that happened.
std::wstring Utf8ToWide(std::string_view text, bool* invalid = nullptr);
// Encodes UTF-32; a surrogate code unit or a value past U+10FFFF becomes U+FFFD.
std::string WideToUtf8(std::wstring_view text, bool* invalid = nullptr);
bool IsValidScalar(wchar_t c);

// Simple case folding: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals.
wchar_t FoldCase(wchar_t c);
std::wstring Folded(std::wstring_view text);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
int CompareNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace win32
