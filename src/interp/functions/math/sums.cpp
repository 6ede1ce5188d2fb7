// Sums and products with a running accumulator of the first argument's context.
#include "interp/functions/math/sums.h"

#include <cmath>

#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/values/arithmetic.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/operand_rules.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

bool IsMarkedCell(const FunctionLibrary& library, const TypedValue& argument, int32_t r, int32_t c) {
  const CellRange* reference = argument.cellReference();
  if (!reference) return false;
  const std::vector<uint8_t>* mask = library.SubtotalMask(*reference);
  if (!mask) return false;
  const int64_t columns = static_cast<int64_t>(reference->lastColumn) - reference->firstColumn + 1;
  const int64_t at = r * columns + c;
  return at >= 0 && at < static_cast<int64_t>(mask->size()) && (*mask)[static_cast<size_t>(at)] != 0;
}

namespace {

// Kinds that the plain roads read: the numbers, and the elements that a sum passes over and a
// product counts as 0 (empty cells, Booleans, texts).
constexpr bool IsPlainElement(int32_t kind) { return kind <= kKindReal || kind == kKindString; }
constexpr bool IsPlainNumber(int32_t kind) { return kind == kKindInteger || kind == kKindReal; }

// The plain roads compute on doubles and leave out the diagnosis's significance check of each
// addition, so they stand aside while a diagnosis checks the evaluation.
bool PlainRoadOpen(const InterpreterContext* context) { return !(context->checkEvaluation && context->diagnosis); }

// The result of a plain road: the sum, or #NUM! where the general fold's operators would have met a
// number that is not finite (once met, a non-finite double stays so, as the error does).
const TypedValue& PlainResult(InterpreterContext* context, double value) {
  TypedValue& slot = context->Result();
  return std::isfinite(value) ? slot.SetReal(value) : slot.SetError(kSheetErrorNum);
}

// SUM, PRODUCT and SUMSQ over plain arguments, with the general fold's operations in its order;
// null, with nothing written, at the first argument or element of another kind.
const TypedValue* PlainAccumulate(const FunctionCall& call, SumFold fold) {
  if (!PlainRoadOpen(call.context)) return nullptr;
  double acc = fold == SumFold::Product ? 1.0 : 0.0;
  bool taken = false;
  auto take = [&](double x) {
    taken = true;
    if (fold == SumFold::Product) acc *= x;
    else if (fold == SumFold::Sum) acc += x;
    else acc += x * x;
  };
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    const int32_t k = a.kind();
    if (k == kKindRange) {
      for (int32_t r = 0; r < a.Rows(); ++r)
        for (int32_t c = 0; c < a.Columns(); ++c) {
          const TypedValue& e = a.Element(r, c);
          if (IsPlainNumber(e.kind())) take(e.real());
          else if (!IsPlainElement(e.kind())) return nullptr;
        }
      continue;
    }
    if (k == kKindOmitted || ((k == kKindBoolean || k == kKindString) && a.cellReference())) continue;
    if (!IsScalarKind(k)) return nullptr;
    take(a.real());
  }
  return &PlainResult(call.context, taken ? acc : 0.0);
}

const TypedValue& Accumulate(const FunctionCall& call, SumFold fold, bool skipMarked) {
  const TypedValue* plain = skipMarked ? nullptr : PlainAccumulate(call, fold);
  return plain ? *plain : FoldAccumulate(call, fold, skipMarked);
}

}  // namespace

const TypedValue& FoldAccumulate(const FunctionCall& call, SumFold fold, bool skipMarked) {
  InterpreterContext* context = call.context;
  TypedValue acc(context), term(context);
  acc.SetReal(fold == SumFold::Product ? 1.0 : 0.0);
  bool taken = false;
  auto take = [&](const TypedValue& v) {
    taken = true;
    if (fold == SumFold::Product) {
      acc.Assign(MulValueValue(acc, v));
    } else if (fold == SumFold::Sum) {
      acc.Assign(AddValueValue(acc, v));
    } else {
      term.Assign(Square(v));
      acc.Assign(AddValueValue(acc, term));
    }
  };
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    if (a.kind() == kKindRange) {
      for (int32_t r = 0; r < a.Rows(); ++r)
        for (int32_t c = 0; c < a.Columns(); ++c) {
          const TypedValue& e = a.Element(r, c);
          if (!IsNumericElement(e.kind())) continue;
          if (skipMarked && IsMarkedCell(call.library, a, r, c)) continue;
          take(e);
        }
      continue;
    }
    if (a.kind() == kKindOmitted) continue;
    if ((a.kind() == kKindBoolean || a.kind() == kKindString) && a.cellReference()) continue;
    if (skipMarked && IsMarkedCell(call.library, a, 0, 0)) continue;
    take(a);
  }
  // A product of no numbers is 0, as the spreadsheet gives it.
  if (!taken) acc.SetReal(0.0);
  return context->Result().Assign(acc);
}

