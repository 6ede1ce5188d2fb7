// Stack interpreter of compiled formulas, and the one place where arguments are coerced from the
// kinds functions declare (and where scalar functions are lifted element-wise over arrays).
#include "formula/evaluator.h"
#include "formula/external_ref.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "calc/range_results.h"
#include "capi/host_state.h"
#include "functions/builtins.h"
#include "functions/date_serial.h"
#include "model/cell_store.h"
#include "sheet/capi/host.h"
#include "sheet/user_functions.h"
#include "sheet/workbook.h"

namespace sheet {

namespace {

int32_t WrapAround(int64_t v, int32_t size) {
  v %= size;
  if (v < 0) v += size;
  return int32_t(v);
}

// Argument slots per nesting level of calls, reused so that a call allocates nothing once warm.
thread_local std::vector<std::vector<ArgSlot>> tSlotLevels;
thread_local size_t tCallDepth = 0;
thread_local std::vector<Operand> tStack;
// The names being evaluated, innermost last.
thread_local std::vector<const DefinedName*> tNamesRunning;

bool IsScalarKind(ArgKind k) {
  return k == ArgKind::Number || k == ArgKind::Text || k == ArgKind::Boolean || k == ArgKind::Scalar;
}

ArgKind KindOf(const FunctionDef& decl, size_t i) { return decl.KindOf(i); }

Value CellValue(const RangeRef& r, int32_t row, int32_t col) { return r.sheet->store().Get(row, col); }

// Numbers of a reference, SUM style: numbers only; the first error (row by row) is reported.
bool AppendRefNumbers(const RangeRef& r, std::vector<double>& out, ErrorCode& err) {
  bool hasErr = false;
  r.sheet->store().AppendNumbers(r.area, out, hasErr, err);
  return !hasErr;
}

// A scalar as a number: the value coercion, and for a text that is no number, a date or a time in
// the workbook's date system. On a sheet with transition formula evaluation every text counts 0.
bool NumberFromValue(const Value& v, const EvalState& st, double& out, ErrorCode& err) {
  if (v.IsText() && st.sheet && st.sheet->transitionEvaluation()) {
    out = 0;
    return true;
  }
  if (CoerceToNumber(v, out, err)) return true;
  if (!v.IsText()) return false;
  auto serial = ParseDateTimeText(v.text(), st.book && st.book->date1904(), CurrentYear());
  if (!serial) return false;
  out = *serial;
  return true;
}

// Whether an operand is an array with a computed tail (ValueArray).
bool HasArrayTail(const Operand& o) { return !o.IsRef() && o.value.IsArray() && o.value.array().HasTail(); }

// An operand whose array, if any, has every element stored.
Operand WithoutTail(const Operand& o) {
  if (!HasArrayTail(o)) return o;
  return Operand(Value::Arr(ValueArray::Full(o.value.arrayPtr())));
}

// Functions that read arrays handed to them as they are only element by element (`at`) and by
// their shape, or pass them on untouched, so an array with a computed tail reaches them as it is.
bool ReadsTails(const FunctionDef& decl) {
  static constexpr std::wstring_view kNames[] = {L"INDEX", L"MATCH",   L"VLOOKUP", L"HLOOKUP",
                                                 L"ROWS",  L"COLUMNS", L"CHOOSE",  L"u+", L"TRANSPOSE"};
  return std::find(std::begin(kNames), std::end(kNames), decl.name) != std::end(kNames);
}

// A reference's values as an array; with `tail`, a block that runs below the last stored cell of
// its columns keeps the blank rows there as one tail row, and one that runs right of the last
// stored cell of its rows the blank columns there as one tail column (see ValueArray).
std::shared_ptr<const ValueArray> AreaArray(const RangeRef& r, bool tail) {
  const Area& area = r.area;
  const CellStore& store = r.sheet->store();
  int32_t lastRow = area.row1 - 1, lastCol = area.col1 - 1;
  if (tail)
    store.ForEachValued(area, [&](int32_t row, int32_t col) {
      lastRow = std::max(lastRow, row);
      lastCol = std::max(lastCol, col);
    });
  auto a = tail ? ValueArray::WithTail(area.Rows(), area.Cols(), lastRow - area.row1 + 1, lastCol - area.col1 + 1)
                : std::make_shared<ValueArray>(area.Rows(), area.Cols());
  store.ForEachValued(area, [&](int32_t row, int32_t col) {
    a->at(row - area.row1, col - area.col1) = store.Get(row, col);
  });
  return a;
}

// Appends what `take(value, out)` makes of each element of an array to `out`, row by row; the first
// error (row by row) stops it. A tail column or row is taken once and its numbers copied for each
// column or row it stands for.
template <class Take>
bool ForEachArrayRun(const ValueArray& a, std::vector<double>& out, ErrorCode& err, Take&& take) {
  const bool tailed = a.HasTail() && !a.items.empty();
  for (const Value& v : a.items) {
    if (v.IsError()) { err = v.error(); return false; }
    if (!tailed) take(v, out);
  }
  if (!tailed) return true;
  const int32_t storedRows = a.StoredRows(), storedCols = a.StoredCols();
  // What the last row taken gives starts at `row`.
  size_t row = out.size();
  for (int32_t r = 0; r < storedRows; ++r) {
    row = out.size();
    for (int32_t c = 0; c + 1 < storedCols; ++c) take(a.at(r, c), out);
    const size_t tail = out.size();
    take(a.at(r, storedCols - 1), out);
    if (storedCols == a.cols) continue;
    // Copied in place, by index: the reserve keeps the copies from moving what they read.
    const size_t width = out.size() - tail;
    out.reserve(out.size() + width * size_t(a.cols - storedCols));
    for (int32_t k = storedCols; k < a.cols; ++k)
      for (size_t j = 0; j < width; ++j) out.push_back(out[tail + j]);
  }
  if (storedRows == a.rows) return true;
  const std::vector<double> last(out.begin() + std::ptrdiff_t(row), out.end());
  out.reserve(out.size() + last.size() * size_t(a.rows - storedRows));
  for (int32_t r = storedRows; r < a.rows; ++r) out.insert(out.end(), last.begin(), last.end());
  return true;
}

bool Prepare(ArgSlot& s, const FunctionDef& decl, ArgKind kind, const Operand& o, const EvalState& st, ErrorCode& err) {
  s.kind = kind;
  s.missing = o.missing;
  switch (kind) {
    case ArgKind::Number: {
      s.logical = false;
      if (o.missing) { s.number = 0; return true; }
      const Value v = Evaluator::ToScalar(o, st);
      s.logical = v.IsBoolean();
      return NumberFromValue(v, st, s.number, err);
    }
    case ArgKind::Text: {
      if (o.missing) { s.text.clear(); return true; }
      return CoerceToText(Evaluator::ToScalar(o, st), s.text, err);
    }
    case ArgKind::Boolean: {
      if (o.missing) { s.boolean = false; return true; }
      return CoerceToBoolean(Evaluator::ToScalar(o, st), s.boolean, err);
    }
    case ArgKind::Scalar:
      s.scalar = o.missing ? Value() : Evaluator::ToScalar(o, st);
      return true;
    case ArgKind::Numbers: {
      s.numbers.clear();
      if (o.missing) return true;
      if (o.IsRef()) {
        for (size_t i = 0; i < o.AreaCount(); ++i)
          if (!AppendRefNumbers(o.area(i), s.numbers, err)) return false;
        return true;
      }
      if (o.value.IsArray()) {
        return ForEachArrayRun(o.value.array(), s.numbers, err, [&](const Value& v, std::vector<double>& out) {
          if (v.IsNumber()) out.push_back(v.number());
        });
      }
      if (o.value.IsBlank()) return true;
      double d;
      if (!NumberFromValue(o.value, st, d, err)) return false;
      s.numbers.push_back(d);
      return true;
    }
    case ArgKind::NumberArray: {
      NumberMatrix& m = s.matrix;
      m.nonNumeric = 0;
      if (o.IsRef()) {
        if (o.AreaCount() != 1) { err = ErrorCode::Value; return false; }
        const RangeRef& r = o.area(0);
        m.rows = r.area.Rows();
        m.cols = r.area.Cols();
        if (r.area.Count() > int64_t(16) * 1024 * 1024) { err = ErrorCode::Num; return false; }
        // Every element is written by the read: a buffer of the same size is reused as it is.
        m.values.resize(size_t(r.area.Count()));
        bool hasErr = false;
        r.sheet->store().ReadNumbers(r.area, m.values.data(), m.nonNumeric, hasErr, err);
        return !hasErr;
      }
      m.values.clear();
      if (o.value.IsArray()) {
        const ValueArray& a = o.value.array();
        m.rows = a.rows;
        m.cols = a.cols;
        m.values.reserve(size_t(a.rows) * size_t(a.cols));
        if (!ForEachArrayRun(a, m.values, err, [&](const Value& v, std::vector<double>& out) {
              out.push_back(v.IsNumber() ? v.number() : 0);
              if (!v.IsNumber()) ++m.nonNumeric;
            }))
          return false;
        // A tail's non-numbers count once more for each further row or column it stands for.
        if (a.HasTail())
          for (int32_t r = 0; r < a.StoredRows(); ++r)
            for (int32_t c = 0; c < a.StoredCols(); ++c)
              if (!a.at(r, c).IsNumber()) m.nonNumeric += size_t(a.Repeats(r, c) - 1);
        return true;
      }
      if (o.value.IsError()) { err = o.value.error(); return false; }
      m.rows = m.cols = 1;
      if (o.value.IsNumber()) m.values.push_back(o.value.number());
      else { m.values.push_back(0); ++m.nonNumeric; }
      return true;
    }
    case ArgKind::Array: {
      if (o.missing) { s.array = std::make_shared<ValueArray>(1, 1); return true; }
      s.array = ValueArray::Full(Evaluator::ToArray(o, err));
      return s.array != nullptr;
    }
    case ArgKind::Reference:
      if (!o.IsRef()) { err = ErrorCode::Value; return false; }
      s.raw = o;
      return true;
    case ArgKind::Raw:
      // Only an array with a computed tail asks whether the function reads it as it is.
      s.raw = HasArrayTail(o) && !ReadsTails(decl) ? WithoutTail(o) : o;
      return true;
  }
  return true;
}

// A number constant, or a single cell holding a number: its number, read where it is stored.
bool PlainNumber(const Operand& o, double& x) {
  if (!o.IsRef()) {
    if (!o.value.IsNumber()) return false;
    x = o.value.number();
    return true;
  }
  if (o.AreaCount() != 1) return false;
  const RangeRef& r = o.area(0);
  if (!r.sheet || !r.area.IsCell()) return false;
  const CellStore& store = r.sheet->store();
  if (store.Kind(r.area.row1, r.area.col1) != CellKind::Number) return false;
  x = store.NumberAt(r.area.row1, r.area.col1);
  return true;
}

// SUMPRODUCT of two blocks of numbers of one shape, multiplied where the cells are stored rather
// than each copied into an array first: what SUMPRODUCT computes of them, in the same order.
bool SumProductOfCells(std::span<const Operand> args, Operand& out) {
  if (args.size() != 2 || !args[0].IsRef() || !args[1].IsRef() || args[0].AreaCount() != 1 || args[1].AreaCount() != 1)
    return false;
  const RangeRef& a = args[0].area(0);
  const RangeRef& b = args[1].area(0);
  double sum = 0;
  if (!a.sheet || !b.sheet || !a.sheet->store().DotNumbers(a.area, b.sheet->store(), b.area, sum)) return false;
  out = builtin::Num(sum);
  return true;
}

// The first error value of each block of a SUMPRODUCT, row by row, where its cells are stored.
ErrorCode FirstErrorOfBlock(const RangeRef& r, bool& found) {
  const CellStore& store = r.sheet->store();
  const Area& a = r.area;
  ErrorCode first = ErrorCode::Value;
  found = false;
  const int32_t rows = std::min(a.Rows(), store.TileRowsEnd(a) - a.row1);
  for (int32_t i = 0; i < rows && !found; ++i)
    for (int32_t c = a.col1; c <= a.col2; ++c)
      if (store.Kind(a.row1 + i, c) == CellKind::Error) {
        first = store.Get(a.row1 + i, c).error();
        found = true;
        break;
      }
  return first;
}

// SUMPRODUCT of blocks that are plain references, any number of them and of any size, read where
// the cells are stored rather than each copied into an array: the products in argument order, a
// cell that holds no number a 0, summed row by row, as SUMPRODUCT computes them. Below the last
// band of stored cells of every block each product is 0, which leaves the sum as it is, so whole
// columns cost the rows in use. An error value is the result, the first block's first one (row by
// row), before the shapes are compared; blocks of different shapes are #VALUE!.
bool SumProductOfAreas(std::span<const Operand> args, Operand& out) {
  if (args.empty()) return false;
  for (const Operand& o : args)
    if (!o.IsRef() || o.AreaCount() != 1 || !o.area(0).sheet) return false;
  const Area& shape = args[0].area(0).area;
  const bool sameShape = std::all_of(args.begin(), args.end(), [&](const Operand& o) {
    return o.area(0).area.Rows() == shape.Rows() && o.area(0).area.Cols() == shape.Cols();
  });
  if (!sameShape) {
    for (const Operand& o : args) {
      bool found = false;
      const ErrorCode e = FirstErrorOfBlock(o.area(0), found);
      if (found) {
        out = builtin::Err(e);
        return true;
      }
    }
    out = builtin::Err(ErrorCode::Value);
    return true;
  }
  constexpr int32_t kSide = CellStore::kSide, kMask = CellStore::kMask;
  static constexpr std::array<uint8_t, kSide> kBlank{};
  static constexpr std::array<double, kSide> kZero{};
  const size_t n = args.size();
  int32_t rows = 0;
  for (const Operand& o : args)
    rows = std::max(rows, std::min(shape.Rows(), o.area(0).sheet->store().TileRowsEnd(o.area(0).area) - o.area(0).area.row1));
  std::vector<const uint8_t*> kinds(n);
  std::vector<const double*> numbers(n);
  std::vector<int8_t> errorFound(n, 0);
  std::vector<ErrorCode> firstError(n, ErrorCode::Value);
  static_assert(uint8_t(CellKind::Blank) == 0 && uint8_t(CellKind::Number) == 1);
  double s = 0;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < shape.Cols();) {
      // A run of columns that stays within one tile of every block.
      int32_t run = shape.Cols() - j;
      for (const Operand& o : args) run = std::min(run, kSide - ((o.area(0).area.col1 + j) & kMask));
      bool plain = true;
      for (size_t b = 0; b < n; ++b) {
        const RangeRef& r = args[b].area(0);
        const int32_t row = r.area.row1 + i, col = r.area.col1 + j;
        const CellStore::Tile* t = r.sheet->store().FindTile(row, col);
        const size_t slot = CellStore::Slot(row, col);
        kinds[b] = t ? &t->kind[slot] : kBlank.data();
        numbers[b] = t ? &t->num[slot] : kZero.data();
        for (int32_t k = 0; k < run; ++k) {
          if (kinds[b][k] <= uint8_t(CellKind::Number)) continue;
          plain = false;
          if (kinds[b][k] == uint8_t(CellKind::Error) && !errorFound[b]) {
            errorFound[b] = 1;
            firstError[b] = r.sheet->store().Get(row, col + k).error();
          }
        }
      }
      for (int32_t k = 0; k < run; ++k) {
        double p = 1;
        for (size_t b = 0; b < n; ++b) {
          // Blank cells keep the number 0; text and truth values count as 0.
          const double x = plain || kinds[b][k] <= uint8_t(CellKind::Number) ? numbers[b][k] : 0.0;
          p = b == 0 ? x : p * x;
        }
        s += p;
      }
      j += run;
    }
  for (size_t b = 0; b < n; ++b)
    if (errorFound[b]) {
      out = builtin::Err(firstError[b]);
      return true;
    }
  out = builtin::Num(s);
  return true;
}

// SUM or SUMPRODUCT of arrays of which one at least has a computed tail (ValueArray), computed as
// the functions compute them, element by element and row by row, without taking the arrays' every
// element first: each row of the tails gives the same terms, added once per row they stand for.
// `product`: SUMPRODUCT, else SUM.
bool SumOfTailedArrays(bool product, std::span<const Operand> args, Operand& out) {
  if (args.empty()) return false;
  bool tailed = false;
  for (const Operand& o : args) {
    if (o.IsRef() || o.missing || !o.value.IsArray()) return false;
    tailed = tailed || o.value.array().HasTail();
  }
  if (!tailed) return false;
  // The first error, argument by argument and row by row, as their preparation finds it.
  for (const Operand& o : args)
    for (const Value& v : o.value.array().items)
      if (v.IsError()) {
        out = builtin::Err(v.error());
        return true;
      }
  const ValueArray& first = args[0].value.array();
  for (const Operand& o : args)
    if (product && (o.value.array().rows != first.rows || o.value.array().cols != first.cols)) {
      out = builtin::Err(ErrorCode::Value);
      return true;
    }
  auto number = [](const Value& v) { return v.IsNumber() ? v.number() : 0.0; };
  double s = 0;
  std::vector<double> terms;
  // Adds the terms of row r of `cols` columns (`count` times when it stands for as many rows);
  // from column `sameCol` on every term is the one of that column.
  auto addRow = [&](const auto& termOf, int32_t r, int32_t cols, int32_t sameCol, int32_t count) {
    terms.clear();
    const int32_t computed = std::min(cols, sameCol + 1);
    for (int32_t c = 0; c < computed; ++c) terms.push_back(termOf(r, c));
    if (std::all_of(terms.begin(), terms.end(), [](double t) { return t == 0; })) return;  // adds nothing
    for (int32_t k = 0; k < count; ++k) {
      for (double t : terms) s += t;
      for (int32_t c = computed; c < cols; ++c) s += terms.back();
    }
  };
  auto denseRows = [](const ValueArray& a) { return std::min(a.rows, a.tailRow); };
  auto denseCols = [](const ValueArray& a) { return std::min(a.cols, a.tailCol); };
  if (product) {
    auto termOf = [&](int32_t r, int32_t c) {
      double p = number(first.at(r, c));
      for (size_t i = 1; i < args.size(); ++i) p *= number(args[i].value.array().at(r, c));
      return p;
    };
    int32_t same = 0, sameCol = 0;
    for (const Operand& o : args) {
      same = std::max(same, denseRows(o.value.array()));
      sameCol = std::max(sameCol, denseCols(o.value.array()));
    }
    for (int32_t r = 0; r < std::min(same, first.rows); ++r) addRow(termOf, r, first.cols, sameCol, 1);
    if (same < first.rows) addRow(termOf, same, first.cols, sameCol, first.rows - same);
  } else {
    for (const Operand& o : args) {
      const ValueArray& a = o.value.array();
      auto termOf = [&](int32_t r, int32_t c) { return number(a.at(r, c)); };
      const int32_t dense = denseRows(a);
      for (int32_t r = 0; r < dense; ++r) addRow(termOf, r, a.cols, denseCols(a), 1);
      if (dense < a.rows) addRow(termOf, dense, a.cols, denseCols(a), a.rows - dense);
    }
  }
  out = builtin::Num(s);
  return true;
}

// The arithmetic operators on two plain numbers, computed as their functions compute them but
// without preparing arguments: the bulk of a model's formulas; and SUMPRODUCT of two blocks of
// numbers. False for anything else.
bool ArithmeticOnNumbers(const FunctionDef& decl, std::span<const Operand> args, Operand& out) {
  if (decl.name.size() != 1) {
    if (decl.name == L"SUMPRODUCT")
      return SumProductOfCells(args, out) || SumProductOfAreas(args, out) || SumOfTailedArrays(true, args, out);
    return decl.name == L"SUM" && SumOfTailedArrays(false, args, out);
  }
  if (args.size() != 2) return false;
  const wchar_t op = decl.name[0];
  if (op != L'+' && op != L'-' && op != L'*' && op != L'/' && op != L'^') return false;
  double a = 0, b = 0;
  if (!PlainNumber(args[0], a) || !PlainNumber(args[1], b)) return false;
  switch (op) {
    case L'+': out = builtin::Num(a + b); break;
    case L'-': out = builtin::Num(a - b); break;
    case L'*': out = builtin::Num(a * b); break;
    case L'/': out = b == 0 ? builtin::Err(ErrorCode::Div0) : builtin::Num(a / b); break;
    default: out = builtin::PowNumbers(a, b); break;
  }
  return true;
}

Operand CallDirect(const FunctionDef& decl, std::span<const Operand> args, EvalState& st) {
  size_t level = tCallDepth++;
  struct Guard { ~Guard() { --tCallDepth; } } guard;
  if (tSlotLevels.size() <= level) tSlotLevels.resize(level + 1);
  // Take the level's slots out while calling, so a re-entrant call cannot resize them under us.
  std::vector<ArgSlot> slots = std::move(tSlotLevels[level]);
  if (slots.size() < args.size()) slots.resize(args.size());
  Operand result;
  bool ok = true;
  for (size_t i = 0; i < args.size() && ok; ++i) {
    ErrorCode err = ErrorCode::Value;
    if (!Prepare(slots[i], decl, KindOf(decl, i), args[i], st, err)) {
      result = Operand(Value::Err(err));
      ok = false;
    }
  }
  if (ok) {
    CallContext ctx(st, std::span<ArgSlot>(slots.data(), args.size()));
    try {
      result = decl.impl(ctx);
    } catch (...) {
      result = Operand(Value::Err(ErrorCode::Value));
    }
  }
  if (tSlotLevels.size() <= level) tSlotLevels.resize(level + 1);
  tSlotLevels[level] = std::move(slots);
  return result;
}

Operand CallDefinedFunction(const FunctionDef& decl, std::span<const Operand> args, EvalState& st) {
  int32_t rows = 0, cols = 0;
  bool lift = false;
  auto lifted = [&](const Operand& o) {
    return (!o.IsRef() && o.value.IsArray()) || (o.IsRef() && st.arrayMode && o.AreaCount() == 1 && !o.area(0).area.IsCell());
  };
  for (size_t i = 0; i < args.size(); ++i) {
    if (!IsScalarKind(KindOf(decl, i))) continue;
    const Operand& o = args[i];
    if (!lifted(o)) continue;
    lift = true;
    rows = std::max(rows, o.IsRef() ? o.area(0).area.Rows() : o.value.array().rows);
    cols = std::max(cols, o.IsRef() ? o.area(0).area.Cols() : o.value.array().cols);
  }
  if (!lift) {
    if (!st.results) return CallDirect(decl, args, st);
    if (const Operand* kept = st.results->Find(decl, args)) return *kept;
    std::optional<RangeResults::Entry> entry = RangeResults::Candidate(decl, args);
    Operand result = CallDirect(decl, args, st);
    if (entry) st.results->Keep(std::move(*entry), result);
    return result;
  }
  if (int64_t(rows) * cols > kMaxArrayCells) return Value::Err(ErrorCode::Num);
  std::vector<std::shared_ptr<const ValueArray>> arrays(args.size());
  // From row `same` on every row of the result is computed from the same elements (the arrays'
  // tails, their single rows, or #N/A past a shorter array's end): it is computed once; and so is
  // every column from `sameCol` on.
  int32_t same = 0, sameCol = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!IsScalarKind(KindOf(decl, i)) || !lifted(args[i])) continue;
    const Operand& o = args[i];
    arrays[i] = o.IsRef() ? AreaArray(o.area(0), true) : o.value.arrayPtr();
    const ValueArray& a = *arrays[i];
    same = std::max(same, a.rows == 1 ? 0 : a.rows < rows ? a.rows : std::min(a.tailRow, a.rows));
    sameCol = std::max(sameCol, a.cols == 1 ? 0 : a.cols < cols ? a.cols : std::min(a.tailCol, a.cols));
  }
  auto out = ValueArray::WithTail(rows, cols, same, sameCol);
  const int32_t computed = out->StoredRows(), computedCols = out->StoredCols();
  std::vector<Operand> elem(args.begin(), args.end());
  for (int32_t r = 0; r < computed; ++r)
    for (int32_t c = 0; c < computedCols; ++c) {
      for (size_t i = 0; i < args.size(); ++i) {
        const auto& a = arrays[i];
        if (!a) continue;
        int32_t rr = a->rows == 1 ? 0 : r, cc = a->cols == 1 ? 0 : c;
        elem[i] = Operand(rr < a->rows && cc < a->cols ? a->at(rr, cc) : Value::Err(ErrorCode::NA));
      }
      Operand res = CallDirect(decl, elem, st);
      out->at(r, c) = Evaluator::ToScalar(res, st);
    }
  return Value::Arr(std::move(out));
}

