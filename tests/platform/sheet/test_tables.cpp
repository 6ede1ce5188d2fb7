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
