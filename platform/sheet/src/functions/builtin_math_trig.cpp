// Mathematical and trigonometric functions beyond the core set: hyperbolic functions, angle
// conversions, integer arithmetic, matrices, rounding to a multiple, Roman numerals, series, the
// pairwise sums of squares, SUBTOTAL, AGGREGATE and SUMIFS.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <numeric>

#include "calc/formula_node.h"
#include "functions/aggregate.h"
#include "functions/builtins.h"
#include "functions/statistics.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;

// The largest integer a double holds exactly; integer functions refuse what lies beyond.
constexpr double kExactInteger = 9007199254740992.0;

Operand Acosh(CallContext& c) { return c.Number(0) < 1 ? Err(ErrorCode::Num) : Num(std::acosh(c.Number(0))); }
Operand Asinh(CallContext& c) { return Num(std::asinh(c.Number(0))); }
Operand Atanh(CallContext& c) {
  return std::fabs(c.Number(0)) >= 1 ? Err(ErrorCode::Num) : Num(std::atanh(c.Number(0)));
}
Operand Cosh(CallContext& c) { return Num(std::cosh(c.Number(0))); }
Operand Sinh(CallContext& c) { return Num(std::sinh(c.Number(0))); }
Operand Tanh(CallContext& c) { return Num(std::tanh(c.Number(0))); }
Operand Degrees(CallContext& c) { return Num(c.Number(0) * 180 / std::numbers::pi); }
Operand Radians(CallContext& c) { return Num(c.Number(0) * std::numbers::pi / 180); }
Operand SqrtPi(CallContext& c) {
  return c.Number(0) < 0 ? Err(ErrorCode::Num) : Num(std::sqrt(c.Number(0) * std::numbers::pi));
}

Operand FactDouble(CallContext& c) {
  const double n = std::trunc(c.Number(0));
  if (n < 0 || n > 300) return Err(ErrorCode::Num);
  double p = 1;
  for (double k = n; k > 1; k -= 2) p *= k;
  return Num(p);
}

Operand Quotient(CallContext& c) {
  if (c.Number(1) == 0) return Err(ErrorCode::Div0);
  return Num(std::trunc(c.Number(0) / c.Number(1)));
}

Operand MRound(CallContext& c) {
  const double x = c.Number(0), m = c.Number(1);
  if (m == 0 || x == 0) return Value::Num(0);
  if ((x > 0) != (m > 0)) return Err(ErrorCode::Num);
  // Half a multiple rounds away from zero; the quotient is first cut to 15 significant digits so
  // that binary noise does not decide the half.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", x / m);
  return Num(std::round(std::strtod(buf, nullptr)) * m);
}

// Rounds x to a multiple of |significance| (0 gives 0): up or down on the number line, the other
// way for a negative x when `flipNegatives`. The quotient is first cut to 15 significant digits so
// that binary noise does not push an exact multiple over.
Operand ToMultiple(double x, double significance, bool up, bool flipNegatives) {
  const double s = std::fabs(significance);
  if (s == 0 || x == 0) return Value::Num(0);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", x / s);
  const double q = std::strtod(buf, nullptr);
  const bool roundUp = x < 0 && flipNegatives ? !up : up;
  const double r = (roundUp ? std::ceil(q) : std::floor(q)) * s;
  std::snprintf(buf, sizeof buf, "%.15g", r);
  return Num(std::strtod(buf, nullptr));
}

double OptionalNumber(CallContext& c, size_t i, double fallback) { return c.IsMissing(i) ? fallback : c.Number(i); }

// CEILING.MATH and FLOOR.MATH: a non-zero mode rounds negative numbers the other way (away from
// zero for CEILING.MATH, toward zero for FLOOR.MATH).
Operand CeilingMath(CallContext& c) {
  return ToMultiple(c.Number(0), OptionalNumber(c, 1, 1), true, OptionalNumber(c, 2, 0) != 0);
}
Operand FloorMath(CallContext& c) {
  return ToMultiple(c.Number(0), OptionalNumber(c, 1, 1), false, OptionalNumber(c, 2, 0) != 0);
}
// CEILING.PRECISE, ISO.CEILING and FLOOR.PRECISE: up or down on the number line whatever the signs.
Operand CeilingPrecise(CallContext& c) { return ToMultiple(c.Number(0), OptionalNumber(c, 1, 1), true, false); }
Operand FloorPrecise(CallContext& c) { return ToMultiple(c.Number(0), OptionalNumber(c, 1, 1), false, false); }

