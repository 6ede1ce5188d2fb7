// Operators and the mathematical and statistical built-in functions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "formula/compiled.h"
#include "formula/evaluator.h"
#include "functions/builtins.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet::builtin {

Operand Num(double v) { return std::isfinite(v) ? Value::Num(v) : Value::Err(ErrorCode::Num); }
Operand Err(ErrorCode e) { return Value::Err(e); }

namespace {

// Rounds away the binary noise below 15 significant digits, as the spreadsheet does before
// rounding (so ROUND(1.005, 2) is 1.01).
double ToFifteenDigits(double v) {
  if (v == 0 || !std::isfinite(v)) return v;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return std::strtod(buf, nullptr);
}

enum class RoundMode { Nearest, Up, Down };

Operand RoundImpl(double x, double digits, RoundMode mode) {
  int d = int(std::trunc(digits));
  if (d > 15) d = 15;
  if (d < -15) d = -15;
  double p = std::pow(10.0, std::abs(d));
  // A number so large that scaling it overflows has no digits at those places: it stays itself.
  if (d >= 0 && !std::isfinite(x * p)) return Num(x);
  double v = d >= 0 ? ToFifteenDigits(x * p) : ToFifteenDigits(x / p);
  double r;
  switch (mode) {
    case RoundMode::Nearest: r = std::round(v); break;  // half away from zero
    case RoundMode::Up: r = v < 0 ? std::floor(v) : std::ceil(v); break;
    default: r = std::trunc(v); break;
  }
  return Num(d >= 0 ? r / p : r * p);
}

bool OnTransitionSheet(const CallContext& c) {
  const Sheet* sheet = c.CallerSheet();
  return sheet && sheet->transitionEvaluation();
}

// On a sheet with transition formula evaluation a text compared with a number or a Boolean counts
// 0, and numbers, Booleans and blanks compare as numbers; a text and a text or a blank compare as
// texts everywhere.
int CompareOnSheet(const CallContext& c, const Value& a, const Value& b) {
  const auto textual = [](const Value& v) { return v.IsText() || v.IsBlank(); };
  if (!OnTransitionSheet(c) || (textual(a) && textual(b))) return CompareValues(a, b);
  const auto number = [&](const Value& v) { return textual(v) ? 0.0 : v.number(); };
  const double x = number(a), y = number(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

Operand Compare(CallContext& c, bool (*pred)(int)) {
  const Value& a = c.Scalar(0);
  const Value& b = c.Scalar(1);
  if (a.IsError()) return a;
  if (b.IsError()) return b;
  return Value::Bool(pred(CompareOnSheet(c, a, b)));
}

}  // namespace

Operand Add(CallContext& c) { return Num(c.Number(0) + c.Number(1)); }
Operand Sub(CallContext& c) { return Num(c.Number(0) - c.Number(1)); }
Operand Mul(CallContext& c) { return Num(c.Number(0) * c.Number(1)); }
Operand Div(CallContext& c) {
  if (c.Number(1) == 0) return Err(ErrorCode::Div0);
  return Num(c.Number(0) / c.Number(1));
}
Operand Pow(CallContext& c) { return PowNumbers(c.Number(0), c.Number(1)); }
Operand PowNumbers(double a, double b) {
  if (a == 0 && b == 0) return Err(ErrorCode::Num);
  if (a == 0 && b < 0) return Err(ErrorCode::Div0);
  if (a < 0 && b != std::trunc(b)) return Err(ErrorCode::Num);
  return Num(std::pow(a, b));
}
// & and CONCATENATE: the arguments' texts joined in order. The first error among them wins; a
// sheet with transition formula evaluation joins texts only.
Operand Concat(CallContext& c) {
  for (size_t i = 0; i < c.ArgCount(); ++i)
    if (c.Scalar(i).IsError()) return c.Scalar(i);
  const bool textsOnly = OnTransitionSheet(c);
  std::wstring joined, text;
  for (size_t i = 0; i < c.ArgCount(); ++i) {
    ErrorCode e = ErrorCode::Value;
    if ((textsOnly && !c.Scalar(i).IsText()) || !CoerceToText(c.Scalar(i), text, e)) return Err(e);
    if (joined.size() + text.size() > kMaxTextLength) return Err(ErrorCode::Value);
    joined += text;
  }
  return Value::Str(std::move(joined));
}
Operand Eq(CallContext& c) { return Compare(c, [](int r) { return r == 0; }); }
Operand Ne(CallContext& c) { return Compare(c, [](int r) { return r != 0; }); }
Operand Lt(CallContext& c) { return Compare(c, [](int r) { return r < 0; }); }
Operand Le(CallContext& c) { return Compare(c, [](int r) { return r <= 0; }); }
Operand Gt(CallContext& c) { return Compare(c, [](int r) { return r > 0; }); }
Operand Ge(CallContext& c) { return Compare(c, [](int r) { return r >= 0; }); }
Operand Neg(CallContext& c) { return Num(-c.Number(0)); }
Operand Plus(CallContext& c) { return c.Raw(0); }
Operand Percent(CallContext& c) { return Num(c.Number(0) / 100); }

Operand Sum(CallContext& c) {
  double s = 0;
  for (size_t i = 0; i < c.ArgCount(); ++i)
    for (double v : c.Numbers(i)) s += v;
  return Num(s);
}

Operand SumProduct(CallContext& c) {
  const NumberMatrix& first = c.Matrix(0);
  for (size_t i = 1; i < c.ArgCount(); ++i)
    if (c.Matrix(i).rows != first.rows || c.Matrix(i).cols != first.cols) return Err(ErrorCode::Value);
  const size_t n = first.values.size();
  double s = 0;
  if (c.ArgCount() == 1) {
    for (double v : first.values) s += v;
  } else if (c.ArgCount() == 2) {
    const double* a = first.values.data();
    const double* b = c.Matrix(1).values.data();
    for (size_t k = 0; k < n; ++k) s += a[k] * b[k];
  } else {
    for (size_t k = 0; k < n; ++k) {
      double p = first.values[k];
      for (size_t i = 1; i < c.ArgCount(); ++i) p *= c.Matrix(i).values[k];
      s += p;
    }
  }
  return Num(s);
}

Operand SumSq(CallContext& c) {
  double s = 0;
  for (size_t i = 0; i < c.ArgCount(); ++i)
    for (double v : c.Numbers(i)) s += v * v;
  return Num(s);
}

Operand Product(CallContext& c) {
  double p = 1;
  bool any = false;
  for (size_t i = 0; i < c.ArgCount(); ++i)
    for (double v : c.Numbers(i)) { p *= v; any = true; }
  return Num(any ? p : 0);
}

Operand MMult(CallContext& c) {
  const NumberMatrix& a = c.Matrix(0);
  const NumberMatrix& b = c.Matrix(1);
  if (a.nonNumeric || b.nonNumeric || a.cols != b.rows) return Err(ErrorCode::Value);
  // A product of more cells than an array may hold is refused before it is computed.
  if (int64_t(a.rows) * b.cols > kMaxArrayCells) return Err(ErrorCode::Num);
  auto out = std::make_shared<ValueArray>(a.rows, b.cols);
  BreakPoll broken(c);
  for (int32_t i = 0; i < a.rows; ++i)
    for (int32_t j = 0; j < b.cols; ++j) {
      if (broken.Pressed(size_t(a.cols))) return Err(ErrorCode::Value);
      double s = 0;
      for (int32_t k = 0; k < a.cols; ++k)
        s += a.values[size_t(i) * size_t(a.cols) + size_t(k)] * b.values[size_t(k) * size_t(b.cols) + size_t(j)];
      out->at(i, j) = std::isfinite(s) ? Value::Num(s) : Value::Err(ErrorCode::Num);
    }
  return Value::Arr(std::move(out));
}

// The array as it comes, a block's blank rows below its cells in use (and columns right of them)
// kept as one tail row (column), which turns into a tail column (row): whole columns cost the cells
// in use, and a block of more cells than an array may hold is #NUM! before anything is read.
Operand Transpose(CallContext& c) {
  ErrorCode err = ErrorCode::Value;
  const Operand& o = c.Raw(0);
  if (o.missing) return Value::Arr(std::make_shared<ValueArray>(1, 1));
  // A block's cells that hold values go straight to their transposed places, every other element
  // a 0: the block's own array is never built (four whole columns with a value in their last row
  // are four million elements).
  if (o.IsRef() && o.AreaCount() == 1 && o.area(0).area.Count() <= kMaxArrayCells) {
    const RangeRef& r = o.area(0);
    const Area& area = r.area;
    const CellStore& store = r.sheet->store();
    int32_t lastRow = area.row1 - 1, lastCol = area.col1 - 1;
    store.ForEachValued(area, [&](int32_t row, int32_t col) {
      lastRow = std::max(lastRow, row);
      lastCol = std::max(lastCol, col);
    });
    auto out = ValueArray::WithTail(area.Cols(), area.Rows(), lastCol - area.col1 + 1, lastRow - area.row1 + 1);
    std::fill(out->items.begin(), out->items.end(), Value::Num(0));
    store.ForEachValued(area, [&](int32_t row, int32_t col) {
      const Value& v = store.Get(row, col);
      if (!v.IsBlank()) out->at(col - area.col1, row - area.row1) = v;
    });
    return Value::Arr(std::move(out));
  }
  const std::shared_ptr<const ValueArray> in = Evaluator::ToArray(o, err, true);
  if (!in) return Err(err);
  const ValueArray& a = *in;
  auto out = ValueArray::WithTail(a.cols, a.rows, a.tailCol, a.tailRow);
  for (int32_t i = 0; i < a.StoredRows(); ++i)
    for (int32_t j = 0; j < a.StoredCols(); ++j) out->at(j, i) = a.at(i, j).IsBlank() ? Value::Num(0) : a.at(i, j);
  return Value::Arr(std::move(out));
}

Operand Min(CallContext& c) {
  bool any = false;
  double m = 0;
  for (size_t i = 0; i < c.ArgCount(); ++i)
    for (double v : c.Numbers(i)) {
      if (!any || v < m) m = v;
      any = true;
    }
  return Num(m);
}

Operand Max(CallContext& c) {
  bool any = false;
  double m = 0;
  for (size_t i = 0; i < c.ArgCount(); ++i)
    for (double v : c.Numbers(i)) {
      if (!any || v > m) m = v;
      any = true;
    }
  return Num(m);
}

Operand Average(CallContext& c) {
  double s = 0;
  size_t n = 0;
  for (size_t i = 0; i < c.ArgCount(); ++i) {
    if (c.IsMissing(i)) ++n;  // an empty argument is a 0 of the average
    for (double v : c.Numbers(i)) { s += v; ++n; }
  }
  if (n == 0) return Err(ErrorCode::Div0);
  return Num(s / double(n));
}

namespace {

// Calls f(value) for every stored cell of the operand's areas (blank cells are not visited).
template <class F>
void ForEachStoredValue(const Operand& o, F&& f) {
  for (size_t k = 0; k < o.AreaCount(); ++k) {
    const RangeRef& r = o.area(k);
    const CellStore& store = r.sheet->store();
    store.ForEachStored(r.area, [&](int32_t row, int32_t col) { f(store.Get(row, col)); });
  }
}

}  // namespace

Operand Count(CallContext& c) {
  double n = 0;
  for (size_t i = 0; i < c.ArgCount(); ++i) {
    const Operand& o = c.Raw(i);
    if (o.missing) continue;
    if (o.IsRef()) {
      ForEachStoredValue(o, [&](const Value& v) { n += v.IsNumber(); });
    } else if (o.value.IsArray()) {
      for (const Value& v : o.value.array().items) n += v.IsNumber();
    } else if (o.value.IsNumber() || o.value.IsBoolean() ||
               (o.value.IsText() && ParseNumberText(o.value.text()))) {
      ++n;
    }
  }
  return Value::Num(n);
}

// An argument left empty counts: it is a value (0) written in the call.
Operand CountA(CallContext& c) {
  double n = 0;
  for (size_t i = 0; i < c.ArgCount(); ++i) {
    const Operand& o = c.Raw(i);
    if (o.missing) {
      ++n;
    } else if (o.IsRef()) {
      ForEachStoredValue(o, [&](const Value& v) { n += !v.IsBlank(); });
    } else if (o.value.IsArray()) {
      for (const Value& v : o.value.array().items) n += !v.IsBlank();
    } else {
      ++n;
    }
  }
  return Value::Num(n);
}

Operand CountBlank(CallContext& c) {
  const Operand& o = c.Raw(0);
  double total = 0, filled = 0;
  for (size_t k = 0; k < o.AreaCount(); ++k) total += double(o.area(k).area.Count());
  ForEachStoredValue(o, [&](const Value& v) { filled += !(v.IsBlank() || (v.IsText() && v.text().empty())); });
  return Value::Num(total - filled);
}

Operand Abs(CallContext& c) { return Num(std::fabs(c.Number(0))); }
Operand Sign(CallContext& c) { double v = c.Number(0); return Num(v > 0 ? 1 : (v < 0 ? -1 : 0)); }
Operand Sqrt(CallContext& c) { return c.Number(0) < 0 ? Err(ErrorCode::Num) : Num(std::sqrt(c.Number(0))); }
Operand Exp(CallContext& c) { return Num(std::exp(c.Number(0))); }
Operand Ln(CallContext& c) { return c.Number(0) <= 0 ? Err(ErrorCode::Num) : Num(std::log(c.Number(0))); }
Operand Log(CallContext& c) {
  double x = c.Number(0), b = c.IsMissing(1) ? 10 : c.Number(1);
  if (x <= 0 || b <= 0) return Err(ErrorCode::Num);
  if (b == 1) return Err(ErrorCode::Div0);
  return Num(std::log(x) / std::log(b));
}
Operand Log10(CallContext& c) { return c.Number(0) <= 0 ? Err(ErrorCode::Num) : Num(std::log10(c.Number(0))); }
Operand Sin(CallContext& c) { return Num(std::sin(c.Number(0))); }
Operand Cos(CallContext& c) { return Num(std::cos(c.Number(0))); }
Operand Tan(CallContext& c) { return Num(std::tan(c.Number(0))); }
Operand Asin(CallContext& c) { return std::fabs(c.Number(0)) > 1 ? Err(ErrorCode::Num) : Num(std::asin(c.Number(0))); }
Operand Acos(CallContext& c) { return std::fabs(c.Number(0)) > 1 ? Err(ErrorCode::Num) : Num(std::acos(c.Number(0))); }
Operand Atan(CallContext& c) { return Num(std::atan(c.Number(0))); }
Operand Atan2(CallContext& c) {
  double x = c.Number(0), y = c.Number(1);
  if (x == 0 && y == 0) return Err(ErrorCode::Div0);
  return Num(std::atan2(y, x));
}
Operand Pi(CallContext&) { return Num(std::numbers::pi); }
Operand Int(CallContext& c) { return Num(std::floor(c.Number(0))); }
Operand Trunc(CallContext& c) { return RoundImpl(c.Number(0), c.IsMissing(1) ? 0 : c.Number(1), RoundMode::Down); }
Operand Round(CallContext& c) { return RoundImpl(c.Number(0), c.Number(1), RoundMode::Nearest); }
Operand RoundUp(CallContext& c) { return RoundImpl(c.Number(0), c.Number(1), RoundMode::Up); }
Operand RoundDown(CallContext& c) { return RoundImpl(c.Number(0), c.Number(1), RoundMode::Down); }
Operand Mod(CallContext& c) {
  double n = c.Number(0), d = c.Number(1);
  if (d == 0) return Err(ErrorCode::Div0);
  // fmod is exact for every pair of doubles, also where the quotient has more digits than a double
  // holds (MOD(1E20, 3) is 1); the result takes the divisor's sign.
  double r = std::fmod(n, d);
  if (r != 0 && (r < 0) != (d < 0)) r += d;
  return Num(ToFifteenDigits(r));
}
Operand Rand(CallContext& c) { return Num(c.Random()); }

}  // namespace sheet::builtin

namespace sheet::builtin {

// CEILING and FLOOR: a multiple of the significance; a positive number with a negative
// significance is #NUM!. A negative number with a negative significance rounds away from zero.
Operand Ceiling(CallContext& c) {
  const double x = c.Number(0), s = c.Number(1);
  if (x > 0 && s < 0) return Err(ErrorCode::Num);
  if (s == 0) return Value::Num(0);
  return Num(ToFifteenDigits(std::ceil(ToFifteenDigits(x / s)) * s));
}

Operand Floor(CallContext& c) {
  const double x = c.Number(0), s = c.Number(1);
  if (x > 0 && s < 0) return Err(ErrorCode::Num);
  if (s == 0) return x == 0 ? Value::Num(0) : Err(ErrorCode::Div0);
  return Num(ToFifteenDigits(std::floor(ToFifteenDigits(x / s)) * s));
}

Operand Fact(CallContext& c) {
  const double n = std::trunc(c.Number(0));
  if (n < 0 || n > 170) return Err(ErrorCode::Num);
  double p = 1;
  for (int i = 2; i <= int(n); ++i) p *= i;
  return Num(p);
}

// The product runs over the smaller of k and n - k, m factors, each at least 1, and C(n, m) is
// at least C(2m, m) > 4^m / (2 sqrt(m)): beyond m = 520 no double holds the result, so the
// loop stays short whatever the arguments.
Operand Combin(CallContext& c) {
  const double n = std::trunc(c.Number(0)), k = std::trunc(c.Number(1));
  if (n < 0 || k < 0 || k > n) return Err(ErrorCode::Num);
  const double m = std::min(k, n - k);
  if (m > 520) return Err(ErrorCode::Num);
  double r = 1;
  for (int i = 1; i <= int(m); ++i) {
    const double factor = n - m + i;
    // Exact while the product fits; near the top of the range divide first, so that the last
    // factors do not overflow a result that still fits.
    r = r < 1e300 / factor ? r * factor / i : r / i * factor;
  }
  return Num(std::round(r));
}

// EVEN and ODD round away from zero to the next even or odd integer.
Operand Even(CallContext& c) {
  const double x = c.Number(0);
  const double e = std::ceil(ToFifteenDigits(std::fabs(x)) / 2) * 2;
  return Num(x < 0 ? -e : e);
}

Operand Odd(CallContext& c) {
  const double x = c.Number(0);
  double a = std::ceil(ToFifteenDigits(std::fabs(x)));
  if (std::fmod(a, 2) == 0) a += 1;
  return Num(x < 0 ? -a : a);
}

}  // namespace sheet::builtin
