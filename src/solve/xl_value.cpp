// Value records owned by the solve core: copies, builders and release. Payloads come from the
// engine interface's allocation pair so that every block has one owner and one release.
#include "solve/xl_value.h"

#include <cstring>

#include "hostbridge/capi_bridge.h"
#include "solve/solve_context.h"

namespace {

template <typename T>
T* AllocArray(size_t count) {
  return static_cast<T*>(CallocOrNull(count * sizeof(T)));
}

// The record is nil before it gets an owner, so a builder that fails halfway can simply return:
// the deleter then finds no payload and frees the record alone.
XlValuePtr NewRecord() {
  auto* record = static_cast<XLOPER12*>(CallocOrNull(sizeof(XLOPER12)));
  if (record) record->xltype = xltypeNil;
  return XlValuePtr(record);
}

}  // namespace

// Strips the two ownership bits that may be set beside the type. Without this a text marked
// xlbitXLFree would not compare equal to xltypeStr.
uint32_t XlBaseType(const XLOPER12& value) {
  return value.xltype & ~static_cast<uint32_t>(xlbitXLFree | xlbitDLLFree);
}

bool CopyXlValue(XLOPER12& dest, const XLOPER12& source) {
  // The old payload of `dest` is not released, so it must own nothing on entry, and it must not be
  // the source itself. The type stays nil until a payload is complete, which keeps a failed copy
  // free of half-built contents.
  std::memset(&dest, 0, sizeof dest);
  dest.xltype = xltypeNil;
  switch (XlBaseType(source)) {
    case xltypeNum:
    case xltypeBool:
    case xltypeErr:
    case xltypeFlow:
    case xltypeMissing:
    case xltypeNil:
    case xltypeSRef:
    case xltypeInt:
      dest = source;
      // The ownership bits must not travel with the copy, whose memory is not Excel's to free.
      dest.xltype = XlBaseType(source);
      return true;
    case xltypeStr: {
      const int count = source.val.str ? source.val.str[0] : 0;
      // The first unit holds the length and one spare unit follows the characters, so "abc" takes
      // 5. A null string is copied as an empty text.
      XCHAR* text = AllocArray<XCHAR>(static_cast<size_t>(count) + 2);
      if (!text) return false;
      text[0] = static_cast<XCHAR>(count);
      if (count > 0) std::memcpy(text + 1, source.val.str + 1, static_cast<size_t>(count) * sizeof(XCHAR));
      dest.val.str = text;
      dest.xltype = xltypeStr;
      return true;
    }
    case xltypeRef: {
      const XLMREF12* from = source.val.mref.lpmref;
      const WORD count = from ? from->count : 0;
      // XLMREF12 already contains one area, so three areas need room for two more. The test for
      // zero keeps the subtraction from going negative.
      auto* block = static_cast<XLMREF12*>(
          CallocOrNull(sizeof(XLMREF12) + (count > 0 ? count - 1 : 0) * sizeof(XLREF12)));
      if (!block) return false;
      block->count = count;
      for (WORD i = 0; i < count; ++i) block->reftbl[i] = from->reftbl[i];
      dest.val.mref.lpmref = block;
      dest.val.mref.idSheet = source.val.mref.idSheet;
      dest.xltype = xltypeRef;
      return true;
    }
    case xltypeMulti: {
      const RW rows = source.val.array.rows;
      const COL cols = source.val.array.columns;
      if (rows < 0 || cols < 0) return false;
      const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
      // An array with a zero dimension is copied with a null element pointer and counts as
      // success.
      XLOPER12* items = n ? AllocArray<XLOPER12>(n) : nullptr;
      if (n && !items) return false;
      for (size_t i = 0; i < n; ++i) {
        if (!CopyXlValue(items[i], source.val.array.lparray[i])) {
          // Only the elements before the failed one hold payloads; the failed copy has left its
          // own element owning nothing.
          for (size_t k = 0; k < i; ++k) FreeXlValueContents(&items[k]);
          FreeIfNotNull(items);
          return false;
        }
      }
      dest.val.array.lparray = items;
      dest.val.array.rows = rows;
      dest.val.array.columns = cols;
      dest.xltype = xltypeMulti;
      return true;
    }
    default:
      return false;
  }
}

// Arrays are released depth first, each element before the block that holds it. The record itself
// stays and ends as nil, so a second call finds nothing to free.
void FreeXlValueContents(XLOPER12* value) {
  if (!value) return;
  switch (XlBaseType(*value)) {
    case xltypeStr: FreeIfNotNull(value->val.str); break;
    case xltypeRef: FreeIfNotNull(value->val.mref.lpmref); break;
    case xltypeMulti: {
      const size_t n = static_cast<size_t>(value->val.array.rows) * static_cast<size_t>(value->val.array.columns);
      for (size_t i = 0; i < n && value->val.array.lparray; ++i) FreeXlValueContents(&value->val.array.lparray[i]);
      FreeIfNotNull(value->val.array.lparray);
      break;
    }
    default: break;
  }
  std::memset(value, 0, sizeof *value);
  value->xltype = xltypeNil;
}

// For records allocated on their own, as NewRecord does. A local record or an array element takes
// FreeXlValueContents, because its memory is not a separate block.
void FreeXlValue(XLOPER12* value) {
  if (!value) return;
  FreeXlValueContents(value);
  FreeIfNotNull(value);
}

XlValuePtr NewXlValueCopy(const XLOPER12* source) {
  if (!source) return nullptr;
  XlValuePtr record = NewRecord();
  if (!record || !CopyXlValue(*record, *source)) return nullptr;
  return record;
}