// GCD and LCM of non-negative integers (fractions are cut).
bool Integers(CallContext& c, std::vector<double>& out) {
  for (size_t i = 0; i < c.ArgCount(); ++i)
    for (double v : c.Numbers(i)) {
      if (v < 0 || v >= kExactInteger) return false;
      out.push_back(std::trunc(v));
    }
  return true;
}

double Gcd(double a, double b) {
  while (b != 0) {
    const double t = std::fmod(a, b);
    a = b;
    b = t;
  }
  return a;
}

Operand GcdFn(CallContext& c) {
  std::vector<double> v;
  if (!Integers(c, v)) return Err(ErrorCode::Num);
  double g = 0;
  for (double x : v) g = Gcd(g, x);
  return Num(g);
}

Operand LcmFn(CallContext& c) {
  std::vector<double> v;
  if (!Integers(c, v)) return Err(ErrorCode::Num);
  double l = 1;
  for (double x : v) {
    if (x == 0) return Value::Num(0);
    l = l / Gcd(l, x) * x;
  }
  return Num(l);
}

Operand Multinomial(CallContext& c) {
  double total = 0, r = 1;
  for (size_t i = 0; i < c.ArgCount(); ++i)
    for (double v : c.Numbers(i)) {
      const double k = std::trunc(v);
      if (k < 0) return Err(ErrorCode::Num);
      // Multiply by C(total + k, k), one factor at a time.
      for (double j = 1; j <= k; ++j) r = r * (total + j) / j;
      total += k;
      if (!std::isfinite(r)) return Err(ErrorCode::Num);
    }
  return Num(std::round(r));
}

Operand RandBetween(CallContext& c) {
  const double lo = std::ceil(c.Number(0)), hi = std::floor(c.Number(1));
  if (lo > hi) return Err(ErrorCode::Num);
  return Num(lo + std::floor(c.Random() * (hi - lo + 1)));
}

// Roman numerals: form 0 is the classic one; each higher form (up to 4) allows wider
// subtractive pairs, so that the numeral gets shorter.
Operand Roman(CallContext& c) {
  const double x = std::trunc(c.Number(0));
  int form = 0;
  if (!c.IsMissing(1)) {
    const Value& f = c.Scalar(1);
    if (f.IsBoolean()) form = f.boolean() ? 0 : 4;
    else {
      double d;
      ErrorCode e;
      if (!CoerceToNumber(f, d, e)) return Err(e);
      form = int(std::trunc(d));
    }
  }
  if (x < 0 || x > 3999 || form < 0 || form > 4) return Err(ErrorCode::Value);
  struct Pair { int value; const wchar_t* text; int form; };
  static constexpr Pair kPairs[] = {
      {1000, L"M", 0}, {999, L"IM", 4}, {995, L"VM", 3}, {990, L"XM", 2}, {950, L"LM", 1}, {900, L"CM", 0},
      {500, L"D", 0},  {499, L"ID", 4}, {495, L"VD", 3}, {490, L"XD", 2}, {450, L"LD", 1}, {400, L"CD", 0},
      {100, L"C", 0},  {99, L"IC", 2},  {95, L"VC", 1},  {90, L"XC", 0},  {50, L"L", 0},   {49, L"IL", 2},
      {45, L"VL", 1},  {40, L"XL", 0},  {10, L"X", 0},   {9, L"IX", 0},   {5, L"V", 0},    {4, L"IV", 0},
      {1, L"I", 0}};
  int n = int(x);
  std::wstring out;
  for (const Pair& p : kPairs) {
    if (p.form > form) continue;
    while (n >= p.value) {
      out += p.text;
      n -= p.value;
    }
  }
  return Value::Str(std::move(out));
}

