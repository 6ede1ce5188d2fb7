// Table references ("structured references"): reading their text and finding the area they name.
//   Table1[Sales]                      the data rows of a column
//   Table1[[#Totals],[Sales]]          a special item with a column; #All, #Data, #Headers, #Totals,
//                                      #This Row; #Headers,#Data and #Data,#Totals combine
//   Table1[[Jan]:[Mar]]                a range of columns
//   Table1[#All], Table1[]             the whole table, the data rows
//   [@Sales], Table1[@[Jan]:[Mar]]     the formula's own row of the table ([#This Row])
// A reference without a table name means the table holding the formula. In column names "'"
// escapes the next character ("'#", "'[", "']", "''").
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/workbook.h"

namespace sheet {

struct StructuredRef {
  enum Item : uint8_t { kAll = 1, kData = 2, kHeaders = 4, kTotals = 8, kThisRow = 16 };
  std::wstring table;        // empty: the table holding the formula
  uint8_t items = 0;         // 0: the data rows
  std::wstring firstColumn;  // empty: every column
  std::wstring lastColumn;   // the same as firstColumn for one column
};

// Reads a whole table reference token ("Table1[...]" or "[...]"); nullopt when it is not one.
std::optional<StructuredRef> ParseStructuredRef(std::wstring_view text);

// The area `ref` names in `table` for a formula at `base`, or the error the spreadsheet gives: #REF!
// for a column or part the table lacks, #VALUE! for [#This Row] outside the data rows.
bool ResolveStructuredRef(const Table& table, const StructuredRef& ref, CellPos base, Area& area, ErrorCode& error);

}  // namespace sheet
