// Database functions: DSUM, DCOUNT, DGET and the others aggregate one field of the records (rows
// below the header row of a database range) that meet a criteria range. Each row under the
// criteria headers is one alternative; the cells of a row must all hold. A text criterion without
// a comparison matches the texts that begin with it.
#include <cmath>

#include "functions/aggregate.h"
#include "functions/builtins.h"
#include "functions/criteria.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;

struct Condition {
  int32_t column = -1;  // database column; -1 when the header names none (never met)
  Criterion test;
};

// The conditions of each criteria row; false when the criteria range is not one area of at least
// two rows.
bool ReadCriteriaRows(const RangeRef& db, const RangeRef& crit, std::vector<std::vector<Condition>>& rows) {
  if (crit.area.Rows() < 2) return false;
  const CellStore& cs = crit.sheet->store();
  const CellStore& ds = db.sheet->store();
  // The last criteria row with content: whole columns hold no more alternatives than that.
  int32_t lastRow = crit.area.row1;
  cs.ForEachStored(crit.area, [&](int32_t row, int32_t) { lastRow = std::max(lastRow, row); });
  for (int32_t r = crit.area.row1 + 1; r <= std::max(lastRow, crit.area.row1 + 1); ++r) {
    std::vector<Condition> row;
    for (int32_t k = crit.area.col1; k <= crit.area.col2; ++k) {
      Value v = cs.Get(r, k);
      if (v.IsBlank()) continue;
      const Value header = cs.Get(crit.area.row1, k);
      int32_t column = -1;
      for (int32_t j = db.area.col1; j <= db.area.col2 && column < 0; ++j) {
        const Value h = ds.Get(db.area.row1, j);
        if (!h.IsBlank() && !header.IsBlank() && CompareValues(h, header) == 0 && h.IsText() == header.IsText())
          column = j;
      }
      if (v.IsText()) {
        const std::wstring& t = v.text();
        const bool compared = !t.empty() && (t[0] == L'=' || t[0] == L'<' || t[0] == L'>');
        if (!compared) v = Value::Str(t + L"*");
      }
      row.push_back({column, Criterion(v)});
    }
    rows.push_back(std::move(row));
  }
  return true;
}

// The database column of the field argument (a header text or a 1-based number); -1 when none.
int32_t FieldColumn(CallContext& c, const RangeRef& db) {
  const Value& f = c.Scalar(1);
  if (f.IsNumber() || f.IsBoolean()) {
    const double k = std::trunc(f.number());
    return k >= 1 && k <= db.area.Cols() ? db.area.col1 + int32_t(k) - 1 : -1;
  }
  if (!f.IsText()) return -1;
  const CellStore& ds = db.sheet->store();
  for (int32_t j = db.area.col1; j <= db.area.col2; ++j) {
    const Value h = ds.Get(db.area.row1, j);
    if (h.IsText() && CompareTextNoCase(h.text(), f.text()) == 0) return j;
  }
  return -1;
}

// The values of the field in the matching records, in order. Returns the error to give, if any.
std::optional<ErrorCode> SelectField(CallContext& c, bool fieldOptional, std::vector<Value>& out) {
  const Operand& dbo = c.Raw(0);
  const Operand& crito = c.Raw(2);
  if (dbo.AreaCount() != 1 || crito.AreaCount() != 1) return ErrorCode::Value;
  const RangeRef& db = dbo.area(0);
  const RangeRef& crit = crito.area(0);
  // An error given as the field is the answer; a database needs its header row and a record row.
  if (c.Scalar(1).IsError()) return c.Scalar(1).error();
  if (db.area.Rows() < 2) return ErrorCode::Value;
  const bool noField = c.IsMissing(1) || (c.Scalar(1).IsBlank() && fieldOptional);
  const int32_t field = noField ? -1 : FieldColumn(c, db);
  if (!noField && field < 0) return ErrorCode::Value;
  std::vector<std::vector<Condition>> alternatives;
  if (!ReadCriteriaRows(db, crit, alternatives)) return ErrorCode::Value;
  const CellStore& ds = db.sheet->store();
  int32_t lastRow = db.area.row1;
  ds.ForEachStored(db.area, [&](int32_t row, int32_t) { lastRow = std::max(lastRow, row); });
  for (int32_t r = db.area.row1 + 1; r <= lastRow; ++r) {
    bool any = false;
    for (const auto& conditions : alternatives) {
      bool all = true;
      for (const Condition& k : conditions)
        if (k.column < 0 || !k.test.Matches(ds.Get(r, k.column))) { all = false; break; }
      if (all) { any = true; break; }
    }
    if (any) out.push_back(field < 0 ? Value::Num(0) : ds.Get(r, field));
  }
  return std::nullopt;
}

Operand DatabaseAggregate(CallContext& c, AggregateKind kind) {
  std::vector<Value> values;
  const bool counting = kind == AggregateKind::Count || kind == AggregateKind::CountA;
  if (auto e = SelectField(c, counting, values)) return Err(*e);
  std::vector<double> numbers;
  double filled = 0;
  for (const Value& v : values) {
    if (v.IsNumber()) numbers.push_back(v.number());
    if (!v.IsBlank()) ++filled;
  }
  if (counting && (c.IsMissing(1) || c.Scalar(1).IsBlank())) return Value::Num(double(values.size()));
  return Aggregate(kind, numbers, filled);
}

Operand DGet(CallContext& c) {
  std::vector<Value> values;
  if (auto e = SelectField(c, false, values)) return Err(*e);
  if (values.empty()) return Err(ErrorCode::Value);
  if (values.size() > 1) return Err(ErrorCode::Num);
  return values[0];
}

Operand DAverage(CallContext& c) { return DatabaseAggregate(c, AggregateKind::Average); }
Operand DCount(CallContext& c) { return DatabaseAggregate(c, AggregateKind::Count); }
Operand DCountA(CallContext& c) { return DatabaseAggregate(c, AggregateKind::CountA); }
Operand DMax(CallContext& c) { return DatabaseAggregate(c, AggregateKind::Max); }
Operand DMin(CallContext& c) { return DatabaseAggregate(c, AggregateKind::Min); }
Operand DProduct(CallContext& c) { return DatabaseAggregate(c, AggregateKind::Product); }
Operand DStDev(CallContext& c) { return DatabaseAggregate(c, AggregateKind::StDev); }
Operand DStDevP(CallContext& c) { return DatabaseAggregate(c, AggregateKind::StDevP); }
Operand DSum(CallContext& c) { return DatabaseAggregate(c, AggregateKind::Sum); }
Operand DVar(CallContext& c) { return DatabaseAggregate(c, AggregateKind::Var); }
Operand DVarP(CallContext& c) { return DatabaseAggregate(c, AggregateKind::VarP); }

}  // namespace

std::span<const BuiltinDef> DatabaseFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"DAVERAGE", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DAverage},
      {L"DCOUNT", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DCount},
      {L"DCOUNTA", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DCountA},
      {L"DGET", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DGet},
      {L"DMAX", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DMax},
      {L"DMIN", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DMin},
      {L"DPRODUCT", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DProduct},
      {L"DSTDEV", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DStDev},
      {L"DSTDEVP", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DStDevP},
      {L"DSUM", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DSum},
      {L"DVAR", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DVar},
      {L"DVARP", 3, 3, {K::Reference, K::Scalar, K::Reference}, false, DVarP},
  };
  return table;
}

}  // namespace sheet::builtin
