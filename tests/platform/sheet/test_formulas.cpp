// Formulas: values, error values, coercions, precedence, arrays, implicit intersection, names,
// function-name normalisation and transition formula evaluation. Expected values are worked out by
// hand.
#include <gtest/gtest.h>

#include <cmath>

#include "sheet/workbook.h"
#include "platform/sheet/value_shorthand.h"

using namespace sheet;

namespace {

std::wstring Show(const Value& v) {
  if (v.IsText()) return L"\"" + v.text() + L"\"";
  return ValueToText(v) + (v.IsNumber() ? L" (number)" : L"");
}

// Sheet1: A1:A7 = 1, 2, 3, "text", TRUE, (blank), "5"; B1:B3 = 10, 20, 30; D1:F1 = 4, 5, 6;
// Sheet2!A1 = 100; a workbook name Rate = 0.25 and a Sheet2-only name Rate = 0.5.
class Formulas : public ::testing::Test {
 protected:
  void SetUp() override {
    wb = &app.AddWorkbook(L"Book1");
    s1 = &wb->sheet(0);
    s2 = &wb->AddSheet(L"Sheet2");
    s1->SetValue(0, 0, N(1));
    s1->SetValue(1, 0, N(2));
    s1->SetValue(2, 0, N(3));
    s1->SetValue(3, 0, S(L"text"));
    s1->SetValue(4, 0, B(true));
    s1->SetValue(6, 0, S(L"5"));
    s1->SetValue(0, 1, N(10));
    s1->SetValue(1, 1, N(20));
    s1->SetValue(2, 1, N(30));
    s1->SetValue(0, 3, N(4));
    s1->SetValue(0, 4, N(5));
    s1->SetValue(0, 5, N(6));
    s2->SetValue(0, 0, N(100));
    ASSERT_TRUE(wb->DefineName(L"Rate", L"=0.25"));
    ASSERT_TRUE(wb->DefineName(L"Rate", L"=0.5", s2));
    ASSERT_TRUE(wb->DefineName(L"Data", L"=Sheet1!$A$1:$A$3"));
  }

  Value Enter(Sheet& s, int32_t row, int32_t col, const std::wstring& formula) {
    EditResult r = s.SetFormula(row, col, formula);
    EXPECT_TRUE(r.ok) << formula << L": " << r.reason;
    return s.GetValue(row, col);
  }

