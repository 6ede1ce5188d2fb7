/*
 * Turns a cone over a cell range into formula text and appends it to the function table as rows
 * with no cell. The text and sign-row builders check the range first, so a refused cone adds
 * nothing. The cone's row and its sign rows come from separate calls, and a caller that wants the
 * cone without its mirror image needs both.
 */
#include "interp/frontend/cone_rows.h"

namespace interp {

namespace {

CellRange OneCell(const CellRange& range, int32_t row, int16_t column) {
  return CellRange{range.book, range.sheet, row, column, row, column};
}

// The sheet as a reference writes it: quoted, an apostrophe doubled, then "!".
std::wstring QuotedSheet(std::wstring_view sheetName) {
  std::wstring sheet = L"'";
  for (wchar_t ch : sheetName) {
    sheet += ch;
    if (ch == L'\'') sheet += L'\'';
  }
  return sheet + L"'!";
}

// Past this check a rotated cone has at least three cells, so SecondCell stays inside the range.
bool ValidCone(std::wstring_view sheetName, const CellRange& range, bool rotated) {
  if (sheetName.empty() || range.sheet == 0 || range.firstRow < 1 || range.firstColumn < 1 ||
      range.lastRow < range.firstRow || range.lastColumn < range.firstColumn)
    return false;
  // Widened before multiplying: 1048576 rows by 16384 columns is 2^34 cells, more than 32 bits
  // hold.
  const int64_t cells = static_cast<int64_t>(range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1);
  return !rotated || cells >= 3;
}

// The rotated cone's second cell: below the first in a one-column range, else right of it.
CellRange SecondCell(const CellRange& range) {
  return range.firstColumn == range.lastColumn ? OneCell(range, range.firstRow + 1, range.firstColumn)
                                               : OneCell(range, range.firstRow, static_cast<int16_t>(range.firstColumn + 1));
}

// The "=" is added here because callers pass bare formula text.
void AddRow(FunctionTable& functions, const std::wstring& text) {
  ProblemFunction f;
  f.kind = kFunctionGreaterEqual;
  f.rightText = L"=" + text;
  functions.functions.push_back(std::move(f));
}

}  // namespace

bool ConeRowText(std::wstring_view sheetName, const WorkbookReader& reader, const CellRange& range, bool rotated,
                 std::wstring& text) {
  text.clear();
  if (!ValidCone(sheetName, range, rotated)) return false;
  const std::wstring sheet = QuotedSheet(sheetName);
  const std::wstring all = sheet + reader.FormatRangeText(range);
  const std::wstring first = sheet + reader.FormatRangeText(OneCell(range, range.firstRow, range.firstColumn));
  if (!rotated) {
    // sumsq counts x1^2 once, so taking it off twice leaves the others' squares minus x1^2. For
    // cells 5, 3, 4: 50 - 2 * 25 = 0, on the cone's boundary.
    text = L"sumsq(" + all + L") - 2 * " + first + L"^2";
    return true;
  }
  const std::wstring second = sheet + reader.FormatRangeText(SecondCell(range));
  // Both leading squares cancel, leaving the others' squares minus 2 x1 x2. For 2, 4, 4: 36 - 4 -
  // 16 - 16 = 0.
  text = L"sumsq(" + all + L") - " + first + L"^2 - " + second + L"^2 - 2 * " + first + L" * " + second;
  return true;
}

bool AddConeRow(FunctionTable& functions, std::wstring_view sheetName, const WorkbookReader& reader,
                const CellRange& range, bool rotated) {
  std::wstring text;
  if (!ConeRowText(sheetName, reader, range, rotated, text)) return false;
  AddRow(functions, text);
  return true;
}

bool AddConeSignRows(FunctionTable& functions, std::wstring_view sheetName, const WorkbookReader& reader,
                     const CellRange& range, bool rotated) {
  if (!ValidCone(sheetName, range, rotated)) return false;
  const std::wstring sheet = QuotedSheet(sheetName);
  AddRow(functions, L"-" + sheet + reader.FormatRangeText(OneCell(range, range.firstRow, range.firstColumn)));
  // Two negative leading cells also have a positive product, so x2 needs its own row.
  if (rotated) AddRow(functions, L"-" + sheet + reader.FormatRangeText(SecondCell(range)));
  return true;
}

}  // namespace interp
