// Argument flattening for the functions that work on lists of numbers (statistics, distributions
// with data tables, XIRR and XNPV, the multivariate simulation functions): one argument, every
// argument, or two arguments side by side become 1-based arrays (element 0 unused, 0), under a
// mode that says how empty cells, Booleans and texts count:
//
//   mode  empty cell of a range   Boolean or text in a range          Boolean or text given directly
//   0     skipped                 skipped (a one-cell range: #VALUE!)  #VALUE!
//   1     0 (one-cell range: -)   #VALUE!                              #VALUE!
//   2     skipped                 skipped                              #VALUE! (skipped per argument)
//   3     0                       #VALUE!                              #VALUE!
//   4     skipped                 #VALUE!                              #VALUE!
//   5     skipped                 #NUM!                                #NUM!
//
// An empty argument given directly counts as 0 in mode 3 only. The status is the context's result
// slot: the Boolean TRUE, or the error the function returns (then every array is empty).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "interp/functions/kernels/dense_kernels.h"
#include "interp/values/typed_value.h"

namespace interp {

enum FlattenMode : int32_t {
  kFlattenSkipText = 0,
  kFlattenEmptyAsZero = 1,
  kFlattenSkipAll = 2,
  kFlattenStrict = 3,
  kFlattenSkipEmpty = 4,
  kFlattenTextIsNum = 5,
};

using NumberArray = std::vector<double>;                      // [0] unused
using ValueArray = std::vector<std::unique_ptr<TypedValue>>;  // [0] the Real 0

const TypedValue& FlattenNumbers(const TypedValue& argument, int32_t mode, NumberArray& out,
                                 InterpreterContext* context, bool trialsAsData);
// Per argument i (1..count) its own array; arrays[0] stays empty.
const TypedValue& FlattenNumberArguments(int32_t count, const TypedValue* const* arguments, int32_t mode,
                                         std::vector<NumberArray>& arrays, InterpreterContext* context);
const TypedValue& FlattenNumberPairs(const TypedValue& x, const TypedValue& y, int32_t mode, NumberArray& xs,
                                     NumberArray& ys, InterpreterContext* context);
NumberArray ConcatNumberArrays(const std::vector<NumberArray>& arrays);

const TypedValue& FlattenValues(const TypedValue& argument, int32_t mode, ValueArray& out, InterpreterContext* context);
const TypedValue& FlattenValueArguments(int32_t count, const TypedValue* const* arguments, int32_t mode,
                                        std::vector<ValueArray>& arrays, InterpreterContext* context);
const TypedValue& FlattenValuePairs(const TypedValue& x, const TypedValue& y, int32_t mode, ValueArray& xs,
                                    ValueArray& ys, InterpreterContext* context);
ValueArray ConcatValueArrays(const std::vector<ValueArray>& arrays, InterpreterContext* context);

// A range (or per-trial vector, one row) of plain numbers as a kernel matrix, empty cells 0; false
// (no matrix) for other arguments or a Boolean, text, error or payload cell.
bool ArgumentToMatrix(const TypedValue& argument, std::optional<MatrixOwner>& out, int32_t& rows, int32_t& columns,
                      InterpreterContext* context);
// The table of the custom distributions: row 0 column 1 the column count, row 1 column 0 the row
// count; Boolean and number cells their value, empty and text cells -infinity, others NaN.
bool ReadCustomTable(const TypedValue& argument, std::optional<MatrixOwner>& out, int32_t& rows, int32_t& columns,
                     InterpreterContext* context);

}  // namespace interp
