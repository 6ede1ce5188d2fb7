#include "interp/functions/math/matrix.h"

#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "interp/functions/kernels/dense_kernels.h"
#include "interp/functions/math/plain_arguments.h"
#include "interp/values/arithmetic.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

namespace {

// A square range of plain numbers copied into a kernel matrix; false with the result set.
bool ReadSquare(const TypedValue& array, MatrixOwner& a, int32_t n, TypedValue& slot) {
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c) {
      const TypedValue& e = array.Element(r, c);
      if (e.kind() == kKindError) {
        slot.Assign(e);
        return false;
      }
      if (e.kind() != kKindInteger && e.kind() != kKindReal) {
        slot.SetError(kSheetErrorValue);
        return false;
      }
    }
  if (!a) {
    RecordError(slot.context(), kInterpNoMemory, L"", nullptr);
    slot.SetError(kSheetErrorValue);
    return false;
  }
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c) a[r + 1][c + 1] = array.Element(r, c).real();
  return true;
}

// The first error element of a range, row by row: it is the result before the shape is looked at.
const TypedValue* FirstError(const TypedValue& v) {
  if (v.kind() != kKindRange) return nullptr;
  for (int32_t r = 0; r < v.Rows(); ++r)
    for (int32_t c = 0; c < v.Columns(); ++c)
      if (v.Element(r, c).kind() == kKindError) return &v.Element(r, c);
  return nullptr;
}

bool IsSquareRange(const TypedValue& v) {
  return v.kind() == kKindRange && v.Rows() == v.Columns() && v.Rows() > 0;
}

}  // namespace

namespace {

// A square range of Integer and Real elements, LU-factored.
struct Factored {
  int32_t n;
  MatrixOwner a;
  std::vector<int> index;
  double d = 1;
  bool singular = false;  // the decomposition met a zero row or pivot
};

// The first error element is the result; then a range that is not square, or holds other kinds,
// is #VALUE!. Null with the result in the slot in those cases.
std::optional<Factored> Factor(const TypedValue& array, TypedValue& slot) {
  if (const TypedValue* error = FirstError(array)) {
    slot.Assign(*error);
    return std::nullopt;
  }
  if (!IsSquareRange(array)) {
    slot.SetError(kSheetErrorValue);
    return std::nullopt;
  }
  const int32_t n = array.Rows();
  Factored f{n, MatrixOwner(n, n), std::vector<int>(static_cast<size_t>(n) + 1)};
  if (!ReadSquare(array, f.a, n, slot)) return std::nullopt;
  f.singular = !LuDecompose(f.a.get(), n, f.index.data(), &f.d);
  return f;
}

}  // namespace

const TypedValue& EvalMDeterm(const TypedValue& array) {
  InterpreterContext* context = OperandContext(array);
  TypedValue& slot = context->Result();
  if (context->mode == 15 && MergeLinearityArgNonsmooth(array, false)) return slot;
  if (context->mode == 16 && MergeDependencyArgNonsmooth(array, false)) return slot;
  const int32_t k = array.kind();
  if (k == kKindError || k == kKindInteger || k == kKindReal) return slot.Assign(array);
  std::optional<Factored> f = Factor(array, slot);
  if (!f) return slot;
  if (f->singular) return slot.SetInteger(0);
  double d = f->d;
  for (int32_t i = 1; i <= f->n; ++i) d *= f->a[i][i];
  if (!std::isfinite(d)) return slot.SetError(kSheetErrorNum);
  return slot.SetReal(d);
}

const TypedValue& EvalMInverse(const TypedValue& array) {
  InterpreterContext* context = OperandContext(array);
  TypedValue& slot = context->Result();
  if (context->mode == 15 && MergeLinearityArgNonsmooth(array, true)) return slot;
  if (context->mode == 16 && MergeDependencyArgNonsmooth(array, true)) return slot;
  const int32_t k = array.kind();
  if (k == kKindError) return slot.Assign(array);
  if (k == kKindInteger || k == kKindReal) {
    if (array.real() == 0) return slot.SetError(kSheetErrorNum);
    return slot.SetReal(1.0 / array.real());
  }
  std::optional<Factored> f = Factor(array, slot);
  if (!f) return slot;
  if (f->singular) return slot.SetError(kSheetErrorNum);
  const int32_t n = f->n;
  TypedValue result(context);
  if (!result.ResizeRange(n, n)) return slot.SetError(kSheetErrorValue);
  std::vector<double> column(static_cast<size_t>(n) + 1);
  for (int32_t c = 1; c <= n; ++c) {
    std::fill(column.begin(), column.end(), 0.0);
    column[c] = 1.0;
    LuBackSubstitute(f->a.get(), n, f->index.data(), column.data());
    for (int32_t r = 1; r <= n; ++r) {
      if (!std::isfinite(column[r])) return slot.SetError(kSheetErrorNum);
      result.Element(r - 1, c - 1).SetReal(column[r]);
    }
  }
  return slot.Assign(result);
}

