// The report writers' cell cache, label cache and table layout against the stand-in spreadsheet.
#include <gtest/gtest.h>

#include <string>

#include "hostbridge/excel_application.h"
#include "reports/label_cache.h"
#include "reports/table_cursor.h"
#include "reports/worksheet_cache.h"
#include "support/live_excel.h"

namespace {

using Ambrel::Reports::CRowColCache;
using Ambrel::Reports::CWorksheetCache;
using Ambrel::Reports::TableCursor;

// Runs the report caches and the table cursor against a spreadsheet that each test gets afresh.
// SetUp points the global application object at it and keeps the active sheet; tests put cells in
// directly or fill a cache, then read back from the cache or, after Flush, from the sheet. Both
// readers turn a value into tagged text, so a number, a text and an empty cell cannot be confused.
// TearDown detaches the global object, which outlives the fixture.
class ReportCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    excel_.Sheet(L"Sheet1");
    // FALSE leaves the reference with excel_, so detaching in TearDown does not release it. The
    // attach has to come before GetActiveSheet, which goes through the global object.
    Excel::g_excelApp.AttachDispatch(excel_.Application(), FALSE);
    sheet_ = Excel::g_excelApp.GetActiveSheet();
  }
  void TearDown() override { Excel::g_excelApp.AttachDispatch(nullptr, FALSE); }

  Excel::CExcelRange Cell(const wchar_t* address) { return sheet_.GetRange(address); }
  void Put(const wchar_t* address, const wchar_t* formula) { Cell(address).PutFormulaW(formula); }
  // The cell's value as text ("" empty, numbers as "n:<value>", texts as "t:<text>").
  std::wstring Read(const wchar_t* address) {
    VARIANT v = Cell(address).GetValue2();
    std::wstring out;
    if (v.vt == VT_R8) out = L"n:" + std::to_wstring(v.dblVal);
    else if (v.vt == VT_BSTR) out = L"t:" + std::wstring(v.bstrVal ? v.bstrVal : L"");
    else if (v.vt != VT_EMPTY) out = L"?";
    VariantClear(&v);
    return out;
  }
  // Takes over the VARIANT's contents: clearing the by-value copy frees the caller's string as
  // well, so the argument must not be read or cleared afterwards. An empty string gives "t:",
  // while VT_EMPTY gives "".
  static std::wstring Text(VARIANT v) {
    std::wstring out = v.vt == VT_BSTR ? std::wstring(L"t:") + (v.bstrVal ? v.bstrVal : L"")
                       : v.vt == VT_R8 ? L"n:" + std::to_wstring(v.dblVal)
                       : v.vt == VT_EMPTY ? L""
                                          : L"?";
    VariantClear(&v);
    return out;
  }

  testsupport::LiveExcel excel_;
  Excel::CExcelWorksheet sheet_;
};

TEST_F(ReportCacheTest, AFlushWritesWholeBlocksAndNothingElse) {
  // Cells inside a block's square are cleared by its flush; cells outside every block stay.
  Put(L"B2", L"inside");
  // A33 and AG1 (column 33) lie just past the block that holds A1. Each shares only its row or
  // only its column with the area around AN40 (row 40, column 40), so a flush of one large
  // rectangle covering both texts would wipe them.
  Put(L"A33", L"below");
  Put(L"AG1", L"right");
  CWorksheetCache cache;
  cache.SetText(1, 1, L"first");
  cache.SetText(40, 40, L"far");
  cache.Flush(sheet_);
  EXPECT_EQ(Read(L"A1"), L"t:first");
  EXPECT_EQ(Read(L"B2"), L"");
  EXPECT_EQ(Read(L"AN40"), L"t:far");
  EXPECT_EQ(Read(L"A33"), L"t:below");
  EXPECT_EQ(Read(L"AG1"), L"t:right");
}

