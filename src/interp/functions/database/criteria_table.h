// The criteria range of the database functions: its first row names database fields, each further
// row is one alternative whose filled cells must all hold. A cell holds a value or a criterion
// text as the conditional functions read it ("<5", "<>x", "=a*"); a text without a comparison
// matches the texts that begin with it.
#pragma once
#include <cstdint>
#include <vector>

#include "interp/values/typed_value.h"

namespace interp {

class CriteriaTable {
 public:
  // Reads the criteria against the database's header row. Not valid when either is not a range
  // of at least two rows, or a criterion text is longer than the spreadsheet reads (255).
  CriteriaTable(const TypedValue& database, const TypedValue& criteria);

  bool valid() const { return valid_; }
  // The first database column (from 0) whose header equals the given one: texts without regard to
  // case, numbers by their value; -1 when none does.
  static int32_t FindField(const TypedValue& database, const TypedValue& header);
  // Whether database row r (1 onwards) meets one alternative.
  bool MatchesRecord(const TypedValue& database, int32_t r) const;

 private:
  struct Condition {
    int32_t column = -1;  // -1: the header names no field, never met
    TypedValue criterion;
  };
  std::vector<std::vector<Condition>> rows_;
  bool valid_ = false;
};

}  // namespace interp
