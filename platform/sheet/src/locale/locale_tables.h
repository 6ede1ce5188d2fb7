// The compiled-in localisation records, generated from platform/sheet/data by
// cmake/locale-data.cmake. Lookups go through locale_data.cpp, not through these arrays.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sheet::locale_tables {

struct NamePair {
  std::wstring_view english;
  std::wstring_view local;
};

struct ErrorText {
  int code;
  std::wstring_view text;
};

struct LanguageRecord {
  std::wstring_view code;
  std::span<const uint16_t> ids;
  bool isDefault;  // the language of every id no record names
  wchar_t row;     // 0 in these five: as English
  wchar_t column;
  wchar_t decimal;
  wchar_t thousands;
  wchar_t list;
  std::span<const NamePair> functions;
  std::span<const ErrorText> errors;
};

std::span<const LanguageRecord> Languages();
std::span<const std::wstring_view> EnglishNames();

}  // namespace sheet::locale_tables
