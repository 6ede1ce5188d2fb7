// Copies and fills of many cells (see cell_writes.h).
#include "om/cell_writes.h"

#include <algorithm>
#include <memory>

#include "formula/compiled.h"
#include "model/cell_store.h"
#include "model/cell_styles.h"
#include "om/objects.h"

namespace sheet::om {
namespace {

// The cells of an area that hold something a copy carries, row by row: only the cells the sheet
// stores or styles are visited, so a whole column costs what it holds.
std::vector<CellPos> HeldCells(const Sheet& sheet, const Area& area) {
  const CellStore& store = sheet.store();
  std::vector<CellPos> cells;
  store.ForEachStored(area, [&](int32_t r, int32_t c) {
    const CellExtra* ex = store.Extra(r, c);
    if (store.Kind(r, c) != CellKind::Blank || (ex && ex->Marked())) cells.push_back({r, c});
  });
  const std::vector<CellPos> styled = StyledCells(sheet, area);
  cells.insert(cells.end(), styled.begin(), styled.end());
  std::sort(cells.begin(), cells.end(),
            [](const CellPos& a, const CellPos& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

}  // namespace

std::wstring Grouped(int64_t n) {
  const std::wstring digits = std::to_wstring(n);
  std::wstring out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += L',';
    out += digits[i];
  }
  return out;
}

void RefuseProtected(const Session& s, const std::vector<RangeRef>& areas) {
  for (const RangeRef& a : areas)
    if (s.IsProtected(*a.sheet))
      Fail(L"The cell or chart you're trying to change is on a protected sheet. To make a change, unprotect the "
           L"sheet.");
}

CopiedCells ReadCells(const Sheet& sheet, const Area& area, const Sheet& into) {
  CopiedCells out;
  out.area = area;
  const std::vector<CellPos> held = HeldCells(sheet, area);
  out.cells.reserve(held.size());
  for (const CellPos p : held) {
    const int32_t r = p.row, col = p.col;
    CopiedCell cell{{r - area.row1, col - area.col1}, sheet.GetValue(r, col)};
    CopiedMarks m;
    m.format = OwnNumberFormat(sheet, r, col);
    m.style = CellStyleName(sheet, r, col);
    if (m.style == L"Normal") m.style.clear();
    m.comment = sheet.Comment(r, col);
    if (sheet.HasFormula(r, col)) {
      m.formula = true;
      m.unparsed = sheet.IsUnparsedFormula(r, col);
      std::optional<Area> array = sheet.ArrayArea(r, col);
      if (array && !area.Contains(*array)) Fail(L"You cannot change part of an array.");
      m.array = array;
      // The top-left cell carries the array formula.
      m.covered = array && array->TopLeft() != CellPos{r, col};
      if (!m.covered) ++out.formulas;
      if (&sheet == &into) m.shared = sheet.SharedFormula(r, col);
      if (!m.shared) m.text = m.unparsed ? sheet.GetFormula(r, col) : sheet.GetFormula(r, col, RefStyle::R1C1);
    }
    if (m.formula || !m.format.empty() || !m.style.empty() || !m.comment.empty()) {
      out.marks.push_back(std::move(m));
      cell.more = out.marks.size();
    }
    out.cells.push_back(std::move(cell));
  }
  return out;
}

void PasteCells(Sheet& sheet, const CopiedCells& copied, CellPos to, int32_t down, int32_t across) {
  const Area& area = copied.area;
  const Area written{to.row, to.col, to.row + down * area.Rows() - 1, to.col + across * area.Cols() - 1};
  sheet.ClearContents(written);
  sheet.ClearFormatsAndComments(written);
  SetCellStyleName(sheet, written, L"Normal");
  // Each copy, row by row; a source that holds nothing leaves the cleared area.
  for (int32_t i = 0; i < down && !copied.cells.empty(); ++i)
    for (int32_t j = 0; j < across; ++j)
      for (const CopiedCell& cell : copied.cells) {
        const int32_t r = to.row + i * area.Rows() + cell.offset.row, col = to.col + j * area.Cols() + cell.offset.col;
        const CopiedMarks* m = cell.more ? &copied.marks[cell.more - 1] : nullptr;
        EditResult done;
        if (!m || !m->formula) {
          if (!cell.value.IsBlank()) done = sheet.SetValue(r, col, cell.value);
        } else if (m->covered) {
        } else if (m->array) {
          const Area a{r, col, r + m->array->Rows() - 1, col + m->array->Cols() - 1};
          done = m->unparsed ? sheet.SetUnparsedArrayFormula(a, m->text, cell.value)
                             : sheet.SetArrayFormula(a, m->text, RefStyle::R1C1);
        } else if (m->shared) {
          done = sheet.PlaceFormula(r, col, m->shared);
        } else {
          done = m->unparsed ? sheet.SetUnparsedFormula(r, col, m->text, cell.value)
                             : sheet.SetFormula(r, col, m->text, RefStyle::R1C1);
        }
        if (!done) Fail(L"Copy method of Range class failed: " + done.reason);
        if (!m) continue;
        if (!m->format.empty()) sheet.SetNumberFormat(Area::Cell(r, col), m->format);
        if (!m->style.empty()) SetCellStyleName(sheet, Area::Cell(r, col), m->style);
        if (!m->comment.empty()) sheet.SetComment(r, col, m->comment);
      }
}

void WriteAllOrNothing(Sheet& sheet, const Area& area, int64_t cells, const std::function<void()>& write) {
  Application& app = sheet.app();
  // Arrays reaching out of the area would be cleared beyond it, or cut.
  const CopiedCells before = ReadCells(sheet, area, sheet);
  // Clearing what was written lists its cells and formulas (16 bytes each) before it frees them:
  // that room is held (address space, never touched) until the write is done or undone.
  auto reserve = std::make_unique_for_overwrite<char[]>(size_t(4 << 20) + size_t(std::max<int64_t>(cells, 0)) * 32);
  Application::OneRecalc once(app);
  {
    Application::QuietEdits quiet(app);
    try {
      write();
    } catch (...) {
      // What was written goes (freeing what it took) and the area gets back what it held; a
      // failure of that is the same failure.
      reserve.reset();
      try {
        PasteCells(sheet, before, area.TopLeft(), 1, 1);
        once.Done();
      } catch (...) {
      }
      throw;
    }
  }
  once.Done();
  app.NotifyChange(sheet, area);
}

}  // namespace sheet::om