  Application app;
  Workbook* wb = nullptr;
  Sheet* s1 = nullptr;
  Sheet* s2 = nullptr;
};

struct ValueCase {
  const wchar_t* formula;
  Value expected;
};

void ExpectValue(const Value& got, const Value& want, const std::wstring& what) {
  if (want.IsNumber() && got.IsNumber()) {
    EXPECT_NEAR(got.number(), want.number(), 1e-12 * std::max(1.0, std::fabs(want.number()))) << what;
  } else {
    EXPECT_TRUE(got == want) << what << L": got " << Show(got) << L", want " << Show(want);
  }
}

TEST_F(Formulas, OperatorsPrecedenceAndCoercion) {
  const ValueCase cases[] = {
      {L"=1+2*3", N(7)},
      {L"=(1+2)*3", N(9)},
      {L"=-2^2", N(4)},            // negation binds tighter than ^
      {L"=0-2^2", N(-4)},
      {L"=2^3^2", N(64)},          // ^ is left-associative
      {L"=2^-1", N(0.5)},
      {L"=50%", N(0.5)},
      {L"=10%%", N(0.001)},
      {L"=-A1%", N(-0.01)},
      {L"=1/0", E(ErrorCode::Div0)},
      {L"=0^0", E(ErrorCode::Num)},
      {L"=(-8)^(1/3)", E(ErrorCode::Num)},
      {L"=\"3\"+4", N(7)},
      {L"=\" 1,000 \"*2", N(2000)},
      {L"=\"abc\"+1", E(ErrorCode::Value)},
      {L"=TRUE+TRUE", N(2)},
      {L"=A6+1", N(1)},            // a blank cell is 0
      {L"=A6&\"x\"", S(L"x")},     // ... and "" as text
      {L"=1&2", S(L"12")},
      {L"=1/3&\"\"", S(L"0.333333333333333")},
      {L"=\"a\"&TRUE", S(L"aTRUE")},
      {L"=1=1", B(true)},
      {L"=\"abc\"=\"ABC\"", B(true)},   // case-insensitive
      {L"=\"a\"<\"B\"", B(true)},
      {L"=1<\"0\"", B(true)},           // numbers < text
      {L"=\"zzz\"<FALSE", B(true)},     // text < booleans
      {L"=A6=0", B(true)},
      {L"=A6=\"\"", B(true)},
      {L"=#N/A+1", E(ErrorCode::NA)},
      {L"=1+#REF!", E(ErrorCode::Ref)},
      {L"=#DIV/0!=#N/A", E(ErrorCode::Div0)},  // the left error first
      {L"=A4*2", E(ErrorCode::Value)},
      {L"=A7*2", N(10)},
      {L"=1E3+1.5e-1", N(1000.15)},
      {L"=   1 + 2   ", N(3)},
  };
  for (const auto& c : cases) ExpectValue(Enter(*s1, 19, 9, c.formula), c.expected, c.formula);
}

TEST_F(Formulas, Functions) {
  const ValueCase cases[] = {
      {L"=SUM(A1:A7)", N(6)},                  // texts and booleans in ranges are skipped
      {L"=SUM(1,\"2\",TRUE)", N(4)},           // ...but direct arguments are coerced
      {L"=SUM(A1:A3,B1:B3,100)", N(166)},
      {L"=SUM((A1,B1))", N(11)},               // a union
      {L"=SUM(A1:B3 B2:C9)", N(50)},           // an intersection: B2:B3
      {L"=SUM(A1:A3 C1:C3)", E(ErrorCode::Null)},
      {L"=SUM(A1:A3,#N/A)", E(ErrorCode::NA)},
      {L"=SUMPRODUCT(A1:A3,B1:B3)", N(140)},
      {L"=SUMPRODUCT(A1:A4,B1:B4)", N(140)},   // text counts as 0
      {L"=SUMPRODUCT(A1:A3,B1:B2)", E(ErrorCode::Value)},
      {L"=SUMPRODUCT({1,2;3,4},{5,6;7,8})", N(70)},
      {L"=SUMSQ(A1:A3)", N(14)},
      {L"=PRODUCT(A1:A3,2)", N(12)},
      {L"=MIN(A1:A7)", N(1)},
      {L"=MAX(B1:B3,-1)", N(30)},
      {L"=MAX(A6)", N(0)},
      {L"=AVERAGE(A1:A7)", N(2)},
      {L"=AVERAGE(A6)", E(ErrorCode::Div0)},
      {L"=COUNT(A1:A7)", N(3)},
      {L"=COUNT(1,\"2\",\"x\")", N(2)},
      {L"=COUNTA(A1:A7)", N(6)},
      {L"=COUNTBLANK(A1:A7)", N(1)},
      {L"=ABS(-2.5)+SIGN(-3)", N(1.5)},
      {L"=SQRT(16)", N(4)},
      {L"=SQRT(-1)", E(ErrorCode::Num)},
      {L"=EXP(0)+LN(1)", N(1)},
      {L"=LN(0)", E(ErrorCode::Num)},
      {L"=LOG(8,2)", N(3)},
      {L"=LOG(100)", N(2)},
      {L"=LOG10(1000)", N(3)},
      {L"=POWER(2,10)", N(1024)},
      {L"=ATAN2(1,1)*4", N(M_PI)},
      {L"=ATAN2(0,0)", E(ErrorCode::Div0)},
      {L"=ASIN(2)", E(ErrorCode::Num)},
      {L"=PI()", N(M_PI)},
      {L"=INT(-2.5)", N(-3)},
      {L"=TRUNC(-2.57,1)", N(-2.5)},
      {L"=ROUND(2.5,0)", N(3)},
      {L"=ROUND(-2.5,0)", N(-3)},
      {L"=ROUND(1.005,2)", N(1.01)},
      {L"=ROUND(1234.5,-2)", N(1200)},
      {L"=ROUNDUP(1.21,1)", N(1.3)},
      {L"=ROUNDDOWN(-1.29,1)", N(-1.2)},
      {L"=MOD(-7,3)", N(2)},
      {L"=MOD(7,-3)", N(-2)},
      {L"=MOD(1,0)", E(ErrorCode::Div0)},
      {L"=IF(A1>0,\"pos\",\"neg\")", S(L"pos")},
      {L"=IF(FALSE,1)", B(false)},
      {L"=IF(\"x\",1,2)", E(ErrorCode::Value)},
      {L"=IFERROR(1/0,-1)", N(-1)},
      {L"=AND(TRUE,A1:A3)", B(true)},
      {L"=OR(FALSE,0)", B(false)},
      {L"=AND(A4)", E(ErrorCode::Value)},
      {L"=NOT(0)", B(true)},
      {L"=TRUE()", B(true)},
      {L"=ISBLANK(A6)", B(true)},
      {L"=ISBLANK(A1)", B(false)},
      {L"=ISERROR(NA())", B(true)},
      {L"=ISNUMBER(A7)", B(false)},
      {L"=ISTEXT(A7)", B(true)},
      {L"=NA()", E(ErrorCode::NA)},
      {L"=INDEX(B1:B3,2)", N(20)},
      {L"=INDEX(A1:B3,3,2)", N(30)},
      {L"=SUM(INDEX(A1:B3,0,2))", N(60)},
      {L"=INDEX(A1:B3,4,1)", E(ErrorCode::Ref)},
      {L"=INDEX({1,2,3},2)", N(2)},
      {L"=MATCH(20,B1:B3,0)", N(2)},
      {L"=MATCH(25,B1:B3)", N(2)},
      {L"=MATCH(5,B1:B3)", E(ErrorCode::NA)},
      {L"=MATCH(\"T*\",A1:A7,0)", N(4)},
      {L"=VLOOKUP(2,A1:B3,2,FALSE)", N(20)},
      {L"=VLOOKUP(2.5,A1:B3,2)", N(20)},
      {L"=VLOOKUP(9,A1:B3,2,FALSE)", E(ErrorCode::NA)},
      {L"=VLOOKUP(2,A1:B3,3,FALSE)", E(ErrorCode::Ref)},
      {L"=HLOOKUP(5,D1:F1,1,FALSE)", N(5)},
      {L"=CHOOSE(2,\"a\",\"b\",\"c\")", S(L"b")},
      {L"=SUM(CHOOSE(1,A1:A3,B1:B3))", N(6)},
      {L"=CHOOSE(4,1,2,3)", E(ErrorCode::Value)},
      {L"=ROW(B7)+COLUMN(C1)", N(10)},
      {L"=ROWS(A1:B3)*COLUMNS(A1:B3)", N(6)},
      {L"=ROWS({1,2;3,4;5,6})", N(3)},
      {L"=LEN(\"hello\")", N(5)},
      {L"=LEFT(\"hello\",2)&RIGHT(\"hello\")", S(L"heo")},
      {L"=MID(\"hello\",2,3)", S(L"ell")},
      {L"=MID(\"hello\",0,1)", E(ErrorCode::Value)},
      {L"=CONCATENATE(\"a\",1,TRUE)", S(L"a1TRUE")},
      {L"=VALUE(\"1.5e1\")", N(15)},
      {L"=VALUE(\"x\")", E(ErrorCode::Value)},
      {L"=TEXT(1234.567,\"#,##0.00\")", S(L"1,234.57")},
      {L"=TEXT(0.5,\"0%\")", S(L"50%")},
      {L"=NOSUCHFUNCTION(1)", E(ErrorCode::Name)},
      {L"=NoSuchName+1", E(ErrorCode::Name)},
      {L"=Missing!A1", E(ErrorCode::Ref)},
  };
  for (const auto& c : cases) ExpectValue(Enter(*s1, 19, 9, c.formula), c.expected, c.formula);
}

TEST_F(Formulas, SumsOverSeveralTilesTakeTheirCellsRowByRow) {
  // Row by row, 1E16 + 1 rounds back to 1E16 before -1E16 comes: 0, where a column-first order
  // would give 1. The first error is the first row's, though the second row's lies further left.
  s2->SetValue(39, 1, N(1e16));
  s2->SetValue(39, 36, N(1));
  s2->SetValue(40, 1, N(-1e16));
  s2->SetValue(44, 35, E(ErrorCode::NA));
  s2->SetValue(45, 2, E(ErrorCode::Div0));
  const ValueCase cases[] = {
      {L"=SUM(B40:AK41)", N(0)},
      {L"=SUM(40:41)", N(0)},
      {L"=SUM(B:B)", N(0)},
      {L"=SUM(AK:AK)", N(1)},
      {L"=SUM(B45:AK46)", E(ErrorCode::NA)},
      {L"=SUM(B46:AK46,B40:AK40)", E(ErrorCode::Div0)},
      {L"=SUM(B40:AK40,B41:AK41)", N(0)},
  };
  int32_t row = 99;
  for (const ValueCase& c : cases) ExpectValue(Enter(*s2, row++, 0, c.formula), c.expected, c.formula);
}

TEST_F(Formulas, SumProductOfBlocksWhoseTilesDoNotLineUp) {
  // Rows 51-52, B:AK hold 1 to 72 row by row; rows 61-62 and 71-72, E:AN (three columns further
  // right, so the blocks cross tile boundaries at different places) hold 2, the last pair with a
  // text, a blank and an error among them.
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 36; ++j) {
      s2->SetValue(50 + i, 1 + j, N(i * 36 + j + 1));
      s2->SetValue(60 + i, 4 + j, N(2));
      s2->SetValue(70 + i, 4 + j, N(2));
    }
  s2->SetValue(71, 4, S(L"x"));
  s2->SetValue(70, 39, Value());
  const ValueCase cases[] = {
      {L"=SUMPRODUCT(B51:AK52,E61:AN62)", N(2 * 2628)},
      {L"=SUMPRODUCT(E61:AN62,B51:AK52)", N(2 * 2628)},
      {L"=SUMPRODUCT(B51:AK52,E71:AN72)", N(2 * 2628 - 2 * 37 - 2 * 36)},
      {L"=SUMPRODUCT(B51:AK52,E61:AN61)", E(ErrorCode::Value)},
      {L"=SUMPRODUCT(B51:B52,E61:E62)", N(2 * 1 + 2 * 37)},
  };
  int32_t row = 119;
  for (const ValueCase& c : cases) ExpectValue(Enter(*s2, row++, 0, c.formula), c.expected, c.formula);
  s2->SetValue(61, 20, E(ErrorCode::NA));
  ExpectValue(Enter(*s2, row, 0, L"=SUMPRODUCT(B51:AK52,E61:AN62)"), E(ErrorCode::NA), L"an error in the block");
}