namespace {

// Whether an element is a factor MMULT multiplies: a number of any evaluation kind. Blank cells,
// text and logicals are not (error values are looked at first).
bool IsMatrixFactor(int32_t kind) { return kind >= kKindInteger && kind <= kKindDependency; }

// The first error element of a range, row by row, over the elements it holds (a tail's element
// stands after the cells before it); null when it holds none.
const TypedValue* FirstHeldError(const TypedValue& v) {
  const TypedValue* found = nullptr;
  ForEachHeld(v, [&](const TypedValue& e, int32_t, int32_t, int64_t) {
    if (e.kind() == kKindError) found = &e;
    return found == nullptr;
  });
  return found;
}

bool HoldsOnly(const TypedValue& v, bool (*test)(int32_t)) {
  return ForEachHeld(v, [&](const TypedValue& e, int32_t, int32_t, int64_t) { return test(e.kind()); });
}

bool IsPlainFactor(int32_t kind) { return kind == kKindInteger || kind == kKindReal; }

// The product of ranges of plain numbers, computed in doubles: the rows of a and the columns of b
// copied once, each element the sum of its products in order, as the spreadsheet adds them; a sum
// that is no finite number is #NUM!. The result is built in `out`.
bool PlainProduct(const TypedValue& a, const TypedValue& b, TypedValue& out) {
  const int32_t rows = a.Rows(), columns = b.Columns(), inner = a.Columns();
  std::vector<double> left, right;
  try {
    left.resize(static_cast<size_t>(rows) * static_cast<size_t>(inner));
    right.resize(static_cast<size_t>(columns) * static_cast<size_t>(inner));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t k = 0; k < inner; ++k) left[static_cast<size_t>(i) * inner + k] = a.Element(i, k).real();
  for (int32_t k = 0; k < inner; ++k)
    for (int32_t j = 0; j < columns; ++j) right[static_cast<size_t>(j) * inner + k] = b.Element(k, j).real();
  if (!out.ResizeRange(rows, columns)) return false;
  for (int32_t i = 0; i < rows; ++i) {
    const double* x = left.data() + static_cast<size_t>(i) * inner;
    for (int32_t j = 0; j < columns; ++j) {
      const double* y = right.data() + static_cast<size_t>(j) * inner;
      double sum = 0.0;
      for (int32_t k = 0; k < inner; ++k) sum += x[k] * y[k];
      TypedValue& e = out.Element(i, j);
      if (std::isfinite(sum)) e.SetReal(sum);
      else e.SetError(kSheetErrorNum);
    }
  }
  return true;
}

}  // namespace

// MMULT as the spreadsheet computes it: the first error value of the first array, then of the
// second, is the result; then an element that is no number (a blank cell, text, a logical) or
// shapes that do not chain are #VALUE!, and a product of more cells than an array may hold is
// #NUM!, all before anything is computed.
const TypedValue& EvalMMult(const TypedValue& a, const TypedValue& b) {
  InterpreterContext* context = OperandContext(a, b);
  TypedValue& slot = context->Result();
  const bool ar = a.kind() == kKindRange, br = b.kind() == kKindRange;
  auto operand = [](int32_t kind) { return kind >= kKindBoolean && kind <= kKindError; };
  auto single = [](const TypedValue& v) { return v.Rows() == 1 && v.Columns() == 1; };
  if (!ar && !br) {
    if (operand(a.kind()) && operand(b.kind())) return MulValueValue(a, b);
    return slot.SetError(kSheetErrorValue);
  }
  if (ar != br) {
    const TypedValue& range = ar ? a : b;
    const TypedValue& other = ar ? b : a;
    if (!single(range) || !operand(other.kind())) return slot.SetError(kSheetErrorValue);
    return ar ? MulValueValue(a.Element(0, 0), b) : MulValueValue(a, b.Element(0, 0));
  }
  for (const TypedValue* v : {&a, &b})
    if (const TypedValue* error = FirstHeldError(*v)) {
      if (&slot != error) slot.Assign(*error);
      return slot;
    }
  if (!HoldsOnly(a, IsMatrixFactor) || !HoldsOnly(b, IsMatrixFactor)) return slot.SetError(kSheetErrorValue);
  if (a.Columns() != b.Rows() || a.Rows() == 0 || b.Columns() == 0) return slot.SetError(kSheetErrorValue);
  const int32_t rows = a.Rows(), columns = b.Columns(), inner = a.Columns();
  if (PastArrayLimit(rows, columns)) return slot.SetError(kSheetErrorNum);
  TypedValue result(context);
  if (HoldsOnly(a, IsPlainFactor) && HoldsOnly(b, IsPlainFactor)) {
    if (!PlainProduct(a, b, result)) {
      RecordError(context, kInterpNoMemory, L"", nullptr);
      return slot.SetError(kSheetErrorValue);
    }
    // Handed over, not copied: the product may be millions of elements.
    slot = std::move(result);
    return slot;
  }
  TypedValue sum(context), term(context);
  if (!result.ResizeRange(rows, columns)) return slot.SetError(kSheetErrorValue);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      sum.SetReal(0.0);
      for (int32_t k = 0; k < inner; ++k) {
        term.Assign(MulValueValue(a.Element(i, k), b.Element(k, j)));
        sum.Assign(AddValueValue(sum, term));
      }
      result.Element(i, j).Assign(sum);
    }
  return slot.Assign(result);
}

}  // namespace interp
