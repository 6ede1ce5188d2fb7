// Reading another workbook's cached values (see external_ref.h).
#include "formula/external_ref.h"

#include <algorithm>

#include "formula/compiled.h"
#include "sheet/reference.h"

namespace sheet {

Value ExternalAreaValue(const ExternalBook& book, int32_t sheet, const Area& area) {
  // ExternalNameValue passes its sheet index on unchecked, so an index out of range becomes #REF!
  // here.
  if (sheet < 0 || size_t(sheet) >= book.sheets.size()) return Value::Err(ErrorCode::Ref);
  if (area.IsCell()) return book.CellValue(sheet, {area.row1, area.col1});
  CellPos extent = book.Extent(sheet);
  Area clipped = area;
  // The outer max keeps at least one row when the area starts below the extent: rows 10 to 20 with
  // extent row 5 give min 5, then max 10, so one row. Columns work alike.
  clipped.row2 = std::max(area.row1, std::min(area.row2, extent.row));
  clipped.col2 = std::max(area.col1, std::min(area.col2, extent.col));
  // Widening the row count first makes the product 64-bit, and the test comes before the array is
  // allocated.
  if (int64_t(clipped.row2 - clipped.row1 + 1) * (clipped.col2 - clipped.col1 + 1) > kMaxArrayCells)
    return Value::Err(ErrorCode::Num);
  auto values = std::make_shared<ValueArray>(clipped.row2 - clipped.row1 + 1, clipped.col2 - clipped.col1 + 1);
  for (int32_t r = 0; r < values->rows; ++r)
    for (int32_t c = 0; c < values->cols; ++c)
      values->at(r, c) = book.CellValue(sheet, {clipped.row1 + r, clipped.col1 + c});
  return Value::Arr(std::move(values));
}

Value ExternalNameValue(const ExternalBook& book, const ExternalBook::Name& name) {
  std::wstring_view text = name.refersTo;
  if (text.starts_with(L"=")) text.remove_prefix(1);
  std::vector<QualifiedRef> refs;
  // A list of several areas fails this test and, unless it parses as a number, ends as #REF!.
  if (ParseReferenceList(text, RefStyle::A1, {}, L',', refs) && refs.size() == 1) {
    int32_t sheet = refs[0].hasSheet ? book.FindSheet(refs[0].sheet)
                                     : name.sheet;
    return ExternalAreaValue(book, sheet, refs[0].ref.area);
  }
  if (auto number = ParseNumberText(text)) return Value::Num(*number);
  return Value::Err(ErrorCode::Ref);
}

}  // namespace sheet
