// Writes of many cells at once from the object model (Range.Copy, and Range.Value and
// Range.Formula over an area): bounded before anything is written, so that none exhausts memory,
// recalculated once at the end, and undone whole when one fails part way.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
  // The compiled formula itself where the copies can share it (on the same sheet, whose cells its
  // references are bound to); else its text, in R1C1 form, relative to the cell.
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
CopiedCells ReadCells(const Sheet& sheet, const Area& area, const Sheet& into);

// Runs `write` over `area` of `sheet` with one recalculation at its end: what the area held is read
// first and, when `write` fails in any way (out of memory too), put back before the failure goes on.
// `cells` is how many cells the write fills: room for undoing that many is set aside first, so that
// a write that ran out of memory can still be undone. The area's cells raise one change event,
// after a write that succeeded.
void WriteAllOrNothing(Sheet& sheet, const Area& area, int64_t cells, const std::function<void()>& write);

// Clears `written` (contents, formats, comments, styles) and puts `copied` there `down` times
// `across`, copy after copy, from `to`.
void PasteCells(Sheet& sheet, const CopiedCells& copied, CellPos to, int32_t down, int32_t across);

// Refuses a write to a protected sheet, as the spreadsheet does for each locked cell.
void RefuseProtected(const Session& s, const std::vector<RangeRef>& areas);

}  // namespace sheet::om
