// The conditional aggregates SUMIF, COUNTIF and AVERAGEIF: the cells of a range that meet a
// criterion select the cells of a second range of the same shape (the range itself by default).
#include <algorithm>

#include "functions/builtins.h"
#include "functions/criteria.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet::builtin {
namespace {

struct SelectedSum {
  double sum = 0;
  double count = 0;
  bool failed = false;
  ErrorCode error = ErrorCode::Value;
};

// Sums and counts the numbers of the selected cells. The range is argument 0, the criterion
// argument 1, the optional range to add up argument 2 (its top-left cell with the shape of the
// range). Cells never stored are blank: they are visited only through the range to add up.
SelectedSum SumSelected(CallContext& c) {
  SelectedSum out;
  const Operand& range = c.Raw(0);
  if (range.AreaCount() != 1 || (!c.IsMissing(2) && c.Raw(2).AreaCount() != 1)) {
    out.failed = true;
    return out;
  }
  const RangeRef& tested = range.area(0);
  RangeRef summed = tested;
  if (!c.IsMissing(2)) {
    summed = c.Raw(2).area(0);
    summed.area.row2 = std::min(kMaxRows - 1, summed.area.row1 + tested.area.Rows() - 1);
    summed.area.col2 = std::min(kMaxCols - 1, summed.area.col1 + tested.area.Cols() - 1);
  }
  const Criterion criterion(c.Scalar(1));
  const CellStore& values = summed.sheet->store();
  const CellStore& tests = tested.sheet->store();
  values.ForEachStored(summed.area, [&](int32_t row, int32_t col) {
    if (out.failed) return;
    const Value v = values.Get(row, col);
    if (!v.IsNumber() && !v.IsError()) return;
    const int32_t r = tested.area.row1 + (row - summed.area.row1), k = tested.area.col1 + (col - summed.area.col1);
    if (!criterion.Matches(tests.Get(r, k))) return;
    if (v.IsError()) {
      out.failed = true;
      out.error = v.error();
      return;
    }
    out.sum += v.number();
    ++out.count;
  });
  return out;
}

}  // namespace

Operand SumIf(CallContext& c) {
  const SelectedSum a = SumSelected(c);
  return a.failed ? Err(a.error) : Num(a.sum);
}

Operand AverageIf(CallContext& c) {
  const SelectedSum a = SumSelected(c);
  if (a.failed) return Err(a.error);
  if (a.count == 0) return Err(ErrorCode::Div0);
  return Num(a.sum / a.count);
}

Operand CountIf(CallContext& c) {
  const Operand& range = c.Raw(0);
  const Criterion criterion(c.Scalar(1));
  double matched = 0, visited = 0, total = 0;
  for (size_t i = 0; i < range.AreaCount(); ++i) {
    const RangeRef& r = range.area(i);
    const CellStore& store = r.sheet->store();
    total += double(r.area.Count());
    store.ForEachStored(r.area, [&](int32_t row, int32_t col) {
      ++visited;
      matched += criterion.Matches(store.Get(row, col));
    });
  }
  if (criterion.Matches(Value())) matched += total - visited;
  return Value::Num(matched);
}

}  // namespace sheet::builtin
