// Looks of cells, rows and columns (see sheet_looks.h).
#include "model/sheet_looks.h"

#include <algorithm>
#include <tuple>

#include "sheet/extension.h"

namespace sheet {
namespace {

// Only the address of this constant matters, as the key of the looks among the workbook's
// extensions; its value is not read.
const int kSheetLooksKey = 0;

// One object holds the looks of all sheets of a workbook. Cells are ordered by sheet, then row,
// then column, so one sheet's cells lie together, and the range searches below rely on that.
struct SheetLooks final : Extension {
  std::map<std::tuple<const Sheet*, int32_t, int32_t>, CellLook> cells;
  std::map<const Sheet*, SheetLayout> layouts;
};

// Gives null while the workbook has no looks. Reading goes through here, so that asking for a look
// creates nothing.
SheetLooks* FindLooks(const Sheet& sheet) { return sheet.workbook().extensions().Find<SheetLooks>(&kSheetLooksKey); }
SheetLooks& EnsureLooks(Sheet& sheet) {
  if (SheetLooks* looks = FindLooks(sheet)) return *looks;
  return static_cast<SheetLooks&>(sheet.workbook().extensions().Set(&kSheetLooksKey, std::make_unique<SheetLooks>()));
}

// The widest a column gets, as the spreadsheet allows.
constexpr double kMaxColumnWidth = 255;

}  // namespace

CellLook LookOf(const Sheet& sheet, int32_t row, int32_t col) {
  if (const SheetLooks* looks = FindLooks(sheet)) {
    auto it = looks->cells.find({&sheet, row, col});
    if (it != looks->cells.end()) return it->second;
  }
  return {};
}

// `change` also runs on cells without a look and then gets a plain one. An invalid area, or one of
// more than 1,048,576 cells, is left unchanged without notice.
void ChangeLooks(Sheet& sheet, const Area& area, const std::function<void(CellLook&)>& change) {
  if (!area.Valid() || area.Count() > 1024 * 1024) return;
  SheetLooks& looks = EnsureLooks(sheet);
  for (int32_t r = area.row1; r <= area.row2; ++r)
    for (int32_t c = area.col1; c <= area.col2; ++c) {
      auto it = looks.cells.try_emplace({&sheet, r, c}).first;
      change(it->second);
      // A look that ends up plain is not kept, so CellLooks lists only cells that differ from the
      // default.
      if (it->second.Plain()) looks.cells.erase(it);
    }
}

void ClearLooks(Sheet& sheet, const Area& area) {
  SheetLooks* looks = FindLooks(sheet);
  if (!looks || !area.Valid()) return;
  // The range runs from the start of row1 to the end of row2 over all columns, so each entry's
  // column must still be tested before it is erased.
  auto it = looks->cells.lower_bound({&sheet, area.row1, INT32_MIN});
  const auto end = looks->cells.upper_bound({&sheet, area.row2, INT32_MAX});
  while (it != end) it = area.Contains(std::get<1>(it->first), std::get<2>(it->first)) ? looks->cells.erase(it) : std::next(it);
}

std::vector<std::pair<CellPos, CellLook>> CellLooks(const Sheet& sheet) {
  std::vector<std::pair<CellPos, CellLook>> out;
  if (const SheetLooks* looks = FindLooks(sheet)) {
    auto it = looks->cells.lower_bound({&sheet, INT32_MIN, INT32_MIN});
    const auto end = looks->cells.upper_bound({&sheet, INT32_MAX, INT32_MAX});
    for (; it != end; ++it) out.emplace_back(CellPos{std::get<1>(it->first), std::get<2>(it->first)}, it->second);
  }
  return out;
}

const SheetLayout& LayoutOf(const Sheet& sheet) {
  // Static, because the function returns a reference, which must stay good after the call.
  static const SheetLayout plain;
  if (const SheetLooks* looks = FindLooks(sheet)) {
    auto it = looks->layouts.find(&sheet);
    if (it != looks->layouts.end()) return it->second;
  }
  return plain;
}

// Creates the layout if the sheet has none; code that only reads should use LayoutOf.
SheetLayout& EditLayout(Sheet& sheet) { return EnsureLooks(sheet).layouts[&sheet]; }

double ColumnWidth(const Sheet& sheet, int32_t col) {
  const SheetLayout& layout = LayoutOf(sheet);
  auto it = layout.columnWidths.find(col);
  return it == layout.columnWidths.end() ? kDefaultColumnWidth : it->second;
}

double RowHeight(const Sheet& sheet, int32_t row) {
  const SheetLayout& layout = LayoutOf(sheet);
  auto it = layout.rowHeights.find(row);
  return it == layout.rowHeights.end() ? kDefaultRowHeight : it->second;
}

int32_t RowLevel(const Sheet& sheet, int32_t row) {
  const SheetLayout& layout = LayoutOf(sheet);
  auto it = layout.rowLevels.find(row);
  return it == layout.rowLevels.end() ? 0 : it->second;
}

// Rows beyond the grid are cut off, and a range with nothing left does nothing.
void GroupRows(Sheet& sheet, int32_t firstRow, int32_t lastRow) {
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, kMaxRows - 1);
  if (firstRow > lastRow) return;
  SheetLayout& layout = EditLayout(sheet);
  for (int32_t r = firstRow; r <= lastRow; ++r) {
    int32_t& level = layout.rowLevels[r];
    // A new entry starts at 0, so a first grouping gives 1; a row at 7 stays at 7.
    level = std::min(level + 1, kMaxOutlineLevel);
  }
}

// With level 2, a row at level 1 is shown and one at level 2 is hidden. Rows hidden by a filter
// are skipped, since SetRowHidden would show them or overwrite their filter flag.
void ShowRowLevels(Sheet& sheet, int32_t level) {
  const SheetLayout& layout = LayoutOf(sheet);
  for (const auto& [row, rowLevel] : layout.rowLevels)
    if (!sheet.RowFiltered(row)) sheet.SetRowHidden(row, level > 0 && rowLevel >= level);
}

void AutoFitColumns(Sheet& sheet, int32_t firstCol, int32_t lastCol) {
  const std::optional<Area> used = sheet.UsedRange();
  if (!used) return;
  // Narrowed to the used range, so asking for every column of the grid costs no more than asking
  // for the used ones.
  firstCol = std::max(firstCol, used->col1);
  lastCol = std::min(lastCol, used->col2);
  if (firstCol > lastCol) return;
  std::map<int32_t, size_t> widest;
  for (CellPos p : sheet.FilledCells({used->row1, firstCol, used->row2, lastCol})) {
    size_t& w = widest[p.col];
    w = std::max(w, sheet.GetText(p.row, p.col).size());
  }
  // Twelve characters give a width of 13, and 300 are held to 255. Columns whose cells all show
  // empty text keep their width.
  SheetLayout& layout = EditLayout(sheet);
  // A character of the default font is one unit; the cell's margins add about one more.
  for (const auto& [col, chars] : widest)
    if (chars > 0) layout.columnWidths[col] = std::min(kMaxColumnWidth, double(chars) + 1);
}

void ForgetSheetLooks(const Sheet& sheet) {
  SheetLooks* looks = FindLooks(sheet);
  if (!looks) return;
  // A later sheet may be given the same address: nothing of this one may stay keyed by it.
  looks->cells.erase(looks->cells.lower_bound({&sheet, INT32_MIN, INT32_MIN}),
                     looks->cells.upper_bound({&sheet, INT32_MAX, INT32_MAX}));
  looks->layouts.erase(&sheet);
}

}  // namespace sheet
