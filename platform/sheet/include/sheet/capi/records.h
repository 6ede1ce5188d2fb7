// Value records the spreadsheet builds and hands to add-ins: builders, deep copy, release, and
// owners that release on scope exit.
//
// Every payload (counted text, area block, element array, big-data bytes) of a record built here
// comes from the host's heap and is released only by FreeContents (or an owner). A record an add-in
// built itself must never reach FreeContents. Texts are stored counted and, for the reader's
// convenience, also zero-terminated. The Excel 2007 form (XLOPER12) is the host's own; the
// Excel 4 form (XLOPER) builders carry the suffix 4.
#pragma once

#include <span>
#include <string_view>
#include <utility>

#include "xlcall.h"

namespace sheet::capi {

inline constexpr int kMaxText12 = 32767;  // XCHARs of an XLOPER12 text
inline constexpr int kMaxText4 = 255;     // bytes of an XLOPER text
inline constexpr int kMaxArguments = 255; // arguments of one C API call or one registered function

// The type word without the ownership bits xlbitXLFree and xlbitDLLFree.
constexpr DWORD BaseType(DWORD xltype) { return xltype & ~static_cast<DWORD>(xlbitXLFree | xlbitDLLFree); }

// ---- building (XLOPER12) ---- Builders throw std::length_error when a text or a list is longer than
// the record can hold and std::bad_alloc when memory runs out.
XLOPER12 MakeNum(double value);
XLOPER12 MakeBool(bool value);
XLOPER12 MakeErr(int code);
XLOPER12 MakeInt(int value);
XLOPER12 MakeMissing();
XLOPER12 MakeNil();
XLOPER12 MakeStr(std::wstring_view text);
XLOPER12 MakeSRef(const XLREF12& area);
XLOPER12 MakeRef(IDSHEET sheet, std::span<const XLREF12> areas);
// An array of rows × columns Nil elements, to be filled through Elements().
XLOPER12 MakeMulti(RW rows, COL columns);

// ---- building (XLOPER) ----
XLOPER MakeNum4(double value);
XLOPER MakeBool4(bool value);
XLOPER MakeErr4(int code);
XLOPER MakeInt4(short value);
XLOPER MakeMissing4();
XLOPER MakeNil4();
XLOPER MakeStr4(std::string_view utf8);  // at most 255 bytes
XLOPER MakeSRef4(const XLREF& area);
XLOPER MakeRef4(IDSHEET sheet, std::span<const XLREF> areas);
XLOPER MakeMulti4(WORD rows, WORD columns);

// ---- reading (any well-formed record, host-built or not) ----
std::wstring_view Text(const XLOPER12& str);  // empty for a missing text
std::string_view Text(const XLOPER& str);
std::span<XLOPER12> Elements(const XLOPER12& multi);
std::span<XLOPER> Elements(const XLOPER& multi);
std::span<XLREF12> Areas(const XLOPER12& ref);  // the areas of a Ref (none when the block is missing)
std::span<XLREF> Areas(const XLOPER& ref);

// Whether a record can be read without touching memory it does not describe: a known type, a text
// within its limit, an array with positive dimensions and an element block, nested elements well
// formed. Pointers themselves cannot be checked; this catches the common corruptions.
bool IsWellFormed(const XLOPER12& record);
bool IsWellFormed(const XLOPER& record);
// The same, reading every byte a copy of the record reads (texts, area blocks, elements, big data):
// under a fault guard, a record from an add-in whose pointers lead nowhere faults here, where
// nothing is being built, rather than halfway through a copy.
bool IsReadableAndWellFormed(const XLOPER12& record);
bool IsReadableAndWellFormed(const XLOPER& record);

// Whether the record's type carries a payload (text, area block, element array, big data).
bool HasPayload(const XLOPER12& record);
bool HasPayload(const XLOPER& record);
// The payload's address, which identifies a handed-out result; null when there is none.
const void* PayloadOf(const XLOPER12& record);
const void* PayloadOf(const XLOPER& record);

// ---- copying and releasing ----
// A deep copy whose payload the host owns. The source must be well formed (std::invalid_argument
// otherwise); the ownership bits are not copied.
XLOPER12 CopyRecord(const XLOPER12& source);
XLOPER CopyRecord(const XLOPER& source);
// Releases a host-built record's payload and leaves it Nil.
void FreeContents(XLOPER12& record) noexcept;
void FreeContents(XLOPER& record) noexcept;

// ---- owners ----
template <class Record>
class OwnedRecord {
 public:
  OwnedRecord() noexcept : record_{} { record_.xltype = xltypeNil; }
  explicit OwnedRecord(const Record& adopted) noexcept : record_(adopted) {}
  OwnedRecord(const OwnedRecord&) = delete;
  OwnedRecord& operator=(const OwnedRecord&) = delete;
  OwnedRecord(OwnedRecord&& other) noexcept : record_(other.Release()) {}
  OwnedRecord& operator=(OwnedRecord&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~OwnedRecord() { FreeContents(record_); }

  Record& get() noexcept { return record_; }
  const Record& get() const noexcept { return record_; }
  Record* operator->() noexcept { return &record_; }
  const Record* operator->() const noexcept { return &record_; }
  Record* ptr() noexcept { return &record_; }

  // Hands the record and its payload over to the caller.
  Record Release() noexcept {
    Record out = record_;
    record_ = Record{};
    record_.xltype = xltypeNil;
    return out;
  }
  void Reset(const Record& adopted) noexcept {
    FreeContents(record_);
    record_ = adopted;
  }

 private:
  Record record_;
};

using Record12 = OwnedRecord<XLOPER12>;
using Record4 = OwnedRecord<XLOPER>;

}  // namespace sheet::capi
