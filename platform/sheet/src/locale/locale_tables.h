// The compiled-in localisation records, generated from platform/sheet/data by
// cmake/locale-data.cmake. Lookups go through locale_data.cpp, not through these arrays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sheet::locale_tables {

struct NamePair {
  std::wstring_view english;
  std::wstring_view local;
};

// Names compiled into one block of characters and the place where each ends. The tables of names
// are packed so at compile time: with no pointers in them they are not relocated, their pages
// not written, when the library loads, and they are read only when a language is used.
template <size_t Chars, size_t Count>
struct PackedNames {
  std::array<wchar_t, Chars> chars{};
  std::array<uint32_t, Count> ends{};
};

// A packed list read by index.
class NameList {
 public:
  constexpr NameList() = default;
  template <size_t Chars, size_t Count>
  constexpr NameList(const PackedNames<Chars, Count>& packed)  // NOLINT: records name their tables
      : chars_(packed.chars.data()), ends_(packed.ends.data()), count_(Count) {}

  size_t size() const { return count_; }
  std::wstring_view operator[](size_t i) const {
    const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return {chars_ + begin, ends_[i] - begin};
  }

 private:
  const wchar_t* chars_ = nullptr;
  const uint32_t* ends_ = nullptr;
  size_t count_ = 0;
};

template <size_t N>
constexpr size_t CharsOf(const std::wstring_view (&names)[N]) {
  size_t chars = 0;
  for (std::wstring_view name : names) chars += name.size();
  return chars;
}

template <size_t N>
constexpr size_t CharsOf(const NamePair (&pairs)[N]) {
  size_t chars = 0;
  for (const NamePair& pair : pairs) chars += pair.english.size() + pair.local.size();
  return chars;
}

template <size_t Chars, size_t N>
consteval PackedNames<Chars, N> PackNames(const std::wstring_view (&names)[N]) {
  PackedNames<Chars, N> packed;
  size_t end = 0;
  for (size_t i = 0; i < N; ++i) {
    for (wchar_t c : names[i]) packed.chars[end++] = c;
    packed.ends[i] = uint32_t(end);
  }
  return packed;
}

// English and local names in turn.
template <size_t Chars, size_t N>
consteval PackedNames<Chars, 2 * N> PackPairs(const NamePair (&pairs)[N]) {
  PackedNames<Chars, 2 * N> packed;
  size_t end = 0;
  for (size_t i = 0; i < N; ++i) {
    for (wchar_t c : pairs[i].english) packed.chars[end++] = c;
    packed.ends[2 * i] = uint32_t(end);
    for (wchar_t c : pairs[i].local) packed.chars[end++] = c;
    packed.ends[2 * i + 1] = uint32_t(end);
  }
  return packed;
}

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
  NameList functions;  // English and local names in turn
  std::span<const ErrorText> errors;
};

std::span<const LanguageRecord> Languages();
NameList EnglishNames();

}  // namespace sheet::locale_tables
