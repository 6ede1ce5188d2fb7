// Named cell styles ("Adjustable", "Input", ...) of cells, kept with their workbook. The stand-in
// draws nothing, so a style is only its name: a cell without one shows the style "Normal". Names
// stay with the cell position (inserting rows does not move them).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/workbook.h"

namespace sheet {

std::wstring CellStyleName(const Sheet& sheet, int32_t row, int32_t col);
// "Normal" or an empty name takes the cells' style away.
void SetCellStyleName(Sheet& sheet, const Area& area, std::wstring_view name);

}  // namespace sheet
