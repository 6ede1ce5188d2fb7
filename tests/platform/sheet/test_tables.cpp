// Tables and the formulas that refer to their parts by name. Expected values are worked out by hand
// from the small table below.
#include <gtest/gtest.h>

#include "sheet/workbook.h"

using namespace sheet;

namespace {

// Sheet1!B2:E6 is the table Sales: headers in row 2 (Region, Jan, Feb, Price#), data in rows 3-5,
// totals in row 6 (C6 = SUBTOTAL(109,[Jan]) written as the file writes it, D6 = 99).
//   North 1 10 100 / South 2 20 200 / East 4 40 400
class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    wb = &app.AddWorkbook(L"Book1");
    s = &wb->sheet(0);
    const wchar_t* heads[] = {L"Region", L"Jan", L"Feb", L"Price#"};
    for (int c = 0; c < 4; ++c) s->SetValue(1, 1 + c, Value::Str(heads[c]));
    const wchar_t* regions[] = {L"North", L"South", L"East"};
    const double jan[] = {1, 2, 4};
    for (int r = 0; r < 3; ++r) {
      s->SetValue(2 + r, 1, Value::Str(regions[r]));
      s->SetValue(2 + r, 2, Value::Num(jan[r]));
      s->SetValue(2 + r, 3, Value::Num(jan[r] * 10));
      s->SetValue(2 + r, 4, Value::Num(jan[r] * 100));
    }
    s->SetValue(5, 1, Value::Str(L"Total"));
    s->SetValue(5, 3, Value::Num(99));
    ASSERT_TRUE(wb->AddTable({L"Sales", s, Area{1, 1, 5, 4}, 1, 1, {L"Region", L"Jan", L"Feb", L"Price#"}}));
    ASSERT_TRUE(s->SetFormula(5, 2, L"=SUBTOTAL(109,[Jan])"));
  }
  Value At(int row, int col, const wchar_t* formula) {
    EditResult r = s->SetFormula(row, col, formula);
    EXPECT_TRUE(r) << r.reason;
    return s->GetValue(row, col);
  }
  Application app;
  Workbook* wb = nullptr;
  Sheet* s = nullptr;
};

TEST_F(Tables, PartsAndColumnsNameTheirAreas) {
  struct Case {
    const wchar_t* formula;
    Value expected;
  } cases[] = {
      {L"=SUM(Sales[Jan])", Value::Num(7)},
      {L"=SUM(Sales[[Jan]:[Feb]])", Value::Num(77)},
      {L"=SUM(Sales[[#Data],[Feb]:[Jan]])", Value::Num(77)},
      {L"=Sales[[#Totals],[Feb]]", Value::Num(99)},
      {L"=Sales[[#Totals],[Jan]]", Value::Num(7)},
      {L"=Sales[[#Headers],[Feb]]", Value::Str(L"Feb")},
      {L"=COUNTA(Sales[#All])", Value::Num(19)},
      {L"=COUNTA(Sales[#Headers])", Value::Num(4)},
      {L"=ROWS(Sales[[#Headers],[#Data],[Jan]])", Value::Num(4)},
      {L"=ROWS(Sales[[#Data],[#Totals]])", Value::Num(4)},
      {L"=ROWS(Sales[])", Value::Num(3)},
      {L"=COLUMNS(Sales[#Totals])", Value::Num(4)},
      {L"=SUM(Sales[Price'#])", Value::Num(700)},
      {L"=SUM( sales[ [#Data] , [jan] ] )", Value::Num(7)},
      {L"=VLOOKUP(\"South\",Sales,3,FALSE)", Value::Num(20)},  // the name alone: its data rows
      {L"=VLOOKUP(\"South\",Sales[],3,FALSE)", Value::Num(20)},
      {L"=SUM(Sales[March])", Value::Err(ErrorCode::Ref)},
      {L"=SUM(Nothing[Jan])", Value::Err(ErrorCode::Ref)},
      {L"=Sales[[#Headers],[#Totals]]", Value::Err(ErrorCode::Ref)},
      {L"=SUM([Jan])", Value::Err(ErrorCode::Ref)},  // outside every table
  };
  for (const Case& c : cases) {
    Value v = At(9, 0, c.formula);
    EXPECT_EQ(ValueToText(v), ValueToText(c.expected)) << c.formula;
    EXPECT_EQ(v.type(), c.expected.type()) << c.formula;
  }
  EXPECT_EQ(s->GetValue(5, 2).number(), 7);  // the totals row's own [Jan]
}

TEST_F(Tables, ThisRowIsTheFormulasRowOfTheData) {
  EXPECT_EQ(At(3, 6, L"=Sales[@Jan]*2").number(), 4);
  EXPECT_EQ(At(4, 6, L"=Sales[[#This Row],[Feb]]").number(), 40);
  EXPECT_EQ(At(2, 6, L"=SUM(Sales[@[Jan]:[Feb]])").number(), 11);
  EXPECT_EQ(At(2, 6, L"=Sales[@Region]").text(), L"North");
  // Outside the data rows there is no such row.
  EXPECT_EQ(ValueToText(At(5, 6, L"=Sales[@Jan]")), L"#VALUE!");
  EXPECT_EQ(ValueToText(At(0, 6, L"=Sales[@Jan]")), L"#VALUE!");
}

