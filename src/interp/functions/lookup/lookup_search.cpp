/*
 * Searches one row or column of a range for a key, and settles beforehand the lookup calls that
 * need no search. The three checks run their tests in the same order: merge the arguments of a
 * structure pass, pass on an error value, refuse unusable kinds. True from a check means the
 * context's result slot holds the answer and the caller stops. FindInVector and GetIndexNumber
 * answer through their reference parameters and leave the slot alone. The loops visit held
 * elements, the last of which stands for a range's whole tail.
 */
#include "interp/functions/lookup/lookup_search.h"

#include <algorithm>
#include <cmath>

#include "interp/functions/core/criteria.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/linearity_tape.h"

namespace interp {

namespace {

bool IsNumberLike(int32_t k) { return IsScalarKind(k) || k == kKindError; }
bool IsKey(int32_t k) { return IsScalarKind(k) || k == kKindString; }

// The spreadsheet's lookups compare a Boolean only with Booleans and a number only with numbers
// (an empty cell is neither): MATCH(TRUE, ...) does not find a 1.
bool SameScalarClass(int32_t key, int32_t element) {
  if (key == kKindBoolean || element == kKindBoolean) return key == element;
  return element == kKindInteger || element == kKindReal;
}

const TypedValue& ElementAt(const TypedValue& vector, bool columnWise, int32_t i) {
  return columnWise ? vector.Element(i, 0) : vector.Element(0, i);
}

// The dependency merge is tried when the linearity merge declines; true means one of them has
// answered the call.
bool MergeAll(int32_t count, const TypedValue* const* arguments) {
  return MergeLinearityArgsNonsmooth(count, arguments) || MergeDependencyArgsNonsmooth(count, arguments);
}

// A search row or column that holds values of other kinds (values that depend on decision
// variables) makes the lookup one nonsmooth function of all its arguments.
bool MergeOverKeys(int32_t count, const TypedValue* const* arguments, const TypedValue& table, bool columnWise) {
  const int32_t n = columnWise ? table.HeldRows() : table.HeldColumns();
  // An error cell is no key either, so it also leads to a merge attempt; when the merge declines,
  // the loop goes on.
  for (int32_t i = 0; i < n; ++i)
    if (!IsKey(ElementAt(table, columnWise, i).kind()) && MergeAll(count, arguments)) return true;
  return false;
}

// Error values of the scalar arguments pass on; error cells of a searched range do not (they only
// fail to match), as the spreadsheet finds a key past an error cell.
bool ScalarError(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  for (int32_t i = 0; i < count; ++i)
    if (arguments[i]->kind() == kKindError) {
      context->Result().Assign(*arguments[i]);
      return true;
    }
  return false;
}

const TypedValue* AsNullable(int32_t count, const TypedValue* const* arguments, int32_t i) {
  return i < count ? arguments[i] : nullptr;
}

// Returns true, "answered", so that a check can refuse and leave in one statement.
bool Refuse(InterpreterContext* context) {
  context->Result().SetError(kSheetErrorValue);
  return true;
}

}  // namespace

// Runs up to two passes: the first looks for an equal element from the front, the second walks the
// sorted data for the last element not beyond the key. A vector that is no range, or a key that is
// neither text nor number-like, leaves position at 0.
void FindInVector(const TypedValue& value, const TypedValue& vector, bool columnWise, int32_t matchType,
                  int32_t& position, bool approximateAlways) {
  position = 0;
  if (vector.kind() != kKindRange) return;
  const int32_t n = columnWise ? vector.Rows() : vector.Columns();
  const int32_t vk = value.kind();
  const bool text = vk == kKindString;
  if (!text && !IsNumberLike(vk)) return;
  // An exact search reads "*", "?" and "~" of a text key as wildcards.
  const bool wildcards = text && matchType == 0;
  // The elements held: the last of them stands for a tail's cells (a whole column's blank rows),
  // all alike, so the first of them answers for it.
  const int32_t held = std::min(n, columnWise ? vector.HeldRows() : vector.HeldColumns());
  for (int32_t i = 0; i < held; ++i) {
    const TypedValue& e = ElementAt(vector, columnWise, i);
    const bool hit = text ? e.kind() == kKindString && (wildcards ? MatchWildcard(e.text(), value.text()) == 0
                                                                   : CompareTextNoCase(e.text(), value.text()) == 0)
                          : SameScalarClass(vk, e.kind()) && e.real() == value.real();
    if (hit) {
      position = i + 1;
      break;
    }
  }
  // An exact search ends here with or without a hit. The other match types go on if nothing was
  // equal or the caller wants the last of equal elements.
  if (matchType == 0 || (!approximateAlways && position > 0)) return;
  if (matchType != 1 && matchType != -1) {
    // A match type other than 0, 1 and -1 keeps an exact hit, and without one answers the last
    // position of the vector.
    if (position == 0) position = n;
    return;
  }
  int32_t lastLike = 0;
  for (int32_t i = 0; i < held; ++i) {
    const TypedValue& e = ElementAt(vector, columnWise, i);
    int order = 0;
    if (text && e.kind() == kKindString) {
      order = CompareTextNoCase(e.text(), value.text());
    } else if (!text && e.kind() >= kKindBoolean && e.kind() <= kKindReal && SameScalarClass(vk, e.kind())) {
      // NaN is neither above nor below the key, so without this test its order would stay 0 and it
      // would count as equal.
      if (std::isnan(e.real())) continue;
      order = e.real() > value.real() ? 1 : (e.real() < value.real() ? -1 : 0);
    } else {
      continue;  // another type, an error or an empty cell: passed over
    }
    // For 10, 20, 20, 30 with key 20 and match type 1 the orders are -1, 0, 0, 1: the walk stops
    // at the 30 and lastLike is 3, where the exact pass gave 2.
    if ((matchType == 1 && order > 0) || (matchType == -1 && order < 0)) break;
    // The last held element answers for the tail too, so its match is the tail's last position:
    // with 3 elements held of 10, a match on the third gives 10.
    lastLike = i + 1 == held ? n : i + 1;
  }
  // Replaces the exact pass's position, even with 0 when the first comparable element is already
  // beyond the key.
  position = lastLike;
}

bool GetIndexNumber(const CellRef* caller, const TypedValue& argument, int32_t& n) {
  auto truncated = [&n](double x) {
    // Written as a negated comparison so that NaN fails too; what passes fits the cast to int32_t.
    // 2.9 gives 2 and -0.5 gives 0, both accepted, while -1 is refused after n has been written,
    // so n has no meaning on false.
    if (!(std::fabs(x) < 2147483647.0)) return false;
    n = static_cast<int32_t>(std::trunc(x));
    return n >= 0;
  };
  if (IsScalarKind(argument.kind())) return truncated(argument.real());
  const CellRange* r = argument.cellReference();
  // Intersection needs a range whose reference has a sheet number, and a calling cell with the
  // same sheet number.
  if (!r || r->sheet == 0 || !caller || caller->sheet != r->sheet || argument.kind() != kKindRange) return false;
  // One row: the caller's column picks the cell. For B2:D2 and a caller in column C the offset is
  // 3 - 2 = 1, the second element. A single cell or a block of several rows and columns fits
  // neither branch and is refused.
  if (r->firstRow == r->lastRow && r->firstColumn != r->lastColumn) {
    if (caller->column < r->firstColumn || caller->column > r->lastColumn) return false;
    const TypedValue& e = argument.Element(0, caller->column - r->firstColumn);
    return IsScalarKind(e.kind()) && truncated(e.real());
  }
  if (r->firstColumn == r->lastColumn && r->firstRow != r->lastRow) {
    if (caller->row < r->firstRow || caller->row > r->lastRow) return false;
    const TypedValue& e = argument.Element(caller->row - r->firstRow, 0);
    return IsScalarKind(e.kind()) && truncated(e.real());
  }
  return false;
}

bool FindFirstErrorArgument(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  for (int32_t a = 0; a < count; ++a) {
    const TypedValue& x = *arguments[a];
    if (x.kind() == kKindError) {
      context->Result().Assign(x);
      return true;
    }
    if (x.kind() != kKindRange) continue;
    for (int32_t i = 0; i < x.HeldRows(); ++i)
      for (int32_t j = 0; j < x.HeldColumns(); ++j)
        if (x.HeldElement(i, j).kind() == kKindError) {
          context->Result().Assign(x.HeldElement(i, j));
          return true;
        }
  }
  return false;
}

bool CheckMatchArguments(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  // Merging comes before the kind tests, which would otherwise turn structure values into #VALUE!.
  if (MergeAll(count, arguments)) return true;
  if (ScalarError(count, arguments, context)) return true;
  if (!IsKey(arguments[0]->kind())) return Refuse(context);
  const TypedValue& array = *arguments[1];
  if (array.kind() == kKindRange) {
    for (int32_t i = 0; i < array.HeldRows(); ++i)
      for (int32_t j = 0; j < array.HeldColumns(); ++j) {
        const int32_t k = array.HeldElement(i, j).kind();
        if (!IsKey(k) && k != kKindError) return Refuse(context);
      }
  } else if (!IsKey(array.kind())) {
    return Refuse(context);
  }
  // This test relies on the numeric order of the kinds: those from kKindTrialVector up cannot
  // serve as a match type.
  if (count >= 3 && arguments[2]->kind() >= kKindTrialVector) return Refuse(context);
  return false;
}

bool CheckTableLookupArguments(int32_t count, const TypedValue* const* arguments, bool columnSearch,
                               InterpreterContext* context) {
  const TypedValue& value = *arguments[0];
  const TypedValue& table = *arguments[1];
  const TypedValue& index = *arguments[2];
  const TypedValue* rangeLookup = AsNullable(count, arguments, 3);
  // With a plain key, a range and a plain index, just the search row or column decides about
  // merging; a cell elsewhere in the table may depend on variables without making the lookup
  // nonsmooth.
  if (IsKey(value.kind()) && table.kind() == kKindRange && IsScalarKind(index.kind())) {
    if (MergeOverKeys(count, arguments, table, columnSearch)) return true;
  } else if (MergeAll(count, arguments)) {
    return true;
  }
  // The fourth argument is not covered by the narrower test above, so it gets its own merge. An
  // error is left out here because ScalarError passes it on below.
  if (rangeLookup && rangeLookup->kind() >= kKindTrialVector && rangeLookup->kind() != kKindError &&
      MergeAll(count, arguments))
    return true;
  if (ScalarError(count, arguments, context)) return true;
  if (!IsKey(value.kind())) return Refuse(context);
  if (index.kind() >= kKindTrialVector) return Refuse(context);
  if (rangeLookup && rangeLookup->kind() >= kKindTrialVector) return Refuse(context);
  return false;
}

bool CheckLookupArguments(int32_t count, const TypedValue* const* arguments, InterpreterContext* context) {
  const TypedValue& value = *arguments[0];
  const TypedValue& vector = *arguments[1];
  const bool arrayForm = count < 3;
  // A square table is searched by column: 3 x 3 and 5 x 2 use the first column, 2 x 3 the first
  // row.
  const bool searchColumn = !(vector.Columns() > vector.Rows());
  if (!arrayForm) {
    // The vector form merges the key and the search vector alone; the third argument stays out, so
    // its variables do not by themselves make the lookup nonsmooth.
    if (MergeAll(2, arguments)) return true;
  } else if (IsKey(value.kind()) && vector.kind() == kKindRange) {
    if (MergeOverKeys(count, arguments, vector, searchColumn)) return true;
  } else if (MergeAll(count, arguments)) {
    return true;
  }
  if (ScalarError(count, arguments, context)) return true;
  if (!IsKey(value.kind())) return Refuse(context);
  if (vector.kind() == kKindRange) {
    const int32_t n = arrayForm ? (searchColumn ? vector.HeldRows() : vector.HeldColumns()) : 0;
    if (arrayForm) {
      // In the array form just the first row or column is searched, so kinds elsewhere in the
      // array are not tested.
      for (int32_t i = 0; i < n; ++i) {
        const int32_t k = ElementAt(vector, searchColumn, i).kind();
        if (!IsKey(k) && k != kKindError) return Refuse(context);
      }
    } else {
      for (int32_t i = 0; i < vector.HeldRows(); ++i)
        for (int32_t j = 0; j < vector.HeldColumns(); ++j) {
          const int32_t k = vector.HeldElement(i, j).kind();
          if (!IsKey(k) && k != kKindError) return Refuse(context);
        }
    }
  } else if (!IsKey(vector.kind())) {
    return Refuse(context);
  }
  return false;
}

}  // namespace interp