TEST_F(Formulas, SumProductReadsBlankCellsAsZeros) {
  // B51:AK52 hold 1 to 72 row by row. E81:AN82 hold 2 but for two cells never written (facing 7
  // and 63); E91:AN92 hold only TRUE (facing 1) and 3 (facing 38); E501:AN502 lie in tiles never
  // written; E601:AN602 hold one error among blanks.
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 36; ++j) {
      s2->SetValue(50 + i, 1 + j, N(i * 36 + j + 1));
      if (!(i == 0 && j == 6) && !(i == 1 && j == 26)) s2->SetValue(80 + i, 4 + j, N(2));
    }
  s2->SetValue(90, 4, B(true));
  s2->SetValue(91, 5, N(3));
  s2->SetValue(601, 9, E(ErrorCode::Div0));
  // E111:AN112 hold 2 but for two cells that held 99 and were emptied since (facing 7 and 63),
  // one by writing nothing into it, one by clearing its contents.
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 36; ++j) s2->SetValue(110 + i, 4 + j, N((i == 0 && j == 6) || (i == 1 && j == 26) ? 99 : 2));
  s2->SetValue(110, 10, Value());
  s2->ClearContents({111, 30, 111, 30});
  const ValueCase cases[] = {
      {L"=SUMPRODUCT(B51:AK52,E111:AN112)", N(2 * (2628 - 7 - 63))},
      {L"=SUMPRODUCT(E111:AN112,E111:AN112)", N(4 * 70)},
      {L"=SUMPRODUCT(B51:AK52,E81:AN82)", N(2 * (2628 - 7 - 63))},
      {L"=SUMPRODUCT(E81:AN82,B51:AK52)", N(2 * (2628 - 7 - 63))},
      {L"=SUMPRODUCT(B51:AK52,E91:AN92)", N(3 * 38)},
      {L"=SUMPRODUCT(B51:AK52,E501:AN502)", N(0)},
      {L"=SUMPRODUCT(E501:AN502,E501:AN502)", N(0)},
      {L"=SUMPRODUCT(B51:AK52,E601:AN602)", E(ErrorCode::Div0)},
      {L"=SUMPRODUCT(E81:AN81,E82:AN82)", N(4 * 34)},
  };
  int32_t row = 129;
  for (const ValueCase& c : cases) ExpectValue(Enter(*s2, row++, 0, c.formula), c.expected, c.formula);
}