TEST_F(Tables, FormulasKeepTheirTextAndFollowTheirCells) {
  At(8, 0, L"=SUM(Sales[Jan])+Sales[[#Totals],[Feb]]");
  EXPECT_EQ(s->GetFormula(8, 0), L"=SUM(Sales[Jan])+Sales[[#Totals],[Feb]]");
  EXPECT_EQ(s->GetFormula(5, 2), L"=SUBTOTAL(109,[Jan])");
  EXPECT_EQ(s->GetValue(8, 0).number(), 106);
  ASSERT_TRUE(s->SetValue(3, 2, Value::Num(12)));  // South's Jan: 2 -> 12
  EXPECT_EQ(s->GetValue(5, 2).number(), 17);
  EXPECT_EQ(s->GetValue(8, 0).number(), 116);
  ASSERT_TRUE(s->SetValue(5, 3, Value::Num(1)));
  EXPECT_EQ(s->GetValue(8, 0).number(), 18);
}

TEST_F(Tables, BadReferencesAndTablesAreRefused) {
  for (const wchar_t* f : {L"=Sales[[#Totals],]", L"=Sales[[Jan]", L"=Sales[[#Nope],[Jan]]", L"=Sales[[Jan],[#Data]]"})
    EXPECT_FALSE(s->SetFormula(9, 0, f)) << f;
  Sheet& other = wb->AddSheet(L"Other");
  EXPECT_FALSE(wb->AddTable({L"sales", &other, Area{0, 0, 2, 0}, 1, 0, {L"A"}}));      // name taken
  EXPECT_FALSE(wb->AddTable({L"Other2", s, Area{4, 4, 8, 4}, 1, 0, {L"A"}}));              // overlaps
  EXPECT_FALSE(wb->AddTable({L"Other3", &other, Area{0, 0, 2, 1}, 1, 0, {L"A", L"a"}}));   // same column twice
  EXPECT_FALSE(wb->AddTable({L"Other4", &other, Area{0, 0, 2, 1}, 1, 0, {L"A"}}));         // a name per column
  EXPECT_FALSE(wb->AddTable({L"A1", &other, Area{0, 0, 2, 0}, 1, 0, {L"A"}}));         // reads as a cell
  EXPECT_TRUE(wb->AddTable({L"Costs", &other, Area{0, 0, 2, 0}, 1, 0, {L"A"}}));
}

// Tables and defined names share one space, without regard to case: neither takes a name the
// other holds, at any scope.
TEST_F(Tables, TablesAndDefinedNamesShareOneSpace) {
  EditResult named = wb->DefineName(L"SALES", L"=Sheet1!$H$1");
  EXPECT_FALSE(named);
  EXPECT_NE(named.reason.find(L"table"), std::wstring::npos);
  EXPECT_FALSE(wb->DefineName(L"sales", L"=1", s));
  EXPECT_EQ(wb->FindName(L"Sales"), nullptr);
  EXPECT_EQ(wb->FindName(L"Sales", s), nullptr);
  EXPECT_EQ(At(9, 0, L"=SUM(Sales)").number(), 777);  // 7 + 70 + 700: still the table's data

  Sheet& other = wb->AddSheet(L"Other");
  ASSERT_TRUE(wb->DefineName(L"Costs", L"=Other!$A$1"));
  ASSERT_TRUE(wb->DefineName(L"Rates", L"=2", &other));
  for (const wchar_t* taken : {L"costs", L"RATES"}) {
    EditResult r = wb->AddTable({taken, &other, Area{0, 2, 2, 2}, 1, 0, {L"A"}});
    EXPECT_FALSE(r) << taken;
    EXPECT_NE(r.reason.find(L"defined name"), std::wstring::npos) << taken;
  }
  EXPECT_TRUE(wb->AddTable({L"Costs2", &other, Area{0, 2, 2, 2}, 1, 0, {L"A"}}));
}

