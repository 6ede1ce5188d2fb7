// Statistical functions where the table of cases cannot show the fault: regression with a
// redundant column, the "A" rule and variances over 3-D references, criteria over whole columns,
// the arrays FREQUENCY and MODE.MULT fill, and arguments at the edges of the special functions.
#include <gtest/gtest.h>

#include <cmath>

#include "sheet/workbook.h"

using namespace sheet;

namespace {

class Statistics : public ::testing::Test {
 protected:
  void SetUp() override {
    book = &app.AddWorkbook(L"Book1");
    data = &book->sheet(0);
    out = &book->AddSheet(L"Out");
  }
  Value Eval(const std::wstring& formula) {
    EditResult r = out->SetFormula(0, 0, formula);
    EXPECT_TRUE(r.ok) << std::string(formula.begin(), formula.end());
    return out->GetValue(0, 0);
  }
  double Number(const std::wstring& formula) {
    const Value v = Eval(formula);
    EXPECT_TRUE(v.IsNumber()) << std::string(formula.begin(), formula.end()) << " gives " << ValueToText(v);
    return v.number();
  }
  Application app;
  Workbook* book = nullptr;
  Sheet* data = nullptr;
  Sheet* out = nullptr;
};

// y = 1 + 2 x1 + 3 x2 + noise, and x3 = x1 + x2 exactly: the redundant column is left out with
// coefficient 0 and standard error 0, the others and the statistics are those of the fit without
// it, and the residual degrees of freedom count the kept columns only.
TEST_F(Statistics, LinestLeavesOutARedundantColumn) {
  const double x1[] = {1, 2, 3, 4, 5, 6, 7, 8}, x2[] = {3, 1, 4, 1, 5, 9, 2, 6};
  const double noise[] = {0.1, -0.2, 0.05, 0.3, -0.1, 0.0, -0.25, 0.1};
  for (int i = 0; i < 8; ++i) {
    data->SetValue(i, 0, Value::Num(1 + 2 * x1[i] + 3 * x2[i] + noise[i]));
    data->SetValue(i, 1, Value::Num(x1[i]));
    data->SetValue(i, 2, Value::Num(x2[i]));
    data->SetValue(i, 3, Value::Num(x1[i] + x2[i]));
  }
  // Coefficients come last variable first: x3, x2, x1, constant.
  EXPECT_EQ(Number(L"=INDEX(LINEST(Sheet1!A1:A8,Sheet1!B1:D8,TRUE,TRUE),1,1)"), 0);
  EXPECT_EQ(Number(L"=INDEX(LINEST(Sheet1!A1:A8,Sheet1!B1:D8,TRUE,TRUE),2,1)"), 0);
  for (int col = 2; col <= 4; ++col)
    for (int row = 1; row <= 2; ++row) {
      const std::wstring with = L"=INDEX(LINEST(Sheet1!A1:A8,Sheet1!B1:D8,TRUE,TRUE)," + std::to_wstring(row) + L"," +
                                std::to_wstring(col) + L")";
      const std::wstring without = L"=INDEX(LINEST(Sheet1!A1:A8,Sheet1!B1:C8,TRUE,TRUE)," + std::to_wstring(row) +
                                   L"," + std::to_wstring(col - 1) + L")";
      EXPECT_NEAR(Number(with), Number(without), 1e-9) << row << "," << col;
    }
  EXPECT_EQ(Number(L"=INDEX(LINEST(Sheet1!A1:A8,Sheet1!B1:D8,TRUE,TRUE),4,2)"), 5);  // 8 - 2 - 1
  EXPECT_NEAR(Number(L"=INDEX(LINEST(Sheet1!A1:A8,Sheet1!B1:C8),1,2)"), 2, 0.1);
  // TREND through the redundant fit predicts as the plain one.
  EXPECT_NEAR(Number(L"=TREND(Sheet1!A1:A8,Sheet1!B1:D8,{10,1,11})"),
              Number(L"=TREND(Sheet1!A1:A8,Sheet1!B1:C8,{10,1})"), 1e-9);
}

// The "A" forms and the variances over a 3-D reference: Sheet1!E1 = 2, Sheet2!E1 = TRUE,
// Sheet3!E1 = "text", so the A forms see 2, 1, 0 and the plain ones only 2.
TEST_F(Statistics, ThreeDReferences) {
  Sheet& s2 = book->AddSheet(L"Sheet2");
  Sheet& s3 = book->AddSheet(L"Sheet3");
  data->SetValue(0, 4, Value::Num(2));
  s2.SetValue(0, 4, Value::Bool(true));
  s3.SetValue(0, 4, Value::Str(L"text"));
  EXPECT_EQ(Eval(L"=AVERAGEA(Sheet1:Sheet3!E1)"), Value::Num(1));
  EXPECT_EQ(Eval(L"=VARA(Sheet1:Sheet3!E1)"), Value::Num(1));
  EXPECT_EQ(Eval(L"=MINA(Sheet1:Sheet3!E1)"), Value::Num(0));
  EXPECT_EQ(Eval(L"=STDEV(Sheet1:Sheet3!E1)"), Value::Err(ErrorCode::Div0));
  EXPECT_EQ(Eval(L"=MEDIAN(Sheet1:Sheet3!E1,4)"), Value::Num(3));
  s2.SetValue(0, 4, Value::Err(ErrorCode::NA));
  EXPECT_EQ(Eval(L"=AVERAGEA(Sheet1:Sheet3!E1)"), Value::Err(ErrorCode::NA));
}

// The first error in argument order is the result, whatever follows.
TEST_F(Statistics, FirstErrorWins) {
  data->SetValue(0, 0, Value::Num(1));
  data->SetValue(2, 0, Value::Err(ErrorCode::Ref));
  data->SetValue(5, 0, Value::Err(ErrorCode::NA));
  EXPECT_EQ(Eval(L"=AVERAGEA(Sheet1!A1:A9,1/0)"), Value::Err(ErrorCode::Ref));
  EXPECT_EQ(Eval(L"=STDEVA(1/0,Sheet1!A1:A9)"), Value::Err(ErrorCode::Div0));
  EXPECT_EQ(Eval(L"=STDEV(Sheet1!A1:A9,1/0)"), Value::Err(ErrorCode::Ref));
  EXPECT_EQ(Eval(L"=CORREL(Sheet1!A1:A9,Sheet1!A1:A9)"), Value::Err(ErrorCode::Ref));
  EXPECT_EQ(Eval(L"=NORMDIST(NA(),0,1/0,TRUE)"), Value::Err(ErrorCode::NA));
}

// A date typed as text counts as its serial in the A forms as in the plain ones.
TEST_F(Statistics, DateTextsTypedAsArguments) {
  EXPECT_EQ(Eval(L"=AVERAGEA(\"2020-01-15\",TRUE)"), Eval(L"=AVERAGE(\"2020-01-15\",TRUE)"));
  EXPECT_EQ(Eval(L"=MAXA(\"2020-01-15\")"), Value::Num(43845));
}

// Whole columns: criteria count the never-stored cells that meet them without visiting them, and
// paired data are read from the stored cells.
TEST_F(Statistics, WholeColumns) {
  for (int i = 0; i < 5; ++i) {
    data->SetValue(i, 0, Value::Num(i));
    data->SetValue(i, 1, Value::Str(i % 2 ? L"odd" : L"even"));
    data->SetValue(i, 2, Value::Num(2 * i + 1));
  }
  data->SetValue(999999, 0, Value::Num(7));
  EXPECT_EQ(Eval(L"=COUNTIFS(Sheet1!A:A,\"\")"), Value::Num(kMaxRows - 6));
  EXPECT_EQ(Eval(L"=COUNTIFS(Sheet1!A:A,\"\",Sheet1!B:B,\"\")"), Value::Num(kMaxRows - 6));
  EXPECT_EQ(Eval(L"=COUNTIFS(Sheet1!A:A,\">1\",Sheet1!B:B,\"odd\")"), Value::Num(1));
  EXPECT_EQ(Eval(L"=COUNTIFS(Sheet1!A:A,\"<>3\")"), Value::Num(kMaxRows - 1));
  EXPECT_EQ(Eval(L"=AVERAGEIFS(Sheet1!A:A,Sheet1!B:B,\"even\")"), Value::Num(2));
  EXPECT_EQ(Eval(L"=MAXIFS(Sheet1!A:A,Sheet1!A:A,\"<>\")"), Value::Num(7));
  EXPECT_EQ(Eval(L"=MINIFS(Sheet1!A:A,Sheet1!B:B,\"odd\")"), Value::Num(1));
  EXPECT_EQ(Eval(L"=MEDIAN(Sheet1!A:A)"), Value::Num(2.5));
  EXPECT_EQ(Eval(L"=SLOPE(Sheet1!C:C,Sheet1!A:A)"), Value::Num(2));  // the pair in row 1000000 lacks its y
  EXPECT_EQ(Eval(L"=CORREL(Sheet1!C:C,Sheet1!A1:A5)"), Value::Err(ErrorCode::NA));
  EXPECT_EQ(Eval(L"=CORREL(Sheet1!A1:A5,Sheet1!A1:E1)"), Value::Num(1));  // a row pairs with a column of its length
}

// Array results fill an array formula's cells; cells beyond the result are #N/A.
TEST_F(Statistics, ArrayResultsFillTheirRange) {
  const double v[] = {1, 5, 3, 5, 8, 3};
  for (int i = 0; i < 6; ++i) data->SetValue(i, 0, Value::Num(v[i]));
  data->SetValue(0, 1, Value::Num(2));
  data->SetValue(1, 1, Value::Num(5));
  ASSERT_TRUE(out->SetArrayFormula(Area{0, 2, 3, 2}, L"=FREQUENCY(Sheet1!A1:A6,Sheet1!B1:B2)").ok);
  EXPECT_EQ(out->GetValue(0, 2), Value::Num(1));
  EXPECT_EQ(out->GetValue(1, 2), Value::Num(4));
  EXPECT_EQ(out->GetValue(2, 2), Value::Num(1));
  EXPECT_EQ(out->GetValue(3, 2), Value::Err(ErrorCode::NA));
  ASSERT_TRUE(out->SetArrayFormula(Area{0, 3, 2, 3}, L"=MODE.MULT(Sheet1!A1:A6)").ok);
  EXPECT_EQ(out->GetValue(0, 3), Value::Num(5));  // the order of first appearance
  EXPECT_EQ(out->GetValue(1, 3), Value::Num(3));
  EXPECT_EQ(out->GetValue(2, 3), Value::Err(ErrorCode::NA));
  // A k array lifts LARGE element by element.
  EXPECT_EQ(Eval(L"=SUM(LARGE(Sheet1!A1:A6,{1,2,3}))"), Value::Num(18));
}

// Published values of the special functions (tables of the normal, t, chi-square and F
// quantiles) and arguments far into the tails, which must give numbers or #NUM!, never hang.
// The table of cases checks the same functions against Gnumeric to 1e-9.
TEST_F(Statistics, SpecialFunctionsAgainstPublishedTables) {
  // Printed tables: z 0.995 = 2.5758, t 0.01 two-tailed 5 df = 4.0321, chi-square 0.01 20 df = 37.566,
  // F 0.05 (3, 10) = 3.708.
  EXPECT_NEAR(Number(L"=NORMSINV(0.995)"), 2.5758, 5e-5);
  EXPECT_NEAR(Number(L"=TINV(0.01,5)"), 4.0321, 5e-5);
  EXPECT_NEAR(Number(L"=CHIINV(0.01,20)"), 37.566, 5e-4);
  EXPECT_NEAR(Number(L"=FINV(0.05,3,10)"), 3.708, 5e-4);
  EXPECT_NEAR(Number(L"=GAMMALN(0.5)"), std::log(std::sqrt(M_PI)), 1e-14);
  EXPECT_NEAR(Number(L"=NORMSDIST(NORMSINV(1E-300))/1E-300"), 1, 1e-9);  // the round trip deep in the tail
  EXPECT_EQ(Number(L"=CRITBINOM(1E9,0.5,0.5)"), 5e8);
  EXPECT_EQ(Eval(L"=GAMMA(172)"), Value::Err(ErrorCode::Num));
  EXPECT_EQ(Eval(L"=GAMMALN(1E308)"), Value::Err(ErrorCode::Num));
  // Degrees of freedom: chi-square takes up to 1e10, F only below it.
  EXPECT_NEAR(Number(L"=CHIDIST(1,1E10)"), 1, 1e-12);
  EXPECT_EQ(Eval(L"=CHIDIST(1,2E10)"), Value::Err(ErrorCode::Num));
  EXPECT_EQ(Eval(L"=FDIST(1,1E10,1)"), Value::Err(ErrorCode::Num));
}

}  // namespace
