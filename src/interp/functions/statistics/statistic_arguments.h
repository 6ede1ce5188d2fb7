// The argument rules that the statistical functions share: the structure passes (every argument
// merged as a nonsmooth dependence), the scalar checks of the distribution functions (the first
// error in argument order, then kinds that are no plain number give #VALUE!), and results that
// must be finite.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "interp/functions/core/function_library.h"
#include "interp/values/error_codes.h"

namespace interp {

// In the linearity or dependency pass: the merged nonsmooth class of every argument is put in the
// result slot and the answer is true. False outside those passes or when no argument carries the
// pass's kind.
bool MergeNonsmoothStructure(int32_t count, const TypedValue* const* arguments, InterpreterContext* context);
bool MergeNonsmoothStructure(std::initializer_list<const TypedValue*> arguments, InterpreterContext* context);

// Whether a value was read from a cell of the workbook: it carries the reference of a cell (a
// value written in the formula carries none, or an empty one).
bool ReadFromCell(const TypedValue& value);

// A plain number of a scalar argument: Booleans 0 or 1, empty and omitted 0, and a text written in
// the formula itself that reads as a number (as the spreadsheet reads typed arguments). False for
// texts read from cells and every other kind.
bool ScalarNumberOf(const TypedValue& value, double& out);

// The scalar checks: structure passes, the first Error argument, then #VALUE! for an argument that
// is no plain number; true with the numbers in out, false with the result in the slot.
bool ReadScalarArguments(std::initializer_list<const TypedValue*> arguments, double* out, InterpreterContext* context);
bool ReadScalarArguments(const FunctionCall& call, double* out);

// One argument tested on its own: an Error is the result, a kind that is no plain number gives
// badKind; true with its number in out, false with the slot set.
bool ReadNumberArgument(const TypedValue& argument, double& out, InterpreterContext* context,
                        int32_t badKind = kSheetErrorValue);

// Element (r, c) of a range argument, or the argument itself; its rows and columns (1 for a
// value that is no range).
const TypedValue& ElementOf(const TypedValue& v, int32_t r, int32_t c);
int32_t RowsOf(const TypedValue& v);
int32_t ColumnsOf(const TypedValue& v);

// The Real v, or #NUM! when v is not finite.
const TypedValue& FiniteResult(InterpreterContext* context, double v);
const TypedValue& ErrorResult(InterpreterContext* context, int32_t error);

// The error number held by an Error value.
int32_t ErrorNumberOf(const TypedValue& error);

// Kinds 3 to 16 and Errors in ranges, the number selection's elements.
constexpr bool IsStatisticElement(int32_t kind) {
  return kind >= 3 && kind <= 18 && kind != 17;
}

}  // namespace interp

namespace interp {

// The values a list statistic takes from its arguments, as the spreadsheet selects them:
// - number selection (AVERAGE, VAR, MAX, ...): range elements that are numbers, payload kinds or
//   errors; other arguments that are numbers, payload kinds, errors, omitted (0), Booleans written
//   in the formula (0, 1) and texts written in the formula that read as numbers (another written
//   text is #VALUE!); Booleans and texts read from cells are left out;
// - all-values selection (AVERAGEA, VARA, ...): as above, and Booleans of ranges and cells count
//   0 or 1, texts of ranges and cells 0.
// With skipMarked the cells SUBTOTAL marked are left out.
// A range's element that stands for many cells (a whole column's tail) is taken once, with the
// number of cells it stands for: the functions weigh it by that count, so that their work and
// memory follow the cells held.
struct ValueList {
  std::vector<const TypedValue*> values;
  std::vector<int64_t> cells;  // how many cells each value stands for
  std::vector<std::unique_ptr<TypedValue>> made;  // the converted values the list points to
  int64_t count = 0;  // how many values the list stands for: the sum of cells

  void Add(const TypedValue* value, int64_t n) {
    values.push_back(value);
    cells.push_back(n);
    count += n;
  }
};

// False with the result (#VALUE! for a written text that is no number) in the slot.
bool GatherValues(const FunctionCall& call, int32_t first, int32_t last, bool allValues, bool skipMarked,
                  ValueList& out);

// Plain numbers in the order taken, each with the number of cells it stands for.
struct CountedNumbers {
  std::vector<double> values;
  std::vector<int64_t> cells;
  int64_t count = 0;  // the sum of cells
};

// The same selection on plain numbers: an error taken is the result, and a payload kind gives
// #VALUE!. False with the result in the slot.
bool GatherNumbers(const FunctionCall& call, int32_t first, int32_t last, CountedNumbers& out);

}  // namespace interp