// The lookups by area against a walk over every table, on a layout that fills the index's nodes
// and puts tables across its middle lines: side by side, stacked, whole columns, across row
// 524,288 and column 8,192, and the sheet's last cell.
TEST(TableIndex, LookupsByAreaAgreeWithAWalkOverEveryTable) {
  Application app;
  Workbook& wb = app.AddWorkbook(L"Book1");
  Sheet& s = wb.sheet(0);
  std::vector<Area> areas;
  for (int32_t k = 0; k < 300; ++k) areas.push_back({3 * (k / 20), 2 * (k % 20), 3 * (k / 20) + 1, 2 * (k % 20)});
  for (int32_t k = 0; k < 40; ++k) areas.push_back({524280 + k % 4 * 3, 100 + k * 5, 524290 + k % 4 * 3 + 1, 103 + k * 5});
  areas.push_back({0, 8180, 10, 8200});          // across the middle column
  areas.push_back({0, 60, kMaxRows - 1, 61});    // whole columns
  areas.push_back({kMaxRows - 2, kMaxCols - 1, kMaxRows - 1, kMaxCols - 1});
  areas.push_back({600000, 9000, 700000, 16000});
  auto columnsOf = [](const Area& a) {
    std::vector<std::wstring> columns;
    for (int32_t c = a.col1; c <= a.col2; ++c) columns.push_back(L"C" + std::to_wstring(c));
    return columns;
  };
  for (size_t i = 0; i < areas.size(); ++i)
    ASSERT_TRUE(wb.AddTable({L"T_" + std::to_wstring(i), &s, areas[i], 1, 0, columnsOf(areas[i])})) << i;
  auto walk = [&](CellPos p) -> std::wstring {
    for (size_t i = 0; i < areas.size(); ++i)
      if (areas[i].Contains(p.row, p.col)) return L"T_" + std::to_wstring(i);
    return L"";
  };
  std::vector<CellPos> probes = {{0, 0}, {1, 38}, {2, 38}, {44, 39}, {524287, 102}, {524288, 104}, {524293, 294},
                                 {5, 8191}, {5, 8192}, {11, 8190}, {1000000, 60}, {1000000, 62}, {kMaxRows - 1, kMaxCols - 1},
                                 {kMaxRows - 1, kMaxCols - 2}, {650000, 12000}, {599999, 12000}, {44, 40}};
  for (int32_t r = 0; r < 50; ++r)
    for (int32_t c = 0; c < 45; ++c) probes.push_back({r, c});
  for (CellPos p : probes) {
    const Table* t = wb.TableAt(s, p);
    EXPECT_EQ(t ? t->name : L"", walk(p)) << p.row << "," << p.col;
  }
  // An area meeting any table is refused; one between them is taken.
  const Area meeting[] = {{43, 0, 45, 0}, {1, 1, 1, 2}, {524287, 90, 524287, 101}, {0, 8199, 0, 8199},
                          {900000, 0, 900000, 100}, {kMaxRows - 1, 0, kMaxRows - 1, kMaxCols - 1}};
  for (const Area& a : meeting) {
    EditResult r = wb.AddTable({L"Meeting", &s, a, 0, 0, columnsOf(a)});
    EXPECT_FALSE(r) << a.row1 << "," << a.col1;
    EXPECT_NE(r.reason.find(L"overlaps"), std::wstring::npos) << a.row1 << "," << a.col1;
  }
  EXPECT_TRUE(wb.AddTable({L"Between", &s, Area{2, 1, 44, 1}, 1, 0, {L"A"}}));
  EXPECT_EQ(wb.TableAt(s, {30, 1})->name, L"Between");
}

// Deleting a sheet takes its tables out of the lookups; the other sheets' stay found.
TEST_F(Tables, TheTablesOfOtherSheetsStayFoundAfterADeletion) {
  Sheet& first = wb->AddSheet(L"First", SheetType::Worksheet, 0);
  ASSERT_TRUE(wb->AddTable({L"Gone", &first, Area{0, 0, 1, 0}, 1, 0, {L"A"}}));
  Sheet& last = wb->AddSheet(L"Last");
  ASSERT_TRUE(wb->AddTable({L"Kept", &last, Area{4, 4, 6, 5}, 1, 0, {L"X", L"Y"}}));
  ASSERT_TRUE(wb->DeleteSheet(first));
  EXPECT_EQ(wb->FindTable(L"Gone"), nullptr);
  ASSERT_NE(wb->FindTable(L"kept"), nullptr);
  EXPECT_EQ(wb->FindTable(L"kept")->ColumnIndex(L"y"), 1);
  EXPECT_EQ(wb->TableAt(last, {5, 5}), wb->FindTable(L"Kept"));
  EXPECT_EQ(wb->TableAt(*s, {2, 2}), wb->FindTable(L"Sales"));
  EXPECT_TRUE(wb->AddTable({L"Gone", s, Area{0, 0, 1, 0}, 1, 0, {L"A"}}));  // its name is free again
}

TEST_F(Tables, DeletingTheSheetLeavesRefErrors) {
  Sheet& other = wb->AddSheet(L"Other");
  ASSERT_TRUE(other.SetFormula(0, 0, L"=SUM(Sales[Jan])"));
  EXPECT_EQ(other.GetValue(0, 0).number(), 7);
  ASSERT_TRUE(wb->DeleteSheet(*s));
  EXPECT_EQ(wb->FindTable(L"Sales"), nullptr);
  app.CalculateFull();
  EXPECT_EQ(ValueToText(other.GetValue(0, 0)), L"#REF!");
}

}  // namespace
