// 3-D references (the same area on a span of sheets) in the aggregate functions, in the
// dependency graph, in formula text and in saved files; and names that refer to several areas.
#include <gtest/gtest.h>

#include <filesystem>

#include "sheet/workbook.h"
#include "sheet/xlsx.h"

using namespace sheet;

namespace {

// Sheet1..Sheet3 hold A1 = 1, 2, 3 (10 times that in A2) and C1 = "a", "b", TRUE; a fourth sheet
// "Sum" holds the formulas.
class ThreeD : public ::testing::Test {
 protected:
  void SetUp() override {
    book = &app.AddWorkbook(L"Book1");
    sheets[0] = &book->sheet(0);
    sheets[1] = &book->AddSheet(L"Sheet2");
    sheets[2] = &book->AddSheet(L"Sheet3");
    sum = &book->AddSheet(L"Sum");
    const Value c1[] = {Value::Str(L"a"), Value::Str(L"b"), Value::Bool(true)};
    for (int i = 0; i < 3; ++i) {
      sheets[i]->SetValue(0, 0, Value::Num(i + 1));
      sheets[i]->SetValue(1, 0, Value::Num(10 * (i + 1)));
      sheets[i]->SetValue(0, 2, c1[i]);
    }
  }
  Value Eval(const std::wstring& formula, int32_t row = 0) {
    EditResult r = sum->SetFormula(row, 0, formula);
    EXPECT_TRUE(r.ok) << std::string(formula.begin(), formula.end());
    return sum->GetValue(row, 0);
  }
  Application app;
  Workbook* book = nullptr;
  Sheet* sheets[3] = {};
  Sheet* sum = nullptr;
};

TEST_F(ThreeD, AggregatesSeeEverySheetOfTheSpan) {
  EXPECT_EQ(Eval(L"=SUM(Sheet1:Sheet3!A1)"), Value::Num(6));
  EXPECT_EQ(Eval(L"=SUM(Sheet1:Sheet3!A1:A2)"), Value::Num(66));
  EXPECT_EQ(Eval(L"=COUNTA(Sheet1:Sheet3!C1)"), Value::Num(3));
  EXPECT_EQ(Eval(L"=COUNT(Sheet1:Sheet3!A1:C1)"), Value::Num(3));
  EXPECT_EQ(Eval(L"=AVERAGE(Sheet1:Sheet3!A1)"), Value::Num(2));
  EXPECT_EQ(Eval(L"=MAX(Sheet3:Sheet1!A2)"), Value::Num(30));  // either order
  EXPECT_EQ(Eval(L"=MIN(Sheet2:Sheet3!A1)"), Value::Num(2));
  EXPECT_EQ(Eval(L"=PRODUCT(Sheet1:Sheet3!A1)"), Value::Num(6));
  EXPECT_EQ(Eval(L"=SUM('Sheet1:Sheet2'!A1)"), Value::Num(3));
  EXPECT_EQ(Eval(L"=SUM(Sheet1:Nowhere!A1)"), Value::Err(ErrorCode::Ref));
}

TEST_F(ThreeD, ChangeOnAMiddleSheetRecalculates) {
  Eval(L"=SUM(Sheet1:Sheet3!A1)");
  sheets[1]->SetValue(0, 0, Value::Num(100));
  EXPECT_EQ(sum->GetValue(0, 0), Value::Num(104));
  // A middle sheet deleted: the span keeps its ends, the sum loses the sheet.
  ASSERT_TRUE(book->DeleteSheet(*sheets[1]));
  EXPECT_EQ(sum->GetValue(0, 0), Value::Num(4));
  sheets[2]->SetValue(0, 0, Value::Num(7));
  EXPECT_EQ(sum->GetValue(0, 0), Value::Num(8));
  // An end sheet deleted: #REF!.
  ASSERT_TRUE(book->DeleteSheet(*sheets[2]));
  EXPECT_EQ(sum->GetValue(0, 0), Value::Err(ErrorCode::Ref));
}

TEST_F(ThreeD, FormulaTextInBothStylesAndInSavedFiles) {
  sum->SetFormula(0, 0, L"=SUM(Sheet1:Sheet3!$A$1:A2)");
  EXPECT_EQ(sum->GetFormula(0, 0), L"=SUM(Sheet1:Sheet3!$A$1:A2)");
  EXPECT_EQ(sum->GetFormula(0, 0, RefStyle::R1C1), L"=SUM(Sheet1:Sheet3!R1C1:R[1]C)");
  ASSERT_TRUE(sheets[2]->Rename(L"Last Sheet").ok);
  EXPECT_EQ(sum->GetFormula(0, 0), L"=SUM('Sheet1:Last Sheet'!$A$1:A2)");

  const auto path = std::filesystem::temp_directory_path() / "ambrel_3d_test.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*book, path.wstring()));
  Application other;
  xlsx::LoadResult loaded = xlsx::LoadWorkbook(other, path.wstring());
  ASSERT_TRUE(loaded);
  Sheet* s = loaded.book->FindSheet(L"Sum");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetFormula(0, 0), L"=SUM('Sheet1:Last Sheet'!$A$1:A2)");
  EXPECT_EQ(s->GetValue(0, 0), Value::Num(66));
  std::filesystem::remove(path);
}

TEST_F(ThreeD, NamesOfSeveralAreas) {
  ASSERT_TRUE(book->DefineName(L"Both", L"=Sheet1!$A$1:$A$2,Sheet3!$A$1:$A$2"));
  EXPECT_EQ(Eval(L"=SUM(Both)"), Value::Num(1 + 10 + 3 + 30));
  EXPECT_EQ(Eval(L"=AREAS(Both)"), Value::Num(2));
  EXPECT_EQ(Eval(L"=INDEX(Both,2,1,2)"), Value::Num(30));
  ASSERT_TRUE(book->DefineName(L"Span", L"=Sheet1:Sheet3!$A$1"));
  EXPECT_EQ(Eval(L"=SUM(Span)"), Value::Num(6));
  sheets[0]->SetValue(0, 0, Value::Num(5));
  EXPECT_EQ(sum->GetValue(0, 0), Value::Num(10));
  EXPECT_EQ(book->FindName(L"Both")->RefersTo(), L"=Sheet1!$A$1:$A$2,Sheet3!$A$1:$A$2");
}

}  // namespace
