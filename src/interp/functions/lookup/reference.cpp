#include "interp/functions/lookup/reference.h"

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

const CellRange* ReferenceOf(const TypedValue& x) {
  const CellRange* r = x.cellReference();
  return r && r->firstRow > 0 && r->firstColumn > 0 ? r : nullptr;
}

// ROW (rows) or COLUMN: the calling cell's, or one per row (a column of numbers) or per column (a
// row of numbers) of the reference, in any formula: SUM(ROW(A1:A3)) is 6, and a cell showing the
// array shows its first number.
const TypedValue& Position(const FunctionCall& call, bool rows) {
  TypedValue& slot = call.context->Result();
  if (call.count == 0) {
    const CellRef* cell = call.context->currentCell;
    if (!cell || cell->row <= 0) return slot.SetError(kSheetErrorValue);
    return slot.SetInteger(rows ? cell->row : cell->column);
  }
  // Only a reference has a position: ROW(5) is #VALUE!.
  const CellRange* r = ReferenceOf(call.arg(0));
  if (!r) return call.arg(0).kind() == kKindError ? slot.Assign(call.arg(0)) : slot.SetError(kSheetErrorValue);
  const int32_t first = rows ? r->firstRow : r->firstColumn;
  const int32_t last = rows ? r->lastRow : r->lastColumn;
  if (last <= first) return slot.SetInteger(first);
  TypedValue out(call.context);
  const int32_t n = last - first + 1;
  if (!(rows ? out.ResizeRange(n, 1) : out.ResizeRange(1, n))) return slot.SetError(kSheetErrorValue);
  for (int32_t i = 0; i < n; ++i) (rows ? out.Element(i, 0) : out.Element(0, i)).SetInteger(first + i);
  return slot.Assign(out);
}

const TypedValue& Extent(const FunctionCall& call, bool rows) {
  TypedValue& slot = call.context->Result();
  const TypedValue& x = call.arg(0);
  if (const CellRange* r = ReferenceOf(x))
    return slot.SetInteger(rows ? r->lastRow - r->firstRow + 1 : r->lastColumn - r->firstColumn + 1);
  if (x.kind() == kKindRange) return slot.SetInteger(rows ? x.Rows() : x.Columns());
  if (x.kind() == kKindError) return slot.Assign(x);
  // A single value is an array of one row and one column: COLUMNS(5) is 1.
  return slot.SetInteger(1);
}

}  // namespace

const TypedValue& EvalRow(const FunctionCall& call) { return Position(call, true); }
const TypedValue& EvalColumn(const FunctionCall& call) { return Position(call, false); }
const TypedValue& EvalRows(const FunctionCall& call) { return Extent(call, true); }
const TypedValue& EvalColumns(const FunctionCall& call) { return Extent(call, false); }
const TypedValue& EvalAreas(const FunctionCall& call) { return call.context->Result().SetInteger(1); }

const TypedValue& EvalTranspose(const FunctionCall& call) {
  TypedValue& slot = call.context->Result();
  const TypedValue& x = call.arg(0);
  if (x.kind() != kKindRange) return slot.Assign(x);
  if (PastArrayLimit(x.Rows(), x.Columns())) return slot.SetError(kSheetErrorNum);
  // The whole array also outside array formulas: INDEX(TRANSPOSE(A1:A3),1,2) picks from it, and a
  // cell shows its first element.
  TypedValue out(call.context);
  if (!out.ResizeRange(x.HeldColumns(), x.HeldRows())) return slot.SetError(kSheetErrorValue);
  out.SetTail(x.TailColumns(), x.TailRows());
  // A blank row that x's blank rows share (a whole column read to its cells in use) is a blank
  // column of the new grid, as its elements already are.
  for (int32_t i = x.UnsharedRowFrom(0); i < x.HeldRows(); i = x.UnsharedRowFrom(i + 1))
    for (int32_t j = 0; j < x.HeldColumns(); ++j) out.HeldElement(j, i).Assign(x.HeldElement(i, j));
  // Handed over, not copied: a transposed whole column is millions of elements.
  slot = std::move(out);
  return slot;
}

}  // namespace interp
