// Aggregates shared by SUBTOTAL, the database functions and the multi-criteria sums.
#include "functions/aggregate.h"

#include <cmath>
#include <limits>
#include <vector>

#include "functions/criteria.h"
#include "functions/statistics.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet {

using stats::SquaredDeviations;

namespace {

// Turns an overflowed or undefined result into #NUM! so that no infinity or NaN reaches a cell.
Value Finite(double v) { return std::isfinite(v) ? Value::Num(v) : Value::Err(ErrorCode::Num); }

}  // namespace

Value Aggregate(AggregateKind kind, std::span<const double> x, double filled) {
  const double n = double(x.size());
  switch (kind) {
    case AggregateKind::Count: return Value::Num(n);
    case AggregateKind::CountA: return Value::Num(filled);
    case AggregateKind::Sum:
    case AggregateKind::Average: {
      double s = 0;
      for (double v : x) s += v;
      if (kind == AggregateKind::Sum) return Finite(s);
      return n == 0 ? Value::Err(ErrorCode::Div0) : Finite(s / n);
    }
    case AggregateKind::Max:
    case AggregateKind::Min: {
      // No numbers give 0 rather than an error, and the check also protects the read of x[0].
      if (x.empty()) return Value::Num(0);
      double m = x[0];
      for (double v : x) m = kind == AggregateKind::Max ? std::max(m, v) : std::min(m, v);
      return Value::Num(m);
    }
    case AggregateKind::Product: {
      if (x.empty()) return Value::Num(0);
      double p = 1;
      for (double v : x) p *= v;
      return Finite(p);
    }
    case AggregateKind::Var:
    case AggregateKind::StDev:
      // The sample forms divide by n - 1, so they need two numbers. For 2 and 4 the squared
      // deviations add up to 2, giving Var 2 / 1 = 2 and VarP 2 / 2 = 1.
      if (n < 2) return Value::Err(ErrorCode::Div0);
      return Finite(kind == AggregateKind::Var ? SquaredDeviations(x) / (n - 1) : std::sqrt(SquaredDeviations(x) / (n - 1)));
    case AggregateKind::VarP:
    case AggregateKind::StDevP:
      if (n < 1) return Value::Err(ErrorCode::Div0);
      return Finite(kind == AggregateKind::VarP ? SquaredDeviations(x) / n : std::sqrt(SquaredDeviations(x) / n));
  }
  return Value::Err(ErrorCode::Value);
}

bool ForEachSelected(const RangeRef& target, std::span<const RangeRef> ranges, std::span<const Value> criteria,
                     const std::function<void(int32_t, int32_t)>& f) {
  // Shapes are checked before any cell is visited, so a false result means f was never called.
  for (const RangeRef& r : ranges)
    if (r.area.Rows() != target.area.Rows() || r.area.Cols() != target.area.Cols()) return false;
  std::vector<Criterion> tests;
  tests.reserve(criteria.size());
  // Each criterion is built once, not per cell. Tests pair with ranges by index, so there must be
  // at least as many criteria as ranges.
  for (const Value& v : criteria) tests.emplace_back(v);
  const CellStore& store = target.sheet->store();
  // Cells the target doesn't store are not visited, even where their criteria would match.
  store.ForEachStored(target.area, [&](int32_t row, int32_t col) {
    for (size_t i = 0; i < ranges.size(); ++i) {
      const RangeRef& r = ranges[i];
      // Same offset in both areas: with the target starting at row 2 and the range at row 5,
      // target row 4 is tested against row 7.
      const int32_t rr = r.area.row1 + (row - target.area.row1), cc = r.area.col1 + (col - target.area.col1);
      // Leaves only the lambda: the first failed criterion skips this cell and the walk goes on.
      if (!tests[i].Matches(r.sheet->store().Get(rr, cc))) return;
    }
    f(row, col);
  });
  return true;
}

}  // namespace sheet
