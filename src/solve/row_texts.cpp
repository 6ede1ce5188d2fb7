// Texts and worksheet places of rows and right sides (see row_texts.h).
#include "solve/row_texts.h"

#include <cstdio>

#include "modelformat/model_format.h"
#include "solve/cell_transfer.h"
#include "solve/hidden_options.h"
#include "solve/model_reader.h"
#include "solve/reference_geometry.h"
#include "solve/solve_context.h"
#include "solve/status_lines.h"
#include "solve/xl_value.h"

namespace {

// The k-th cell of a reference's areas, row by row, area by area.
bool CellOfReference(const XLOPER12& reference, int32_t k, int32_t& row, int32_t& column) {
  // The index is reduced by the size of each area passed, so it stays relative to the area being
  // tried. With areas of 3 and 4 cells, k = 5 skips the first, becomes 2 and picks the third cell
  // of the second area.
  for (const XLREF12& a : XlAreas(reference)) {
    const int32_t cells = AreaCells(a);
    if (k < cells) return CellOfIndex(a, k, row, column);
    k -= cells;
  }
  return false;
}

// Finds the entry and cell of row `row` among the entries of one kind of row; `row` counts down.
const ConstraintEntry* FindInRows(const SolveContext& c, bool perScenario, int32_t& row) {
  // On success `row` is left as the element within the returned entry; on failure it has lost the
  // cells of every matching entry, so a caller that searches again must start from the original
  // row number.
  for (const ConstraintEntry& e : c.functions.entries) {
    if (!IsRowEntry(e, c.mode, perScenario)) continue;
    if (row < e.cells) return &e;
    row -= e.cells;
  }
  return nullptr;
}

}  // namespace

std::optional<std::wstring> ReferenceText(const XLOPER12& reference, bool a1) {
  // The call takes a non-const pointer, so a shallow copy of the operand is passed; it still
  // shares the caller's areas and must not be freed here.
  XLOPER12 ref = reference;
  XlValuePtr style = NewXlBool(a1);
  ExcelAnswer answer;
  if (!style || !answer(xlfReftext, &ref, style.get()) || answer.type() != xltypeStr) return std::nullopt;
  return std::wstring(XlText(answer.value()));
}

std::optional<std::wstring> CellText(IDSHEET sheet, int32_t row, int32_t column, bool a1) {
  // The order is first row, last row, first column, last column, all 0-based.
  const XLREF12 cell{row, row, column, column};
  XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&cell, 1));
  if (!ref) return std::nullopt;
  return ReferenceText(*ref, a1);
}

std::optional<std::wstring> ActiveCellText(int32_t row, int32_t column, bool a1) {
  return CellText(ActiveSheetId(), row, column, a1);
}

std::optional<std::wstring> DefinitionText(const XLOPER12& value) {
  if (XlBaseType(value) != xltypeStr) return std::nullopt;
  const std::wstring_view text = XlText(value);
  std::wstring result;
  if (!text.empty() && text.front() == L'=') {
    result = text.substr(1);
  } else {
    XLOPER12 name = value;
    ExcelAnswer definition;
    // A name without a definition answers with something other than a text starting with "=", and
    // the input text is then kept as it stands.
    if (definition(xlfGetName | xlIntl, &name) && definition.type() == xltypeStr &&
        !XlText(definition.value()).empty() && XlText(definition.value()).front() == L'=')
      result = XlText(definition.value()).substr(1);
    else
      result = text;
  }
  // A lone "=" ends up here as an empty text.
  if (result.empty()) return std::nullopt;
  return result;
}