TEST_F(Formulas, RandIsInUnitInterval) {
  for (int i = 0; i < 20; ++i) {
    Value v = Enter(*s1, 19, 9, L"=RAND()");
    ASSERT_TRUE(v.IsNumber());
    EXPECT_GE(v.number(), 0);
    EXPECT_LT(v.number(), 1);
  }
}

TEST_F(Formulas, ImplicitIntersection) {
  // A column range meets the formula's row; a row range meets its column.
  ExpectValue(Enter(*s1, 1, 7, L"=B1:B3*2"), N(40), L"row 2");
  ExpectValue(Enter(*s1, 9, 7, L"=B1:B3*2"), E(ErrorCode::Value), L"row 10");
  ExpectValue(Enter(*s1, 5, 4, L"=D1:F1"), N(5), L"column E");
  ExpectValue(Enter(*s1, 5, 4, L"=A1:B2"), E(ErrorCode::Value), L"two-dimensional");
  ExpectValue(Enter(*s1, 2, 7, L"=B:B"), N(30), L"whole column");
}

TEST_F(Formulas, ArraysAndArrayFormulas) {
  ExpectValue(Enter(*s1, 19, 9, L"=SUM({1,2;3,4}*2)"), N(20), L"array constant lifted");
  ExpectValue(Enter(*s1, 19, 9, L"={1,2}+{10;20}"), N(11), L"top-left element");
  ExpectValue(Enter(*s1, 19, 9, L"=INDEX(MMULT({1,2;3,4},{5;6}),2)"), N(39), L"MMULT");
  ExpectValue(Enter(*s1, 19, 9, L"=INDEX(TRANSPOSE({1,2,3}),3)"), N(3), L"TRANSPOSE");
  ExpectValue(Enter(*s1, 19, 9, L"=SUM({1,2}*{1,2,3})"), E(ErrorCode::NA), L"size mismatch");

  // One formula over H1:H4: each cell gets its element; beyond the array, #N/A.
  ASSERT_TRUE(s1->SetArrayFormula({0, 7, 3, 7}, L"=A1:A3*B1:B3"));
  ExpectValue(s1->GetValue(0, 7), N(10), L"H1");
  ExpectValue(s1->GetValue(1, 7), N(40), L"H2");
  ExpectValue(s1->GetValue(2, 7), N(90), L"H3");
  ExpectValue(s1->GetValue(3, 7), E(ErrorCode::NA), L"H4");
  EXPECT_EQ(s1->GetFormula(2, 7), L"=A1:A3*B1:B3");
  EXPECT_EQ(s1->ArrayArea(1, 7), (Area{0, 7, 3, 7}));
  EXPECT_FALSE(s1->SetValue(1, 7, N(1)));  // part of an array
  // A sum of products as an array formula in one cell.
  ASSERT_TRUE(s1->SetArrayFormula({5, 7, 5, 7}, L"=SUM(A1:A3*B1:B3)"));
  ExpectValue(s1->GetValue(5, 7), N(140), L"array SUM");
  // MMULT over an area.
  ASSERT_TRUE(s1->SetArrayFormula({10, 0, 11, 0}, L"=MMULT({1,2;3,4},{1;1})"));
  ExpectValue(s1->GetValue(10, 0), N(3), L"MMULT row 1");
  ExpectValue(s1->GetValue(11, 0), N(7), L"MMULT row 2");
  // An edit upstream flows into the array.
  s1->SetValue(0, 0, N(2));
  ExpectValue(s1->GetValue(0, 7), N(20), L"H1 after edit");
  // One cell of the array cannot be cleared alone, nor with cells beside it: nothing changes.
  ASSERT_TRUE(s1->SetValue(2, 6, N(30)));
  EXPECT_FALSE(s1->ClearContents(Area::Cell(2, 7)));
  EXPECT_FALSE(s1->Clear({2, 6, 2, 7}));
  EXPECT_TRUE(s1->HasFormula(0, 7));
  ExpectValue(s1->GetValue(2, 6), N(30), L"G3 beside the array");
  // The whole array goes.
  EXPECT_TRUE(s1->ClearContents({0, 7, 3, 7}));
  EXPECT_FALSE(s1->HasFormula(0, 7));
  ExpectValue(s1->GetValue(2, 6), N(30), L"G3 after the array went");
}

