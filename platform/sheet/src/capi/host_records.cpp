// Conversions between the spreadsheet's values and the C API's records.
#include "capi/host_records.h"

#include <cmath>

#include "capi/host_state.h"
#include "model/cell_store.h"
#include "sheet/capi/host.h"
#include "sheet/capi/records.h"

namespace sheet::capi::host {

// Converts in both directions between the spreadsheet's values, operands and areas and XLOPER12
// records. Reading a record yields nullopt when its type does not fit, while building one yields
// an error record instead. References go through AreasOf, which takes the sheet from CurrentSheet
// when the record names none; OperandOf and Dereference both start there. RecordOfAreas skips the
// intermediate Value for large ranges, so its conditions have to stay in step with those of
// ValueOfAreas.
Sheet* CurrentSheet(Application& app) {
  if (const CallerInfo* caller = CurrentCaller(); caller != nullptr && caller->sheet != nullptr) return caller->sheet;
  return app.activeSheet();
}

// Recurses one level at most: an array inside an array becomes #VALUE! because the elements of a
// Multi record are kept scalar here.
XLOPER12 RecordOf(const Value& value) {
  switch (value.type()) {
    case Value::Type::Blank: return MakeNil();
    case Value::Type::Number: return MakeNum(value.number());
    case Value::Type::Text:
      if (value.text().size() > static_cast<std::size_t>(kMaxText12)) return MakeErr(xlerrValue);
      return MakeStr(value.text());
    case Value::Type::Boolean: return MakeBool(value.boolean());
    case Value::Type::Error: return MakeErr(static_cast<int>(value.error()));
    case Value::Type::Array: {
      const ValueArray& a = value.array();
      if (a.rows <= 0 || a.cols <= 0) return MakeErr(xlerrValue);
      // The Record12 holds the array while its elements are filled, and Release then passes it to
      // the caller.
      Record12 multi(MakeMulti(a.rows, a.cols));
      auto elements = Elements(multi.get());
      // Bounded by both sizes, so a short item list leaves the remaining elements as MakeMulti set
      // them.
      for (std::size_t i = 0; i < a.items.size() && i < elements.size(); ++i) {
        const Value& item = a.items[i];
        elements[i] = item.IsArray() ? MakeErr(xlerrValue) : RecordOf(item);
      }
      return multi.Release();
    }
  }
  return MakeErr(xlerrValue);
}

std::optional<Value> ValueOf(const XLOPER12& record) {
  switch (BaseType(record.xltype)) {
    case xltypeNum: return Value::Num(record.val.num);
    case xltypeInt: return Value::Num(record.val.w);
    case xltypeStr: return Value::Str(std::wstring(Text(record)));
    case xltypeBool: return Value::Bool(record.val.xbool != 0);
    case xltypeErr:
      // A code outside the known set becomes #VALUE! before the cast, so no ErrorCode without a
      // meaning gets into a Value.
      return IsErrorCode(record.val.err) ? Value::Err(static_cast<ErrorCode>(record.val.err))
                                         : Value::Err(ErrorCode::Value);
    case xltypeNil:
    case xltypeMissing: return Value();
    case xltypeMulti: {
      auto elements = Elements(record);
      auto array = std::make_shared<ValueArray>(record.val.array.rows, record.val.array.columns);
      for (std::size_t i = 0; i < elements.size(); ++i) {
        std::optional<Value> v = ValueOf(elements[i]);
        // A reference element gives nullopt and a nested Multi gives an array; both are stored as
        // #VALUE!, so the resulting array holds scalars only.
        array->items[i] = v && !v->IsArray() ? *v : Value::Err(ErrorCode::Value);
      }
      return Value::Arr(std::move(array));
    }
    default: return std::nullopt;
  }
}

std::optional<std::vector<RangeRef>> AreasOf(Application& app, const XLOPER12& record) {
  std::vector<RangeRef> out;
  const DWORD type = BaseType(record.xltype);
  if (type == xltypeSRef) {
    Sheet* sheet = CurrentSheet(app);
    if (sheet == nullptr) return std::nullopt;
    const XLREF12& r = record.val.sref.ref;
    // The two structures order their fields differently: XLREF12 has both rows and then both
    // columns, Area has the first corner and then the last. B3:D5 is rows 2 to 4 and columns 1 to
    // 3, hence Area{2, 1, 4, 3}.
    out.push_back({sheet, Area{r.rwFirst, r.colFirst, r.rwLast, r.colLast}});
  } else if (type == xltypeRef) {
    // A sheet id of 0 stands for the current sheet; another id has to resolve to a sheet of this
    // application.
    Sheet* sheet = record.val.mref.idSheet == 0 ? CurrentSheet(app) : SheetFromId(app, record.val.mref.idSheet);
    if (sheet == nullptr) return std::nullopt;
    for (const XLREF12& r : Areas(record)) out.push_back({sheet, Area{r.rwFirst, r.colFirst, r.rwLast, r.colLast}});
  } else {
    return std::nullopt;
  }
  // One invalid area refuses the whole list, so callers never get part of a reference.
  for (const RangeRef& r : out)
    if (!r.area.Valid()) return std::nullopt;
  return out;
}

std::optional<XLOPER12> RefRecordOf(std::span<const RangeRef> areas) {
  if (areas.empty() || areas.front().sheet == nullptr) return std::nullopt;
  std::vector<XLREF12> list;
  for (const RangeRef& r : areas) {
    // A Ref record carries a single sheet id for all its areas, so areas on different sheets
    // cannot share one.
    if (r.sheet != areas.front().sheet) return std::nullopt;
    list.push_back(XLREF12{r.area.row1, r.area.row2, r.area.col1, r.area.col2});
  }
  return MakeRef(SheetIdOf(*areas.front().sheet), list);
}

XLOPER12 RecordOf(const Operand& operand) {
  if (operand.IsRef()) {
    std::vector<RangeRef> areas;
    for (std::size_t i = 0; i < operand.AreaCount(); ++i) areas.push_back(operand.area(i));
    if (auto ref = RefRecordOf(areas)) return *ref;
    return MakeErr(xlerrValue);  // a union over several sheets has no record
  }
  if (operand.missing) return MakeMissing();
  return RecordOf(operand.value);
}

// The order of the tests matters. References come first and stay references; one that AreasOf
// refuses becomes #REF!, not the general #VALUE! at the end. Missing is tested before ValueOf,
// which would turn it into an ordinary blank.
Operand OperandOf(Application& app, const XLOPER12& record) {
  if (auto areas = AreasOf(app, record)) return Operand::Refs(*areas);
  const DWORD type = BaseType(record.xltype);
  if (type == xltypeRef || type == xltypeSRef) return Value::Err(ErrorCode::Ref);
  if (type == xltypeMissing) {
    Operand missing;
    missing.missing = true;
    return missing;
  }
  if (auto v = ValueOf(record)) return *v;
  return Value::Err(ErrorCode::Value);
}

namespace {

// The most cells a reference's value may hold.
constexpr int64_t kMaxAreaValues = int64_t(4) * 1024 * 1024;

}  // namespace

// Only the first area is read; later areas of a union are ignored. No area, or no sheet, gives
// #REF!.
Value ValueOfAreas(std::span<const RangeRef> areas) {
  if (areas.empty() || areas.front().sheet == nullptr) return Value::Err(ErrorCode::Ref);
  const RangeRef& first = areas.front();
  if (first.area.IsCell()) return first.sheet->GetValue(first.area.row1, first.area.col1);
  // Tested before GetValues builds the array. The limit is 4,194,304 cells: 2048 rows by 2048
  // columns still pass, one more row gives #NUM!.
  if (first.area.Count() > kMaxAreaValues) return Value::Err(ErrorCode::Num);
  return Value::Arr(std::make_shared<ValueArray>(first.sheet->GetValues(first.area)));
}

// Repeats the tests of ValueOfAreas without reading a cell. A change to one needs the same change
// in the other, since RecordOfAreas and Coerce choose the direct path by this answer.
bool AreasHoldAnArray(std::span<const RangeRef> areas) {
  return !areas.empty() && areas.front().sheet != nullptr && !areas.front().area.IsCell() &&
         areas.front().area.Count() <= kMaxAreaValues;
}

XLOPER12 RecordOfAreas(std::span<const RangeRef> areas) {
  if (!AreasHoldAnArray(areas)) return RecordOf(ValueOfAreas(areas));
  // Coefficients are read this way, a row at a time: no array of values in between, numbers
  // copied as they are stored, and blank cells left as the array record starts them (nil).
  const Area& a = areas.front().area;
  const CellStore& store = areas.front().sheet->store();
  Record12 multi(MakeMulti(a.Rows(), a.Cols()));
  auto elements = Elements(multi.get());
  const size_t cols = static_cast<size_t>(a.Cols());
  store.ForEachStored(a, [&](int32_t r, int32_t c) {
    // Elements lie row by row, counted from the area's first corner. In B3:D5 (row1 2, col1 1, 3
    // columns) cell C4 is r 3, c 2, so its index is (3 - 2) * 3 + (2 - 1) = 4.
    XLOPER12& e = elements[static_cast<size_t>(r - a.row1) * cols + static_cast<size_t>(c - a.col1)];
    e = store.Kind(r, c) == CellKind::Number ? MakeNum(store.NumberAt(r, c)) : RecordOf(store.Get(r, c));
  });
  return multi.Release();
}

// Leaves value untouched and returns false when the record is no usable reference. Read failures
// such as an oversized area still return true, with an error record as the value.
bool Dereference(Application& app, const XLOPER12& reference, XLOPER12& value) {
  auto areas = AreasOf(app, reference);
  if (!areas) return false;
  value = RecordOfAreas(*areas);
  return true;
}

std::optional<std::wstring> TextOf(const XLOPER12& record) {
  switch (BaseType(record.xltype)) {
    case xltypeStr: return std::wstring(Text(record));
    case xltypeNum: return NumberToText(record.val.num);
    case xltypeInt: return NumberToText(record.val.w);
    case xltypeBool: return std::wstring(record.val.xbool ? L"TRUE" : L"FALSE");
    default: return std::nullopt;
  }
}

// Nil and Missing give nullopt, not 0, so callers can supply their own default for an argument
// left out.
std::optional<double> NumberOf(const XLOPER12& record) {
  switch (BaseType(record.xltype)) {
    case xltypeNum: return record.val.num;
    case xltypeInt: return record.val.w;
    case xltypeBool: return record.val.xbool ? 1.0 : 0.0;
    case xltypeStr: return ParseNumberText(Text(record));
    default: return std::nullopt;
  }
}

// A text counts only as the word TRUE or FALSE in any letter case; the text "1" gives nullopt,
// though the number 1 gives true.
std::optional<bool> BooleanOf(const XLOPER12& record) {
  switch (BaseType(record.xltype)) {
    case xltypeBool: return record.val.xbool != 0;
    case xltypeNum: return record.val.num != 0;
    case xltypeInt: return record.val.w != 0;
    case xltypeStr: {
      std::wstring_view t = Text(record);
      if (CompareTextNoCase(t, L"TRUE") == 0) return true;
      if (CompareTextNoCase(t, L"FALSE") == 0) return false;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

// Nil counts as missing here, whereas OperandOf sets its missing flag for xltypeMissing alone.
bool IsMissing(const XLOPER12& record) {
  const DWORD type = BaseType(record.xltype);
  return type == xltypeMissing || type == xltypeNil;
}

}  // namespace sheet::capi::host