const TypedValue& EvalSum(const FunctionCall& call, bool skipMarked) {
  return Accumulate(call, SumFold::Sum, skipMarked);
}
const TypedValue& EvalProduct(const FunctionCall& call, bool skipMarked) {
  return Accumulate(call, SumFold::Product, skipMarked);
}
const TypedValue& EvalSumSq(const FunctionCall& call) {
  return Accumulate(call, SumFold::SumSquares, false);
}

namespace {

// The shape that every SUMPRODUCT argument must have (the first one's); false, with #VALUE! in the
// result slot, when one differs or a single argument is no number.
bool SumProductShape(const FunctionCall& call, int32_t& rows, int32_t& columns) {
  TypedValue& slot = call.context->Result();
  if (call.count < 1) {
    slot.SetError(kSheetErrorValue);
    return false;
  }
  const TypedValue& first = call.arg(0);
  rows = first.kind() == kKindRange ? first.Rows() : 1;
  columns = first.kind() == kKindRange ? first.Columns() : 1;
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    if (a.kind() == kKindRange) {
      if (a.Rows() != rows || a.Columns() != columns) {
        slot.SetError(kSheetErrorValue);
        return false;
      }
    } else if (rows != 1 || columns != 1 || !IsNumericElement(a.kind())) {
      slot.SetError(kSheetErrorValue);
      return false;
    }
  }
  return true;
}

// SUMPRODUCT over plain arguments: per position the factors in argument order, a position's
// product 0 from its first element that is no number, the sum in position order, as the general
// fold computes them. Null, with nothing written, at an element of another kind.
const TypedValue* PlainSumProduct(const FunctionCall& call, int32_t rows, int32_t columns) {
  if (!PlainRoadOpen(call.context)) return nullptr;
  double sum = 0.0;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      double product = 1.0;
      for (int32_t i = 0; i < call.count; ++i) {
        const TypedValue& a = call.arg(i);
        const TypedValue& e = a.kind() == kKindRange ? a.Element(r, c) : a;
        if (IsPlainNumber(e.kind())) {
          product *= e.real();
        } else if (IsPlainElement(e.kind())) {
          product = 0.0;
          break;
        } else {
          return nullptr;
        }
      }
      sum += product;
    }
  return &PlainResult(call.context, sum);
}

}  // namespace

const TypedValue& EvalSumProduct(const FunctionCall& call) {
  int32_t rows = 0, columns = 0;
  if (!SumProductShape(call, rows, columns)) return call.context->Result();
  const TypedValue* plain = PlainSumProduct(call, rows, columns);
  return plain ? *plain : FoldSumProduct(call);
}

const TypedValue& FoldSumProduct(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  TypedValue& slot = context->Result();
  int32_t rows = 0, columns = 0;
  if (!SumProductShape(call, rows, columns)) return slot;
  TypedValue sum(context), product(context);
  sum.SetReal(0.0);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      product.SetReal(1.0);
      for (int32_t i = 0; i < call.count; ++i) {
        const TypedValue& a = call.arg(i);
        const TypedValue& e = a.kind() == kKindRange ? a.Element(r, c) : a;
        if (!IsNumericElement(e.kind())) {
          product.SetReal(0.0);
          break;
        }
        product.Assign(MulValueValue(product, e));
      }
      sum.Assign(AddValueValue(sum, product));
    }
  return slot.Assign(sum);
}

