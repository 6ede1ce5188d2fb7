// Text helpers of the MFC stand-in's own sources: conversion between UTF-8 (the narrow
// "ANSI" code page) and wide text, and the case mapping and white space its strings use.
#pragma once

#include <string>
#include <string_view>

namespace mfc::detail {

std::wstring ToWide(std::string_view text);
std::string ToNarrow(std::wstring_view text);

// Simple one-to-one case mapping for ASCII, Latin-1, Greek and Cyrillic letters; other
// characters map to themselves. Independent of the C runtime's locale.
wchar_t ToUpper(wchar_t ch) noexcept;
wchar_t ToLower(wchar_t ch) noexcept;
inline char ToUpper(char ch) noexcept { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }
inline char ToLower(char ch) noexcept { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// The white space that Trim removes: space, tab, line feed, vertical tab, form feed, carriage return.
template <typename CharT>
constexpr bool IsSpace(CharT ch) noexcept {
  return ch == CharT(' ') || (ch >= CharT('\t') && ch <= CharT('\r'));
}

}  // namespace mfc::detail