Operand SeriesSum(CallContext& c) {
  const double x = c.Number(0), n = c.Number(1), m = c.Number(2);
  double s = 0;
  size_t i = 0;
  for (double a : c.Numbers(3)) {
    const double p = std::pow(x, n + double(i++) * m);
    if (!std::isfinite(p)) return Err(ErrorCode::Num);
    s += a * p;
  }
  return Num(s);
}

// Square matrices of numbers for MDETERM and MINVERSE: an LU decomposition with partial pivots.
bool SquareMatrix(const NumberMatrix& m) { return m.nonNumeric == 0 && m.rows == m.cols && m.rows > 0; }

Operand MDeterm(CallContext& c) {
  const NumberMatrix& m = c.Matrix(0);
  if (!SquareMatrix(m)) return Err(ErrorCode::Value);
  const size_t n = size_t(m.rows);
  std::vector<double> a = m.values;
  double det = 1;
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t i = k + 1; i < n; ++i)
      if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
    if (a[p * n + k] == 0) return Value::Num(0);
    if (p != k) {
      for (size_t j = 0; j < n; ++j) std::swap(a[p * n + j], a[k * n + j]);
      det = -det;
    }
    det *= a[k * n + k];
    for (size_t i = k + 1; i < n; ++i) {
      const double f = a[i * n + k] / a[k * n + k];
      for (size_t j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
    }
  }
  return Num(det);
}

Operand MInverse(CallContext& c) {
  const NumberMatrix& m = c.Matrix(0);
  if (!SquareMatrix(m)) return Err(ErrorCode::Value);
  const size_t n = size_t(m.rows);
  std::vector<double> a = m.values, inv(n * n, 0.0);
  for (size_t i = 0; i < n; ++i) inv[i * n + i] = 1;
  double scale = 0;
  for (double v : a) scale = std::max(scale, std::fabs(v));
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t i = k + 1; i < n; ++i)
      if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
    if (std::fabs(a[p * n + k]) <= scale * 1e-15) return Err(ErrorCode::Num);
    for (size_t j = 0; j < n; ++j) {
      std::swap(a[p * n + j], a[k * n + j]);
      std::swap(inv[p * n + j], inv[k * n + j]);
    }
    const double d = a[k * n + k];
    for (size_t j = 0; j < n; ++j) a[k * n + j] /= d, inv[k * n + j] /= d;
    for (size_t i = 0; i < n; ++i) {
      if (i == k || a[i * n + k] == 0) continue;
      const double f = a[i * n + k];
      for (size_t j = 0; j < n; ++j) a[i * n + j] -= f * a[k * n + j], inv[i * n + j] -= f * inv[k * n + j];
    }
  }
  auto out = std::make_shared<ValueArray>(int32_t(n), int32_t(n));
  for (size_t i = 0; i < n * n; ++i) out->items[i] = std::isfinite(inv[i]) ? Value::Num(inv[i]) : Value::Err(ErrorCode::Num);
  return Value::Arr(std::move(out));
}

// SUMX2MY2, SUMX2PY2 and SUMXMY2: over the pairs where both values are numbers; the arrays must
// have the same number of elements.
template <class F>
Operand PairSum(CallContext& c, F term) {
  const ValueArray& a = c.Array(0);
  const ValueArray& b = c.Array(1);
  if (a.items.size() != b.items.size()) return Err(ErrorCode::NA);
  double s = 0;
  for (size_t i = 0; i < a.items.size(); ++i) {
    if (a.items[i].IsError()) return a.items[i];
    if (b.items[i].IsError()) return b.items[i];
    if (a.items[i].IsNumber() && b.items[i].IsNumber()) s += term(a.items[i].number(), b.items[i].number());
  }
  return Num(s);
}

Operand SumX2MY2(CallContext& c) { return PairSum(c, [](double x, double y) { return x * x - y * y; }); }
Operand SumX2PY2(CallContext& c) { return PairSum(c, [](double x, double y) { return x * x + y * y; }); }
Operand SumXMY2(CallContext& c) { return PairSum(c, [](double x, double y) { return (x - y) * (x - y); }); }

