#include "interp/frontend/workbook_reader.h"

namespace interp {

std::wstring ColumnLetters(int32_t column) {
  std::wstring letters;
  for (int32_t c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<wchar_t>(L'a' + (c - 1) % 26));
  return letters;
}

std::wstring WorkbookReader::FormatRangeText(const CellRange& range) const {
  std::wstring text = ColumnLetters(range.firstColumn) + std::to_wstring(range.firstRow);
  if (range.lastRow != range.firstRow || range.lastColumn != range.firstColumn)
    text += L":" + ColumnLetters(range.lastColumn) + std::to_wstring(range.lastRow);
  return text;
}

}  // namespace interp
