// Find over a sheet's formulas or values, with wildcards, by rows or by columns, wrapping around.
#include <algorithm>

#include "model/cell_store.h"
#include "model/wildcard.h"
#include "sheet/workbook.h"

namespace sheet {

// Gathers every match, sorts the matches in search order and then picks the neighbour of the
// starting cell, so each call scans the whole area. Without an area given it searches the used
// range.
std::optional<CellPos> Sheet::Find(std::wstring_view what, CellPos after, const FindOptions& options,
                                   std::optional<Area> within) const {
  std::optional<Area> area = within ? within : UsedRange();
  if (!area || !area->Valid()) return std::nullopt;
  std::vector<CellPos> hits;
  store_->ForEachStored(*area, [&](int32_t r, int32_t c) {
    std::wstring text = options.lookIn == FindOptions::LookIn::Formulas ? GetFormula(r, c) : GetText(r, c);
    // Cells with no text are passed over before matching, so a pattern that accepts anything does
    // not stop at them.
    if (text.empty()) return;
    bool ok = options.wholeMatch ? WildcardMatch(what, text, options.matchCase)
                                 : WildcardContains(what, text, options.matchCase);
    if (ok) hits.push_back({r, c});
  });
  if (hits.empty()) return std::nullopt;
  bool byRows = options.order == FindOptions::Order::ByRows;
  // Puts the leading coordinate first, so that pairs compare in search order. By columns A5 is (0,
  // 4) and B1 is (1, 0), so A5 comes first; by rows B1 does.
  auto key = [&](const CellPos& p) {
    return byRows ? std::pair<int32_t, int32_t>{p.row, p.col} : std::pair<int32_t, int32_t>{p.col, p.row};
  };
  std::sort(hits.begin(), hits.end(), [&](const CellPos& a, const CellPos& b) { return key(a) < key(b); });
  auto start = key(after);
  // The comparison is strict, so the starting cell is not its own next match. With matches in A1,
  // A3 and A5, starting at A3 gives A5 and starting at A5 wraps to A1. If the starting cell is the
  // only match, wrapping returns it.
  if (!options.previous) {
    for (const CellPos& p : hits)
      if (key(p) > start) return p;
    return hits.front();
  }
  for (auto it = hits.rbegin(); it != hits.rend(); ++it)
    if (key(*it) < start) return *it;
  return hits.back();
}

// All checks come before the list is touched, so a refused scenario leaves it as it was.
EditResult Sheet::AddScenario(Scenario s) {
  if (s.name.empty() || s.name.size() > 255) return EditResult::Fail(0, L"a scenario needs a name");
  size_t cells = 0;
  for (const Area& a : s.changingCells) {
    if (!a.Valid()) return EditResult::Fail(0, L"a changing cell is outside the grid");
    // Areas that overlap count their shared cells once for each area, and each occurrence needs
    // its own value. A1:B16 is 2 x 16 = 32 cells, the most allowed.
    cells += size_t(a.Count());
  }
  if (cells == 0 || cells > 32) return EditResult::Fail(0, L"a scenario has 1 to 32 changing cells");
  // Without values the scenario captures what the cells hold now, area by area and row by row.
  if (s.values.empty()) {
    for (const Area& a : s.changingCells)
      for (int32_t r = a.row1; r <= a.row2; ++r)
        for (int32_t c = a.col1; c <= a.col2; ++c) s.values.push_back(GetValue(r, c));
  }
  // ShowScenario takes one value per cell without checking the index, so it depends on this
  // equality.
  if (s.values.size() != cells) return EditResult::Fail(0, L"a scenario needs one value per changing cell");
  auto it = std::find_if(scenarios_.begin(), scenarios_.end(),
                         [&](const Scenario& x) { return CompareTextNoCase(x.name, s.name) == 0; });
  // A scenario of the same name, whatever its case, is replaced where it stands and keeps its
  // place in the list.
  if (it != scenarios_.end()) *it = std::move(s);
  else scenarios_.push_back(std::move(s));
  return {};
}

bool Sheet::DeleteScenario(std::wstring_view name) {
  auto it = std::find_if(scenarios_.begin(), scenarios_.end(),
                         [&](const Scenario& x) { return CompareTextNoCase(x.name, name) == 0; });
  if (it == scenarios_.end()) return false;
  scenarios_.erase(it);
  return true;
}

EditResult Sheet::ShowScenario(std::wstring_view name) {
  auto it = std::find_if(scenarios_.begin(), scenarios_.end(),
                         [&](const Scenario& x) { return CompareTextNoCase(x.name, name) == 0; });
  if (it == scenarios_.end()) return EditResult::Fail(0, L"no scenario of that name");
  // Works on a copy, so whatever SetValues sets off cannot pull the areas and values away from
  // under the loop.
  Scenario s = *it;
  size_t k = 0;
  for (const Area& a : s.changingCells) {
    ValueArray v(a.Rows(), a.Cols());
    for (auto& item : v.items) item = s.values[k++];
    // The index k runs on from one area to the next. The first area that is refused ends the loop
    // with its error.
    if (EditResult r = SetValues(a, v); !r) return r;
  }
  return {};
}

}  // namespace sheet