// True when the cell holds a formula that calls one of `ids` (SUBTOTAL, AGGREGATE): such cells are
// left out, so that subtotals inside a range are not counted twice.
bool HoldsSubtotal(const CellStore& store, int32_t row, int32_t col, std::span<const FunctionRegistry::Id> ids) {
  const CellExtra* e = store.Extra(row, col);
  if (!e) return false;
  const FormulaNode* node = e->formula ? e->formula.get() : e->arrayOwner;
  if (!node || !node->formula) return false;
  for (const CompiledCall& call : node->formula->calls)
    if (std::find(ids.begin(), ids.end(), call.id) != ids.end()) return true;
  return false;
}

// What SUBTOTAL and AGGREGATE read: the numbers in row order within each area, the count of
// non-blank cells, and the first error met.
struct Collected {
  std::vector<double> numbers;
  double filled = 0;
  std::optional<ErrorCode> error;
};

// Which hidden rows an aggregate leaves out.
enum class SkipRows { None, Filtered, Hidden };

// Reads the references among the arguments [from, to); cells holding one of `nested` are left
// out, error cells too when `skipErrors`, and the rows `skipRows` says. False when an argument is
// no reference.
bool CollectReferenced(CallContext& c, size_t from, size_t to, std::span<const FunctionRegistry::Id> nested,
                       bool skipErrors, SkipRows skipRows, Collected& out) {
  std::vector<std::pair<CellPos, double>> found;
  for (size_t i = from; i < to; ++i) {
    const Operand& o = c.Raw(i);
    if (!o.IsRef()) return false;
    for (size_t k = 0; k < o.AreaCount(); ++k) {
      const RangeRef& r = o.area(k);
      const Sheet& sheet = *r.sheet;
      const CellStore& store = sheet.store();
      const bool rowsHidden = skipRows != SkipRows::None && !sheet.hiddenRows().empty();
      found.clear();
      store.ForEachStored(r.area, [&](int32_t row, int32_t col) {
        if (rowsHidden && (skipRows == SkipRows::Hidden ? sheet.RowHidden(row) : sheet.RowFiltered(row))) return;
        if (HoldsSubtotal(store, row, col, nested)) return;
        const CellKind kind = store.Kind(row, col);
        if (kind == CellKind::Error) {
          if (skipErrors) return;
          if (!out.error) out.error = ErrorCode(int32_t(store.NumberAt(row, col)));
        } else if (kind == CellKind::Number) found.push_back({{row, col}, store.NumberAt(row, col)});
        if (kind != CellKind::Blank) ++out.filled;
      });
      std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.row != b.first.row ? a.first.row < b.first.row : a.first.col < b.first.col;
      });
      for (const auto& f : found) out.numbers.push_back(f.second);
    }
  }
  return true;
}

// The aggregates of SUBTOTAL's and AGGREGATE's function numbers 1-11.
constexpr AggregateKind kSubtotalKinds[] = {AggregateKind::Average, AggregateKind::Count,  AggregateKind::CountA,
                                            AggregateKind::Max,     AggregateKind::Min,    AggregateKind::Product,
                                            AggregateKind::StDev,   AggregateKind::StDevP, AggregateKind::Sum,
                                            AggregateKind::Var,     AggregateKind::VarP};

// The result of functions 1-11 over what was collected: COUNT and COUNTA count past errors, the
// others give the first one.
Operand SubtotalOf(int fn, const Collected& got) {
  const AggregateKind kind = kSubtotalKinds[fn - 1];
  if (got.error && kind != AggregateKind::Count && kind != AggregateKind::CountA) return Err(*got.error);
  return Aggregate(kind, got.numbers, got.filled);
}

