// The check every web address passes before the help actions hand it to the spreadsheet: http or
// https, a host right after the scheme, and nothing a command line or a markup could misread (no
// space, control character, quote, backquote, backslash or angle bracket).
#pragma once

#include <cwctype>
#include <string_view>

inline bool IsWebAddress(std::wstring_view text) {
  std::wstring_view rest;
  for (std::wstring_view scheme : {std::wstring_view(L"https://"), std::wstring_view(L"http://")}) {
    if (text.size() <= scheme.size()) continue;
    bool same = true;
    for (size_t i = 0; i < scheme.size() && same; ++i) same = std::towlower(text[i]) == static_cast<wint_t>(scheme[i]);
    if (same) {
      rest = text.substr(scheme.size());
      break;
    }
  }
  if (rest.empty() || rest.front() == L'/' || rest.front() == L'.' || rest.front() == L':') return false;
  for (wchar_t c : rest) {
    if (c <= L' ' || c == 0x7F || c == L'"' || c == L'\'' || c == L'`' || c == L'<' || c == L'>' || c == L'\\')
      return false;
  }
  return true;
}
