// Argument reading and sample moments shared by the statistical, distribution and regression
// functions.
#include "functions/statistics.h"

#include <climits>

#include "formula/evaluator.h"
#include "functions/date_serial.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet::stats {

namespace {

// A value inside a reference or array under the "A" rule; false for a value left out.
bool AValue(const Value& v, double& out) {
  switch (v.type()) {
    case Value::Type::Number: out = v.number(); return true;
    case Value::Type::Boolean: out = v.boolean() ? 1 : 0; return true;
    case Value::Type::Text: out = 0; return true;
    // Errors land here along with blanks, so a caller must test for an error first or it would
    // vanish from the sample.
    default: return false;
  }
}

}  // namespace

// Numbers are appended to `out` as they are read, so after an error it may already hold part of
// the sample and should not be used.
std::optional<ErrorCode> CollectA(const CallContext& c, size_t from, size_t to, std::vector<double>& out) {
  for (size_t i = from; i < to && i < c.ArgCount(); ++i) {
    const Operand& o = c.Raw(i);
    if (o.missing) continue;
    if (o.IsRef()) {
      for (size_t k = 0; k < o.AreaCount(); ++k) {
        const RangeRef& r = o.area(k);
        const CellStore& store = r.sheet->store();
        // The first error row by row, whatever order the store visits its cells in.
        int32_t errRow = INT32_MAX, errCol = INT32_MAX;
        ErrorCode err = ErrorCode::Value;
        store.ForEachStored(r.area, [&](int32_t row, int32_t col) {
          switch (store.Kind(row, col)) {
            case CellKind::Number:
            case CellKind::Boolean: out.push_back(store.NumberAt(row, col)); break;
            case CellKind::Text: out.push_back(0); break;
            case CellKind::Error:
              // Errors at row 1, column 0 and at row 0, column 1 give the second one, as the lower
              // row wins before the column is compared.
              if (row < errRow || (row == errRow && col < errCol)) {
                errRow = row, errCol = col;
                err = ErrorCode(int32_t(store.NumberAt(row, col)));
              }
              break;
            case CellKind::Blank: break;
          }
        });
        // The test waits until the whole area is visited, because a later visit may still bring an
        // earlier error. Areas are finished in turn, so an error in the first area hides those in
        // the next.
        if (errRow != INT32_MAX) return err;
      }
      continue;
    }
    if (o.value.IsArray()) {
      for (const Value& v : o.value.array().items) {
        if (v.IsError()) return v.error();
        double d;
        if (AValue(v, d)) out.push_back(d);
      }
      continue;
    }
    if (o.value.IsBlank()) continue;
    // Typed directly: coerced as any number argument is, date and time texts included.
    double d;
    ErrorCode err = ErrorCode::Value;
    // Only a text gets the second reading as a date or time. When that fails as well, the error of
    // the first attempt is the one returned.
    if (!CoerceToNumber(o.value, d, err)) {
      if (!o.value.IsText()) return err;
      const auto serial = ParseDateTimeText(o.value.text(), c.Date1904(), CurrentYear());
      if (!serial) return err;
      d = *serial;
    }
    out.push_back(d);
  }
  return std::nullopt;
}

std::optional<ErrorCode> FirstError(const ValueArray& a) {
  for (const Value& v : a.items)
    if (v.IsError()) return v.error();
  return std::nullopt;
}

// Logical values and texts are dropped here, not counted as 1 or 0 as in CollectA. Errors are
// dropped too, so a caller that must report them runs FirstError on the array.
std::vector<double> NumbersOf(const ValueArray& a) {
  std::vector<double> out;
  for (const Value& v : a.items)
    if (v.IsNumber()) out.push_back(v.number());
  return out;
}

std::optional<ErrorCode> CollectPairs(const ValueArray& y, const ValueArray& x, std::vector<double>& ys,
                                      std::vector<double>& xs) {
  // Errors are looked for before the sizes are compared, so an error value wins over #N/A. Only
  // the number of items must agree, not the shape, and a position missing a number on either side
  // is left out of both lists, which keeps them in step.
  if (auto e = FirstError(y)) return e;
  if (auto e = FirstError(x)) return e;
  if (y.items.size() != x.items.size()) return ErrorCode::NA;
  for (size_t i = 0; i < y.items.size(); ++i)
    if (y.items[i].IsNumber() && x.items[i].IsNumber()) {
      ys.push_back(y.items[i].number());
      xs.push_back(x.items[i].number());
    }
  return std::nullopt;
}