Operand RangeOp(const Operand& a, const Operand& b) {
  if (!a.IsRef() || !b.IsRef()) return Value::Err(ErrorCode::Value);
  Sheet* s = a.area(0).sheet;
  Area box = a.area(0).area;
  for (const Operand* o : {&a, &b})
    for (size_t i = 0; i < o->AreaCount(); ++i) {
      if (o->area(i).sheet != s) return Value::Err(ErrorCode::Value);
      const Area& x = o->area(i).area;
      box.row1 = std::min(box.row1, x.row1);
      box.col1 = std::min(box.col1, x.col1);
      box.row2 = std::max(box.row2, x.row2);
      box.col2 = std::max(box.col2, x.col2);
    }
  return Operand::Ref(s, box);
}

Operand IntersectOp(const Operand& a, const Operand& b) {
  if (!a.IsRef() || !b.IsRef()) return Value::Err(ErrorCode::Value);
  Operand out;
  for (size_t i = 0; i < a.AreaCount(); ++i)
    for (size_t j = 0; j < b.AreaCount(); ++j) {
      if (a.area(i).sheet != b.area(j).sheet) continue;
      Area x;
      if (Intersect(a.area(i).area, b.area(j).area, x)) out.AddArea({a.area(i).sheet, x});
    }
  if (!out.IsRef()) return Value::Err(ErrorCode::Null);
  return out;
}

}  // namespace

