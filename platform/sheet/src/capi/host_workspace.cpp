// The workspace through the C API: GET.DOCUMENT, GET.WORKSPACE, CALCULATION, CALCULATE.NOW,
// ECHO, SELECTION, SELECT, SELECT.SPECIAL and MESSAGE (the status bar).
#include <algorithm>

#include "capi/host_call.h"
#include "capi/host_state.h"
#include "model/cell_store.h"
#include "sheet/capi/records.h"
#include "sheet/iteration.h"

namespace sheet::capi::host {
namespace {

int CalculationCode(CalculationMode mode) {
  switch (mode) {
    case CalculationMode::Automatic: return 1;
    case CalculationMode::SemiAutomatic: return 2;
    case CalculationMode::Manual: return 3;
  }
  return 1;
}

int GetDocument(Call& c) {
  const std::optional<double> type = NumberOf(c.Arg(0));
  if (!type) return c.Return(MakeErr(xlerrValue));
  Sheet* sheet = c.app.activeSheet();
  if (c.Has(1)) {
    auto text = TextOf(c.Arg(1));
    sheet = text ? SheetByText(c.app, *text) : nullptr;
  }
  if (sheet == nullptr) return c.Return(MakeErr(xlerrValue));
  // One edge of the used range (1-based; 0 when the sheet is empty): the range walks the sheet's
  // cells, so only the codes that report it ask for it.
  auto usedEdge = [&](int32_t Area::*edge) {
    const std::optional<Area> used = sheet->UsedRange();
    return MakeNum(used ? (*used).*edge + 1 : 0);
  };
  switch (static_cast<int>(*type)) {
    case 1:
    case 76: return c.Return(MakeStr(BookSheetName(*sheet)));
    case 2:
      if (sheet->workbook().path.empty()) return c.Return(MakeErr(xlerrNA));
      return c.Return(MakeStr(sheet->workbook().path));
    case 3: return c.Return(MakeNum(sheet->type() == SheetType::Worksheet ? 1 : 2));
    case 9: return c.Return(usedEdge(&Area::row1));
    case 10: return c.Return(usedEdge(&Area::row2));
    case 11: return c.Return(usedEdge(&Area::col1));
    case 12: return c.Return(usedEdge(&Area::col2));
    case 14: return c.Return(MakeNum(CalculationCode(c.app.calculation())));
    case 33: return c.Return(MakeBool(Iteration(c.app).on));
    case 34: return c.Return(MakeNum(Iteration(c.app).maxIterations));
    case 35: return c.Return(MakeNum(Iteration(c.app).maxChange));
    case 88: return c.Return(MakeStr(sheet->workbook().name()));
    default: return c.Return(MakeErr(xlerrValue));
  }
}

int GetWorkspace(Call& c) {
  const std::optional<double> type = NumberOf(c.Arg(0));
  if (!type) return c.Return(MakeErr(xlerrValue));
  switch (static_cast<int>(*type)) {
    case 1: return c.Return(MakeStr(L"Linux"));
    case 2: return c.Return(MakeStr(L"16.0"));
    case 4: return c.Return(MakeBool(c.app.international.referenceStyle == RefStyle::R1C1));
    case 6: return c.Return(MakeBool(c.app.displayStatusBar));
    case 26: return c.Return(MakeStr(L"User"));
    case 40: return c.Return(MakeBool(c.app.screenUpdating));
    case 44: {
      // The registered procedures: module, procedure and type text per row.
      const HostState& state = StateOf(c.app);
      if (state.registrations.empty()) return c.Return(MakeErr(xlerrNA));
      Record12 table(MakeMulti(static_cast<RW>(state.registrations.size()), 3));
      auto cells = Elements(table.get());
      for (std::size_t i = 0; i < state.registrations.size(); ++i) {
        const Registration& r = state.registrations[i];
        cells[3 * i] = MakeStr(r.modulePath);
        cells[3 * i + 1] = MakeStr(std::wstring(r.procedure.begin(), r.procedure.end()));
        cells[3 * i + 2] = MakeStr(r.typeText);
      }
      return c.Return(table.Release());
    }
    default: return c.Return(MakeErr(xlerrValue));
  }
}

int Calculation(Call& c) {
  const int mode = static_cast<int>(NumberOf(c.Arg(0)).value_or(1));
  c.app.SetCalculation(mode == 3 ? CalculationMode::Manual
                                 : mode == 2 ? CalculationMode::SemiAutomatic : CalculationMode::Automatic);
  return c.Return(MakeBool(true));
}

int CalculateNow(Call& c) {
  c.app.Calculate();
  return c.Return(MakeBool(true));
}

int Echo(Call& c) {
  if (c.Has(0)) {
    std::optional<bool> on = BooleanOf(c.Arg(0));
    if (!on) return xlretInvXloper;
    c.app.screenUpdating = *on;
  } else {
    c.app.screenUpdating = !c.app.screenUpdating;
  }
  return c.Return(MakeBool(true));
}

int Selection(Call& c) {
  Sheet* sheet = c.app.activeSheet();
  if (sheet == nullptr) return c.Return(MakeErr(xlerrRef));
  std::vector<RangeRef> areas;
  for (const Area& a : sheet->selection()) areas.push_back({sheet, a});
  auto ref = RefRecordOf(areas);
  return c.Return(ref ? *ref : MakeErr(xlerrRef));
}

int Select(Call& c) {
  std::vector<RangeRef> areas;
  if (int code = RequireAreas(c, 0, areas); code != xlretSuccess) return code;
  Sheet* sheet = areas.front().sheet;
  // Only cells of the active sheet can be selected.
  if (sheet != c.app.activeSheet()) return c.Return(MakeBool(false));
  std::vector<Area> selection;
  for (const RangeRef& r : areas) selection.push_back(r.area);
  std::optional<CellPos> active;
  if (c.Has(1)) {
    std::vector<RangeRef> cell;
    if (int code = RequireAreas(c, 1, cell); code != xlretSuccess) return code;
    active = cell.front().area.TopLeft();
  }
  sheet->Select(std::move(selection), active);
  return c.Return(MakeBool(true));
}

// Cells of one sheet as areas: runs of neighbouring cells in a row become one area.
std::vector<Area> AreasOfCells(std::vector<CellPos> cells) {
  std::sort(cells.begin(), cells.end(),
            [](const CellPos& a, const CellPos& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  std::vector<Area> out;
  for (const CellPos& p : cells) {
    if (!out.empty() && out.back().row1 == p.row && out.back().col2 + 1 == p.col) out.back().col2 = p.col;
    else out.push_back(Area::Cell(p));
  }
  return out;
}

// The areas of one sheet as the runs of cells in each row that they cover together.
std::vector<Area> RunsOfAreas(const Sheet* sheet, const std::vector<RangeRef>& areas) {
  std::vector<Area> runs;
  for (const RangeRef& rr : areas)
    if (rr.sheet == sheet)
      for (int32_t r = rr.area.row1; r <= rr.area.row2; ++r) runs.push_back({r, rr.area.col1, r, rr.area.col2});
  std::sort(runs.begin(), runs.end(),
            [](const Area& a, const Area& b) { return a.row1 != b.row1 ? a.row1 < b.row1 : a.col1 < b.col1; });
  std::vector<Area> out;
  for (const Area& a : runs) {
    if (!out.empty() && out.back().row1 == a.row1 && a.col1 <= out.back().col2 + 1) out.back().col2 = std::max(out.back().col2, a.col2);
    else out.push_back(a);
  }
  return out;
}

int SelectSpecial(Call& c) {
  const int type = static_cast<int>(NumberOf(c.Arg(0)).value_or(0));
  const bool allLevels = !c.Has(2) || NumberOf(c.Arg(2)).value_or(2) != 1;
  Sheet* sheet = c.app.activeSheet();
  if (sheet == nullptr) return c.Return(MakeBool(false));
  std::vector<CellPos> found;
  switch (type) {
    case 6: {  // the array formula range of the active cell
      const CellPos a = sheet->activeCell();
      if (auto array = sheet->ArrayArea(a.row, a.col)) {
        sheet->Select({*array}, a);
        return c.Return(MakeBool(true));
      }
      return c.Return(MakeBool(false));
    }
    case 9: {  // precedents: the ones on the active sheet can be selected
      std::vector<Area> runs = RunsOfAreas(sheet, c.app.PrecedentAreas(*sheet, sheet->selection(), allLevels));
      if (runs.empty()) return c.Return(MakeBool(false));  // "No cells were found."
      sheet->Select(std::move(runs));
      return c.Return(MakeBool(true));
    }
    case 10: {  // dependents: the ones on the active sheet can be selected
      for (const Area& area : sheet->selection())
        for (const CellRef& r : c.app.Dependents(*sheet, area, allLevels))
          if (r.sheet == sheet) found.push_back(r.pos);
      break;
    }
    case 11: {  // the last cell of the used range
      if (auto used = sheet->UsedRange()) found.push_back({used->row2, used->col2});
      break;
    }
    case 2:
    case 3: {  // constants, formulas within the selection (the used range for one cell)
      std::vector<Area> within = sheet->selection();
      if (within.size() == 1 && within.front().IsCell()) {
        if (auto used = sheet->UsedRange()) within = {*used};
        else within.clear();
      }
      for (const Area& a : within) {
        if (a.Count() > int64_t(1) << 20) return c.Return(MakeBool(false));
        // Only stored cells can hold a formula or a constant.
        sheet->store().ForEachStored(a, [&](int32_t r, int32_t k) {
          const bool formula = sheet->HasFormula(r, k);
          if (type == 3 ? formula : (!formula && !sheet->GetValue(r, k).IsBlank())) found.push_back({r, k});
        });
      }
      break;
    }
    default: return c.Return(MakeErr(xlerrValue));
  }
  if (found.empty()) return c.Return(MakeBool(false));  // "No cells were found."
  sheet->Select(AreasOfCells(std::move(found)));
  return c.Return(MakeBool(true));
}

int Message(Call& c) {
  const std::optional<bool> show = c.Has(0) ? BooleanOf(c.Arg(0)) : std::optional<bool>(false);
  if (!show) return xlretInvXloper;
  if (*show) {
    auto text = TextOf(c.Arg(1));
    c.app.SetStatusBar(text ? *text : std::wstring());
  } else {
    c.app.SetStatusBar({});  // the status bar goes back to the spreadsheet
  }
  return c.Return(MakeBool(true));
}

const HandlerEntry kWorkspace[] = {
    {xlfGetDocument, GetDocument, 1, 2, false},  {xlfGetWorkspace, GetWorkspace, 1, 1, false},
    {xlcCalculation, Calculation, 1, 3, false},  {xlcCalculateNow, CalculateNow, 0, 0, false},
    {xlcEcho, Echo, 0, 1, false},                {xlfSelection, Selection, 0, 0, false},
    {xlcSelect, Select, 1, 2, false},            {xlcSelectSpecial, SelectSpecial, 1, 3, false},
    {xlcMessage, Message, 0, 2, false},
};

}  // namespace

std::span<const HandlerEntry> WorkspaceHandlers() { return kWorkspace; }

}  // namespace sheet::capi::host
