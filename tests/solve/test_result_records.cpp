// The result records an engine's report data and string table leave (ordinals 36 and 37): the
// items that place variables, rows and bounds on the worksheets with their right sides' texts, the
// distinct sheets, the arrays kept or left out, and the string table; checked against the model of
// model_fixture.h worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "solve/result_records.h"

namespace solvetest {
namespace {

class ResultRecords : public ModelTest {
 protected:
  template <typename Fn>
  Fn Named(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(engine().Module(), name));
  }
  const void* Buffer(int index) { return Named<const void* (*)(int32_t)>("SolveTest_Buffer")(index); }

  // Sets up, stores a first record of the problem's sizes with recognisable arrays, ends.
  int Store() {
    if (!engine().Setup()) return -1;
    const int n = engine().Variables(), m = engine().Rows();
    lower.assign(static_cast<size_t>(n), -1);
    point.assign(static_cast<size_t>(n), 5);
    upper.assign(static_cast<size_t>(n), 9);
    perVariable.assign(static_cast<size_t>(n), 0.25);
    rowLower.assign(static_cast<size_t>(m), -2);
    rowValues.assign(static_cast<size_t>(m), 7);
    rowUpper.assign(static_cast<size_t>(m), 8);
    perRow.assign(static_cast<size_t>(m), 0.5);
    EngineReportRecord first{n, lower.data(),    point.data(),     upper.data(),    perVariable.data(),
                             m, rowLower.data(), rowValues.data(), rowUpper.data(), perRow.data()};
    const int rc = engine().Callbacks().storeReportData(engine().Context(), 4, 5, &first, nullptr);
    engine().End();
    return rc;
  }
  const ReportRecord* Record() { return static_cast<const ReportRecord*>(Buffer(1)); }

  std::vector<double> lower, point, upper, perVariable, rowLower, rowValues, rowUpper, perRow;
};

struct ExpectedItem {
  int row, column, number, kind;
  const wchar_t* text;  // null: no text
};

void ExpectItem(const ResultItem& got, const ExpectedItem& want, const char* what, int k) {
  SCOPED_TRACE(std::string(what) + " " + std::to_string(k));
  EXPECT_EQ(got.row, want.row);
  EXPECT_EQ(got.column, want.column);
  EXPECT_EQ(got.number, want.number);
  EXPECT_EQ(got.kind, want.kind);
  if (want.text) {
    ASSERT_NE(got.text, nullptr);
    EXPECT_EQ(std::wstring(got.text), want.text);
  } else {
    EXPECT_EQ(got.text, nullptr);
  }
}

// Rows: E2 <= 10, E3 = F3, E4:E5 >= 2*G1 (its definition as GET.NAME gives it, in R1C1), then the objective row (D1,
// with the penalty E6 folded in). Bounds: B2 <= 8 only (the integer and binary constraints are no bound items).
TEST_F(ResultRecords, ItemsPlaceVariablesRowsAndBoundsWithTheirRightSidesTexts) {
  ASSERT_EQ(Store(), 1);
  const ReportRecord* r = Record();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->code1, 4);
  EXPECT_EQ(r->code2, 5);
  ASSERT_EQ(r->n, 3);
  ASSERT_EQ(r->m, 5);
  const ExpectedItem variables[] = {{1, 1, 1, 0, nullptr}, {1, 2, 1, 0, nullptr}, {2, 1, 2, 0, nullptr}};
  for (int k = 0; k < 3; ++k) ExpectItem(r->variableItems[k], variables[k], "variable", k);
  const ExpectedItem rows[] = {{1, 4, 1, 1, L"10"},
                               {2, 4, 2, 2, L"R3C6"},
                               {3, 4, 3, 3, L"2*Model!R1C7"},
                               {4, 4, 3, 3, L"2*Model!R1C7"},
                               {0, 3, 0, 2, L"0"}};
  for (int k = 0; k < 5; ++k) ExpectItem(r->rowItems[k], rows[k], "row", k);
  ASSERT_EQ(r->boundCount, 1);
  ExpectItem(r->boundItems[0], {1, 1, 6, 1, L"8"}, "bound", 0);
  EXPECT_EQ(r->boundItems[0].variable, 0);
  // Arrays are copies, kept by the default of solver_rep.
  ASSERT_NE(r->point, nullptr);
  EXPECT_EQ(r->point[2], 5);
  EXPECT_NE(r->point, point.data());
  ASSERT_NE(r->rowExtra, nullptr);
  EXPECT_EQ(r->rowExtra[4], 0.5);
}

