/*
 * Turns a criteria range into rows of column and criterion pairs once, then tests database records
 * against them. The constructor finds each column through FindField, and MatchesRecord uses the
 * stored column numbers, so it needs a database with the same column layout. A table that is not
 * valid may still hold some rows, so valid() has to be asked first.
 */
#include "interp/functions/database/criteria_table.h"

#include "interp/functions/core/criteria.h"
#include "interp/values/comparison.h"

namespace interp {

namespace {

constexpr size_t kMaxCriterionText = 255;

bool IsRangeOfRows(const TypedValue& v) { return v.kind() == kKindRange && v.Rows() >= 2 && v.Columns() >= 1; }

}  // namespace

int32_t CriteriaTable::FindField(const TypedValue& database, const TypedValue& header) {
  const int32_t hk = header.kind();
  // A blank heading names no field, even if the database has a blank heading too.
  if (hk == kKindEmpty || hk == kKindOmitted) return -1;
  for (int32_t j = 0; j < database.Columns(); ++j) {
    const TypedValue& h = database.Element(0, j);
    if (hk == kKindString) {
      if (h.kind() == kKindString && CompareTextNoCase(h.text(), header.text()) == 0) return j;
    } else if (IsScalarKind(hk) && h.kind() >= kKindBoolean && h.kind() <= kKindReal && h.real() == header.real()) {
      return j;
    }
  }
  return -1;
}

CriteriaTable::CriteriaTable(const TypedValue& database, const TypedValue& criteria) {
  if (!IsRangeOfRows(database) || !IsRangeOfRows(criteria)) return;
  for (int32_t i = 1; i < criteria.Rows(); ++i) {
    std::vector<Condition> row;
    for (int32_t j = 0; j < criteria.Columns(); ++j) {
      const TypedValue& cell = criteria.Element(i, j);
      // A blank cell adds no condition, so a wholly blank row stays empty and matches every
      // record.
      if (cell.kind() == kKindEmpty || cell.kind() == kKindOmitted) continue;
      Condition c;
      c.criterion.SetContext(cell.context());
      c.column = FindField(database, criteria.Element(0, j));
      if (cell.kind() == kKindString) {
        const std::wstring& t = cell.text();
        if (t.size() > kMaxCriterionText) return;
        // "app" is stored as "app*", while "<5" stays as it is; an empty text becomes "*".
        const bool compared = !t.empty() && (t[0] == L'=' || t[0] == L'<' || t[0] == L'>');
        c.criterion.SetString(compared ? t : t + L"*");
      } else {
        c.criterion.Assign(cell);
      }
      row.push_back(std::move(c));
    }
    rows_.push_back(std::move(row));
  }
  valid_ = true;
}

bool CriteriaTable::MatchesRecord(const TypedValue& database, int32_t r) const {
  for (const auto& row : rows_) {
    bool all = true;
    for (const Condition& c : row) {
      // The column test comes first so that Element is never asked for column -1.
      if (c.column < 0 || !MatchCriterion(database.Element(r, c.column), c.criterion)) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

}  // namespace interp