TEST_F(Formulas, NamesBySheetScopeBeforeWorkbookScope) {
  ExpectValue(Enter(*s1, 0, 9, L"=Rate*4"), N(1), L"workbook scope");
  ExpectValue(Enter(*s2, 0, 9, L"=Rate*4"), N(2), L"sheet scope first");
  ExpectValue(Enter(*s1, 1, 9, L"=Sheet2!Rate*4"), N(2), L"qualified");
  ExpectValue(Enter(*s2, 1, 9, L"=SUM(Data)"), N(6), L"a name for a range");
  ASSERT_TRUE(wb->DefineName(L"Arr", L"={1,2,3}"));
  ExpectValue(Enter(*s1, 2, 9, L"=SUM(Arr)"), N(6), L"array constant name");
  ASSERT_TRUE(wb->DefineName(L"Twice", L"=2*Rate"));
  ExpectValue(Enter(*s1, 3, 9, L"=Twice"), N(0.5), L"a formula name using a name");
  // A relative name is relative to the cell that uses it (defined as from A1).
  ASSERT_TRUE(wb->DefineName(L"Left", L"=Sheet1!RC[-1]", nullptr, false, RefStyle::R1C1));
  ExpectValue(Enter(*s1, 2, 1, L"=Left"), N(3), L"relative name from B3 reads A3");
  EXPECT_EQ(wb->FindName(L"Rate", s2)->RefersTo(), L"=0.5");
  EXPECT_EQ(wb->FindName(L"data")->RefersTo(), L"=Sheet1!$A$1:$A$3");
  EXPECT_EQ(wb->FindName(L"Data")->RefersTo(RefStyle::R1C1), L"=Sheet1!R1C1:R3C1");
  EXPECT_FALSE(wb->DefineName(L"A1", L"=1"));
  EXPECT_FALSE(wb->DefineName(L"R1C1", L"=1"));
  EXPECT_FALSE(wb->DefineName(L"bad name", L"=1"));
  EXPECT_FALSE(wb->DefineName(L"x", L"=1+"));
  ASSERT_TRUE(wb->DefineName(L"Label", L"plain text"));
  EXPECT_EQ(wb->FindName(L"Label")->Evaluate(), S(L"plain text"));
  ASSERT_TRUE(wb->DefineName(L"solver_opt", L"=Sheet1!$B$1", s1, true));
  EXPECT_TRUE(wb->FindName(L"solver_opt", s1)->hidden());
  auto range = wb->FindName(L"solver_opt", s1)->RefersToRange();
  ASSERT_TRUE(range);
  EXPECT_EQ((*range)[0].area, Area::Cell(0, 1));
}

