// Writes of many cells at once from the object model (Range.Copy, Range.Value and Range.Formula
// over one area or several, clearing): checked and bounded before anything is written, so that none
// exhausts memory or cuts an array, recalculated once at the end, and undone whole when one fails
// part way.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "om/session.h"
#include "sheet/workbook.h"

namespace sheet::om {

// The most cells one copy or fill writes (four whole columns), and the most formulas (half a
// column): a formula copied down is held once for all its cells, but each cell still costs the sheet
// its node and links, about 400 bytes, and a column's tiles as much again; half a column of them
// takes about 450 MB at its peak, a whole column nearly 1 GB.
inline constexpr int64_t kMaxWrittenCells = int64_t(4) * 1024 * 1024;
inline constexpr int64_t kMaxWrittenFormulas = kMaxRows / 2;

// 17179869184 -> "17,179,869,184".
std::wstring Grouped(int64_t n);

// What a copy takes from the cells of an area that hold something, row by row.
struct CopiedCell {
  CellPos offset;  // from the area's top-left cell
  Value value;
  size_t more = 0;  // 1 + the index of its CopiedMarks; 0 for a value alone
};
struct CopiedMarks {
  bool formula = false, unparsed = false;
  bool covered = false;  // a cell of an array formula other than its top-left one
  // The compiled formula itself, bound to the sheet the copies go to, where they can share it; else
  // its text, in R1C1 form, relative to the cell.
  std::shared_ptr<Formula> shared;
  std::wstring text;
  std::optional<Area> array;  // the array formula's area, on its top-left cell only
  std::wstring format, style, comment;  // each empty when the cell has none ("Normal" for the style)
};
struct CopiedCells {
  Area area;
  std::vector<CopiedCell> cells;
  std::vector<CopiedMarks> marks;
  int64_t formulas = 0;  // an array formula counts once
};

// The cells of `area` in use (values, formulas, formats, styles, comments), read for a copy to
// the sheet `into`. Fails when an array formula sticks out of the area.
CopiedCells ReadCells(const Sheet& sheet, const Area& area, Sheet& into);

// Runs `write` over `areas` (which may overlap) with one recalculation at its end: what the areas
// held is read first and, when `write` fails in any way (out of memory too), put back before the
// failure goes on. Reading them refuses a write that would cut an array formula reaching out of
// an area. `cells` is how many cells the write fills: room for undoing that many is set aside
// first, so that a write that ran out of memory can still be undone. Each area raises one change
// event, after a write that succeeded.
void WriteAllOrNothing(const std::vector<RangeRef>& areas, int64_t cells, const std::function<void()>& write);
void WriteAllOrNothing(Sheet& sheet, const Area& area, int64_t cells, const std::function<void()>& write);

// Clears `written` (contents, formats, comments, styles) and puts `copied` there `down` times
// `across`, copy after copy, from `to`. A relative reference that a copy would move off the sheet
// becomes #REF!, as the spreadsheet writes it.
void PasteCells(Sheet& sheet, const CopiedCells& copied, CellPos to, int32_t down, int32_t across);

// Refuses a write to a protected sheet, as the spreadsheet does for each locked cell.
void RefuseProtected(const Session& s, const std::vector<RangeRef>& areas);
// Refuses a write of values or formulas onto any cell of an array formula: only the whole array,
// cleared, may go.
void RefuseArrayCells(const std::vector<RangeRef>& areas);
// Refuses a write that would fill more cells than a copy may, or more formulas.
void RefuseTooLarge(int64_t cells, int64_t formulas, const std::wstring& failed);

// What written formulas take beyond their cells' values, as measured on a release build: each
// formula's node, extra record and share of its recalculation (about 800 bytes), and each of its
// references linked both ways (about 30 bytes). A formula of 100 references filled down half a
// column takes about 1.9 GB.
inline constexpr int64_t kFormulaBytes = 800;
inline constexpr int64_t kLinkBytes = 32;
// The references a compiled formula links to what they read (each name counts once).
int64_t LinksOf(const Formula& f);
// The references a formula's text can hold at most (each takes two characters or more with the
// operator before it), for counting without compiling.
int64_t LinksAtMost(std::wstring_view text);
// The memory this process can still take: the machine's available memory, or less under an
// address-space limit.
int64_t FreeMemory();
// Whether `formulas` formulas holding `links` references in all fit in FreeMemory().
bool FormulasFit(int64_t formulas, int64_t links);
// Refuses, before the first cell changes, a write of `formulas` formulas holding `links`
// references that would take more memory than the process can get, naming both sizes.
void RefuseOutOfMemory(int64_t formulas, int64_t links, const std::wstring& failed);

}  // namespace sheet::om