// SUBTOTAL(function, ref, ...): 1-11 leave out rows an autofilter hides, 101-111 every hidden row;
// cells holding SUBTOTAL or AGGREGATE are left out so that nested subtotals are not counted twice.
Operand Subtotal(CallContext& c) {
  const double fnumber = std::trunc(c.Number(0));
  if (!((fnumber >= 1 && fnumber <= 11) || (fnumber >= 101 && fnumber <= 111))) return Err(ErrorCode::Value);
  const int fn = int(fnumber);
  const FunctionRegistry::Id nested[] = {c.app().functions().Lookup(L"SUBTOTAL"), c.app().functions().Lookup(L"AGGREGATE")};
  Collected got;
  if (!CollectReferenced(c, 1, c.ArgCount(), nested, false, fn > 100 ? SkipRows::Hidden : SkipRows::Filtered, got))
    return Err(ErrorCode::Value);
  return SubtotalOf(fn > 100 ? fn - 100 : fn, got);
}

// AGGREGATE(function, options, ref, ...) or AGGREGATE(function, options, array, k). Functions 1-11
// are SUBTOTAL's, 12 MEDIAN, 13 MODE.SNGL, over references only; 14-19 (LARGE, SMALL,
// PERCENTILE.INC, QUARTILE.INC, PERCENTILE.EXC, QUARTILE.EXC) take a reference or an array and k.
// Options 0-3 leave out nested SUBTOTAL and AGGREGATE cells, 2, 3, 6 and 7 error values; the odd
// options leave out hidden rows. COUNT and COUNTA, which never fail on an error, count as their
// functions do.
Operand AggregateFn(CallContext& c) {
  const double fnumber = std::trunc(c.Number(0));
  const double options = c.IsMissing(1) ? 0 : std::trunc(c.Number(1));
  if (fnumber < 1 || fnumber > 19 || options < 0 || options > 7) return Err(ErrorCode::Value);
  const int fn = int(fnumber), option = int(options);
  const bool skipErrors = option == 2 || option == 3 || option == 6 || option == 7;
  const SkipRows skipRows = option % 2 == 1 ? SkipRows::Hidden : SkipRows::None;
  std::vector<FunctionRegistry::Id> nested;
  if (option <= 3) nested = {c.app().functions().Lookup(L"SUBTOTAL"), c.app().functions().Lookup(L"AGGREGATE")};
  Collected got;
  double k = 0;
  if (fn <= 13) {
    if (!CollectReferenced(c, 2, c.ArgCount(), nested, skipErrors, skipRows, got)) return Err(ErrorCode::Value);
  } else {
    if (c.ArgCount() != 4 || c.IsMissing(3)) return Err(ErrorCode::Value);
    // k: a value or a single cell.
    const Operand& kArg = c.Raw(3);
    Value kValue = kArg.value;
    if (kArg.IsRef()) {
      const RangeRef& r = kArg.area(0);
      if (kArg.AreaCount() != 1 || !r.area.IsCell()) return Err(ErrorCode::Value);
      kValue = c.CellValue(r.sheet, r.area.row1, r.area.col1);
    }
    ErrorCode e;
    if (kValue.IsArray() || !CoerceToNumber(kValue, k, e)) return Err(kValue.IsArray() ? ErrorCode::Value : e);
    const Operand& data = c.Raw(2);
    if (data.IsRef()) {
      CollectReferenced(c, 2, 3, nested, skipErrors, skipRows, got);
    } else {
      auto visit = [&](const Value& v) {
        if (v.IsError()) {
          if (!skipErrors && !got.error) got.error = v.error();
        } else if (v.IsNumber()) got.numbers.push_back(v.number());
      };
      if (data.value.IsArray())
        for (const Value& v : data.value.array().items) visit(v);
      else visit(data.value);
    }
  }
  if (fn <= 11) return SubtotalOf(fn, got);
  if (got.error) return Err(*got.error);
  static constexpr stats::OrderKind kOrders[] = {
      stats::OrderKind::Median,        stats::OrderKind::Mode,        stats::OrderKind::Large,
      stats::OrderKind::Small,         stats::OrderKind::PercentileInc, stats::OrderKind::QuartileInc,
      stats::OrderKind::PercentileExc, stats::OrderKind::QuartileExc};
  return stats::OrderStatistic(kOrders[fn - 12], std::move(got.numbers), k);
}

