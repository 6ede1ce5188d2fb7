// Circular chains under the model's cells (see circular_check.h), found through what the
// spreadsheet selects with SELECT.SPECIAL: per sheet, the precedents of all levels of the model's
// cells, then the formula cells among those, then each such formula cell's direct precedents. Those edges form a graph whose strongly connected components (Tarjan) are the chains:
// the queries grow with the number of formula cells under the model, not with its square.
#include "solve/circular_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "solve/model_reader.h"
#include "solve/reference_geometry.h"

namespace {

constexpr int32_t kFormulas = 3;
constexpr int32_t kPrecedents = 9;
constexpr int32_t kAllValueTypes = 23;
constexpr int32_t kDirectOnly = 1;
constexpr int32_t kAllLevels = 2;
// Areas handed to one query: far below the 65,535 areas a reference can hold.
constexpr size_t kAreasPerQuery = 4096;
// Formula cells beyond this many are not followed one by one (each costs a query).
constexpr size_t kMostFormulaCells = size_t(1) << 18;

using Cell = std::pair<int32_t, int32_t>;  // row, column

// The areas a query selected on `sheet`; empty when it found none or could not answer.
std::vector<XLREF12> Selected(const XlValuePtr& found, IDSHEET sheet) {
  if (!found || XlBaseType(*found) != xltypeRef || found->val.mref.idSheet != sheet) return {};
  const std::span<const XLREF12> areas = XlAreas(*found);
  return std::vector<XLREF12>(areas.begin(), areas.end());
}

// One query per chunk of areas; the selected areas of every chunk together.
std::vector<XLREF12> SelectInChunks(IDSHEET sheet, const std::vector<XLREF12>& areas, int32_t type, int32_t levels) {
  std::vector<XLREF12> out;
  for (size_t start = 0; start < areas.size(); start += kAreasPerQuery) {
    const size_t end = std::min(areas.size(), start + kAreasPerQuery);
    XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(areas.data() + start, end - start));
    if (!ref) continue;
    const std::vector<XLREF12> found = Selected(SelectSpecial(*ref, type, kAllValueTypes, levels), sheet);
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

bool Inside(const XLREF12& a, const Cell& c) {
  return c.first >= a.rwFirst && c.first <= a.rwLast && c.second >= a.colFirst && c.second <= a.colLast;
}

// The cells of `within` that lie in `areas`, walking whichever side is smaller.
void CellsIn(const std::set<Cell>& within, const XLREF12& area, std::vector<Cell>& out) {
  if (static_cast<size_t>(AreaCells(area)) > within.size() || AreaCells(area) <= 0) {
    for (auto it = within.lower_bound({area.rwFirst, area.colFirst}); it != within.end() && it->first <= area.rwLast; ++it)
      if (Inside(area, *it)) out.push_back(*it);
    return;
  }
  for (int32_t r = area.rwFirst; r <= area.rwLast; ++r)
    for (int32_t c = area.colFirst; c <= area.colLast; ++c)
      if (within.count({r, c})) out.push_back({r, c});
}

// The first cell (row, column order) of a strongly connected component that is a chain: two or
// more cells, or one cell that is its own direct precedent.
bool FirstCellOfChain(const std::vector<Cell>& cells, const std::vector<std::vector<int32_t>>& edges, Cell& first) {
  const auto n = static_cast<int32_t>(cells.size());
  std::vector<int32_t> index(cells.size(), -1), low(cells.size(), 0), stack;
  std::vector<bool> onStack(cells.size(), false);
  int32_t next = 0;
  bool found = false;
  // Iterative Tarjan: each frame is a node and the position of the next edge to follow.
  std::vector<std::pair<int32_t, size_t>> frames;
  for (int32_t root = 0; root < n; ++root) {
    if (index[static_cast<size_t>(root)] >= 0) continue;
    frames.push_back({root, 0});
    while (!frames.empty()) {
      auto& [v, e] = frames.back();
      const auto vi = static_cast<size_t>(v);
      if (e == 0 && index[vi] < 0) {
        index[vi] = low[vi] = next++;
        stack.push_back(v);
        onStack[vi] = true;
      }
      if (e < edges[vi].size()) {
        const int32_t w = edges[vi][e++];
        const auto wi = static_cast<size_t>(w);
        if (index[wi] < 0) frames.push_back({w, 0});
        else if (onStack[wi]) low[vi] = std::min(low[vi], index[wi]);
        continue;
      }
      if (low[vi] == index[vi]) {
        std::vector<int32_t> component;
        int32_t w = -1;
        do {
          w = stack.back();
          stack.pop_back();
          onStack[static_cast<size_t>(w)] = false;
          component.push_back(w);
        } while (w != v);
        const bool selfLoop = std::find(edges[vi].begin(), edges[vi].end(), v) != edges[vi].end();
        if (component.size() > 1 || selfLoop)
          for (int32_t k : component)
            if (!found || cells[static_cast<size_t>(k)] < first) {
              first = cells[static_cast<size_t>(k)];
              found = true;
            }
      }
      const int32_t done = v;
      frames.pop_back();
      if (!frames.empty()) {
        const auto pi = static_cast<size_t>(frames.back().first);
        low[pi] = std::min(low[pi], low[static_cast<size_t>(done)]);
      }
    }
  }
  return found;
}

// One sheet's model cells: a chain among them and their precedents on that sheet. Every cell of a
// chain that the model's cells reach is read by the cell before it in the chain, so it lies among
// the model's precedents of all levels: only the formula cells there can form one, and a model
// whose precedents hold no formula (a linear model over constants) needs no query per cell.
bool ChainOnSheet(IDSHEET sheet, const std::vector<XLREF12>& modelAreas, Cell& first) {
  const std::vector<XLREF12> precedents = SelectInChunks(sheet, modelAreas, kPrecedents, kAllLevels);
  if (precedents.empty()) return false;
  // The formula cells of the precedents; a one-cell selection makes the query look at the whole
  // used range, so what it answers is kept only where it lies among the precedents.
  std::set<Cell> formulas;
  for (const XLREF12& a : SelectInChunks(sheet, precedents, kFormulas, kAllLevels))
    for (int32_t r = a.rwFirst; r <= a.rwLast; ++r)
      for (int32_t c = a.colFirst; c <= a.colLast; ++c)
        if (ContainsCell(precedents, r, c)) formulas.insert({r, c});
  if (formulas.empty() || formulas.size() > kMostFormulaCells) return false;
  const std::vector<Cell> cells(formulas.begin(), formulas.end());
  std::map<Cell, int32_t> number;
  for (size_t i = 0; i < cells.size(); ++i) number[cells[i]] = static_cast<int32_t>(i);
  std::vector<std::vector<int32_t>> edges(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    const XLREF12 cell{cells[i].first, cells[i].first, cells[i].second, cells[i].second};
    std::vector<Cell> reached;
    for (const XLREF12& a : SelectInChunks(sheet, {cell}, kPrecedents, kDirectOnly)) CellsIn(formulas, a, reached);
    for (const Cell& c : reached) edges[i].push_back(number[c]);
  }
  return FirstCellOfChain(cells, edges, first);
}

}  // namespace

bool FindCircularCell(std::span<const ConstraintEntry* const> entries, CircularCell& found) {
  std::map<IDSHEET, std::vector<XLREF12>> bySheet;
  for (const ConstraintEntry* e : entries)
    if (e->lhs) bySheet[e->sheet].push_back(e->area);
  for (const auto& [sheet, areas] : bySheet) {
    Cell first;
    if (ChainOnSheet(sheet, areas, first)) {
      found = CircularCell{sheet, first.first, first.second};
      return true;
    }
  }
  return false;
}

bool CircularChainsIterate() {
  constexpr double kIterationSetting = 33;  // GET.DOCUMENT's iteration check box
  XlValuePtr code = NewXlNumber(kIterationSetting);
  ExcelAnswer answer;
  return code && answer(xlfGetDocument, code.get()) && answer.type() == xltypeBool && answer.value().val.xbool != 0;
}
