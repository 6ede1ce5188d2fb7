// The lookups of a workbook's tables: by name and by where they lie. A file may hold tens of
// thousands of tables, so neither a new table nor a formula that looks one up walks every table.
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sheet/grid.h"

namespace sheet {

class Sheet;
struct Table;

// Where the tables of one sheet lie: a region quadtree over the sheet's grid. A node holds a few
// tables; past that it splits into quarters, and each table goes to the deepest node whose region
// holds its whole area. A cell is looked up along one path from the root (about 20 levels), and an
// area is compared only with the tables of the regions it meets.
class TableAreas {
 public:
  static constexpr size_t npos = size_t(-1);
  void Add(const Area& area, size_t table);
  // The table whose area holds the cell, or npos.
  size_t At(CellPos cell) const;
  // A table whose area meets `area`, or npos.
  size_t Meeting(const Area& area) const;

 private:
  struct Node {
    std::vector<std::pair<Area, size_t>> tables;
    bool split = false;
    std::array<std::unique_ptr<Node>, 4> quarters;  // (upper rows ? 0 : 2) + (left columns ? 0 : 1)
  };
  static void Place(Node& node, Area region, const Area& area, size_t table);
  static void Split(Node& node, const Area& region);
  static size_t Meeting(const Node& node, const Area& region, const Area& area);
  Node root_;
};

// Tables by case-folded name and by sheet, as positions in the workbook's list of tables.
class TableIndex {
 public:
  static constexpr size_t npos = TableAreas::npos;
  void Add(const Table& table, size_t position);
  // Forgets everything and takes the tables again (after some were removed).
  void Rebuild(const std::vector<Table>& tables);
  size_t Find(std::wstring_view name) const;
  size_t At(const Sheet& sheet, CellPos cell) const;
  size_t Meeting(const Sheet& sheet, const Area& area) const;

 private:
  std::unordered_map<std::wstring, size_t> names_;
  std::unordered_map<const Sheet*, TableAreas> areas_;
};

}  // namespace sheet
