// Building, reading, copying and releasing the value records the host hands to add-ins.
#include "sheet/capi/records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "capi/fault_guard.h"
#include "capi/payload.h"
#include "capi/record_traits.h"

namespace sheet::capi {
namespace {

using detail::AllocateArray;
using detail::Touch;
using detail::AllocatePayload;
using detail::FreePayload;
using detail::RecordTraits;

// Builds, checks, copies and frees the host's records with templates written once for both forms;
// the plain functions at the end bind them to XLOPER12 and XLOPER. Assigning a record copies only
// its pointers, so two records can lead to one block, and just one of them may be freed. Builders
// and Copy take their blocks from the payload helpers, and Free returns them there. An array owns
// whatever its elements point to. Text, Elements and Areas hand out views into those blocks, which
// end when the record is freed.
template <class Record>
Record Blank(DWORD type) {
  Record r{};
  // The type field is narrower in XLOPER than in XLOPER12, so the cast follows whichever field the
  // record has.
  r.xltype = static_cast<decltype(r.xltype)>(type);
  return r;
}

// A counted, zero-terminated text of `count` characters copied from `chars`.
template <class Record>
typename RecordTraits<Record>::Char* NewText(const typename RecordTraits<Record>::Char* chars, std::size_t count) {
  using Traits = RecordTraits<Record>;
  // The limit protects the stored count: in an XLOPER it is a single byte, so a text of 256
  // characters would be recorded as 0.
  if (count > static_cast<std::size_t>(Traits::kMaxText)) throw std::length_error("text too long for the record");
  // Two units more than the characters: the count in front and the zero at the end. The block
  // comes zeroed, so the terminator needs no write; "abc" takes 5 units: 3, a, b, c, 0.
  auto* text = AllocateArray<typename Traits::Char>(count + 2);
  Traits::SetTextCount(text, static_cast<int>(count));
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (count != 0) std::memcpy(text + 1, chars, count * sizeof(typename Traits::Char));
  return text;
}

// Builds a reference that owns a copy of `areas`. Nothing after the allocation can throw, so the
// raw block cannot leak before the record holds it. An empty span still gets a block, with count
// 0.
template <class Record>
Record MakeRefOf(IDSHEET sheet, std::span<const typename RecordTraits<Record>::Area> areas) {
  using Traits = RecordTraits<Record>;
  // The count is stored in a WORD, where 65536 would wrap to 0.
  if (areas.size() > 0xFFFF) throw std::length_error("too many areas for a reference");
  auto* list = static_cast<typename Traits::AreaList*>(
      AllocatePayload(detail::AreaListBytes<typename Traits::AreaList>(areas.size())));
  list->count = static_cast<WORD>(areas.size());
  std::copy(areas.begin(), areas.end(), detail::AreasOf(list));
  Record r = Blank<Record>(xltypeRef);
  r.val.mref.lpmref = list;
  r.val.mref.idSheet = sheet;
  return r;
}

// Builds a rows by columns array whose elements are nil, for the caller to fill through Elements.
// Dimensions arrive as long long so that one range check serves both forms before they are
// narrowed to the record's own type; zero is refused as well as negative.
template <class Record>
Record MakeMultiOf(long long rows, long long columns) {
  using Traits = RecordTraits<Record>;
  if (rows <= 0 || columns <= 0 || rows > Traits::kMaxRows || columns > Traits::kMaxColumns)
    throw std::length_error("array dimensions out of range");
  const auto count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  Record* elements = AllocateArray<Record>(count);
  // A zeroed element has type 0, which WellFormed rejects. Nil makes the array valid, copyable and
  // freeable before the caller has filled it.
  for (std::size_t i = 0; i < count; ++i) elements[i].xltype = xltypeNil;
  Record r = Blank<Record>(xltypeMulti);
  r.val.array.lparray = elements;
  r.val.array.rows = static_cast<typename Traits::Dim>(rows);
  r.val.array.columns = static_cast<typename Traits::Dim>(columns);
  return r;
}

// Number of elements, 0 when either dimension is not positive. XLOPER12 dimensions are signed, and
// a negative one converted to size_t would become a huge count.
template <class Record>
std::size_t ElementCount(const Record& multi) {
  if (multi.val.array.rows <= 0 || multi.val.array.columns <= 0) return 0;
  return static_cast<std::size_t>(multi.val.array.rows) * static_cast<std::size_t>(multi.val.array.columns);
}

// Null counts as aligned, so the null rules of each type are left to WellFormed's switch.
template <class T>
bool Aligned(const T* p) {
  return reinterpret_cast<std::uintptr_t>(p) % alignof(T) == 0;
}

// `touch`: also read the memory its pointers lead to, as a copy would (see IsReadableAndWellFormed);
// a pointer not aligned for what it points at is then malformed, not read.
template <class Record>
bool WellFormed(const Record& r, int depth, bool touch = false) {
  using Traits = RecordTraits<Record>;
  // This comes before the switch because the switch reads the text count, the area count and the
  // elements through these pointers.
  if (touch) {
    const DWORD type = BaseType(r.xltype);
    if ((type == xltypeStr && !Aligned(r.val.str)) || (type == xltypeRef && !Aligned(r.val.mref.lpmref)) ||
        (type == xltypeMulti && !Aligned(r.val.array.lparray)))
      return false;
  }
  switch (BaseType(r.xltype)) {
    case xltypeNum:
    case xltypeBool:
    case xltypeErr:
    case xltypeFlow:
    case xltypeMissing:
    case xltypeNil:
    case xltypeSRef:
    case xltypeInt:
      return true;
    case xltypeStr: {
      // A null text is accepted, and Text reads it as empty.
      if (r.val.str == nullptr) return true;
      const int count = Traits::TextCount(r.val.str);
      if (count < 0 || count > Traits::kMaxText) return false;
      // The count unit plus the characters, which is what Copy reads. The terminator is not
      // demanded of a source, since NewText makes its own.
      if (touch) Touch(r.val.str, (static_cast<std::size_t>(count) + 1) * sizeof(typename Traits::Char));
      return true;
    }
    case xltypeRef:
      // A missing block is a reference without areas.
      if (touch && r.val.mref.lpmref != nullptr)
        Touch(r.val.mref.lpmref, detail::AreaListBytes<typename Traits::AreaList>(r.val.mref.lpmref->count));
      return true;
    case xltypeBigData:
      // A negative size would turn into an enormous one when cast to size_t.
      if (r.val.bigdata.cbData < 0) return false;
      if (touch && r.val.bigdata.h.lpbData != nullptr)
        Touch(r.val.bigdata.h.lpbData, static_cast<std::size_t>(r.val.bigdata.cbData));
      return true;
    case xltypeMulti: {
      if (depth > 0) return false;  // the elements of an array are plain values
      // Unlike a text or a reference, an array has no empty form: a null block or a zero dimension
      // is malformed.
      if (r.val.array.lparray == nullptr || r.val.array.rows <= 0 || r.val.array.columns <= 0) return false;
      const std::size_t n = ElementCount(r);
      for (std::size_t i = 0; i < n; ++i)
        if (!WellFormed(r.val.array.lparray[i], depth + 1, touch)) return false;
      return true;
    }
    default:
      return false;
  }
}

// The block a record points to, or null when the value sits inside the record itself, as a number
// or a single-area xltypeSRef does. A text, reference, array or binary record with a null pointer
// also gives null.
template <class Record>
const void* Payload(const Record& r) {
  switch (BaseType(r.xltype)) {
    case xltypeStr:
      return r.val.str;
    case xltypeRef:
      return r.val.mref.lpmref;
    case xltypeMulti:
      return r.val.array.lparray;
    case xltypeBigData:
      return r.val.bigdata.h.lpbData;
    default:
      return nullptr;
  }
}

// Frees what a record points to and leaves the record as it was: the elements of an array go with
// the array, so they are not reset one by one.
template <class Record>
void FreeOwned(const Record& r) noexcept {
  switch (BaseType(r.xltype)) {
    case xltypeStr:
      FreePayload(r.val.str);
      break;
    case xltypeRef:
      FreePayload(r.val.mref.lpmref);
      break;
    case xltypeMulti:
      if (r.val.array.lparray != nullptr) {
        const std::size_t n = ElementCount(r);
        // Elements go first, because the pointers to their blocks are stored in the array block
        // freed next.
        for (std::size_t i = 0; i < n; ++i) FreeOwned(r.val.array.lparray[i]);
        FreePayload(r.val.array.lparray);
      }
      break;
    case xltypeBigData:
      FreePayload(r.val.bigdata.h.lpbData);
      break;
    default:
      break;
  }
}

// Releases the blocks and turns the record into nil, so freeing the same record again does
// nothing. Another record assigned from it still holds the old pointers.
template <class Record>
void Free(Record& r) noexcept {
  FreeOwned(r);
  r = Blank<Record>(xltypeNil);
}

// Makes a deep copy that shares no block with its source. Throws std::invalid_argument for a
// malformed record, std::bad_alloc when memory runs out.
template <class Record>
Record Copy(const Record& source) {
  using Traits = RecordTraits<Record>;
  if (!WellFormed(source, 0)) throw std::invalid_argument("malformed record");
  // Values held in place are complete after this assignment. For the other types `r` still points
  // at the source's blocks until its case below replaces the pointer; a null pointer simply stays
  // null.
  Record r = source;
  // Only the base type is kept, so other bits in the source's type word do not pass to the copy.
  r.xltype = static_cast<decltype(r.xltype)>(BaseType(source.xltype));
  switch (r.xltype) {
    case xltypeStr:
      if (source.val.str != nullptr)
        r.val.str = NewText<Record>(source.val.str + 1, static_cast<std::size_t>(Traits::TextCount(source.val.str)));
      break;
    case xltypeRef:
      if (source.val.mref.lpmref != nullptr) {
        auto* list = source.val.mref.lpmref;
        const auto* areas = detail::AreasOf(list);
        r = MakeRefOf<Record>(source.val.mref.idSheet, {areas, list->count});
      }
      break;
    case xltypeMulti: {
      // Built apart from `r`, whose array pointer is still the source's: freeing `r` after a
      // failure would destroy the source's elements.
      Record out = MakeMultiOf<Record>(source.val.array.rows, source.val.array.columns);
      const std::size_t n = ElementCount(source);
      try {
        for (std::size_t i = 0; i < n; ++i) out.val.array.lparray[i] = Copy(source.val.array.lparray[i]);
      } catch (...) {
        // Elements not reached are still nil, so this frees exactly what was copied. If element 3
        // of 6 fails, 0 to 2 are released and 3 to 5 own nothing.
        Free(out);
        throw;
      }
      r = out;
      break;
    }
    case xltypeBigData:
      if (source.val.bigdata.h.lpbData != nullptr) {
        // WellFormed has refused negative sizes, so the cast is exact. Zero bytes behind a
        // non-null pointer still yield a block, so the copy keeps a payload as its source does.
        const auto bytes = static_cast<std::size_t>(source.val.bigdata.cbData);
        auto* data = AllocateArray<BYTE>(bytes);
        if (bytes != 0) std::memcpy(data, source.val.bigdata.h.lpbData, bytes);
        r.val.bigdata.h.lpbData = data;
      }
      break;
    default:
      break;
  }
  return r;
}

}  // namespace

XLOPER12 MakeNum(double value) {
  auto r = Blank<XLOPER12>(xltypeNum);
  r.val.num = value;
  return r;
}
XLOPER12 MakeBool(bool value) {
  auto r = Blank<XLOPER12>(xltypeBool);
  r.val.xbool = value ? 1 : 0;
  return r;
}
XLOPER12 MakeErr(int code) {
  auto r = Blank<XLOPER12>(xltypeErr);
  r.val.err = code;
  return r;
}
XLOPER12 MakeInt(int value) {
  auto r = Blank<XLOPER12>(xltypeInt);
  r.val.w = value;
  return r;
}
XLOPER12 MakeMissing() { return Blank<XLOPER12>(xltypeMissing); }
XLOPER12 MakeNil() { return Blank<XLOPER12>(xltypeNil); }
// An empty text gets a block too, with count 0, so HasPayload is true for it. More than 32767
// units throw std::length_error.
XLOPER12 MakeStr(std::wstring_view text) {
  auto r = Blank<XLOPER12>(xltypeStr);
  r.val.str = NewText<XLOPER12>(text.data(), text.size());
  return r;
}
// The single area lies inside the record, so there is no block to free and no sheet id, unlike
// MakeRef.
XLOPER12 MakeSRef(const XLREF12& area) {
  auto r = Blank<XLOPER12>(xltypeSRef);
  r.val.sref.count = 1;
  r.val.sref.ref = area;
  return r;
}
XLOPER12 MakeRef(IDSHEET sheet, std::span<const XLREF12> areas) { return MakeRefOf<XLOPER12>(sheet, areas); }
XLOPER12 MakeMulti(RW rows, COL columns) { return MakeMultiOf<XLOPER12>(rows, columns); }

XLOPER MakeNum4(double value) {
  auto r = Blank<XLOPER>(xltypeNum);
  r.val.num = value;
  return r;
}
XLOPER MakeBool4(bool value) {
  auto r = Blank<XLOPER>(xltypeBool);
  r.val.xbool = value ? 1 : 0;
  return r;
}
XLOPER MakeErr4(int code) {
  auto r = Blank<XLOPER>(xltypeErr);
  r.val.err = static_cast<WORD>(code);
  return r;
}
XLOPER MakeInt4(short value) {
  auto r = Blank<XLOPER>(xltypeInt);
  r.val.w = value;
  return r;
}
XLOPER MakeMissing4() { return Blank<XLOPER>(xltypeMissing); }
XLOPER MakeNil4() { return Blank<XLOPER>(xltypeNil); }
// Bytes are copied as they are, and both count and limit are in bytes: 100 characters of three
// bytes each make 300, over the 255 allowed, and throw std::length_error.
XLOPER MakeStr4(std::string_view utf8) {
  auto r = Blank<XLOPER>(xltypeStr);
  r.val.str = NewText<XLOPER>(utf8.data(), utf8.size());
  return r;
}
XLOPER MakeSRef4(const XLREF& area) {
  auto r = Blank<XLOPER>(xltypeSRef);
  r.val.sref.count = 1;
  r.val.sref.ref = area;
  return r;
}
XLOPER MakeRef4(IDSHEET sheet, std::span<const XLREF> areas) { return MakeRefOf<XLOPER>(sheet, areas); }
// A WORD cannot exceed the XLOPER limits, so only a zero dimension is refused.
XLOPER MakeMulti4(WORD rows, WORD columns) { return MakeMultiOf<XLOPER>(rows, columns); }

// A view into the record's own block, valid until that block is freed. Another type or a null text
// gives an empty view, and so does a negative count.
std::wstring_view Text(const XLOPER12& str) {
  if (BaseType(str.xltype) != xltypeStr || str.val.str == nullptr) return {};
  return {str.val.str + 1, static_cast<std::size_t>(std::max(0, RecordTraits<XLOPER12>::TextCount(str.val.str)))};
}
std::string_view Text(const XLOPER& str) {
  if (BaseType(str.xltype) != xltypeStr || str.val.str == nullptr) return {};
  // The count byte is read as unsigned, giving 0 to 255, so no clamp is needed: 200 stays 200
  // instead of turning negative.
  return {str.val.str + 1, static_cast<std::size_t>(RecordTraits<XLOPER>::TextCount(str.val.str))};
}

// The span is writable although the record is const, because constness does not reach through its
// pointer. This is how an array from MakeMulti gets its values; a block put into an element is
// then freed with the array.
std::span<XLOPER12> Elements(const XLOPER12& multi) {
  if (BaseType(multi.xltype) != xltypeMulti || multi.val.array.lparray == nullptr) return {};
  return {multi.val.array.lparray, ElementCount(multi)};
}
std::span<XLOPER> Elements(const XLOPER& multi) {
  if (BaseType(multi.xltype) != xltypeMulti || multi.val.array.lparray == nullptr) return {};
  return {multi.val.array.lparray, ElementCount(multi)};
}

// Empty for another type or a missing block; otherwise the areas in place, writable and valid
// until the record is freed.
std::span<XLREF12> Areas(const XLOPER12& ref) {
  if (BaseType(ref.xltype) != xltypeRef || ref.val.mref.lpmref == nullptr) return {};
  return {detail::AreasOf(ref.val.mref.lpmref), ref.val.mref.lpmref->count};
}
std::span<XLREF> Areas(const XLOPER& ref) {
  if (BaseType(ref.xltype) != xltypeRef || ref.val.mref.lpmref == nullptr) return {};
  return {detail::AreasOf(ref.val.mref.lpmref), ref.val.mref.lpmref->count};
}

// Looks at text counts and array elements, but not at the characters, the areas or the binary
// data.
bool IsWellFormed(const XLOPER12& record) { return WellFormed(record, 0); }
bool IsWellFormed(const XLOPER& record) { return WellFormed(record, 0); }
bool IsReadableAndWellFormed(const XLOPER12& record) { return WellFormed(record, 0, true); }
bool IsReadableAndWellFormed(const XLOPER& record) { return WellFormed(record, 0, true); }

bool HasPayload(const XLOPER12& record) { return Payload(record) != nullptr; }
bool HasPayload(const XLOPER& record) { return Payload(record) != nullptr; }
const void* PayloadOf(const XLOPER12& record) { return Payload(record); }
const void* PayloadOf(const XLOPER& record) { return Payload(record); }

XLOPER12 CopyRecord(const XLOPER12& source) { return Copy(source); }
XLOPER CopyRecord(const XLOPER& source) { return Copy(source); }
void FreeContents(XLOPER12& record) noexcept { Free(record); }
void FreeContents(XLOPER& record) noexcept { Free(record); }

}  // namespace sheet::capi
