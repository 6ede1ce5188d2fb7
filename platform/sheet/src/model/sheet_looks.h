// How cells, rows and columns of a sheet look, as far as a report sets it: font weight and slant,
// horizontal alignment and thin borders of cells; column widths and row heights; outline levels of
// rows; whether the sheet's window shows gridlines. The stand-in draws nothing, but keeps all of it
// with its workbook and writes it to files, so that a saved report looks like one when opened.
// Looks stay with the cell position (inserting rows does not move them).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sheet/workbook.h"

namespace sheet {

// Edges of a cell's thin border.
enum BorderEdge : uint8_t { kBorderLeft = 1, kBorderRight = 2, kBorderTop = 4, kBorderBottom = 8 };

// The spreadsheet's horizontal alignment codes; 0 here stands for General.
inline constexpr int32_t kAlignGeneral = 1, kAlignLeft = -4131, kAlignCenter = -4108, kAlignRight = -4152;

struct CellLook {
  bool bold = false;
  bool italic = false;
  int32_t horizontal = 0;  // 0 (General) or kAlignLeft, kAlignCenter, kAlignRight
  uint8_t borders = 0;     // BorderEdge bits
  bool Plain() const { return *this == CellLook{}; }
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// Rows and columns of a sheet, and its window's gridlines.
struct SheetLayout {
  std::map<int32_t, double> columnWidths;  // in characters of the default font
  std::map<int32_t, double> rowHeights;    // in points
  std::map<int32_t, int32_t> rowLevels;    // outline level of a row, 1 to 7
  bool showGridLines = true;
  bool Plain() const { return columnWidths.empty() && rowHeights.empty() && rowLevels.empty() && showGridLines; }
};

inline constexpr double kDefaultColumnWidth = 8.43;
inline constexpr double kDefaultRowHeight = 15;
inline constexpr int32_t kMaxOutlineLevel = 7;

CellLook LookOf(const Sheet& sheet, int32_t row, int32_t col);
// Changes the look of every cell of the area.
void ChangeLooks(Sheet& sheet, const Area& area, const std::function<void(CellLook&)>& change);
// Takes the cells' looks away (only cells with one are visited).
void ClearLooks(Sheet& sheet, const Area& area);
// The cells with a look of their own, row by row.
std::vector<std::pair<CellPos, CellLook>> CellLooks(const Sheet& sheet);

// The sheet's layout; a plain one when it has none.
const SheetLayout& LayoutOf(const Sheet& sheet);
SheetLayout& EditLayout(Sheet& sheet);
double ColumnWidth(const Sheet& sheet, int32_t col);
double RowHeight(const Sheet& sheet, int32_t row);
int32_t RowLevel(const Sheet& sheet, int32_t row);
// Groups the rows one outline level deeper (at most 7).
void GroupRows(Sheet& sheet, int32_t firstRow, int32_t lastRow);
// Shows `level` levels of the row outline, as the outline's level buttons do: level 1 shows only
// the rows outside every group, level 2 those of one group deep as well; 0 shows all.
void ShowRowLevels(Sheet& sheet, int32_t level);
// Columns as wide as their widest shown value, in characters (cells without one keep theirs).
void AutoFitColumns(Sheet& sheet, int32_t firstCol, int32_t lastCol);

// A sheet is going away: its looks go with it.
void ForgetSheetLooks(const Sheet& sheet);

}  // namespace sheet