Operand Operand::Refs(std::span<const RangeRef> areas) {
  Operand o;
  for (const auto& r : areas) o.AddArea(r);
  return o;
}

void Operand::AddArea(const RangeRef& r) {
  if (count_ == 0) first_ = r;
  else more_.push_back(r);
  ++count_;
}

CellPos CallContext::Caller() const { return state_.cell; }
Sheet* CallContext::CallerSheet() const { return state_.sheet; }
Application& CallContext::app() const { return *state_.app; }
bool CallContext::InArrayFormula() const { return state_.arrayMode; }
bool CallContext::Date1904() const { return state_.book && state_.book->date1904(); }
Workbook* CallContext::Book() const { return state_.book; }
double CallContext::Random() const {
  return std::uniform_real_distribution<double>(0.0, 1.0)(state_.app->random());
}
bool CallContext::BreakPressed() const {
  // Only a host that offers the C API has a break key; a bare application is never broken into.
  return capi::host::FindState(*state_.app) != nullptr && capi::BreakPending(*state_.app);
}
Value CallContext::CellValue(Sheet* sheet, int32_t row, int32_t col) const {
  if (!sheet || row < 0 || col < 0 || row >= kMaxRows || col >= kMaxCols) return Value::Err(ErrorCode::Ref);
  return sheet->store().Get(row, col);
}

