// Mathematical and trigonometric functions beyond the core set: hyperbolic functions, angle
// conversions, integer arithmetic, matrices, rounding to a multiple, Roman numerals, series, the
// pairwise sums of squares, SUBTOTAL and SUMIFS.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <numeric>

#include "calc/formula_node.h"
#include "functions/aggregate.h"
#include "functions/builtins.h"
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

// True when the cell holds a formula that calls SUBTOTAL: such cells are left out, so that
// subtotals inside a range are not counted twice.
bool HoldsSubtotal(const CellStore& store, int32_t row, int32_t col, FunctionRegistry::Id subtotal) {
  const CellExtra* e = store.Extra(row, col);
  if (!e) return false;
  const FormulaNode* node = e->formula ? e->formula.get() : e->arrayOwner;
  if (!node || !node->formula) return false;
  for (const CompiledCall& call : node->formula->calls)
    if (call.id == subtotal) return true;
  return false;
}

Operand Subtotal(CallContext& c) {
  const int fn = int(std::trunc(c.Number(0)));
  const int base = fn > 100 ? fn - 100 : fn;
  if (base < 1 || base > 11) return Err(ErrorCode::Value);
  static constexpr AggregateKind kKinds[] = {AggregateKind::Average, AggregateKind::Count, AggregateKind::CountA,
                                             AggregateKind::Max,     AggregateKind::Min,   AggregateKind::Product,
                                             AggregateKind::StDev,   AggregateKind::StDevP, AggregateKind::Sum,
                                             AggregateKind::Var,     AggregateKind::VarP};
  const FunctionRegistry::Id subtotal = c.app().functions().Lookup(L"SUBTOTAL");
  std::vector<std::pair<CellPos, double>> found;
  std::vector<double> numbers;
  double filled = 0;
  for (size_t i = 1; i < c.ArgCount(); ++i) {
    const Operand& o = c.Raw(i);
    for (size_t k = 0; k < o.AreaCount(); ++k) {
      const RangeRef& r = o.area(k);
      const CellStore& store = r.sheet->store();
      std::optional<ErrorCode> error;
      found.clear();
      store.ForEachStored(r.area, [&](int32_t row, int32_t col) {
        if (error || HoldsSubtotal(store, row, col, subtotal)) return;
        const CellKind kind = store.Kind(row, col);
        if (kind == CellKind::Error) error = ErrorCode(int32_t(store.NumberAt(row, col)));
        else if (kind == CellKind::Number) found.push_back({{row, col}, store.NumberAt(row, col)});
        if (kind != CellKind::Blank) ++filled;
      });
      if (error) return Err(*error);
      std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.row != b.first.row ? a.first.row < b.first.row : a.first.col < b.first.col;
      });
      for (const auto& f : found) numbers.push_back(f.second);
    }
  }
  return Aggregate(kKinds[base - 1], numbers, filled);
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

std::span<const FunctionSpec> MathFunctions() {
  static const std::vector<FunctionSpec> table = {
      {L"ACOSH", 1, 1, {K::Number}, false, Acosh},
      {L"ASINH", 1, 1, {K::Number}, false, Asinh},
      {L"ATANH", 1, 1, {K::Number}, false, Atanh},
      {L"COSH", 1, 1, {K::Number}, false, Cosh},
      {L"DEGREES", 1, 1, {K::Number}, false, Degrees},
      {L"FACTDOUBLE", 1, 1, {K::Number}, false, FactDouble},
      {L"GCD", 1, 255, {K::Numbers}, false, GcdFn},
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