std::wstring RightSideText(const XLOPER12& rightSide, int32_t element, IDSHEET rowSheet) {
  switch (XlBaseType(rightSide)) {
    case xltypeNum:
      return NumberText(rightSide.val.num);
    case xltypeStr:
      return DefinitionText(rightSide).value_or(std::wstring());
    case xltypeRef:
    case xltypeSRef: {
      const int32_t cells = CellCount(XlAreas(rightSide));
      int32_t row = 0, column = 0;
      // An element beyond the cells of a right side with several cells gives an empty text.
      if (cells <= 0 || !CellOfReference(rightSide, cells == 1 ? 0 : element, row, column)) return {};
      wchar_t cell[32];
      std::swprintf(cell, 32, L"R%dC%d", row + 1, column + 1);
      // An xltypeSRef operand carries no sheet id, so its cell is taken to lie on the row's own
      // sheet.
      const IDSHEET sheet = XlBaseType(rightSide) == xltypeRef ? rightSide.val.mref.idSheet : rowSheet;
      if (sheet == rowSheet) return cell;
      // A cell of another sheet keeps its sheet: "'Data'!R1C1", quotes inside the name doubled.
      const std::wstring name = SplitBookSheet(SheetNameOf(sheet)).sheet;
      // Without the name, a bare R1C1 text would read as a cell of the row's own sheet, so nothing
      // is returned.
      if (name.empty()) return {};
      std::wstring text = L"'";
      for (wchar_t ch : name) text += ch == L'\'' ? std::wstring(L"''") : std::wstring(1, ch);
      return text + L"'!" + cell;
    }
    default:
      return {};
  }
}

bool GetRowInfo(SolveContext& c, int32_t row, RowInfo& out) {
  if (!c.functionsRead || row < 0) return false;
  out = RowInfo{};
  const ConstraintTable& t = c.functions;
  // The objective row is the last of all rows. Without one, -1 matches no row, since negative rows
  // were refused above.
  const int32_t objectiveRow = t.hasObjectiveRow ? t.totalRows - 1 : -1;
  if (row == objectiveRow) {
    for (const ConstraintEntry& e : t.entries)
      if ((e.flags & kEntryObjective) && e.lhs) {
        out.number = 0;
        out.kind = kKindEqual;
        out.sheet = e.sheet;
        out.row = e.area.rwFirst;
        out.column = e.area.colFirst;
        out.text = NumberText(GetOptionDouble(kOptVal, 0.0));
        return true;
      }
    return false;
  }
  int32_t k = row;
  const ConstraintEntry* e = FindInRows(c, false, k);
  if (!e && c.mode == 2 && t.perScenarioRows > 0) {
    // The per-scenario rows repeat once per scenario.
    k = row - t.commonRows;
    // `k` is counted afresh from `row` because the failed search changed it. With 4 common rows, 3
    // per-scenario rows and 2 scenarios, row 8 gives 4, which is below 6, and 4 % 3 = 1 is the
    // second row of the block.
    if (k >= 0 && k < t.perScenarioRows * t.scenarioCount) {
      k %= t.perScenarioRows;
      e = FindInRows(c, true, k);
    }
  }
  if (!e || !CellOfIndex(e->area, k, out.row, out.column)) return false;
  out.number = e->number;
  out.kind = e->kind;
  out.sheet = e->sheet;
  out.text = e->rhs ? RightSideText(*e->rhs, k, e->sheet) : std::wstring();
  // This points into the context's constraint table, so it holds only while the entries stay in
  // place.
  out.entry = e;
  out.element = k;
  return true;
}

std::wstring CachedSheetName(SolveContext& c, IDSHEET sheet) {
  for (const SolveContext::SheetName& s : c.sheetNames)
    if (s.id == sheet) return s.name;
  std::wstring name = SheetNameOf(sheet);
  // An empty name is not cached, so a sheet that could not be named is looked up again at the next
  // request.
  if (!name.empty()) c.sheetNames.push_back(SolveContext::SheetName{name, sheet});
  c.sheetNamesBuilt = true;
  return name;
}

void FreeSheetNameCache(SolveContext& c) {
  c.sheetNames.clear();
  c.sheetNamesBuilt = false;
}
