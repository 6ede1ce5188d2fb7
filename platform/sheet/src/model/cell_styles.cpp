// Named cell styles of cells (see cell_styles.h).
#include "model/cell_styles.h"

#include <map>
#include <tuple>

#include "sheet/extension.h"

namespace sheet {
namespace {

const int kCellStylesKey = 0;

struct CellStyles final : Extension {
  std::map<std::tuple<const Sheet*, int32_t, int32_t>, std::wstring> names;
};

CellStyles* Find(const Sheet& sheet) { return sheet.workbook().extensions().Find<CellStyles>(&kCellStylesKey); }

}  // namespace

std::wstring CellStyleName(const Sheet& sheet, int32_t row, int32_t col) {
  if (const CellStyles* styles = Find(sheet)) {
    auto it = styles->names.find({&sheet, row, col});
    if (it != styles->names.end()) return it->second;
  }
  return L"Normal";
}

void SetCellStyleName(Sheet& sheet, const Area& area, std::wstring_view name) {
  if (!area.Valid() || area.Count() > 1024 * 1024) return;
  CellStyles* styles = Find(sheet);
  const bool normal = name.empty() || name == L"Normal";
  if (!styles) {
    if (normal) return;
    styles = static_cast<CellStyles*>(&sheet.workbook().extensions().Set(&kCellStylesKey, std::make_unique<CellStyles>()));
  }
  for (int32_t r = area.row1; r <= area.row2; ++r)
    for (int32_t c = area.col1; c <= area.col2; ++c) {
      if (normal)
        styles->names.erase({&sheet, r, c});
      else
        styles->names[{&sheet, r, c}] = std::wstring(name);
    }
}

}  // namespace sheet