TEST_F(ReportCacheTest, TextsThatReadAsNumbersBecomeNumbers) {
  CWorksheetCache cache;
  cache.SetText(1, 1, L"12.5");
  cache.SetText(1, 2, L"x12");
  cache.SetText(1, 3, L"");
  EXPECT_EQ(Text(cache.GetValue(1, 1)), L"n:12.500000");
  EXPECT_EQ(Text(cache.GetValue(1, 2)), L"t:x12");
  // A text set to "" is still a text, unlike the value from a block that was never written, which
  // is VT_EMPTY.
  EXPECT_EQ(Text(cache.GetValue(1, 3)), L"t:");
  EXPECT_EQ(Text(cache.GetValue(100, 100)), L"");  // a block never written
  cache.Flush(sheet_);
  EXPECT_EQ(Read(L"A1"), L"n:12.500000");
  EXPECT_EQ(Read(L"B1"), L"t:x12");
}

TEST_F(ReportCacheTest, InsertRowMovesValuesHeadingsAndFormatsDown) {
  CWorksheetCache cache;
  for (int32_t r = 1; r <= 10; ++r) cache.SetNumber(r, 2, r);
  cache.AddHeadingCell(7, 2);
  cache.AddHeadingCell(4, 2);
  VARIANT format;
  VariantInit(&format);
  format.vt = VT_BSTR;
  format.bstrVal = SysAllocString(L"0.00%");
  cache.AddNumberFormat(6, 2, format);
  // Cleared before InsertRow and Flush, so the check on B7 at the end passes only if the cache
  // does not depend on this string.
  VariantClear(&format);
  // Rows 5 to 10 move to 6 to 11 and row 4 stays, so the 5 is then found in row 6 and the 10 in
  // row 11. The new row reads as empty text, even in column 1, where nothing was set.
  cache.InsertRow(5);
  EXPECT_EQ(Text(cache.GetValue(4, 2)), L"n:4.000000");
  EXPECT_EQ(Text(cache.GetValue(5, 1)), L"t:");
  EXPECT_EQ(Text(cache.GetValue(5, 2)), L"t:");
  EXPECT_EQ(Text(cache.GetValue(6, 2)), L"n:5.000000");
  EXPECT_EQ(Text(cache.GetValue(11, 2)), L"n:10.000000");
  EXPECT_EQ(cache.LastRow(), 10);
  cache.Flush(sheet_);
  // The format was added for row 6, at or below the inserted row, so it is expected one row lower.
  VARIANT moved = Cell(L"B7").GetNumberFormat();
  EXPECT_EQ(Text(moved), L"t:0.00%");
}

TEST_F(ReportCacheTest, DestroyingACacheWithoutFlushWritesNothing) {
  {
    // The inner scope destroys the cache before the sheet is read.
    CWorksheetCache cache;
    cache.SetText(3, 3, L"never");
  }
  EXPECT_EQ(Read(L"C3"), L"");
}

TEST_F(ReportCacheTest, RowLabelsAreTheNearestTextToTheLeft) {
  Put(L"B5", L"Qty");
  Put(L"C5", L"10");
  Put(L"D5", L"20");
  Put(L"A7", L"Cost");
  Put(L"B7", L"3");
  Put(L"B2", L"Jan");
  Put(L"B3", L"5");
  Put(L"E9", L"");
  Put(L"F9", L"=\"\"");
  // Argument 0 searches to the left along the row, 1 searches upwards in the column.
  CRowColCache rows(0), columns(1);
  const auto row = [&](const wchar_t* a) {
    Excel::CExcelRange r = Cell(a);
    return rows.GetLabel(r);
  };
  const auto column = [&](const wchar_t* a) {
    Excel::CExcelRange r = Cell(a);
    return columns.GetLabel(r);
  };
  // C5 holds a number and is passed over, so the search goes on to B5.
  EXPECT_EQ(row(L"D5"), L"Qty");
  EXPECT_EQ(row(L"C5"), L"Qty");
  EXPECT_EQ(row(L"C7"), L"Cost");  // a number between label and cell does not stop the search
  // The search starts beside the cell, so A7's own text "Cost" is not its label.
  EXPECT_EQ(row(L"A7"), L"");      // nothing left of column A
  EXPECT_EQ(column(L"B4"), L"Jan");
  // F9's formula yields an empty text, which ends the search there.
  EXPECT_EQ(row(L"G9"), L"");  // an empty text is a label, and gives an empty caption
}

