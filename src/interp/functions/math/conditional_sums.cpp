// Conditional sums. As the spreadsheet does, only numbers (and errors, which then become the
// result) of the summed cells are added; Booleans, texts and empty cells are passed over.
#include "interp/functions/math/conditional_sums.h"

#include <algorithm>

#include "interp/functions/core/criteria.h"
#include "interp/functions/math/sums.h"
#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/elementwise_grid.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"

namespace interp {

// Picks the criterion that applies to the calling cell: a single value is its own criterion, and a
// one-column or one-row range gives the cell in the caller's row or column. The pointer refers
// into the argument and is valid no longer than it. Null means no criterion, which the callers
// treat as matching nothing.
const TypedValue* CriterionValue(const TypedValue& argument, const InterpreterContext* context) {
  if (argument.kind() != kKindRange) return &argument;
  const CellRef* cell = context ? context->currentCell : nullptr;
  const CellRange* range = argument.cellReference();
  if (!cell || !range || range->book != 0 || cell->book != 0 || range->sheet != cell->sheet) return nullptr;
  const int32_t rows = argument.Rows(), columns = argument.Columns();
  if (columns == 1 && rows > 1 && cell->row >= range->firstRow && cell->row <= range->lastRow) {
    // For a criterion in D2:D10 and a formula in row 5, r is 5 - 2 = 3, the element of D5.
    const int32_t r = cell->row - range->firstRow;
    // The reference may cover more rows than the value has, so the offset is tested against the
    // value's own size.
    return r < rows ? &argument.Element(r, 0) : nullptr;
  }
  if (rows == 1 && columns > 1 && cell->column >= range->firstColumn && cell->column <= range->lastColumn) {
    const int32_t c = cell->column - range->firstColumn;
    return c < columns ? &argument.Element(0, c) : nullptr;
  }
  return nullptr;
}

namespace {

const TypedValue& At(const TypedValue& v, int32_t r, int32_t c) {
  // A single value has one row and one column, so it answers for position (0, 0).
  return v.kind() == kKindRange ? v.Element(r, c) : v;
}
int32_t RowsOf(const TypedValue& v) {
  return v.kind() == kKindRange ? v.Rows() : 1;
}
int32_t ColumnsOf(const TypedValue& v) {
  return v.kind() == kKindRange ? v.Columns() : 1;
}

// Adds an element that the spreadsheet sums: numbers, payload kinds and errors; one standing for
// several cells as many times.
void AddSummed(TypedValue& acc, const TypedValue& e, int64_t cells) {
  // Once acc is an error it stays as it is, so the first error among the matching cells, in
  // visiting order, is the result. An element 2 standing for 3 cells adds 6.
  if (IsNumericElement(e.kind()) && acc.kind() != kKindError) acc.Assign(AddValueTimes(acc, e, cells));
}

// The structure passes: the criteria arguments merged as nonsmooth; the summed cells join as smooth,
// since the tested variables take each one in or leave it out (its coefficient jumps between 1 and
// 0), as IF's branches do.
bool StructurePass(const FunctionCall& call, const TypedValue* const* tested, int32_t testedCount,
                   const TypedValue* summed) {
  InterpreterContext* context = call.context;
  if (context->mode != 15 && context->mode != 16) return false;
  const bool merged = context->mode == 15 ? MergeLinearityArgsNonsmooth(testedCount, tested)
                                          : MergeDependencyArgsNonsmooth(testedCount, tested);
  // When the criteria arguments do not merge, the ordinary sum runs even in a structure pass, and
  // the summed cells join through the additions.
  if (!merged) return false;
  // This must follow the merge, since the summed cells join the structure value that the merge
  // began.
  if (summed) context->mode == 15 ? LinearitySmoothArg(*summed) : DependencySmoothArg(*summed);
  return true;
}

}  // namespace

const TypedValue& EvalSumIf(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  TypedValue& slot = context->Result();
  if (call.count < 2 || call.count > 3) return slot.SetError(kSheetErrorValue);
  const TypedValue& range = call.arg(0);
  const bool hasSum = call.count == 3 && call.arg(2).kind() != kKindOmitted;
  const TypedValue& summed = hasSum ? call.arg(2) : range;
  const TypedValue* tested[] = {&range, &call.arg(1)};
  // Without a sum range the tested range is also the summed one and has already been merged as
  // nonsmooth, so nothing is left to join as smooth.
  if (StructurePass(call, tested, 2, hasSum ? &summed : nullptr)) return slot;
  int32_t rows = RowsOf(range), columns = ColumnsOf(range);
  if (hasSum) {
    // Ranges of different size are cut to their common part: 10 tested rows against 6 summed rows
    // visit 6.
    rows = std::min(rows, RowsOf(summed));
    columns = std::min(columns, ColumnsOf(summed));
  }
  const TypedValue* criterion = CriterionValue(call.arg(1), context);
  TypedValue acc(context);
  acc.SetReal(0.0);
  // Without a criterion nothing matches, and the result is the starting 0.
  if (criterion) {
    ElementwiseGrid grid(rows, columns);
    grid.Add(range);
    grid.Add(summed);
    grid.ForEach([&](int32_t r, int32_t c, int64_t cells) {
      if (MatchCriterion(At(range, r, c), *criterion)) AddSummed(acc, At(summed, r, c), cells);
      return true;
    });
  }
  return slot.Assign(acc);
}

const TypedValue& EvalSumIfs(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  TypedValue& slot = context->Result();
  if (StructurePass(call, call.arguments + 1, call.count - 1, call.count >= 1 ? &call.arg(0) : nullptr)) return slot;
  // The sum range plus pairs of range and criterion make an odd count: 5 arguments are 2 pairs,
  // while 4 leave a range without its criterion.
  if (call.count < 3 || call.count % 2 == 0) return slot.SetError(kSheetErrorValue);
  const TypedValue& summed = call.arg(0);
  int32_t rows = RowsOf(summed), columns = ColumnsOf(summed);
  const int32_t pairs = (call.count - 1) / 2;
  std::vector<const TypedValue*> criteria(static_cast<size_t>(pairs), nullptr);
  for (int32_t i = 0; i < pairs; ++i) {
    const TypedValue& tested = call.arg(1 + 2 * i);
    // Every criteria range has the sum range's shape.
    if (RowsOf(tested) != RowsOf(summed) || ColumnsOf(tested) != ColumnsOf(summed))
      return slot.SetError(kSheetErrorValue);
    rows = std::min(rows, RowsOf(tested));
    columns = std::min(columns, ColumnsOf(tested));
    // A null stays in the list and fails the test below at each position, so the sum is then 0.
    criteria[static_cast<size_t>(i)] = CriterionValue(call.arg(2 + 2 * i), context);
  }
  TypedValue acc(context);
  acc.SetReal(0.0);
  ElementwiseGrid grid(rows, columns);
  grid.Add(summed);
  // The tested ranges join the grid beside the summed one, because a position counted for several
  // cells has to stand for them in each range.
  for (int32_t i = 0; i < pairs; ++i) grid.Add(call.arg(1 + 2 * i));
  grid.ForEach([&](int32_t r, int32_t c, int64_t cells) {
    // A position counts when its cells meet all the criteria; the loop stops at the first pair
    // that fails.
    bool all = true;
    for (int32_t i = 0; i < pairs && all; ++i)
      all = criteria[static_cast<size_t>(i)] &&
            MatchCriterion(At(call.arg(1 + 2 * i), r, c), *criteria[static_cast<size_t>(i)]);
    if (all) AddSummed(acc, At(summed, r, c), cells);
    return true;
  });
  return slot.Assign(acc);
}

}  // namespace interp
