/*
 * Finds a value in a row, column or table and gives its position or a matching element, and picks
 * arguments or array parts by number. MATCH, the table lookups and LOOKUP first run an argument
 * check that may settle the result, then search with FindInVector, whose positions count from 1
 * while Element counts from 0. VLOOKUP, HLOOKUP and the two-argument LOOKUP share TableLookup, and
 * the lookups copy what they find through Give. CHOOSE and INDEX do not search; they can hand on a
 * reference as well as a value. Results and errors go to the context's one result slot.
 */
#include "interp/functions/lookup/lookup.h"

#include <cmath>

#include "interp/functions/core/branch_value.h"
#include "interp/functions/lookup/lookup_search.h"
#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"

namespace interp {

namespace {

// A number argument truncated toward zero; false for values no integer holds.
bool Truncated(const TypedValue& x, int32_t& n) {
  const double v = std::trunc(x.real());
  // The test is written as a negation so that a NaN, which fails every comparison, is refused
  // before the cast.
  if (!(std::fabs(v) < 2147483647.0)) return false;
  n = static_cast<int32_t>(v);
  return true;
}

// A found element as the lookups give it: numbers through the generic addition (payload kinds keep
// their meaning, an empty cell is 0), Booleans, texts, errors and ranges as they are.
const TypedValue& Give(const TypedValue& element, InterpreterContext* context) {
  TypedValue& slot = context->Result();
  const int32_t k = element.kind();
  if (k == kKindBoolean || k >= kKindTextBlock) return slot.Assign(element);
  const TypedValue& sum = AddValueReal(element, 0.0);
  // The sum may already be in the slot, in which case it must not be assigned to itself.
  if (&sum != &slot) slot.Assign(sum);
  return slot;
}

const TypedValue& Error(InterpreterContext* context, int32_t code) { return context->Result().SetError(code); }

// VLOOKUP (columnSearch) and HLOOKUP over a table, with the match type given.
const TypedValue& TableLookup(const TypedValue& value, const TypedValue& table, int32_t c, int32_t matchType,
                              bool columnSearch, InterpreterContext* context) {
  // The index c counts from 1. Below 1 it is #VALUE!, and past the table's last column or row it
  // is #REF!, both before any search.
  if (c <= 0) return Error(context, kSheetErrorValue);
  if (table.kind() == kKindRange) {
    if (c > (columnSearch ? table.Columns() : table.Rows())) return Error(context, kSheetErrorRef);
    // Starting at 0 means that a search which sets nothing reads as not found.
    int32_t position = 0;
    FindInVector(value, table, columnSearch, matchType, position, false);
    if (position <= 0) return Error(context, kSheetErrorNA);
    // With position 3 and c 2, a column search gives Element(2, 1) and a row search gives
    // Element(1, 2).
    return Give(columnSearch ? table.Element(position - 1, c - 1) : table.Element(c - 1, position - 1), context);
  }
  // A table that is a single value acts as one cell: c can only be 1, and the value is found by
  // equality alone, texts without regard to case.
  if (c >= 2) return Error(context, kSheetErrorRef);
  if (value.kind() == kKindString && table.kind() == kKindString) {
    if (CompareTextNoCase(value.text(), table.text()) == 0) return context->Result().SetString(value.text());
  } else if (IsScalarKind(value.kind()) && IsScalarKind(table.kind()) && value.real() == table.real()) {
    return context->Result().SetReal(value.real());
  }
  return Error(context, kSheetErrorNA);
}

const TypedValue& TableFunction(const FunctionCall& call, bool columnSearch) {
  InterpreterContext* context = call.context;
  // A true answer means that the check has already put the result in the slot.
  if (CheckTableLookupArguments(call.count, call.arguments, columnSearch, context)) return context->Result();
  int32_t matchType = 1;
  // Any fourth argument other than 0 keeps match type 1, the same as leaving it out.
  if (call.count >= 4 && call.arg(3).real() == 0) matchType = 0;
  int32_t c = 0;
  if (!Truncated(call.arg(2), c)) return Error(context, kSheetErrorValue);
  return TableLookup(call.arg(0), call.arg(1), c, matchType, columnSearch, context);
}

}  // namespace

const TypedValue& EvalMatch(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (CheckMatchArguments(call.count, call.arguments, context)) return context->Result();
  const TypedValue& value = call.arg(0);
  const TypedValue& array = call.arg(1);
  int32_t matchType = 1;
  if (call.count >= 3) {
    if (!Truncated(call.arg(2), matchType)) return Error(context, kSheetErrorNA);
    // Only the sign counts, after truncation: 0.5 becomes 0, and -3 becomes -1.
    matchType = matchType > 0 ? 1 : (matchType < 0 ? -1 : 0);
  }
  if (array.kind() == kKindRange) {
    // A position is a single number, so the array must be one row or one column.
    if (array.Rows() > 1 && array.Columns() > 1) return Error(context, kSheetErrorNA);
    int32_t position = 0;
    // A single cell has as many rows as columns and is searched as a column.
    FindInVector(value, array, array.Rows() >= array.Columns(), matchType, position, true);
    if (position > 0) return context->Result().SetInteger(position);
    return Error(context, kSheetErrorNA);
  }
  if (array.kind() == kKindString) {
    if (value.kind() == kKindString && CompareTextNoCase(value.text(), array.text()) == 0)
      return context->Result().SetInteger(1);
  } else if (value.kind() != kKindString && value.real() == array.real()) {
    return context->Result().SetInteger(1);
  }
  return Error(context, kSheetErrorNA);
}

const TypedValue& EvalVLookup(const FunctionCall& call) { return TableFunction(call, true); }
const TypedValue& EvalHLookup(const FunctionCall& call) { return TableFunction(call, false); }

const TypedValue& EvalLookup(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (CheckLookupArguments(call.count, call.arguments, context)) return context->Result();
  const TypedValue& value = call.arg(0);
  const TypedValue& vector = call.arg(1);
  if (call.count < 3) {
    if (vector.kind() == kKindRange) {
      // The longer side is searched and the last column or row gives the result; a square table is
      // searched by column. For 2 rows and 5 columns the search runs across and the answer comes
      // from row 2.
      const bool columnSearch = !(vector.Rows() < vector.Columns());
      return TableLookup(value, vector, columnSearch ? vector.Columns() : vector.Rows(), 1, columnSearch, context);
    }
    return TableLookup(value, vector, 1, 1, true, context);
  }
  const TypedValue& results = call.arg(2);
  int32_t position = 0;
  if (vector.kind() == kKindRange) {
    FindInVector(value, vector, vector.Rows() >= vector.Columns(), 1, position, false);
  } else if (value.kind() == kKindString && vector.kind() == kKindString) {
    position = CompareTextNoCase(value.text(), vector.text()) == 0 ? 1 : 0;
  } else if (value.kind() != kKindString && vector.kind() != kKindString) {
    position = value.real() == vector.real() ? 1 : 0;
  }
  if (position <= 0) return Error(context, kSheetErrorNA);
  // A single result value can answer only for the first position.
  if (results.kind() != kKindRange) return position == 1 ? Give(results, context) : Error(context, kSheetErrorRef);
  // The results have their own direction, so a position found down a column may be read across a
  // row. They may also be shorter than the searched vector, hence the bounds test that follows.
  const bool across = results.Rows() < results.Columns();
  if (position > (across ? results.Columns() : results.Rows())) return Error(context, kSheetErrorRef);
  return Give(across ? results.Element(0, position - 1) : results.Element(position - 1, 0), context);
}

const TypedValue& EvalChoose(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  // The count includes the index, so there may be 1 to 255 choices.
  if (call.count < 2 || call.count > 256) return Error(context, kSheetErrorNA);
  const TypedValue& index = call.arg(0);
  // Arguments are merged only when the index itself carries structure, since any of them might
  // then be chosen. With a plain index the others are not looked at, not even for errors.
  if ((index.kind() == kKindDependency || index.kind() == kKindLinearity) &&
      (MergeLinearityArgsNonsmooth(call.count, call.arguments) ||
       MergeDependencyArgsNonsmooth(call.count, call.arguments)))
    return context->Result();
  if (index.kind() == kKindError) return context->Result().Assign(index);
  if (index.kind() == kKindString) {
    // A typed number text is read as its number, as the spreadsheet reads it.
    TypedValue number(context);
    if (!ConvertText(index, number)) return Error(context, kSheetErrorValue);
    int32_t i = 0;
    // Choice i is argument i because the index is argument 0. With two choices the count is 3, so
    // 3 is already out of range and 2.9 picks the second.
    if (!Truncated(number, i) || i < 1 || i >= call.count) return Error(context, kSheetErrorValue);
    return Give(call.arg(i), context);
  }
  if (!IsScalarKind(index.kind())) return Error(context, kSheetErrorValue);
  int32_t i = 0;
  if (!Truncated(index, i) || i < 1 || i >= call.count) return Error(context, kSheetErrorValue);
  // A chosen reference stays one (as IF's branch does), so that a single cell intersects a range
  // with its own row or column.
  return TakeBranch(&call.arg(i), context);
}

const TypedValue& EvalIndex(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  TypedValue& slot = context->Result();
  const TypedValue& array = call.arg(0);
  const TypedValue& rowArg = call.arg(1);
  const TypedValue* columnArg = call.count >= 3 ? &call.arg(2) : nullptr;
  // This test comes before the merges below, so in this case no argument is merged. The array is
  // skipped: only the row and column arguments are examined.
  if (context->mode == 16 && context->trialCount > 0 && call.library.dependencyPass &&
      AnyArgumentHasKind(static_cast<int16_t>(call.count - 1), call.arguments + 1, kKindDependency)) {
    // The old payload is released while the slot still has the kind that describes it.
    slot.Destroy();
    slot.ChangeKind(kKindDependency);
    return slot;
  }
  // Only the index arguments are tested. Variables in the array do not lead to a merge here when
  // the position is plain.
  auto isKind = [&](int32_t k) { return rowArg.kind() == k || (columnArg && columnArg->kind() == k); };
  if (isKind(kKindLinearity) && MergeLinearityArgsNonsmooth(call.count, call.arguments)) return slot;
  if (isKind(kKindDependency) && MergeDependencyArgsNonsmooth(call.count, call.arguments)) return slot;
  // The first error in argument order wins. An error held inside a range does not count here and
  // shows only if its element is picked.
  for (const TypedValue* x : {&array, &rowArg, columnArg})
    if (x && x->kind() == kKindError) return slot.Assign(*x);
  const bool isRange = array.kind() == kKindRange;
  const int32_t rows = isRange ? array.Rows() : 1;
  const int32_t columns = isRange ? array.Columns() : 1;
  // One index is ambiguous for a block, so it is accepted only for a single row, a single column
  // or a single value.
  if (isRange && rows >= 2 && columns >= 2 && !columnArg) return Error(context, kSheetErrorRef);
  int32_t r = 0, c = 0;
  if (columnArg) {
    if (!GetIndexNumber(context->currentCell, rowArg, r) || !GetIndexNumber(context->currentCell, *columnArg, c))
      return Error(context, kSheetErrorValue);
  } else if (rows == 1) {
    // Index 0 of a single row or column is the whole of it.
    if (!GetIndexNumber(context->currentCell, rowArg, c)) return Error(context, kSheetErrorValue);
    r = 1;
  } else {
    if (!GetIndexNumber(context->currentCell, rowArg, r)) return Error(context, kSheetErrorValue);
    c = 1;
  }
  // Zero passes this test on purpose: it stands for the whole row or column below.
  if (r > rows || c > columns) return Error(context, kSheetErrorRef);
  const CellRange* reference = array.cellReference();
  const bool referenced = isRange && reference && reference->sheet != 0;
  // This is a copy, so narrowing it below leaves the array's own reference unchanged.
  CellRange part = referenced ? *reference : CellRange{};
  slot.ResetCellReference();
  if (!isRange || (r == 0 && c == 0)) {
    slot.Assign(array);
  } else if (r == 0 || c == 0) {
    // A whole column (row) of the array, with its tail.
    const int32_t n = r == 0 ? array.HeldRows() : array.HeldColumns();
    // The part is built in a local value and reaches the slot only when complete.
    TypedValue out(context);
    if (!(r == 0 ? out.ResizeRange(n, 1) : out.ResizeRange(1, n))) return Error(context, kSheetErrorValue);
    out.SetTail(r == 0 ? array.TailRows() : 0, r == 0 ? 0 : array.TailColumns());
    for (int32_t i = 0; i < n; ++i) {
      if (r == 0)
        out.Element(i, 0).Assign(array.Element(i, c - 1));
      else
        out.Element(0, i).Assign(array.Element(r - 1, i));
    }
    slot.Assign(out);
    // Only the chosen direction narrows: for a reference starting at column 3, c = 2 leaves column
    // 4 with all its rows.
    if (r == 0) {
      part.firstColumn = part.lastColumn = static_cast<int16_t>(part.firstColumn + c - 1);
    } else {
      part.firstRow = part.lastRow = part.firstRow + r - 1;
    }
  } else {
    slot.Assign(array.Element(r - 1, c - 1));
    // For B2:D9 with r = 3 and c = 2, the row is 2 + 3 - 1 = 4 and the column 2 + 2 - 1 = 3, which
    // is C4.
    part.firstRow = part.lastRow = part.firstRow + r - 1;
    part.firstColumn = part.lastColumn = static_cast<int16_t>(part.firstColumn + c - 1);
  }
  // Set after the value, so the slot ends up naming just the chosen cells. EvalOffset needs such a
  // reference in its first argument.
  if (referenced) slot.SetCellReference(part);
  return slot;
}

}  // namespace interp