// SUMIFS(sum range, criteria range, criterion, ...).
Operand SumIfs(CallContext& c) {
  if (c.ArgCount() % 2 == 0) return Err(ErrorCode::Value);
  const Operand& target = c.Raw(0);
  std::vector<RangeRef> ranges;
  std::vector<Value> criteria;
  for (size_t i = 1; i + 1 < c.ArgCount(); i += 2) {
    if (c.Raw(i).AreaCount() != 1) return Err(ErrorCode::Value);
    ranges.push_back(c.Raw(i).area(0));
    criteria.push_back(c.Scalar(i + 1));
  }
  if (target.AreaCount() != 1) return Err(ErrorCode::Value);
  const RangeRef& t = target.area(0);
  double sum = 0;
  std::optional<ErrorCode> error;
  const CellStore& store = t.sheet->store();
  const bool ok = ForEachSelected(t, ranges, criteria, [&](int32_t row, int32_t col) {
    const CellKind kind = store.Kind(row, col);
    if (kind == CellKind::Number) sum += store.NumberAt(row, col);
    else if (kind == CellKind::Error && !error) error = ErrorCode(int32_t(store.NumberAt(row, col)));
  });
  if (!ok) return Err(ErrorCode::Value);
  if (error) return Err(*error);
  return Num(sum);
}

}  // namespace

std::span<const BuiltinDef> MathFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"ACOSH", 1, 1, {K::Number}, false, Acosh},
      {L"AGGREGATE", 3, 255, {K::Number, K::Number, K::Raw}, false, AggregateFn, 1, 1u << 2},
      {L"ASINH", 1, 1, {K::Number}, false, Asinh},
      {L"ATANH", 1, 1, {K::Number}, false, Atanh},
      {L"CEILING.MATH", 1, 3, {K::Number}, false, CeilingMath},
      {L"CEILING.PRECISE", 1, 2, {K::Number}, false, CeilingPrecise},
      {L"COSH", 1, 1, {K::Number}, false, Cosh},
      {L"DEGREES", 1, 1, {K::Number}, false, Degrees},
      {L"FACTDOUBLE", 1, 1, {K::Number}, false, FactDouble},
      {L"FLOOR.MATH", 1, 3, {K::Number}, false, FloorMath},
      {L"FLOOR.PRECISE", 1, 2, {K::Number}, false, FloorPrecise},
      {L"GCD", 1, 255, {K::Numbers}, false, GcdFn},
      {L"ISO.CEILING", 1, 2, {K::Number}, false, CeilingPrecise},
      {L"LCM", 1, 255, {K::Numbers}, false, LcmFn},
      {L"MDETERM", 1, 1, {K::NumberArray}, false, MDeterm},
      {L"MINVERSE", 1, 1, {K::NumberArray}, false, MInverse},
      {L"MROUND", 2, 2, {K::Number}, false, MRound},
      {L"MULTINOMIAL", 1, 255, {K::Numbers}, false, Multinomial},
      {L"QUOTIENT", 2, 2, {K::Number}, false, Quotient},
      {L"RADIANS", 1, 1, {K::Number}, false, Radians},
      {L"RANDBETWEEN", 2, 2, {K::Number}, true, RandBetween},
      {L"ROMAN", 1, 2, {K::Number, K::Scalar}, false, Roman},
      {L"SERIESSUM", 4, 4, {K::Number, K::Number, K::Number, K::Numbers}, false, SeriesSum},
      {L"SINH", 1, 1, {K::Number}, false, Sinh},
      {L"SQRTPI", 1, 1, {K::Number}, false, SqrtPi},
      {L"SUBTOTAL", 2, 255, {K::Number, K::Reference}, false, Subtotal},
      {L"SUMIFS", 3, 255, {K::Reference, K::Reference, K::Scalar}, false, SumIfs, 2},
      {L"SUMX2MY2", 2, 2, {K::Array}, false, SumX2MY2},
      {L"SUMX2PY2", 2, 2, {K::Array}, false, SumX2PY2},
      {L"SUMXMY2", 2, 2, {K::Array}, false, SumXMY2},
      {L"TANH", 1, 1, {K::Number}, false, Tanh},
  };
  return table;
}

}  // namespace sheet::builtin
