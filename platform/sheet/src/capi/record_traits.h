// What differs between the two record forms, for code written once for both: character and area
// types, text length limits and how a text's count is stored.
#pragma once

#include <cstddef>
#include <cstring>

#include "xlcall.h"

namespace sheet::capi::detail {

template <class Record>
struct RecordTraits;

template <>
struct RecordTraits<XLOPER12> {
  using Char = XCHAR;
  using Area = XLREF12;
  using AreaList = XLMREF12;
  using Dim = INT32;
  static constexpr int kMaxText = 32767;
  static constexpr long long kMaxRows = 0x7FFFFFFF;
  static constexpr long long kMaxColumns = 0x7FFFFFFF;
  static int TextCount(const Char* text) { return static_cast<int>(text[0]); }
  static void SetTextCount(Char* text, int count) { text[0] = static_cast<Char>(count); }
};

template <>
struct RecordTraits<XLOPER> {
  using Char = char;
  using Area = XLREF;
  using AreaList = XLMREF;
  using Dim = WORD;
  static constexpr int kMaxText = 255;
  static constexpr long long kMaxRows = 0xFFFF;
  static constexpr long long kMaxColumns = 0xFFFF;
  static int TextCount(const Char* text) { return static_cast<unsigned char>(text[0]); }
  static void SetTextCount(Char* text, int count) { text[0] = static_cast<char>(static_cast<unsigned char>(count)); }
};

// The areas of an area block sit in place after its count; the block is allocated for all of them.
template <class AreaList>
constexpr std::size_t AreaListBytes(std::size_t count) {
  const std::size_t bytes = offsetof(AreaList, reftbl) + count * sizeof(AreaList::reftbl[0]);
  return bytes < sizeof(AreaList) ? sizeof(AreaList) : bytes;
}

template <class AreaList>
auto* AreasOf(AreaList* list) {
  using Area = std::remove_reference_t<decltype(list->reftbl[0])>;
  return reinterpret_cast<Area*>(reinterpret_cast<unsigned char*>(list) + offsetof(AreaList, reftbl));
}

}  // namespace sheet::capi::detail