XlValuePtr NewXlNumber(double value) {
  XlValuePtr r = NewRecord();
  if (r) {
    r->xltype = xltypeNum;
    r->val.num = value;
  }
  return r;
}
XlValuePtr NewXlZero() { return NewXlNumber(0.0); }
XlValuePtr NewXlMissing() {
  XlValuePtr r = NewRecord();
  if (r) r->xltype = xltypeMissing;
  return r;
}
XlValuePtr NewXlBool(bool value) {
  XlValuePtr r = NewRecord();
  if (r) {
    r->xltype = xltypeBool;
    r->val.xbool = value ? 1 : 0;
  }
  return r;
}
XlValuePtr NewXlInt(int32_t value) {
  XlValuePtr r = NewRecord();
  if (r) {
    r->xltype = xltypeInt;
    r->val.w = value;
  }
  return r;
}
XlValuePtr NewXlText(std::wstring_view text) {
  // The length goes into a single XCHAR in front of the text, and this is also the longest text an
  // Excel cell holds.
  if (text.size() > 32767) return nullptr;
  XlValuePtr r = NewRecord();
  if (!r) return nullptr;
  XCHAR* block = AllocArray<XCHAR>(text.size() + 2);
  if (!block) return nullptr;
  block[0] = static_cast<XCHAR>(text.size());
  if (!text.empty()) std::memcpy(block + 1, text.data(), text.size() * sizeof(XCHAR));
  r->val.str = block;
  r->xltype = xltypeStr;
  return r;
}
XlValuePtr NewXlRef(IDSHEET sheet, std::span<const XLREF12> areas) {
  // The area count is stored in a WORD, so more than 65535 would be cut off; an empty list would
  // make the size below wrap around.
  if (areas.empty() || areas.size() > 0xFFFF) return nullptr;
  XlValuePtr r = NewRecord();
  if (!r) return nullptr;
  auto* block = static_cast<XLMREF12*>(CallocOrNull(sizeof(XLMREF12) + (areas.size() - 1) * sizeof(XLREF12)));
  if (!block) return nullptr;
  block->count = static_cast<WORD>(areas.size());
  for (size_t i = 0; i < areas.size(); ++i) block->reftbl[i] = areas[i];
  r->val.mref.lpmref = block;
  r->val.mref.idSheet = sheet;
  r->xltype = xltypeRef;
  return r;
}
XlValuePtr NewXlArray(int32_t rows, int32_t columns) {
  // Stricter than CopyXlValue, which accepts an array with no elements.
  if (rows <= 0 || columns <= 0) return nullptr;
  XlValuePtr r = NewRecord();
  if (!r) return nullptr;
  const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  XLOPER12* items = AllocArray<XLOPER12>(n);
  if (!items) return nullptr;
  // Nil elements let the array be released correctly at any moment while a caller is still filling
  // it.
  for (size_t i = 0; i < n; ++i) items[i].xltype = xltypeNil;
  r->val.array.lparray = items;
  r->val.array.rows = rows;
  r->val.array.columns = columns;
  r->xltype = xltypeMulti;
  return r;
}

// The view points into the record and ends with it; copy the characters if they must last longer.
std::wstring_view XlText(const XLOPER12& value) {
  if (XlBaseType(value) != xltypeStr || !value.val.str) return {};
  return std::wstring_view(value.val.str + 1, static_cast<size_t>(value.val.str[0]));
}

std::span<const XLREF12> XlAreas(const XLOPER12& value) {
  // A single reference keeps its area inside the record, so the span is tied to the life of
  // `value` itself. This type has no sheet id.
  if (XlBaseType(value) == xltypeSRef) return std::span<const XLREF12>(&value.val.sref.ref, 1);
  if (XlBaseType(value) == xltypeRef && value.val.mref.lpmref)
    return std::span<const XLREF12>(value.val.mref.lpmref->reftbl, value.val.mref.lpmref->count);
  return {};
}

// The elements can be written although the record is const. Release an element's contents before
// overwriting one that owns a payload.
std::span<XLOPER12> XlElements(const XLOPER12& array) {
  if (XlBaseType(array) != xltypeMulti || !array.val.array.lparray) return {};
  return std::span<XLOPER12>(array.val.array.lparray,
                             static_cast<size_t>(array.val.array.rows) * static_cast<size_t>(array.val.array.columns));
}

// In an array of 2 rows by 3 columns, a first match in the second row and second column gives 1 *
// 3 + 1 = 4. A single value and a match in the first element both give 0.
int32_t XlFirstOfType(const XLOPER12& value, uint32_t type) {
  if (XlBaseType(value) == type) return 0;
  const std::span<XLOPER12> items = XlElements(value);
  for (size_t k = 0; k < items.size(); ++k)
    if (XlBaseType(items[k]) == type) return static_cast<int32_t>(k);
  return -1;
}

bool ExcelAnswer::Call(int xlfn, std::span<XLOPER12* const> args) {
  // The previous answer goes back to Excel first, so one holder can serve several calls; anything
  // read from value() before is then no longer valid.
  Release();
  value_.xltype = xltypeNil;
  rc_ = CallExcel12v(xlfn, &value_, std::span<LPXLOPER12 const>(args.data(), args.size()));
  // A failed call leaves a nil answer, so a test of type() alone cannot match leftovers.
  if (rc_ != xlretSuccess) value_.xltype = xltypeNil;
  return rc_ == xlretSuccess;
}

void ExcelAnswer::Release() {
  // The return code doubles as the ownership mark: only a successful call left something for
  // xlFree. Resetting it below keeps the destructor from freeing the same answer again.
  if (rc_ == xlretSuccess) {
    CallExcel12(xlFree, nullptr, 1, &value_);
  }
  rc_ = xlretFailed;
  value_.xltype = xltypeNil;
}
