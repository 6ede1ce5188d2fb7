// The lookups of a workbook's tables by name and by area (see table_index.h).
#include "model/table_index.h"

#include "sheet/value.h"
#include "sheet/workbook.h"

namespace sheet {
namespace {

// A node holds this many tables before it splits.
constexpr size_t kTablesPerNode = 8;

constexpr Area kWholeSheet{0, 0, kMaxRows - 1, kMaxCols - 1};

int32_t Middle(int32_t first, int32_t last) { return first + (last - first) / 2; }

// The quarter `q` of a region: rows and columns each cut in two halves, the first half the larger.
Area Quarter(const Area& region, int q) {
  const int32_t row = Middle(region.row1, region.row2), col = Middle(region.col1, region.col2);
  return {q & 2 ? row + 1 : region.row1, q & 1 ? col + 1 : region.col1, q & 2 ? region.row2 : row,
          q & 1 ? region.col2 : col};
}

// The quarter of `region` that holds `area` whole, or -1 (the area crosses a middle line, lies
// outside the region, or the region is one cell).
int QuarterOf(const Area& region, const Area& area) {
  if (region.IsCell() || !region.Contains(area)) return -1;
  const int32_t row = Middle(region.row1, region.row2), col = Middle(region.col1, region.col2);
  const int rows = area.row2 <= row ? 0 : area.row1 > row ? 2 : -1;
  const int cols = area.col2 <= col ? 0 : area.col1 > col ? 1 : -1;
  return rows < 0 || cols < 0 ? -1 : rows + cols;
}

}  // namespace

void TableAreas::Place(Node& node, Area region, const Area& area, size_t table) {
  Node* at = &node;
  for (int q; at->split && (q = QuarterOf(region, area)) >= 0;) {
    std::unique_ptr<Node>& next = at->quarters[size_t(q)];
    if (!next) next = std::make_unique<Node>();
    region = Quarter(region, q);
    at = next.get();
  }
  at->tables.emplace_back(area, table);
  if (!at->split && at->tables.size() > kTablesPerNode) Split(*at, region);
}

void TableAreas::Split(Node& node, const Area& region) {
  node.split = true;
  std::vector<std::pair<Area, size_t>> held = std::move(node.tables);
  node.tables.clear();
  for (const auto& [area, table] : held) Place(node, region, area, table);
}

void TableAreas::Add(const Area& area, size_t table) { Place(root_, kWholeSheet, area, table); }

size_t TableAreas::At(CellPos cell) const {
  const Area point = Area::Cell(cell);
  Area region = kWholeSheet;
  for (const Node* node = &root_; node;) {
    for (const auto& [area, table] : node->tables)
      if (area.Contains(cell.row, cell.col)) return table;
    const int q = QuarterOf(region, point);
    if (q < 0) break;
    region = Quarter(region, q);
    node = node->quarters[size_t(q)].get();
  }
  return npos;
}

size_t TableAreas::Meeting(const Node& node, const Area& region, const Area& area) {
  Area common;
  for (const auto& [held, table] : node.tables)
    if (Intersect(held, area, common)) return table;
  for (int q = 0; q < 4; ++q)
    if (const Node* next = node.quarters[size_t(q)].get(); next && Intersect(Quarter(region, q), area, common))
      if (size_t table = Meeting(*next, Quarter(region, q), area); table != npos) return table;
  return npos;
}

size_t TableAreas::Meeting(const Area& area) const { return Meeting(root_, kWholeSheet, area); }

void TableIndex::Add(const Table& table, size_t position) {
  names_[UpperCase(table.name)] = position;
  areas_[table.sheet].Add(table.area, position);
}

void TableIndex::Rebuild(const std::vector<Table>& tables) {
  names_.clear();
  areas_.clear();
  for (size_t i = 0; i < tables.size(); ++i) Add(tables[i], i);
}

size_t TableIndex::Find(std::wstring_view name) const {
  if (names_.empty()) return npos;  // most workbooks have no table; spare the case folding
  auto found = names_.find(UpperCase(name));
  return found == names_.end() ? npos : found->second;
}

size_t TableIndex::At(const Sheet& sheet, CellPos cell) const {
  auto found = areas_.find(&sheet);
  return found == areas_.end() ? npos : found->second.At(cell);
}

size_t TableIndex::Meeting(const Sheet& sheet, const Area& area) const {
  auto found = areas_.find(&sheet);
  return found == areas_.end() ? npos : found->second.Meeting(area);
}

}  // namespace sheet