// "Value of": the objective cell is a row of its own (kind 2, number 0, the target as its text);
// the penalty row that remains the objective row names the objective cell too.
TEST_F(ResultRecords, AValueOfObjectiveIsARowWithItsTarget) {
  wb.Name(L"solver_typ", L"=3");
  wb.Name(L"solver_val", L"=7");
  ASSERT_EQ(Store(), 1);
  const ReportRecord* r = Record();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->m, 6);
  ExpectItem(r->rowItems[4], {0, 3, 0, 2, L"7"}, "row", 4);
  ExpectItem(r->rowItems[5], {0, 3, 0, 2, L"7"}, "row", 5);
}

TEST_F(ResultRecords, ReportsBypassedKeepCountsAndItemsButNoArrays) {
  wb.Name(L"solver_rep", L"=1");
  ASSERT_EQ(Store(), 1);
  const ReportRecord* r = Record();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->hasFirst, 1);
  EXPECT_EQ(r->n, 3);
  EXPECT_EQ(r->m, 5);
  EXPECT_EQ(r->point, nullptr);
  EXPECT_EQ(r->rowValues, nullptr);
  EXPECT_EQ(r->rowItems[0].row, 1);
  EXPECT_EQ(r->boundCount, 1);
}

TEST_F(ResultRecords, VariablesOnTwoSheetsGiveTwoDistinctSheets) {
  sheet::Sheet& other = wb.AddSheet(L"Other Sheet");
  wb.Activate(wb.sheet());
  wb.Name(L"solver_adj1", L"='Other Sheet'!$B$3");
  Constraint(4, L"='Other Sheet'!$B$3", 4, L"=0");  // the integer constraint follows its variable
  ASSERT_EQ(Store(), 1);
  const ReportRecord* r = Record();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->sheetCount, 2);
  EXPECT_NE(std::wstring(r->sheetNames[0]).find(L"]Model"), std::wstring::npos);
  EXPECT_NE(std::wstring(r->sheetNames[1]).find(L"]Other Sheet"), std::wstring::npos);
  EXPECT_NE(r->sheetIds[0], r->sheetIds[1]);
  EXPECT_EQ(r->variableItems[2].sheet, r->sheetIds[1]);
  // The blank variable cell on the second sheet was read, as 0, into the saved values after the
  // first sheet's cells.
  EXPECT_FALSE(other.GetValue(2, 1).IsBlank());
  EXPECT_EQ(other.GetValue(2, 1).number(), 0);
  ASSERT_NE(r->savedValues, nullptr);
  EXPECT_EQ(r->savedValues[0], 1);  // Model!B2
  EXPECT_EQ(r->savedValues[1], 2);  // Model!C2
  EXPECT_EQ(r->savedValues[2], 0);  // 'Other Sheet'!B3
}

TEST_F(ResultRecords, TheFirstStoreOfACallStands) {
  ASSERT_EQ(Store(), 1);
  ASSERT_EQ(Store(), 0);
  EXPECT_EQ(Record()->code1, 4);
}