namespace {

// The first error of an area, counting its cells row by row.
std::optional<ErrorCode> FirstErrorInRange(const RangeRef& r) {
  const CellStore& store = r.sheet->store();
  int64_t first = INT64_MAX;
  ErrorCode err = ErrorCode::Value;
  store.ForEachStored(r.area, [&](int32_t row, int32_t col) {
    // The row-by-row position makes the choice independent of the store's visiting order: in an
    // area three columns wide, the cell two rows down and one across is 2 * 3 + 1 = 7. The product
    // is taken in 64 bits because a large area can hold more cells than 32 bits count.
    const int64_t i = int64_t(row - r.area.row1) * r.area.Cols() + (col - r.area.col1);
    if (i < first && store.Kind(row, col) == CellKind::Error) {
      first = i;
      err = ErrorCode(int32_t(store.NumberAt(row, col)));
    }
  });
  if (first == INT64_MAX) return std::nullopt;
  return err;
}

}  // namespace

std::optional<ErrorCode> ReadPairs(const Operand& y, const Operand& x, std::vector<double>& ys,
                                   std::vector<double>& xs) {
  if (!(y.IsRef() && x.IsRef() && y.AreaCount() == 1 && x.AreaCount() == 1)) {
    ErrorCode err = ErrorCode::Value;
    auto ya = Evaluator::ToArray(y, err);
    if (!ya) return err;
    auto xa = Evaluator::ToArray(x, err);
    if (!xa) return err;
    return CollectPairs(*ya, *xa, ys, xs);
  }
  const RangeRef& yr = y.area(0);
  const RangeRef& xr = x.area(0);
  // Both areas are scanned for errors up front because the loop below visits only the stored cells
  // of y; an error in x opposite a blank in y would otherwise be missed.
  if (auto e = FirstErrorInRange(yr)) return e;
  if (auto e = FirstErrorInRange(xr)) return e;
  // Equal counts also keep the position worked out below inside the area of x.
  if (yr.area.Count() != xr.area.Count()) return ErrorCode::NA;
  // The same position counting row by row: a column pairs with a row of the same length.
  const CellStore& yStore = yr.sheet->store();
  const CellStore& xStore = xr.sheet->store();
  const int32_t yCols = yr.area.Cols(), xCols = xr.area.Cols();
  yStore.ForEachStored(yr.area, [&](int32_t row, int32_t col) {
    if (yStore.Kind(row, col) != CellKind::Number) return;
    const int64_t i = int64_t(row - yr.area.row1) * yCols + (col - yr.area.col1);
    // With y a column of six cells and x two rows of three, the fifth cell of y has i = 4 and
    // pairs with row 4 / 3 = 1, column 4 % 3 = 1 of x. Pairs come out in the order the store
    // visits y.
    const int32_t xRow = xr.area.row1 + int32_t(i / xCols), xCol = xr.area.col1 + int32_t(i % xCols);
    if (xStore.Kind(xRow, xCol) != CellKind::Number) return;
    ys.push_back(yStore.NumberAt(row, col));
    xs.push_back(xStore.NumberAt(xRow, xCol));
  });
  return std::nullopt;
}

// An empty sample would divide zero by zero and give NaN, so callers test for it first, as the two
// functions below do.
double Mean(std::span<const double> x) {
  double s = 0;
  for (double v : x) s += v;
  return s / double(x.size());
}

double SquaredDeviations(std::span<const double> x) {
  if (x.empty()) return 0;
  const double m = Mean(x);
  double s = 0;
  for (double v : x) s += (v - m) * (v - m);
  return s;
}

// Both spans must have the same length, as n and the loop follow ys while meanX is taken over the
// whole of xs. For ys 1, 3 and xs 2, 6 the means are 2 and 4, giving sxx = 8, syy = 2 and sxy = 4.
// Empty data leaves every sum at 0.
PairSums SumsOf(std::span<const double> ys, std::span<const double> xs) {
  PairSums p;
  p.n = double(ys.size());
  if (ys.empty()) return p;
  p.meanY = Mean(ys);
  p.meanX = Mean(xs);
  for (size_t i = 0; i < ys.size(); ++i) {
    const double dx = xs[i] - p.meanX, dy = ys[i] - p.meanY;
    p.sxx += dx * dx;
    p.syy += dy * dy;
    p.sxy += dx * dy;
  }
  return p;
}

}  // namespace sheet::stats
