// The tables lookups search: a reference read cell by cell where it is stored (so a whole column
// costs what its used cells cost) or an array; and the two searches of the lookup functions,
// exact (wildcards in a text key) and approximate (the spreadsheet's binary search).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "sheet/functions.h"

namespace sheet {

class LookupTable {
 public:
  // From a reference of one area or an array (a scalar is a 1x1 table). False with the error to
  // give otherwise.
  bool Init(const Operand& o, ErrorCode& err);

  int64_t Rows() const { return rows_; }
  int64_t Cols() const { return cols_; }
  // Rows and columns up to the last stored cell; the rest are blank.
  int64_t UsedRows() const { return usedRows_; }
  int64_t UsedCols() const { return usedCols_; }
  Value At(int64_t row, int64_t col) const;
  // The cell (r, c) of the table as a reference when it is one, else its value.
  Operand Result(int64_t row, int64_t col) const;

 private:
  const ValueArray* array_ = nullptr;
  std::shared_ptr<const ValueArray> owned_;
  RangeRef ref_;
  int64_t rows_ = 0, cols_ = 0, usedRows_ = 0, usedCols_ = 0;
};

// The key and the table of MATCH and LOOKUP: an error key, a blank key (#N/A) or a table that is
// neither a reference nor an array give the error to answer; nullopt when the search can go on.
std::optional<Value> OpenLookup(const Value& key, const Operand& table, LookupTable& t);

using ValueAt = std::function<Value(int64_t)>;

// Position (0-based) of the first value equal to the key (same type; texts case-insensitive, with
// wildcards), or -1.
int64_t FindExact(const Value& key, int64_t n, const ValueAt& at);

// The spreadsheet's binary search over values taken to be sorted ascending (`descending` false:
// the last position whose value is not above the key) or descending (the last not below it).
// Blank values and values of another type than the key are stepped over. -1 when none.
int64_t FindSorted(const Value& key, int64_t n, const ValueAt& at, bool descending);

}  // namespace sheet
