/*
 * Merges the shapes of the added values into one grid, then sizes a result to its held rows and
 * columns, with the remainder as tails.
 */
#include "interp/values/elementwise_grid.h"

namespace interp {

void ElementwiseGrid::Add(const TypedValue& v) {
  const bool range = v.kind() == kKindRange;
  const int32_t r = range ? v.Rows() : 1, c = range ? v.Columns() : 1;
  if (!fixed_ && rows_ < 0) {
    rows_ = r, columns_ = c;
  } else if (!fixed_) {
    rows_ = (rows_ == 1 || r == 1) ? std::max(rows_, r) : std::min(rows_, r);
    columns_ = (columns_ == 1 || c == 1) ? std::max(columns_, c) : std::min(columns_, c);
  }
  if (!range) return;
  // With a tail, the last held row already stands for the rest: 10 held rows repeat from index 9.
  sameRow_ = std::max(sameRow_, r == 1 ? 0 : v.TailRows() > 0 ? v.HeldRows() - 1 : r);
  sameColumn_ = std::max(sameColumn_, c == 1 ? 0 : v.TailColumns() > 0 ? v.HeldColumns() - 1 : c);
}

bool ElementwiseGrid::Size(TypedValue& out) const {
  if (!out.ResizeRange(HeldRows(), HeldColumns())) return false;
  out.SetTail(rows_ - HeldRows(), columns_ - HeldColumns());
  return true;
}

}  // namespace interp
