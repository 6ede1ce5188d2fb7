// Circular references of the model's cells (see circular_check.h), found through the precedents
// the spreadsheet selects with SELECT.SPECIAL: one query for the whole left side, and one per cell
// only for the left-side cells that are themselves precedents of the left side.
#include "solve/circular_check.h"

#include <algorithm>

#include "solve/model_reader.h"
#include "solve/reference_geometry.h"

namespace {

constexpr int32_t kPrecedentsAllLevels = 9;

// The precedents of a reference on its own sheet; empty when there are none.
std::vector<XLREF12> PrecedentsOnSheet(const XLOPER12& reference, IDSHEET sheet) {
  XlValuePtr found = SelectSpecial(reference, kPrecedentsAllLevels);
  if (!found || XlBaseType(*found) != xltypeRef || found->val.mref.idSheet != sheet) return {};
  const std::span<const XLREF12> areas = XlAreas(*found);
  return {areas.begin(), areas.end()};
}

}  // namespace

bool InCircularReference(const ConstraintEntry& entry) {
  if (!entry.lhs) return false;
  const std::vector<XLREF12> precedents = PrecedentsOnSheet(*entry.lhs, entry.sheet);
  for (const XLREF12& p : precedents) {
    if (!AreasOverlap(p, entry.area)) continue;
    const int32_t r1 = std::max(p.rwFirst, entry.area.rwFirst), r2 = std::min(p.rwLast, entry.area.rwLast);
    const int32_t c1 = std::max(p.colFirst, entry.area.colFirst), c2 = std::min(p.colLast, entry.area.colLast);
    for (int32_t r = r1; r <= r2; ++r)
      for (int32_t c = c1; c <= c2; ++c) {
        const XLREF12 cell{r, r, c, c};
        XlValuePtr ref = NewXlRef(entry.sheet, std::span<const XLREF12>(&cell, 1));
        if (!ref) continue;
        const std::vector<XLREF12> own = PrecedentsOnSheet(*ref, entry.sheet);
        if (ContainsCell(own, r, c)) return true;
      }
  }
  return false;
}