namespace {

enum class PairForm { X2MY2, X2PY2, XMY2 };

const TypedValue& PairTerm(PairForm form, const TypedValue& x, const TypedValue& y, InterpreterContext* context) {
  if (form == PairForm::XMY2) {
    TypedValue d(context);
    d.Assign(SubValueValue(x, y));
    return InResultSlot(context, Square(d));
  }
  TypedValue a(context), b(context);
  a.Assign(Square(x));
  b.Assign(Square(y));
  return InResultSlot(context, form == PairForm::X2MY2 ? SubValueValue(a, b) : AddValueValue(a, b));
}

const TypedValue& PairSum(PairForm form, const TypedValue& x, const TypedValue& y) {
  InterpreterContext* context = OperandContext(x, y);
  TypedValue& slot = context->Result();
  const bool xr = x.kind() == kKindRange, yr = y.kind() == kKindRange;
  auto firstOf = [](const TypedValue& v) -> const TypedValue& {
    return v.Rows() > 0 && v.Columns() > 0 ? v.Element(0, 0) : v;
  };
  if (!xr && !yr) {
    if (IsNumericElement(x.kind()) && IsNumericElement(y.kind())) return PairTerm(form, x, y, context);
    return slot.SetError(kSheetErrorValue);
  }
  if (xr != yr) {
    const TypedValue& value = xr ? y : x;
    const TypedValue& range = xr ? x : y;
    if (!IsNumericElement(value.kind()) || range.Rows() * range.Columns() == 0 ||
        !IsNumericElement(firstOf(range).kind()))
      return slot.SetError(kSheetErrorValue);
    if (range.Rows() * range.Columns() != 1) return slot.SetError(kSheetErrorNA);
    return xr ? PairTerm(form, firstOf(x), y, context) : PairTerm(form, x, firstOf(y), context);
  }
  const int64_t nx = static_cast<int64_t>(x.Rows()) * x.Columns();
  const int64_t ny = static_cast<int64_t>(y.Rows()) * y.Columns();
  if (nx == 0 || ny == 0) return slot.SetError(kSheetErrorValue);
  // Over two references the pairs holding a text, a logical value or a blank cell are left out, as
  // the spreadsheet documents (no pair left sums to 0); an array typed in the formula must start
  // with numbers.
  const bool cells = x.cellReference() && y.cellReference();
  const int32_t fx = firstOf(x).kind(), fy = firstOf(y).kind();
  if (!cells && (fx == kKindString || fx == kKindRange || fy == kKindString || fy == kKindRange))
    return slot.SetError(kSheetErrorValue);
  if (nx != ny) return slot.SetError(kSheetErrorNA);
  TypedValue sum(context), term(context);
  sum.SetReal(0.0);
  bool any = false;
  for (int64_t k = 0; k < nx; ++k) {
    const TypedValue& a = x.Element(static_cast<int32_t>(k / x.Columns()), static_cast<int32_t>(k % x.Columns()));
    const TypedValue& b = y.Element(static_cast<int32_t>(k / y.Columns()), static_cast<int32_t>(k % y.Columns()));
    if (!IsNumericElement(a.kind()) || !IsNumericElement(b.kind())) continue;
    any = true;
    term.Assign(PairTerm(form, a, b, context));
    sum.Assign(AddValueValue(sum, term));
  }
  if (!any && !cells) return slot.SetError(kSheetErrorValue);
  return slot.Assign(sum);
}

}  // namespace

const TypedValue& EvalSumX2MY2(const TypedValue& x, const TypedValue& y) {
  return PairSum(PairForm::X2MY2, x, y);
}
const TypedValue& EvalSumX2PY2(const TypedValue& x, const TypedValue& y) {
  return PairSum(PairForm::X2PY2, x, y);
}
const TypedValue& EvalSumXMY2(const TypedValue& x, const TypedValue& y) {
  return PairSum(PairForm::XMY2, x, y);
}

const TypedValue& EvalSeriesSum(const TypedValue& x, const TypedValue& n, const TypedValue& m,
                                const TypedValue& coefficients) {
  InterpreterContext* context = OperandContext(x);
  TypedValue t(context), r(context), xn(context);
  t.Assign(EvalPower(x, m));
  if (coefficients.kind() == kKindRange && coefficients.Rows() * coefficients.Columns() > 0) {
    const int32_t columns = coefficients.Columns();
    const int32_t total = coefficients.Rows() * columns;
    r.Assign(coefficients.Element((total - 1) / columns, (total - 1) % columns));
    for (int32_t k = total - 2; k >= 0; --k) {
      r.Assign(MulValueValue(r, t));
      r.Assign(AddValueValue(r, coefficients.Element(k / columns, k % columns)));
    }
  } else {
    r.Assign(coefficients);
  }
  xn.Assign(EvalPower(x, n));
  return InResultSlot(context, MulValueValue(xn, r));
}

}  // namespace interp
