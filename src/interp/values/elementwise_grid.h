// The grid of an element-wise computation over values (an operator's operands, a function's
// arguments taken element by element, SUMPRODUCT's positions, criteria ranges walked side by side),
// which may be whole columns held to their cells in use (see ValueGrid).
#pragma once
#include <algorithm>
#include <cstdint>

#include "interp/values/typed_value.h"
#include "interp/values/value_kind.h"

namespace interp {

// Its whole shape: a single row or column spreads over the other values' size, otherwise the
// smaller number of rows and of columns. From the row (column) where every value gives the same
// elements again (its tail, or its single row spread) on, one row computed stands for the rest: a
// whole column's blank rows are computed once, as the spreadsheet does, and the work follows the
// cells held.
class ElementwiseGrid {
 public:
  ElementwiseGrid() = default;
  // A grid whose whole shape is given (ranges walked side by side to the smaller of them); the
  // values added then only tell where they repeat.
  ElementwiseGrid(int32_t rows, int32_t columns)
      : rows_(rows), columns_(columns), fixed_(true), heldRows_(std::min(rows, 1)), heldColumns_(std::min(columns, 1)) {}
  void Add(const TypedValue& v) {
    const bool range = v.kind() == kKindRange;
    const int32_t r = range ? v.Rows() : 1, c = range ? v.Columns() : 1;
    if (!fixed_ && rows_ < 0) {
      rows_ = r, columns_ = c;
    } else if (!fixed_) {
      rows_ = (rows_ == 1 || r == 1) ? std::max(rows_, r) : std::min(rows_, r);
      columns_ = (columns_ == 1 || c == 1) ? std::max(columns_, c) : std::min(columns_, c);
    }
    if (range) {
      sameRow_ = std::max(sameRow_, r == 1 ? 0 : v.TailRows() > 0 ? v.HeldRows() - 1 : r);
      sameColumn_ = std::max(sameColumn_, c == 1 ? 0 : v.TailColumns() > 0 ? v.HeldColumns() - 1 : c);
    }
    heldRows_ = std::min(rows_, sameRow_ + 1);
    heldColumns_ = std::min(columns_, sameColumn_ + 1);
  }
  int32_t Rows() const { return rows_; }
  int32_t Columns() const { return columns_; }
  int32_t HeldRows() const { return heldRows_; }
  int32_t HeldColumns() const { return heldColumns_; }
  // Whether the whole shape has more cells than an array may have.
  bool PastLimit() const { return PastArrayLimit(rows_, columns_); }
  // How many rows (columns, positions) of the whole shape held row i (column j, position (i, j))
  // stands for.
  int32_t RowsOfHeld(int32_t i) const { return i == HeldRows() - 1 ? rows_ - i : 1; }
  int32_t ColumnsOfHeld(int32_t j) const { return j == HeldColumns() - 1 ? columns_ - j : 1; }
  int64_t CellsOfHeld(int32_t i, int32_t j) const { return static_cast<int64_t>(RowsOfHeld(i)) * ColumnsOfHeld(j); }
  // A range of the held grid with the tails of the whole shape.
  bool Size(TypedValue& out) const {
    if (!out.ResizeRange(heldRows_, heldColumns_)) return false;
    out.SetTail(rows_ - heldRows_, columns_ - heldColumns_);
    return true;
  }
  // Visits the held positions row by row: visit(i, j, cells) answers false to stop the walk, which
  // then answers false.
  template <class Visit>
  bool ForEach(Visit visit) const {
    for (int32_t i = 0; i < HeldRows(); ++i)
      for (int32_t j = 0; j < HeldColumns(); ++j)
        if (!visit(i, j, CellsOfHeld(i, j))) return false;
    return true;
  }

 private:
  int32_t rows_ = -1, columns_ = -1;
  bool fixed_ = false;
  int32_t sameRow_ = 0, sameColumn_ = 0;
  int32_t heldRows_ = -1, heldColumns_ = -1;  // the smaller of the shape and the row after the same ones
};

}  // namespace interp
