// Results of aggregate functions over large areas, kept for one recalculation pass. Formulas that
// share a large precedent (COUNT($A:$A) or SUM($B:$B) in 65,536 cells) then read it once per pass,
// not once each, so a fill or an edit costs in proportion to the formulas rather than their
// square. An entry is dropped as soon as a formula of the pass writes into one of its areas; the
// pass computes in dependency order, so every dirty formula inside an area is computed before the
// area is read.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sheet/functions.h"

namespace sheet {

class RangeResults {
 public:
  // The kept result of this call, or nullptr when there is none (or the call is not one kept).
  const Operand* Find(const FunctionDef& decl, std::span<const Operand> args) const;
  struct Piece {
    uint32_t argument;
    RangeRef range;
  };
  struct Entry {
    const FunctionDef* decl;
    std::vector<Piece> pieces;
    Operand result;
  };
  // The entry a call would be kept as, read before the call: a function whose result depends on
  // the values of its areas alone, every argument a reference, over enough cells to be worth it.
  // Read before, because a call may evaluate other formulas and move the operands `args` views.
  static std::optional<Entry> Candidate(const FunctionDef& decl, std::span<const Operand> args);
  // Keeps the call's result under its candidate entry when it is a scalar.
  void Keep(Entry entry, const Operand& result);
  // Cells of `sheet` in `area` were written: results read from them are dropped.
  void Written(const Sheet* sheet, const Area& area);
  void Clear() { entries_.clear(); }

 private:
  static bool Worth(const FunctionDef& decl, std::span<const Operand> args);
  static bool Same(const Entry& e, const FunctionDef& decl, std::span<const Operand> args);

  // Few at a time: the large areas a sheet's formulas share are few; the oldest goes first.
  static constexpr size_t kMaxEntries = 32;
  std::vector<Entry> entries_;
  size_t next_ = 0;
};

}  // namespace sheet
