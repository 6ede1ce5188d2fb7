// Second-order cone constraints as interpreter rows. A cone over a range (first cell x1, the others
// x2..xk) asks x1 >= ||(x2..xk)||; a rotated cone (first two cells x1, x2) asks 2 x1 x2 >=
// ||(x3..xk)||^2. Each becomes one row without a cell of its own, 0 >= a formula of the range's cells.
#pragma once
#include <string>
#include <string_view>

#include "interp/frontend/model_tables.h"
#include "interp/frontend/workbook_reader.h"

namespace interp {

// The formula (without "=") whose value is at most 0 exactly where the cone holds:
//   "sumsq('S'!range) - 2 * 'S'!x1^2" and, rotated,
//   "sumsq('S'!range) - 'S'!x1^2 - 'S'!x2^2 - 2 * 'S'!x1 * 'S'!x2"
// with the sheet name's apostrophes doubled. x2 is the cell below x1 in a one-column range, else
// the cell right of it. False for an invalid range, an empty sheet name, or a rotated cone of fewer
// than three cells.
bool ConeRowText(std::wstring_view sheetName, const WorkbookReader& reader, const CellRange& range, bool rotated,
                 std::wstring& text);

// Appends the cone's row: no cell, relation >=, the formula as its right-hand side. False, with
// nothing appended, where ConeRowText is false.
bool AddConeRow(FunctionTable& functions, std::wstring_view sheetName, const WorkbookReader& reader,
                const CellRange& range, bool rotated);

// The cone's leading cell (a rotated cone's first two cells) at least 0, one row each: "0 >=
// -'S'!x1". The cone's row alone also holds on its mirror image (x1 <= -||(x2..xk)||, or both
// leading cells negative), which is no point of the cone. False, nothing appended, as AddConeRow.
bool AddConeSignRows(FunctionTable& functions, std::wstring_view sheetName, const WorkbookReader& reader,
                     const CellRange& range, bool rotated);

}  // namespace interp
