// Named cell styles ("Adjustable", "Input", ...) of cells, kept with their workbook. The stand-in
// draws nothing, so a style is its name and the number format it may carry: a cell without a
// style of its own has the style "Normal". Names stay with the cell position (inserting rows does
// not move them).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/workbook.h"

namespace sheet {

std::wstring CellStyleName(const Sheet& sheet, int32_t row, int32_t col);
// "Normal" or an empty name takes the cells' style away, over any area; another style is given to
// at most kMaxStyledCells cells at once (a larger area is left as it is: callers refuse it first).
inline constexpr int64_t kMaxStyledCells = int64_t(1024) * 1024;
void SetCellStyleName(Sheet& sheet, const Area& area, std::wstring_view name);
// The cells of the area with a style other than "Normal", row by row; only they are visited, so a
// whole column costs what the sheet's styled rows hold.
std::vector<CellPos> StyledCells(const Sheet& sheet, const Area& area);
// A sheet is going away: its cells' styles go with it.
void ForgetCellStyles(const Sheet& sheet);

// A workbook's named style. With includeNumber its number format is shown by the cells of the
// style that have no number format of their own.
struct NamedStyle {
  std::wstring name;
  std::wstring numberFormat = L"General";
  bool includeNumber = true;
};
// The styles of a workbook: "Normal", those added, and those its cells use (case-insensitive).
std::optional<NamedStyle> FindNamedStyle(const Workbook& book, std::wstring_view name);
std::vector<NamedStyle> NamedStyles(const Workbook& book);
// Adds a style (General, number included) or answers the existing one; false for a bad name.
bool AddNamedStyle(Workbook& book, std::wstring_view name);
// Changes a style; false when the workbook has no such style.
bool SetNamedStyle(Workbook& book, const NamedStyle& style);

// The number format a cell was given itself ("" when none) and the one it shows: its own, else
// its style's when the style includes one, else General.
std::wstring OwnNumberFormat(const Sheet& sheet, int32_t row, int32_t col);
std::wstring ShownNumberFormat(const Sheet& sheet, int32_t row, int32_t col);
// The same without a copy, valid until the sheet or its styles change (a writer asks it of every
// cell).
std::wstring_view ShownNumberFormatView(const Sheet& sheet, int32_t row, int32_t col);

// Deletes a custom number format of the workbook: every cell given it and every style carrying it
// returns to General (the cells then show their style's format). False for a built-in format.
bool DeleteNumberFormat(Workbook& book, std::wstring_view code);

}  // namespace sheet