TEST_F(Formulas, ANameOverAnExpressionOfRangesIsComputedAsAnArray) {
  // Diff = B1:B3 - A1:A3 = (9, 18, 27), wherever it is used, as an argument of SUM too.
  ASSERT_TRUE(wb->DefineName(L"Diff", L"=Sheet1!$B$1:$B$3-Sheet1!$A$1:$A$3"));
  ExpectValue(Enter(*s1, 0, 9, L"=SUMPRODUCT(Diff,A1:A3)"), N(9 + 36 + 81), L"SUMPRODUCT");
  ExpectValue(Enter(*s1, 1, 9, L"=SUM(Diff)"), N(54), L"SUM");
  ExpectValue(Enter(*s1, 2, 9, L"=INDEX(Diff,3)"), N(27), L"INDEX");
  ExpectValue(Enter(*s1, 3, 9, L"=MMULT(TRANSPOSE(Diff),A1:A3)"), N(126), L"MMULT");
}

TEST_F(Formulas, FunctionNamesAreNormalised) {
  struct { const wchar_t* typed; const wchar_t* shown; } cases[] = {
      {L"=sum(a1:A3)", L"=SUM(A1:A3)"},
      {L"=Sumproduct(A1:A3, b1:b3)", L"=SUMPRODUCT(A1:A3, B1:B3)"},
      {L"=if(true,\"sum(\",0)", L"=IF(TRUE,\"sum(\",0)"},
      {L"=sheet2!a1+rate", L"=Sheet2!A1+rate"},
      {L"=nosuch(1)", L"=nosuch(1)"},
      {L"={1,2;3,4}", L"={1,2;3,4}"},
      {L"=-a1%", L"=-A1%"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(s1->SetFormula(19, 9, c.typed)) << c.typed;
    EXPECT_EQ(s1->GetFormula(19, 9), c.shown) << c.typed;
  }
  // A registered function keeps its registered spelling.
  FunctionDef decl;
  decl.name = L"ZymTwice";
  decl.minArgs = decl.maxArgs = 1;
  decl.args = {ArgKind::Number};
  decl.impl = [](CallContext& c) -> Operand { return Value::Num(2 * c.Number(0)); };
  app.functions().Register(decl);
  ASSERT_TRUE(s1->SetFormula(19, 9, L"=zymtwice(A2)"));
  EXPECT_EQ(s1->GetFormula(19, 9), L"=ZymTwice(A2)");
  ExpectValue(s1->GetValue(19, 9), N(4), L"registered function");
  // Removed: #NAME? on the next computation.
  EXPECT_TRUE(app.functions().Unregister(L"ZYMTWICE"));
  app.CalculateFull();
  ExpectValue(s1->GetValue(19, 9), E(ErrorCode::Name), L"removed function");
  EXPECT_EQ(s1->GetFormula(0, 0), L"1");
  EXPECT_EQ(s1->GetFormula(3, 0), L"text");
  EXPECT_EQ(s1->GetFormula(5, 0), L"");
}

TEST_F(Formulas, MalformedFormulasAreRefusedAndTheCellKeepsItsContent) {
  ASSERT_TRUE(s1->SetFormula(19, 9, L"=1+1"));
  struct { const wchar_t* text; size_t position; } cases[] = {
      {L"=1+", 4},
      {L"=(1+2", 6},
      {L"=SUM(1,2", 9},
      {L"=1 2", 4},
      {L"=\"abc", 2},
      {L"={1,2;3}", 2},
      {L"=ROUND(1)", 2},
      {L"=#BAD!", 2},
      {L"=1+)", 4},
      {L"=A1:", 5},
      {L"=@", 2},
  };
  for (const auto& c : cases) {
    EditResult r = s1->SetFormula(19, 9, c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.position, c.position) << c.text << L": " << r.reason;
    EXPECT_FALSE(r.reason.empty()) << c.text;
    EXPECT_EQ(s1->GetFormula(19, 9), L"=1+1") << c.text;
    ExpectValue(s1->GetValue(19, 9), N(2), c.text);
  }
  EXPECT_FALSE(s1->SetFormula(kMaxRows, 0, L"=1"));
  EXPECT_FALSE(s1->SetValue(0, kMaxCols, N(1)));
  EXPECT_TRUE(s1->GetValue(-1, 0).IsError());
}

TEST_F(Formulas, TypedConstants) {
  struct { const wchar_t* typed; Value v; } cases[] = {
      {L"12.5", N(12.5)}, {L"1,234", N(1234)}, {L"50%", N(0.5)}, {L"true", B(true)},
      {L"#N/A", E(ErrorCode::NA)}, {L"'123", S(L"123")}, {L"hello", S(L"hello")}, {L"-1e2", N(-100)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(s1->SetFormula(19, 9, c.typed));
    ExpectValue(s1->GetValue(19, 9), c.v, c.typed);
  }
  ASSERT_TRUE(s1->SetFormula(19, 9, L""));
  EXPECT_TRUE(s1->GetValue(19, 9).IsBlank());
}

TEST_F(Formulas, EvaluateWithoutStoring) {
  Operand o = app.Evaluate(L"=SUM(A1:A3)*2", s1);
  EXPECT_EQ(o.value, N(12));
  Operand r = app.Evaluate(L"Data", s1);
  ASSERT_TRUE(r.IsRef());
  EXPECT_EQ(r.area(0).area, (Area{0, 0, 2, 0}));
  EXPECT_EQ(app.Evaluate(L"=1+", s1).value, E(ErrorCode::Value));
}

TEST_F(Formulas, SheetRenameAndDeleteShowInFormulas) {
  ASSERT_TRUE(s1->SetFormula(19, 9, L"=Sheet2!A1*2"));
  ExpectValue(s1->GetValue(19, 9), N(200), L"before");
  ASSERT_TRUE(s2->Rename(L"Other Data"));
  EXPECT_EQ(s1->GetFormula(19, 9), L"='Other Data'!A1*2");
  ASSERT_TRUE(wb->DeleteSheet(*s2));
  EXPECT_EQ(s1->GetFormula(19, 9), L"=#REF!*2");
  ExpectValue(s1->GetValue(19, 9), E(ErrorCode::Ref), L"after delete");
}


// Transition formula evaluation: the same formulas computed on Sheet1, which has it, and on Sheet2,
// which has not, both reading Sheet1's cells. The values with it are those the interpreter gives on
// such a sheet (a text used as a number counts 0, also in a comparison with a number or a Boolean;
// & joins texts only), worked out by hand.
TEST_F(Formulas, TransitionEvaluationCountsTextAsZeroOnItsSheet) {
  s1->SetTransitionEvaluation(true);
  struct ValueCase {
    const wchar_t* formula;
    Value withTransition, ordinarily;
  };
  const ValueCase cases[] = {
      // Arithmetic and the number arguments of functions: every text is 0, a number text too.
      {L"=2*Sheet1!A7+Sheet1!A6", N(0), N(10)},
      {L"=Sheet1!A4+1", N(1), E(ErrorCode::Value)},
      {L"=-Sheet1!A7", N(0), N(-5)},
      {L"=\"12\"/4", N(0), N(3)},
      {L"=ABS(Sheet1!A7)+SQRT(\"16\")", N(0), N(9)},
      {L"=SUM(\"7\",1)", N(1), N(8)},
      {L"=\"2020-01-02\"*1", N(0), N(43832)},
      // A reference's texts are left out by SUM either way; Booleans and blanks stay numbers.
      {L"=SUM(Sheet1!A4:A7)", N(0), N(0)},
      {L"=Sheet1!A5+Sheet1!A6+1", N(2), N(2)},
      // Comparisons: a text against a number or a Boolean is 0; numbers, Booleans and blanks
      // compare as numbers; texts with texts and blanks as texts.
      {L"=Sheet1!A4=0", B(true), B(false)},
      {L"=Sheet1!A7=0", B(true), B(false)},
      {L"=Sheet1!A4>-1", B(true), B(true)},
      {L"=Sheet1!A4<1", B(true), B(false)},
      {L"=Sheet1!A4=Sheet1!A5", B(false), B(false)},
      {L"=Sheet1!A4<Sheet1!A5", B(true), B(true)},
      {L"=Sheet1!A5=1", B(true), B(false)},
      {L"=Sheet1!A6<Sheet1!A5", B(true), B(true)},
      {L"=Sheet1!A4>Sheet1!A6", B(true), B(true)},
      {L"=Sheet1!A4=\"TEXT\"", B(true), B(true)},
      {L"=Sheet1!A6=\"\"", B(true), B(true)},
      // & and CONCATENATE join texts; anything else is #VALUE! there. Errors still come first.
      {L"=\"a\"&\"b\"", S(L"ab"), S(L"ab")},
      {L"=\"a\"&1", E(ErrorCode::Value), S(L"a1")},
      {L"=Sheet1!A5&Sheet1!A7", E(ErrorCode::Value), S(L"TRUE5")},
      {L"=Sheet1!A6&Sheet1!A4", E(ErrorCode::Value), S(L"text")},
      {L"=CONCATENATE(\"a\",Sheet1!A4)", S(L"atext"), S(L"atext")},
      {L"=CONCATENATE(\"a\",1)", E(ErrorCode::Value), S(L"a1")},
      {L"=CONCATENATE(Sheet1!A6)", E(ErrorCode::Value), S(L"")},
      {L"=NA()&1", E(ErrorCode::NA), E(ErrorCode::NA)},
      {L"=CONCATENATE(1,NA())", E(ErrorCode::NA), E(ErrorCode::NA)},
      {L"=1&NA()", E(ErrorCode::NA), E(ErrorCode::NA)},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(Show(Enter(*s1, 19, 9, c.formula)), Show(c.withTransition)) << c.formula;
    EXPECT_EQ(Show(Enter(*s2, 19, 9, c.formula)), Show(c.ordinarily)) << c.formula;
  }
  // A name's formula is computed for the cell that uses it.
  ASSERT_TRUE(wb->DefineName(L"Twice", L"=2*Sheet1!$A$7"));
  EXPECT_EQ(Show(Enter(*s1, 19, 9, L"=Twice+1")), Show(N(1)));
  EXPECT_EQ(Show(Enter(*s2, 19, 9, L"=Twice+1")), Show(N(11)));
}

TEST_F(Formulas, SwitchingTransitionEvaluationComputesTheSheetsFormulasAndTheirDependents) {
  s1->SetTransitionEvaluation(true);
  ASSERT_TRUE(s1->SetFormula(0, 7, L"=A7*3"));
  ASSERT_TRUE(s2->SetFormula(0, 7, L"=Sheet1!A7*3"));
  ASSERT_TRUE(s2->SetFormula(1, 7, L"=H1+Sheet1!H1"));
  EXPECT_EQ(s1->GetValue(0, 7), N(0));
  EXPECT_EQ(s2->GetValue(1, 7), N(15));
  s1->SetTransitionEvaluation(false);
  EXPECT_FALSE(s1->transitionEvaluation());
  EXPECT_EQ(s1->GetValue(0, 7), N(15));
  EXPECT_EQ(s2->GetValue(1, 7), N(30));
  // In manual mode the switch leaves the formulas to wait for the next calculation.
  app.SetCalculation(CalculationMode::Manual);
  s2->SetTransitionEvaluation(true);
  EXPECT_EQ(s2->GetValue(0, 7), N(15));
  EXPECT_FALSE(app.IsCalculated(CellRef{s2, {0, 7}}));
  app.Calculate();
  EXPECT_EQ(s2->GetValue(0, 7), N(0));
  EXPECT_EQ(s2->GetValue(1, 7), N(15));
}

}  // namespace