RangeRef Evaluator::Resolve(const CompiledRef& r, const EvalState& st) {
  RangeRef out;
  out.sheet = r.sheet ? r.sheet : st.sheet;
  Area a = r.ref.area;
  if (st.delta.row != 0) {
    if (!r.ref.row1Abs) a.row1 = WrapAround(int64_t(a.row1) + st.delta.row, kMaxRows);
    if (!r.ref.row2Abs) a.row2 = WrapAround(int64_t(a.row2) + st.delta.row, kMaxRows);
  }
  if (st.delta.col != 0) {
    if (!r.ref.col1Abs) a.col1 = WrapAround(int64_t(a.col1) + st.delta.col, kMaxCols);
    if (!r.ref.col2Abs) a.col2 = WrapAround(int64_t(a.col2) + st.delta.col, kMaxCols);
  }
  if (a.row1 > a.row2) std::swap(a.row1, a.row2);
  if (a.col1 > a.col2) std::swap(a.col1, a.col2);
  out.area = a;
  return out;
}

std::vector<RangeRef> Evaluator::ResolveSheets(const CompiledRef& r, const EvalState& st) {
  std::vector<RangeRef> out;
  const RangeRef first = Resolve(r, st);
  if (!r.lastSheet) {
    out.push_back(first);
    return out;
  }
  Workbook& book = first.sheet->workbook();
  for (size_t i = size_t(first.sheet->index()); i <= size_t(r.lastSheet->index()) && i < book.SheetCount(); ++i)
    if (book.sheet(i).type() == SheetType::Worksheet) out.push_back({&book.sheet(i), first.area});
  return out;
}

