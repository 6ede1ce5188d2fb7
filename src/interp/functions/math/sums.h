// Sums and products over every value kind (SUM, PRODUCT, SUMSQ, SUMPRODUCT, the SUMX2 family,
// SERIESSUM): each accumulates with the value operators, so per-trial vectors, derivatives,
// intervals and structure classes come out in their kind.
#pragma once
#include "interp/functions/core/function_library.h"

namespace interp {

// SUM, PRODUCT, SUMSQ and SUMPRODUCT first try a road of plain doubles, taken when every element
// is a number, an empty cell, a Boolean or a text (no error, derivative, interval or per-trial
// value) and no diagnosis checks the evaluation; it gives what the general fold gives. The general
// folds stay callable on their own, so that the two roads can be compared.
enum class SumFold { Sum, Product, SumSquares };
const TypedValue& FoldAccumulate(const FunctionCall& call, SumFold fold, bool skipMarked);
const TypedValue& FoldSumProduct(const FunctionCall& call);

// With skipMarked, cells that SUBTOTAL marked in a range argument are left out.
const TypedValue& EvalSum(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalProduct(const FunctionCall& call, bool skipMarked);
const TypedValue& EvalSumSq(const FunctionCall& call);
const TypedValue& EvalSumProduct(const FunctionCall& call);
const TypedValue& EvalSumX2MY2(const TypedValue& x, const TypedValue& y);
const TypedValue& EvalSumX2PY2(const TypedValue& x, const TypedValue& y);
const TypedValue& EvalSumXMY2(const TypedValue& x, const TypedValue& y);
const TypedValue& EvalSeriesSum(const TypedValue& x, const TypedValue& n, const TypedValue& m,
                                const TypedValue& coefficients);

// Kinds 3 to 18 (Integer, Real, every payload kind, Error): the elements that sums take from
// ranges.
constexpr bool IsNumericElement(int32_t kind) {
  return kind >= 3 && kind <= 18;
}

// Whether SUBTOTAL marked held element (r, c) of a range argument, or the cell of a single
// argument.
bool IsMarkedCell(const FunctionLibrary& library, const TypedValue& argument, int32_t r, int32_t c);

}  // namespace interp
