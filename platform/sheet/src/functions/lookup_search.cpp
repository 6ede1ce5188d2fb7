// Lookup tables and the exact and binary searches of the lookup functions.
#include "functions/lookup_search.h"

#include <algorithm>

#include "formula/evaluator.h"
#include "model/cell_store.h"
#include "model/wildcard.h"
#include "sheet/workbook.h"

namespace sheet {

namespace {

// Values compare only within one rank. A blank or an error gets -1, so as a key it finds nothing
// and as a table value it is passed over.
int TypeRank(const Value& v) {
  switch (v.type()) {
    case Value::Type::Number: return 0;
    case Value::Type::Text: return 1;
    case Value::Type::Boolean: return 2;
    default: return -1;
  }
}

}  // namespace

bool LookupTable::Init(const Operand& o, ErrorCode& err) {
  if (o.IsRef()) {
    if (o.AreaCount() != 1) {
      err = ErrorCode::Value;
      return false;
    }
    ref_ = o.area(0);
    rows_ = ref_.area.Rows();
    cols_ = ref_.area.Cols();
    int32_t lastRow = -1, lastCol = -1;
    ref_.sheet->store().ForEachStored(ref_.area, [&](int32_t row, int32_t col) {
      lastRow = std::max(lastRow, row);
      lastCol = std::max(lastCol, col);
    });
    // The far corner is absolute in the sheet and becomes a count from the area's start: a column
    // starting at row 0 whose last stored cell is row 9 has 10 used rows. Without stored cells the
    // count is 0.
    usedRows_ = lastRow < 0 ? 0 : lastRow - ref_.area.row1 + 1;
    usedCols_ = lastCol < 0 ? 0 : lastCol - ref_.area.col1 + 1;
    return true;
  }
  if (o.value.IsError()) {
    err = o.value.error();
    return false;
  }
  if (o.value.IsArray()) {
    // The table keeps a bare pointer here, so the operand's array must outlive it; only the 1x1
    // array made for a scalar is held by the table itself.
    array_ = &o.value.array();
  } else {
    auto a = std::make_shared<ValueArray>(1, 1);
    a->at(0, 0) = o.value;
    owned_ = a;
    array_ = owned_.get();
  }
  rows_ = usedRows_ = array_->rows;
  cols_ = usedCols_ = array_->cols;
  return true;
}

Value LookupTable::At(int64_t row, int64_t col) const {
  if (array_) return array_->at(int32_t(row), int32_t(col));
  return ref_.sheet->store().Get(ref_.area.row1 + int32_t(row), ref_.area.col1 + int32_t(col));
}

Operand LookupTable::Result(int64_t row, int64_t col) const {
  if (array_) return array_->at(int32_t(row), int32_t(col));
  // A position past the area's own edge still answers with a reference; only leaving the sheet
  // gives #REF!. Positions in an array are not checked, so callers must keep them inside.
  if (ref_.area.row1 + row >= kMaxRows || ref_.area.col1 + col >= kMaxCols) return Value::Err(ErrorCode::Ref);
  return Operand::Ref(ref_.sheet, Area::Cell(ref_.area.row1 + int32_t(row), ref_.area.col1 + int32_t(col)));
}

std::optional<Value> OpenLookup(const Value& key, const Operand& table, LookupTable& t) {
  // The key is judged before the table, so an error key is the answer even when the table is an
  // error too.
  if (key.IsError()) return key;
  if (key.IsBlank()) return Value::Err(ErrorCode::NA);
  ErrorCode err = ErrorCode::Value;
  if (!t.Init(table, err)) return Value::Err(err);
  return std::nullopt;
}

int64_t FindExact(const Value& key, int64_t n, const ValueAt& at) {
  const int rank = TypeRank(key);
  if (rank < 0) return -1;
  const bool wild = key.IsText() && HasWildcards(key.text());
  for (int64_t i = 0; i < n; ++i) {
    const Value v = at(i);
    if (TypeRank(v) != rank) continue;
    // The rank test above makes v a text whenever the key is one, so its text can be read here.
    if (wild ? WildcardMatch(key.text(), v.text(), false) : CompareValues(key, v) == 0) return i;
  }
  return -1;
}

// `found` holds the best position so far and the search goes on to its right, so equal values give
// the last of them: key 20 in 10, 20, 20, 30 accepts position 1, then 2, then rejects 30 and
// returns 2. With n = 0 the loop does not run and the result is -1.
int64_t FindSorted(const Value& key, int64_t n, const ValueAt& at, bool descending) {
  const int rank = TypeRank(key);
  if (rank < 0) return -1;
  int64_t lo = 0, hi = n - 1, found = -1;
  while (lo <= hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    // The first value of the key's type at or after the middle.
    int64_t j = mid;
    Value v;
    for (; j <= hi; ++j) {
      v = at(j);
      if (TypeRank(v) == rank) break;
    }
    // Nothing from the middle to `hi` has the key's type, so that whole stretch is dropped.
    if (j > hi) {
      hi = mid - 1;
      continue;
    }
    const int cmp = CompareValues(v, key);
    if (descending ? cmp >= 0 : cmp <= 0) {
      found = j;
      lo = j + 1;
    } else {
      // Cutting to mid - 1 rather than j - 1 also drops the values just stepped over. With key 3
      // in 1, blank, blank, 5 the middle is 1, j reaches the 5 at position 3, and `hi` becomes 0,
      // where the 1 is found.
      hi = mid - 1;
    }
  }
  return found;
}

}  // namespace sheet
