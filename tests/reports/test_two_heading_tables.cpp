// Tables with two heading rows (the Sensitivity report's) continued to the right at the row limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostbridge/excel_application.h"
#include "reports/table_cursor.h"
#include "reports/worksheet_cache.h"
#include "support/live_excel.h"

namespace {

using Ambrel::Reports::CWorksheetCache;
using Ambrel::Reports::TableCursor;

std::wstring Text(VARIANT v) {
  std::wstring out = v.vt == VT_BSTR ? std::wstring(L"t:") + (v.bstrVal ? v.bstrVal : L"")
                     : v.vt == VT_R8 ? L"n:" + std::to_wstring(static_cast<int>(v.dblVal))
                     : v.vt == VT_EMPTY ? L""
                                        : L"?";
  VariantClear(&v);
  return out;
}

TEST(TwoHeadingTables, EachPartRepeatsBothHeadingRowsAndTheTablesNeverOverlap) {
  CWorksheetCache cache;
  const int32_t limit = 24;
  TableCursor cursor(cache, limit, 9);
  const std::vector<std::vector<CString>> headings{{L"", L"", L"Final"}, {L"Cell", L"Name", L"Value"}};
  cursor.BeginTableRows(L"Adjustable Cells", headings, 3);
  EXPECT_EQ(cursor.Row(), 12);  // title 9, headings 10 and 11
  EXPECT_EQ(Text(cache.GetValue(10, 2)), L"");  // an empty heading text leaves its cell empty
  EXPECT_EQ(Text(cache.GetValue(10, 4)), L"t:Final");
  EXPECT_EQ(Text(cache.GetValue(11, 2)), L"t:Cell");

  // A data cell never lands on anything written before it (title, headings or data of any table).
  std::vector<std::pair<int32_t, int32_t>> used;
  const auto put = [&](int32_t value) {
    ASSERT_LT(cursor.Row(), limit);
    for (int32_t c = 1; c <= 4; ++c)
      ASSERT_EQ(Text(cache.GetValue(cursor.Row(), cursor.Offset() + c)), L"") << value << " column " << c;
    used.emplace_back(cursor.Row(), cursor.Column(2));
    cache.SetNumber(cursor.Row(), cursor.Column(2), value);
    cursor.NextRow();
  };
  for (int32_t i = 0; i < 20; ++i) put(i);
  cursor.EndTable();
  // 12 rows (12 to 23), then the rest under the repeated title and both heading rows.
  EXPECT_EQ(cursor.Offset(), TableCursor::kColumnStep);
  EXPECT_EQ(Text(cache.GetValue(TableCursor::kContinuedTitleRow, 9)), L"t:Adjustable Cells");
  EXPECT_EQ(Text(cache.GetValue(TableCursor::kContinuedTitleRow + 1, 12)), L"t:Final");
  EXPECT_EQ(Text(cache.GetValue(TableCursor::kContinuedTitleRow + 2, 10)), L"t:Cell");
  EXPECT_EQ(Text(cache.GetValue(TableCursor::kContinuedTitleRow + 3, 10)), L"n:12");

  // The second table starts below the first's last part, or in fresh columns when it cannot fit.
  cursor.Skip(1);
  cursor.BeginTableRows(L"Constraints", headings, 3);
  for (int32_t i = 0; i < 15; ++i) put(100 + i);
  cursor.EndTable();
  EXPECT_EQ(cursor.Offset(), 3 * TableCursor::kColumnStep);
  for (const auto& [r, c] : used) EXPECT_LT(r, limit);
}

}  // namespace