Value Evaluator::ToScalar(const Operand& o, const EvalState& st) {
  if (!o.IsRef()) {
    if (o.value.IsArray()) {
      const ValueArray& a = o.value.array();
      return a.items.empty() ? Value::Err(ErrorCode::Value) : a.at(0, 0);
    }
    return o.value;
  }
  if (o.AreaCount() != 1) return Value::Err(ErrorCode::Value);
  const RangeRef& r = o.area(0);
  const Area& a = r.area;
  if (a.IsCell()) return CellValue(r, a.row1, a.col1);
  if (a.Cols() == 1 && st.cell.row >= a.row1 && st.cell.row <= a.row2) return CellValue(r, st.cell.row, a.col1);
  if (a.Rows() == 1 && st.cell.col >= a.col1 && st.cell.col <= a.col2) return CellValue(r, a.row1, st.cell.col);
  return Value::Err(ErrorCode::Value);
}

std::shared_ptr<const ValueArray> Evaluator::ToArray(const Operand& o, ErrorCode& err, bool tails) {
  if (!o.IsRef()) {
    if (o.value.IsArray()) return o.value.arrayPtr();
    auto a = std::make_shared<ValueArray>(1, 1);
    a->at(0, 0) = o.value;
    return a;
  }
  if (o.AreaCount() != 1) { err = ErrorCode::Value; return nullptr; }
  const RangeRef& r = o.area(0);
  if (r.area.Count() > kMaxArrayCells) { err = ErrorCode::Num; return nullptr; }
  return AreaArray(r, tails);
}

