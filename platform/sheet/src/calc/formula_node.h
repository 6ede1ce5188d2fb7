// Nodes of the dependency graph: a formula cell (or an array formula's area) and the shared
// listeners that stand for a range read by several formulas, so that a change inside a range
// reaches every reader through one link (kept per tile by the cell store).
#pragma once
#include <algorithm>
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

// One link of a formula into what it reads: a single cell of a sheet or a range listener, and the
// formula's place in that cell's nodeDeps or the listener's nodes, so that unlinking one of many
// readers (a million formulas on $B$3) costs no search. A formula holds one per reference, so a long
// formula filled down a column holds millions: packed into 16 bytes (the row in 20 bits, the
// column in 14, the place in 29; a place beyond that is kept as unknown and searched for).
class Registration {
 public:
  static Registration Cell(Sheet* sheet, CellPos pos, size_t index) {
    return Registration(sheet, (uint64_t(uint32_t(pos.row)) & kRowMask) << kRowShift |
                                   (uint64_t(uint32_t(pos.col)) & kColMask) << kColShift | Place(index));
  }
  static Registration Range(RangeListener* listener, size_t index) {
    return Registration(listener, kRangeBit | Place(index));
  }

  bool IsRange() const { return bits_ & kRangeBit; }
  Sheet* sheet() const { return static_cast<Sheet*>(target_); }                  // of a cell
  RangeListener* listener() const { return static_cast<RangeListener*>(target_); }  // of a range
  CellPos pos() const { return {int32_t((bits_ >> kRowShift) & kRowMask), int32_t((bits_ >> kColShift) & kColMask)}; }
  // The place, or a number past every list when it was too large to keep.
  size_t index() const { return size_t(bits_ & kIndexMask); }
  void SetIndex(size_t index) { bits_ = (bits_ & ~kIndexMask) | Place(index); }
  // Links into the same cell or range.
  bool SameTarget(const Registration& o) const { return target_ == o.target_ && ((bits_ ^ o.bits_) & ~kIndexMask) == 0; }

 private:
  static constexpr int kColShift = 29, kRowShift = 43;
  static constexpr uint64_t kIndexMask = (uint64_t(1) << kColShift) - 1;
  static constexpr uint64_t kColMask = (uint64_t(1) << 14) - 1, kRowMask = (uint64_t(1) << 20) - 1;
  static constexpr uint64_t kRangeBit = uint64_t(1) << 63;
  static_assert(kMaxCols - 1 <= int32_t(kColMask) && kMaxRows - 1 <= int32_t(kRowMask));
  static uint64_t Place(size_t index) { return std::min<uint64_t>(index, kIndexMask); }

  Registration(void* target, uint64_t bits) : target_(target), bits_(bits) {}
  void* target_;
  uint64_t bits_;
};
static_assert(sizeof(Registration) == 16);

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
