// Nodes of the dependency graph: a formula cell (or an array formula's area) and the shared
// listeners that stand for a range read by several formulas, so that a change inside a range
// reaches every reader through one link (kept per tile by the cell store).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formula/compiled.h"
#include "sheet/grid.h"

namespace sheet {

class Sheet;
class Workbook;
struct FormulaNode;

struct RangeListener {
  Sheet* sheet = nullptr;
  Area area;
  bool big = false;                   // not linked from its cells; checked by containment
  std::vector<FormulaNode*> nodes;
  uint32_t markEpoch = 0;             // marked dirty in this epoch already
  uint32_t dfsEpoch = 0;
  uint8_t dfsState = 0;               // 0 new, 1 on the stack, 2 done
  int32_t dfsIndex = -1;              // order of discovery and lowest reachable on the stack
  int32_t dfsLow = -1;
};

struct Registration {
  Sheet* sheet = nullptr;             // a single cell...
  CellPos pos;
  RangeListener* listener = nullptr;  // ...or a range
  // The node's place in the cell's nodeDeps or the listener's nodes, so that unlinking one of
  // many readers of a cell or range (a million formulas on $B$3) costs no search.
  size_t index = 0;
};

struct FormulaNode {
  Sheet* sheet = nullptr;
  CellPos pos;                        // the anchor cell
  Area area;                          // the cells it fills (one cell unless an array formula)
  bool isArray = false;
  std::shared_ptr<Formula> formula;

  bool dirty = false;
  bool cyclic = false;                // a member of a circular chain at the last recalculation
  int64_t dirtyIndex = -1;            // position in the engine's dirty list
  int64_t volatileIndex = -1;
  uint32_t dfsEpoch = 0;
  uint8_t dfsState = 0;
  int32_t dfsIndex = -1;
  int32_t dfsLow = -1;

  std::vector<Registration> regs;     // what it is linked into, to unlink
  std::vector<std::pair<Workbook*, std::wstring>> nameKeys;
  std::vector<size_t> nameIndexes;    // the node's place in each name's list of users
};

struct AreaHash {
  size_t operator()(const Area& a) const {
    uint64_t h = uint64_t(uint32_t(a.row1)) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(uint32_t(a.col1)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h ^= uint64_t(uint32_t(a.row2)) + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2);
    h ^= uint64_t(uint32_t(a.col2)) + 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    return size_t(h);
  }
};

// The range listeners of one sheet.
struct SheetDeps {
  std::unordered_map<Area, std::unique_ptr<RangeListener>, AreaHash> listeners;
  std::vector<RangeListener*> big;
};

}  // namespace sheet
