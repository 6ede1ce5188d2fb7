// Lookup and reference built-in functions.
#include <cmath>

#include "functions/builtins.h"
#include "functions/lookup_search.h"

namespace sheet::builtin {

namespace {

// VLOOKUP and HLOOKUP: a blank key looks for 0, as the spreadsheet reads an empty cell there. The
// table is read where its cells are stored, so a whole-column table costs its used rows only.
Operand Lookup(CallContext& c, bool vertical) {
  // Held as a copy so that a blank can be swapped for 0 before the search; an error key is
  // returned before the table is opened.
  Value key = c.Scalar(0);
  if (key.IsError()) return key;
  if (key.IsBlank()) key = Value::Num(0);
  LookupTable t;
  ErrorCode err = ErrorCode::Value;
  if (!t.Init(c.Raw(1), err)) return Err(err);
  // Truncated before the range checks: 2.9 picks the second column, while 0.5 becomes 0 and gives
  // #VALUE!.
  const double idx = std::trunc(c.Number(2));
  const bool approx = c.IsMissing(3) ? true : c.Boolean(3);
  if (idx < 1) return Err(ErrorCode::Value);
  // The limit is the table's full extent, while the search below covers only its used rows or
  // columns.
  if (idx > double(vertical ? t.Cols() : t.Rows())) return Err(ErrorCode::Ref);
  const int64_t n = vertical ? t.UsedRows() : t.UsedCols();
  const ValueAt at = [&](int64_t i) { return vertical ? t.At(i, 0) : t.At(0, i); };
  const int64_t pos = approx ? FindSorted(key, n, at, false) : FindExact(key, n, at);
  if (pos < 0) return Err(ErrorCode::NA);
  const int64_t k = int64_t(idx) - 1;
  return vertical ? t.At(pos, k) : t.At(k, pos);
}

}  // namespace

// An index that is 0 or left out selects the whole of that dimension. A reference yields a
// narrower reference rather than values, so the result can still be used where a reference is
// wanted.
Operand Index(CallContext& c) {
  const Operand& src = c.Raw(0);
  double rowArg = c.IsMissing(1) ? 0 : std::trunc(c.Number(1));
  bool colGiven = c.ArgCount() > 2 && !c.IsMissing(2);
  double colArg = colGiven ? std::trunc(c.Number(2)) : 0;
  double areaArg = c.ArgCount() > 3 && !c.IsMissing(3) ? std::trunc(c.Number(3)) : 1;
  if (rowArg < 0 || colArg < 0 || areaArg < 1) return Err(ErrorCode::Value);
  int64_t rows, cols;
  if (src.IsRef()) {
    if (areaArg > double(src.AreaCount())) return Err(ErrorCode::Ref);
    const Area& a = src.area(size_t(areaArg) - 1).area;
    rows = a.Rows();
    cols = a.Cols();
  } else if (src.value.IsArray()) {
    rows = src.value.array().rows;
    cols = src.value.array().cols;
  } else {
    if (src.value.IsError()) return src.value;
    rows = cols = 1;
  }
  // A single row with one index: the index counts columns.
  if (!colGiven && rows == 1 && cols > 1) {
    // With five cells in one row and a single index 3, this becomes row 1, column 3; without the
    // swap, 3 would exceed the one row and give #REF!.
    colArg = rowArg;
    rowArg = 1;
  }
  if (rowArg > double(rows) || colArg > double(cols)) return Err(ErrorCode::Ref);
  // Zero-based inclusive bounds: in a source of 4 rows, row 3 gives 2..2 and row 0 gives 0..3.
  int32_t r1 = rowArg == 0 ? 0 : int32_t(rowArg) - 1, r2 = rowArg == 0 ? int32_t(rows) - 1 : r1;
  int32_t c1 = colArg == 0 ? 0 : int32_t(colArg) - 1, c2 = colArg == 0 ? int32_t(cols) - 1 : c1;
  if (src.IsRef()) {
    const RangeRef& rr = src.area(size_t(areaArg) - 1);
    // The bounds are offsets from the area's own corner: row 2, column 3 of B2:D5 is D3.
    Area a{rr.area.row1 + r1, rr.area.col1 + c1, rr.area.row1 + r2, rr.area.col1 + c2};
    return Operand::Ref(rr.sheet, a);
  }
  // A plain value counts as one row and one column, so only indexes 0 and 1 get this far.
  if (!src.value.IsArray()) return src.value;
  const ValueArray& arr = src.value.array();
  // One element comes back as a bare value, not as a 1 by 1 array.
  if (r1 == r2 && c1 == c2) return arr.at(r1, c1);
  auto out = std::make_shared<ValueArray>(r2 - r1 + 1, c2 - c1 + 1);
  for (int32_t i = r1; i <= r2; ++i)
    for (int32_t j = c1; j <= c2; ++j) out->at(i - r1, j - c1) = arr.at(i, j);
  return Value::Arr(std::move(out));
}

Operand Match(CallContext& c) {
  const Value& key = c.Scalar(0);
  LookupTable t;
  if (auto error = OpenLookup(key, c.Raw(1), t)) return *error;
  // The table must be a single row or column; a single cell is treated as a column.
  if (t.Rows() != 1 && t.Cols() != 1) return Err(ErrorCode::NA);
  const bool column = t.Cols() == 1;
  const int64_t n = column ? t.UsedRows() : t.UsedCols();
  const ValueAt at = [&](int64_t i) { return column ? t.At(i, 0) : t.At(0, i); };
  // Not truncated, and only the sign matters: 0 searches exactly, any other number takes the
  // sorted search, with the last flag set for negatives.
  const double type = c.IsMissing(2) ? 1 : c.Number(2);
  const int64_t pos = type == 0 ? FindExact(key, n, at) : FindSorted(key, n, at, type < 0);
  if (pos < 0) return Err(ErrorCode::NA);
  return Value::Num(double(pos + 1));
}

Operand VLookup(CallContext& c) { return Lookup(c, true); }
Operand HLookup(CallContext& c) { return Lookup(c, false); }

Operand Choose(CallContext& c) {
  // The index is itself argument 0, so choice i is argument i; with four arguments, 1 to 3 are
  // valid.
  double i = std::trunc(c.Number(0));
  if (i < 1 || i >= double(c.ArgCount())) return Err(ErrorCode::Value);
  const Operand& o = c.Raw(size_t(i));
  if (o.missing) return Value::Num(0);
  // The raw operand is returned, so a chosen reference remains a reference.
  return o;
}

namespace {
Operand Position(CallContext& c, bool row) {
  // Without an argument the position is that of the calling cell, turned from zero-based to
  // one-based.
  if (c.ArgCount() == 0 || c.IsMissing(0)) return Value::Num(double((row ? c.Caller().row : c.Caller().col) + 1));
  const Area& a = c.Raw(0).area(0).area;
  int32_t first = row ? a.row1 : a.col1, n = row ? a.Rows() : a.Cols();
  // An array of the positions: a cell shows the first, and functions taking arrays (INDEX, SUM)
  // see them all, whole columns and rows included.
  if (n > 1) {
    // ROW(A3:B5) has first 2 and n 3, giving a column of 3, 4, 5; COLUMN builds a single row
    // instead.
    auto out = row ? std::make_shared<ValueArray>(n, 1) : std::make_shared<ValueArray>(1, n);
    for (int32_t i = 0; i < n; ++i) out->items[size_t(i)] = Value::Num(double(first + i + 1));
    return Value::Arr(std::move(out));
  }
  return Value::Num(double(first + 1));
}

// A reference of several areas has no single size and gives #REF!; a plain value counts as 1, and
// an error passes through.
Operand Extent(CallContext& c, bool rows) {
  const Operand& o = c.Raw(0);
  if (o.IsRef()) {
    if (o.AreaCount() != 1) return Err(ErrorCode::Ref);
    return Value::Num(double(rows ? o.area(0).area.Rows() : o.area(0).area.Cols()));
  }
  if (o.value.IsArray()) return Value::Num(double(rows ? o.value.array().rows : o.value.array().cols));
  if (o.value.IsError()) return o.value;
  return Value::Num(1);
}
}  // namespace

Operand Row(CallContext& c) { return Position(c, true); }
Operand Column(CallContext& c) { return Position(c, false); }
Operand Rows(CallContext& c) { return Extent(c, true); }
Operand Columns(CallContext& c) { return Extent(c, false); }

}  // namespace sheet::builtin