TEST_F(ReportCacheTest, LabelsFoundOutOfOrderKeepTheirOwnPositions) {
  // Asking D1, then B1, then C1: C1's nearest text to the left is B1's.
  Put(L"A1", L"L1");
  Put(L"B1", L"L2");
  CRowColCache rows(0);
  // The second B1 comes after other cells of the row have been asked, so it checks that a repeated
  // question still gets the first answer.
  for (auto [cell, label] : {std::pair{L"D1", L"L2"}, {L"B1", L"L1"}, {L"C1", L"L2"}, {L"A1", L""}, {L"B1", L"L1"}}) {
    Excel::CExcelRange r = Cell(cell);
    EXPECT_EQ(rows.GetLabel(r), label) << cell;
  }
}

TEST_F(ReportCacheTest, SheetsWithNamesDifferingInCaseKeepTheirOwnLabels) {
  excel_.Sheet(L"data");
  Excel::CExcelWorksheet other = Excel::g_excelApp.GetActiveWorkbook().GetWorksheets().GetItem(L"data");
  Put(L"A2", L"Mine");
  other.GetRange(L"A2").PutFormulaW(L"Theirs");
  // One cache serves both sheets and is asked for the same address, C2, on each, so the address
  // alone cannot tell the labels apart.
  CRowColCache rows(0);
  Excel::CExcelRange here = Cell(L"C2");
  Excel::CExcelRange there = other.GetRange(L"C2");
  EXPECT_EQ(rows.GetLabel(here), L"Mine");
  EXPECT_EQ(rows.GetLabel(there), L"Theirs");
}

TEST_F(ReportCacheTest, ATableReachingTheRowLimitGoesOnToTheRightAndNeverPastTheLimit) {
  CWorksheetCache cache;
  const int32_t limit = 20;
  // The title takes row 12 and the headings row 13, so data fills rows 14 to 19: six rows. A
  // continued part has its title in row 9 and headings in row 10, which leaves rows 11 to 19: nine
  // rows.
  TableCursor cursor(cache, limit, 12);
  cursor.BeginTable(L"Adjustable Cells", {L"Cell", L"Name"}, 2);
  int32_t written = 0, lastRow = 0, lastColumn = 0;
  for (int32_t i = 0; i < 25; ++i) {
    ASSERT_LT(cursor.Row(), limit);
    if (cursor.Continued()) {
      ASSERT_GT(cursor.Row(), TableCursor::kContinuedTitleRow + 1);
    }
    // A new part starts again near the top, so rows are compared only while the column is
    // unchanged.
    if (cursor.Column(2) == lastColumn) {
      ASSERT_GT(cursor.Row(), lastRow);  // in order within a part
    }
    lastRow = cursor.Row();
    lastColumn = cursor.Column(2);
    cache.SetNumber(cursor.Row(), cursor.Column(2), i);
    ++written;
    cursor.NextRow();
  }
  cursor.EndTable();
  EXPECT_EQ(written, 25);
  EXPECT_EQ(cursor.Offset(), 3 * TableCursor::kColumnStep);  // 6 rows, then 9, 9 and 1
  // Each part repeats the title and the headings above its rows.
  EXPECT_EQ(Text(cache.GetValue(9, 9)), L"t:Adjustable Cells");
  EXPECT_EQ(Text(cache.GetValue(10, 10)), L"t:Cell");
  // Values 0 to 5 filled the first part, so the second opens with 6.
  EXPECT_EQ(Text(cache.GetValue(11, 10)), L"n:6.000000");
  // A second table that does not fit below the first starts in fresh columns.
  cursor.Skip(3);
  cursor.BeginTable(L"Constraints", {L"Cell"}, 1);
  EXPECT_LT(cursor.Row(), limit);
}

}  // namespace
