// Circular references of the model's cells (see circular_check.h), found through the precedents
// the spreadsheet selects with SELECT.SPECIAL: one query for the left sides of a group of entries
// together, and one per cell only for the left-side cells that are themselves among those
// precedents. A cell among its own precedents is among the precedents of any group holding it, so
// the group query only narrows which cells are asked about one by one.
#include "solve/circular_check.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "solve/model_reader.h"
#include "solve/reference_geometry.h"

namespace {

constexpr int32_t kPrecedentsAllLevels = 9;
// Entries asked about in one query: the answer (one area per run of cells in a row) stays far
// below the 65,535 areas a reference can hold.
constexpr size_t kEntriesPerQuery = 64;

// The precedents of a reference on its own sheet; nullopt when the spreadsheet found none or
// could not answer.
std::optional<std::vector<XLREF12>> PrecedentsOnSheet(const XLOPER12& reference, IDSHEET sheet) {
  XlValuePtr found = SelectSpecial(reference, kPrecedentsAllLevels);
  if (!found || XlBaseType(*found) != xltypeRef || found->val.mref.idSheet != sheet) return std::nullopt;
  const std::span<const XLREF12> areas = XlAreas(*found);
  return std::vector<XLREF12>(areas.begin(), areas.end());
}

// Whether a cell of `entry` that lies in `candidates` is among its own precedents.
bool CellInItsOwnPrecedents(const ConstraintEntry& entry, std::span<const XLREF12> candidates) {
  for (const XLREF12& p : candidates) {
    if (!AreasOverlap(p, entry.area)) continue;
    const int32_t r1 = std::max(p.rwFirst, entry.area.rwFirst), r2 = std::min(p.rwLast, entry.area.rwLast);
    const int32_t c1 = std::max(p.colFirst, entry.area.colFirst), c2 = std::min(p.colLast, entry.area.colLast);
    for (int32_t r = r1; r <= r2; ++r)
      for (int32_t c = c1; c <= c2; ++c) {
        const XLREF12 cell{r, r, c, c};
        XlValuePtr ref = NewXlRef(entry.sheet, std::span<const XLREF12>(&cell, 1));
        if (!ref) continue;
        const auto own = PrecedentsOnSheet(*ref, entry.sheet);
        if (own && ContainsCell(*own, r, c)) return true;
      }
  }
  return false;
}

// One entry on its own: the precedents of its whole left side, then its cells among them.
bool EntryInCircularReference(const ConstraintEntry& entry) {
  const auto precedents = PrecedentsOnSheet(*entry.lhs, entry.sheet);
  return precedents && CellInItsOwnPrecedents(entry, *precedents);
}

// Entries of one sheet, asked about together; when the group's query has no answer (no
// precedents, or none the spreadsheet could give), each entry is asked about on its own.
bool GroupInCircularReference(std::span<const ConstraintEntry* const> group) {
  std::vector<XLREF12> areas;
  for (const ConstraintEntry* e : group) areas.push_back(e->area);
  XlValuePtr ref = NewXlRef(group.front()->sheet, areas);
  const auto precedents = ref ? PrecedentsOnSheet(*ref, group.front()->sheet) : std::nullopt;
  for (const ConstraintEntry* e : group)
    if (precedents ? CellInItsOwnPrecedents(*e, *precedents) : EntryInCircularReference(*e)) return true;
  return false;
}

}  // namespace

bool AnyInCircularReference(std::span<const ConstraintEntry* const> entries) {
  std::vector<const ConstraintEntry*> sorted;
  for (const ConstraintEntry* e : entries)
    if (e->lhs) sorted.push_back(e);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ConstraintEntry* a, const ConstraintEntry* b) { return a->sheet < b->sheet; });
  for (size_t start = 0; start < sorted.size();) {
    size_t end = start + 1;
    while (end < sorted.size() && end - start < kEntriesPerQuery && sorted[end]->sheet == sorted[start]->sheet) ++end;
    if (GroupInCircularReference(std::span(sorted).subspan(start, end - start))) return true;
    start = end;
  }
  return false;
}