Value Evaluator::ToCellValue(const Operand& o, const EvalState& st) {
  Value v = ToScalar(o, st);
  if (v.IsBlank()) return Value::Num(0);
  return v;
}

Operand Evaluator::CallFunction(const FunctionDef& decl, std::span<const Operand> args, EvalState& st) {
  return WithoutTail(CallDefinedFunction(decl, args, st));
}

Operand Evaluator::Run(const Formula& f, EvalState& st) {
  CellPos savedDelta = st.delta;
  st.delta = {st.cell.row - f.base.row, st.cell.col - f.base.col};
  // The thread's stack, found once: every push and pop of the run goes through this reference.
  std::vector<Operand>& stack = tStack;
  const size_t base = stack.size();
  struct Restore {
    std::vector<Operand>& stack;
    size_t base;
    EvalState& st;
    CellPos delta;
    bool arrayMode;
    ~Restore() {
      stack.resize(base);
      st.delta = delta;
      st.arrayMode = arrayMode;
    }
  } restore{stack, base, st, savedDelta, st.arrayMode};
  // Array contexts nest in balanced pairs; leaving the outermost one gives back the formula's mode.
  int contextDepth = 0;

  FunctionRegistry& reg = st.app->functions();
  for (const Instr& in : f.code) {
    switch (in.op) {
      case Op::Const: stack.emplace_back(f.constants[in.index]); break;
      case Op::Ref: {
        const CompiledRef& r = f.refs[in.index];
        if (r.externalBook >= 0 && f.book && size_t(r.externalBook) < f.book->ExternalBooks().size())
          stack.emplace_back(ExternalAreaValue(f.book->ExternalBooks()[size_t(r.externalBook)], r.externalSheet, r.ref.area));
        else if (r.invalid || (!r.sheet && !st.sheet)) stack.emplace_back(Value::Err(ErrorCode::Ref));
        else if (r.lastSheet) {
          stack.push_back(Operand::Refs(ResolveSheets(r, st)));
        } else {
          RangeRef rr = Resolve(r, st);
          stack.push_back(Operand::Ref(rr.sheet, rr.area));
        }
        break;
      }
      case Op::Name: {
        const CompiledName& n = f.names[in.index];
        if (n.deleted) { stack.emplace_back(Value::Err(ErrorCode::Ref)); break; }
        if (n.externalBook >= 0 && f.book && size_t(n.externalBook) < f.book->ExternalBooks().size()) {
          const ExternalBook& xb = f.book->ExternalBooks()[size_t(n.externalBook)];
          const ExternalBook::Name* xn = xb.FindName(n.key, n.externalSheet);
          stack.emplace_back(xn ? ExternalNameValue(xb, *xn) : Value::Err(ErrorCode::Ref));
          break;
        }
        DefinedName* dn = nullptr;
        if (n.qualified) dn = n.scope ? n.scope->workbook().FindName(n.key, n.scope) : nullptr;
        else if (st.book) dn = st.book->ResolveName(n.key, st.sheet);
        if (!dn && n.qualified && n.scope) dn = n.scope->workbook().FindName(n.key, nullptr);
        if (!dn || !dn->formula_) { stack.emplace_back(Value::Err(ErrorCode::Name)); break; }
        // A name that uses itself (directly or through others) would only repeat the same work
        // down to the depth limit, which a few such uses make exponential: it is #REF! at once.
        if (st.depth >= kMaxNameDepth ||
            std::find(tNamesRunning.begin(), tNamesRunning.end(), dn) != tNamesRunning.end()) {
          stack.emplace_back(Value::Err(ErrorCode::Ref));
          break;
        }
        // A name's formula is computed as an array formula is, wherever it is used: NetProfit =
        // B5:D5-B6:D6 is the row of differences.
        EvalState inner = st;
        inner.depth = st.depth + 1;
        inner.keepTails = true;
        inner.book = &dn->workbook();
        inner.arrayMode = true;
        tNamesRunning.push_back(dn);
        struct Pop { ~Pop() { tNamesRunning.pop_back(); } } pop;
        Operand r = Run(*dn->formula_, inner);
        st.volatileCall = st.volatileCall || inner.volatileCall;
        stack.push_back(std::move(r));
        break;
      }
      case Op::Missing: {
        Operand m;
        m.missing = true;
        stack.push_back(std::move(m));
        break;
      }
      case Op::Call: {
        const CompiledCall& c = f.calls[in.index];
        const FunctionDef* decl = reg.Get(c.id);
        if (!decl) {
          // Registered after the formula was entered, or removed since.
          decl = reg.Find(c.name);
        }
        size_t first = stack.size() - in.argc;
        const std::span<const Operand> args(stack.data() + first, in.argc);
        Operand r;
        if (decl) {
          if (!ArithmeticOnNumbers(*decl, args, r)) r = CallDefinedFunction(*decl, args, st);
        } else {
          // A name no worksheet function has: a function of the workbook's own code, else #NAME?.
          UserFunctionResolver* user = st.app && st.book ? GetUserFunctionResolver(*st.app) : nullptr;
          bool isVolatile = false;
          if (user && user->Find(*st.book, c.name, isVolatile)) {
            st.volatileCall = st.volatileCall || isVolatile;
            std::vector<Operand> full;
            full.reserve(args.size());
            for (const Operand& o : args) full.push_back(WithoutTail(o));
            r = user->Call(*st.book, c.name, full);
          } else {
            r = Operand(Value::Err(ErrorCode::Name));
          }
        }
        stack.resize(first);
        stack.push_back(std::move(r));
        break;
      }
      case Op::Range:
      case Op::Intersect: {
        size_t first = stack.size() - 2;
        const Operand& a = stack[first];
        const Operand& b = stack[first + 1];
        Operand r;
        if (!a.IsRef() && a.value.IsError()) r = a;
        else if (!b.IsRef() && b.value.IsError()) r = b;
        else r = in.op == Op::Range ? RangeOp(a, b) : IntersectOp(a, b);
        stack.resize(first);
        stack.push_back(std::move(r));
        break;
      }
      case Op::ArrayContext:
        ++contextDepth;
        st.arrayMode = true;
        break;
      case Op::EndArrayContext:
        if (--contextDepth == 0) st.arrayMode = restore.arrayMode;
        break;
      case Op::Union: {
        size_t first = stack.size() - in.argc;
        Operand r;
        for (size_t i = first; i < stack.size(); ++i) {
          const Operand& o = stack[i];
          if (!o.IsRef()) {
            r = o.value.IsError() ? o : Operand(Value::Err(ErrorCode::Value));
            break;
          }
          for (size_t k = 0; k < o.AreaCount(); ++k) r.AddArea(o.area(k));
        }
        stack.resize(first);
        stack.push_back(std::move(r));
        break;
      }
    }
  }
  if (stack.size() != base + 1) return Value::Err(ErrorCode::Value);
  // Nothing a run calls changes st.keepTails: it is the caller's.
  return st.keepTails ? std::move(stack.back()) : WithoutTail(stack.back());
}

}  // namespace sheet
