// The cells a model is made of (objective, variable blocks, both sides of its constraints) as
// rectangles on their sheets, so that a write meant for other cells, such as a saved model, can
// be kept off them, and a free place for such a write can be found.
#pragma once

#include <afx.h>

#include <vector>

#include "hostbridge/excel_workbook.h"

// One area of cells: its book and sheet as the external address names them, and its corners.
struct CellBox {
  CString sheet;  // "[Book]Sheet", compared without case
  LONG top = 0, left = 0, bottom = 0, right = 0;
  bool Overlaps(const CellBox& other) const;
};

// The areas of a range; a range whose address cannot be read gives none.
std::vector<CellBox> BoxesOf(Excel::CExcelRange& range);
// The cells of the model in the sheet's hidden names that name cells: solver_opt, every variable
// block, and each constraint's left side and a right side that is a range.
std::vector<CellBox> ModelCellBoxes(Excel::CExcelWorksheet& sheet);
// Whether any cell of `range` is a cell of the sheet's model.
bool OverlapsModel(Excel::CExcelWorksheet& sheet, Excel::CExcelRange& range);
// A column of `cells` cells on the sheet clear of its used range and of its model: the first
// column right of both, from the top row of the used range; below them when no column is left.
Excel::CExcelRange FreeColumnArea(Excel::CExcelWorksheet& sheet, LONG cells);