TEST_F(ResultRecords, StringTableGoesIntoBuffersTwoAndTwentyTwo) {
  const char* strings[] = {"a", "bc", nullptr, "", "def", "g"};
  ASSERT_EQ(engine().Callbacks().putStringTable(engine().Context(), 7, 8, 2, 3, strings), 1);
  const auto* header = static_cast<const StringTableHeader*>(Buffer(2));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->word1, 7);
  EXPECT_EQ(header->word2, 8);
  EXPECT_EQ(header->rows, 2);
  EXPECT_EQ(header->columns, 3);
  ASSERT_EQ(static_cast<const void*>(header->strings), Buffer(22));
  const char* expected[] = {"a", "bc", "", "", "def", "g"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(header->strings[i], expected[i]) << i;
  EXPECT_NE(static_cast<const void*>(header->strings[0]), static_cast<const void*>(strings[0]));  // copies

  // Shapes that are no table leave both buffers empty.
  struct Bad {
    intptr_t rows;
    int32_t columns;
    bool withStrings;
  };
  for (const Bad& bad : {Bad{-1, 3, true}, Bad{2, -3, true}, Bad{2, 3, false}, Bad{1 << 30, 1 << 30, true}}) {
    EXPECT_EQ(engine().Callbacks().putStringTable(engine().Context(), 0, 0, bad.rows, bad.columns,
                                                  bad.withStrings ? strings : nullptr),
              0);
    EXPECT_EQ(Buffer(2), nullptr);
    EXPECT_EQ(Buffer(22), nullptr);
  }
  // An empty table is a table.
  EXPECT_EQ(engine().Callbacks().putStringTable(engine().Context(), 0, 0, 0, 0, nullptr), 1);
  ASSERT_NE(Buffer(2), nullptr);
}

// The row information of the problem set up: the cell and right-side text of each row.
TEST_F(ResultRecords, RowInfoAndTextServices) {
  using RowInfoFn = int32_t (*)(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, wchar_t*, int32_t);
  using TextFn = int32_t (*)(int32_t, int32_t, int32_t, const wchar_t*, wchar_t*, int32_t);
  auto rowInfo = Named<RowInfoFn>("SolveTest_RowInfo");
  auto text = Named<TextFn>("SolveTest_Text");
  ASSERT_TRUE(rowInfo && text);
  ASSERT_TRUE(engine().Setup());
  int32_t number = 0, kind = 0, row = 0, column = 0;
  wchar_t buffer[64];
  ASSERT_EQ(rowInfo(1, &number, &kind, &row, &column, buffer, 64), 1);
  EXPECT_EQ(std::wstring(buffer), L"R3C6");
  EXPECT_EQ(rowInfo(5, &number, &kind, &row, &column, buffer, 64), 0);
  EXPECT_EQ(rowInfo(-1, &number, &kind, &row, &column, buffer, 64), 0);
  engine().End();
  EXPECT_EQ(rowInfo(0, &number, &kind, &row, &column, buffer, 64), 0);  // no problem any more

  ASSERT_EQ(text(0, 3, 1, nullptr, buffer, 64), 1);
  EXPECT_NE(std::wstring(buffer).find(L"$B$4"), std::wstring::npos);
  ASSERT_EQ(text(1, 3, 1, nullptr, buffer, 64), 1);
  EXPECT_NE(std::wstring(buffer).find(L"R4C2"), std::wstring::npos);
  ASSERT_EQ(text(2, 0, 0, L"=A1+1", buffer, 64), 1);
  EXPECT_EQ(std::wstring(buffer), L"A1+1");
  ASSERT_EQ(text(2, 0, 0, L"!solver_rhs3", buffer, 64), 1);
  EXPECT_EQ(std::wstring(buffer), L"2*Model!R1C7");
  ASSERT_EQ(text(2, 0, 0, L"plain words", buffer, 64), 1);
  EXPECT_EQ(std::wstring(buffer), L"plain words");
  EXPECT_EQ(text(2, 0, 0, L"", buffer, 64), 0);
}

}  // namespace
}  // namespace solvetest
