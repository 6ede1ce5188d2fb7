// Whole columns in array formulas and in functions that read ranges: the rows below the used cells
// are computed once, and every answer is the one the full column gives. The truth is the same
// formula over the used rows with the blank tail's share worked out by hand.
#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>

#include "sheet/workbook.h"

using namespace sheet;

namespace sheet {
void PrintTo(const Value& v, std::ostream* os) {
  const std::wstring text = ValueToText(v);
  *os << std::string(text.begin(), text.end());
}
}  // namespace sheet

namespace {

constexpr double kRows = 1048576;

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A1:C5 holds numbers, a text, a truth value and a blank; B holds 1 to 5.
class WholeColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    const struct {
      int row, col;
      Value value;
    } cells[] = {{0, 0, Value::Num(3)},  {1, 0, Value::Num(-1)}, {2, 0, Value::Str(L"x")}, {3, 0, Value::Bool(true)},
                 {4, 0, Value::Num(8)},  {0, 1, Value::Num(1)},  {1, 1, Value::Num(2)},    {2, 1, Value::Num(3)},
                 {3, 1, Value::Num(4)},  {4, 1, Value::Num(5)},  {0, 2, Value::Num(0.5)},  {1, 2, Value::Num(-2)},
                 {3, 2, Value::Num(10)}, {4, 2, Value::Num(7)}};
    for (const auto& c : cells) ASSERT_TRUE(sheet().SetValue(c.row, c.col, c.value));
  }

  Sheet& sheet() { return book_.sheet(0); }

  // The value of a formula entered in the next cell of column H (as an array formula with `array`).
  Value Computed(const std::wstring& formula, bool array) {
    const int32_t row = next_++;
    const EditResult entered = array ? sheet().SetArrayFormula(Area::Cell(row, 7), formula) : sheet().SetFormula(row, 7, formula);
    EXPECT_TRUE(entered) << Narrow(formula) << ": " << Narrow(entered.reason);
    return sheet().GetValue(row, 7);
  }

  // A formula over whole columns and the same over the used rows, where the tail adds nothing.
  struct Pair {
    const wchar_t* whole;
    const wchar_t* used;
  };

  void ExpectAlike(std::span<const Pair> pairs, bool array) {
    for (const Pair& p : pairs) {
      SCOPED_TRACE(Narrow(p.whole));
      const Value used = Computed(p.used, array);
      EXPECT_EQ(Computed(p.whole, array), used);
    }
  }

  int32_t next_ = 0;

  Application app_;
  Workbook& book_ = app_.AddWorkbook(L"Book1");
};

TEST_F(WholeColumns, ArrayFormulasGiveWhatTheUsedRowsAndTheBlankTailGive) {
  const Pair pairs[] = {
      {L"=SUMPRODUCT(B:C*2)", L"=SUMPRODUCT(B1:C5*2)"},
      {L"=SUM(B:C*B:C)", L"=SUM(B1:C5*B1:C5)"},
      {L"=SUM(IFERROR(1/C:C,0))", L"=SUM(IFERROR(1/C1:C5,0))"},
      {L"=SUMPRODUCT((B:B>2)*C:C)", L"=SUMPRODUCT((B1:B5>2)*C1:C5)"},
      {L"=SUMPRODUCT((B:B>0)*B1:C1)", L"=SUMPRODUCT((B1:B5>0)*B1:C1)"},
      {L"=SUM(A:A*2)", L"=SUM(A1:A5*2)"},
      {L"=MAX(C:C*-1)", L"=MAX(MAX(C1:C5*-1),0)"},
      {L"=SUM(1/C:C)", L"=1/0"},
      {L"=SUM(B:B*B1:B3)", L"=NA()"},
  };
  ExpectAlike(pairs, true);
}

TEST_F(WholeColumns, TheBlankTailCountsWhereItIsObservable) {
  struct Case {
    const wchar_t* formula;
    Value expected;
  };
  const Case cases[] = {
      {L"=ROWS(B:C*1)", Value::Num(kRows)},
      {L"=COLUMNS(B:C*1)", Value::Num(2)},
      {L"=COUNT(B:B*1)", Value::Num(kRows)},
      {L"=COUNT(A:A*1)", Value::Num(kRows - 1)},  // "x"*1 is #VALUE!
      {L"=AVERAGE(B:B*1)", Value::Num(15 / kRows)},
      {L"=SUM(IF(C:C=\"\",1,0))", Value::Num(kRows - 4)},
      {L"=SUM(IF(ISBLANK(C:C),1,0))", Value::Num(kRows - 4)},
      {L"=MATCH(0,C:C*1,0)", Value::Num(3)},
      {L"=MATCH(0,B:B*1,0)", Value::Num(6)},
      {L"=MATCH(1E9,B:B*1,1)", Value::Num(kRows)},  // the binary search ends in the tail of zeros
      {L"=INDEX(B:B*10,2)", Value::Num(20)},
      {L"=INDEX(B:B*10,1048576)", Value::Num(0)},
      {L"=SUM(ROW(B:B)*(B:B>3))", Value::Num(4 + 5)},
      {L"=SUM(--(B:B=0))", Value::Num(kRows - 5)},
      {L"=B:C", Value::Num(1)},  // a whole-column reference as the array formula's result
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.formula));
    EXPECT_EQ(Computed(c.formula, true), c.expected);
  }
}

// Blank cells kept for a format, a comment or the formulas that read them hold no value: the rows
// down to them are still blank rows of the tail, in whole columns and in explicit areas alike.
TEST_F(WholeColumns, BlankCellsKeptForFormatsOrReadersAreBlankRowsOfTheTail) {
  ASSERT_TRUE(sheet().SetFormula(0, 10, L"=B1048576+C1048576+B200000"));
  sheet().SetNumberFormat(Area{100, 1, 100, 2}, L"0.00");
  sheet().SetComment(5000, 1, L"note");
  struct Case {
    const wchar_t* formula;
    Value expected;
  };
  const Case cases[] = {
      {L"=SUMPRODUCT(B:C*2)", Value::Num(2 * (15 + 15.5))},
      {L"=SUM(--(B:B=0))", Value::Num(kRows - 5)},
      {L"=SUM(--(B1:C200000=0))", Value::Num(2 * 200000 - 9)},
      {L"=COUNT(B2:B1048576*1)", Value::Num(kRows - 1)},
      {L"=INDEX(B:B*10,1048576)", Value::Num(0)},
      {L"=INDEX(B1:C200000+1,5,2)", Value::Num(8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.formula));
    EXPECT_EQ(Computed(c.formula, true), c.expected);
  }
}

TEST_F(WholeColumns, AnArrayFormulaOverARangeShowsTheTailInItsLowerCells) {
  ASSERT_TRUE(sheet().SetArrayFormula(Area{0, 4, 7, 4}, L"=B:B*2+1"));
  for (int r = 0; r < 8; ++r) EXPECT_EQ(sheet().GetValue(r, 4), Value::Num(r < 5 ? 2 * (r + 1) + 1 : 1)) << r;
  // A value below the old used rows is read at the next recalculation.
  ASSERT_TRUE(sheet().SetValue(6, 1, Value::Num(100)));
  EXPECT_EQ(sheet().GetValue(6, 4), Value::Num(201));
  EXPECT_EQ(sheet().GetValue(5, 4), Value::Num(1));
  ASSERT_TRUE(sheet().SetArrayFormula(Area::Cell(0, 8), L"=SUMPRODUCT(B:B*2)"));
  EXPECT_EQ(sheet().GetValue(0, 8), Value::Num(2 * (15 + 100)));
  ASSERT_TRUE(sheet().SetValue(1048575, 1, Value::Num(1)));
  EXPECT_EQ(sheet().GetValue(0, 8), Value::Num(2 * (15 + 100 + 1)));
}

TEST_F(WholeColumns, ANamedWholeColumnExpressionAndFunctionsPassingArraysOnGiveTheFullArray) {
  ASSERT_TRUE(book_.DefineName(L"Doubled", L"=$B:$B*2"));
  EXPECT_EQ(Computed(L"=SUMPRODUCT(Doubled)", true), Value::Num(30));
  EXPECT_EQ(Computed(L"=ROWS(Doubled)", true), Value::Num(kRows));
  EXPECT_EQ(Computed(L"=SUM(CHOOSE(1,B:B*2,0))", true), Value::Num(30));
  EXPECT_EQ(Computed(L"=ROWS(CHOOSE(1,B:B*2,0))", true), Value::Num(kRows));
  EXPECT_EQ(Computed(L"=COUNT(CHOOSE(2,0,+B:B*2))", true), Value::Num(kRows));
  EXPECT_EQ(Computed(L"=SUMPRODUCT(TRANSPOSE(B:B*2))", true), Value::Num(30));
}

TEST_F(WholeColumns, PlainWholeColumnsInFunctionsAnswerAsTheUsedRows) {
  const Pair pairs[] = {
      {L"=SUM(C:C)", L"=SUM(C1:C5)"},
      {L"=SUMPRODUCT(B:B,C:C)", L"=SUMPRODUCT(B1:B5,C1:C5)"},
      {L"=SUMPRODUCT(B:B,C:C,B:B)", L"=SUMPRODUCT(B1:B5,C1:C5,B1:B5)"},
      {L"=VLOOKUP(4,B:C,2,0)", L"=VLOOKUP(4,B1:C5,2,0)"},
      {L"=MATCH(3,B:B,0)", L"=MATCH(3,B1:B5,0)"},
      {L"=COUNTIF(B:B,\">2\")", L"=COUNTIF(B1:B5,\">2\")"},
      {L"=COUNTBLANK(C:C)", L"=1048576-4"},
      {L"=ROWS(C:C)", L"=1048576"},
      {L"=MATCH(100,B:B,1)", L"=5"},
  };
  ExpectAlike(pairs, false);
}

// SUMPRODUCT takes references of any size and any number of them, read where the cells are stored:
// A:Q is seventeen whole columns (past an array's limit of four) holding the fixture's cells alone.
// A's numbers are 3, -1, 8 (text and TRUE count 0), B's 1 to 5, C's 0.5, -2, 10, 7. The formulas go
// in column Z from row 11, outside every block they read.
TEST_F(WholeColumns, SumProductTakesBlocksOfAnySizeAndAnyNumberOfThem) {
  int32_t row = 10;
  auto computed = [&](const wchar_t* formula) {
    EXPECT_TRUE(sheet().SetFormula(row, 25, formula)) << Narrow(formula);
    return sheet().GetValue(row++, 25);
  };
  const struct Case {
    const wchar_t* formula;
    Value expected;
  } cases[] = {
      {L"=SUMPRODUCT(A:Q)", Value::Num(10 + 15 + 15.5)},
      {L"=SUMPRODUCT(A:Q,A:Q)", Value::Num(74 + 55 + 153.25)},
      {L"=SUMPRODUCT(A:Q,A:Q,A:Q)", Value::Num(538 + 225 + 1335.125)},
      {L"=SUMPRODUCT(A:Q,B:R)", Value::Num(3 * 1 - 1 * 2 + 8 * 5 + 1 * 0.5 + 2 * -2 + 4 * 10 + 5 * 7)},
      {L"=SUMPRODUCT(1:5,1:5,1:5)", Value::Num(538 + 225 + 1335.125)},
      {L"=SUMPRODUCT(A:Q,A:P)", Value::Err(ErrorCode::Value)},
      {L"=SUMPRODUCT(A:Q,A1:Q5)", Value::Err(ErrorCode::Value)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.formula));
    EXPECT_EQ(computed(c.formula), c.expected);
  }
  // An error value is the result before the shapes are compared: the first block's first one, row
  // by row, though another block's comes first in the rows.
  ASSERT_TRUE(sheet().SetFormula(2, 18, L"=1/0"));
  ASSERT_TRUE(sheet().SetValue(9, 1, Value::Err(ErrorCode::NA)));
  EXPECT_EQ(computed(L"=SUMPRODUCT(A:Q,C:S)"), Value::Err(ErrorCode::NA));
  EXPECT_EQ(computed(L"=SUMPRODUCT(C:S,A:Q)"), Value::Err(ErrorCode::Div0));
  EXPECT_EQ(computed(L"=SUMPRODUCT(C:S,A:P)"), Value::Err(ErrorCode::Div0));
}

// TRANSPOSE keeps a whole column's blank rows as one tail, and ROW counts rows without reading
// cells; MMULT is refused before it is computed for a blank or text, or a product past the limit.
TEST_F(WholeColumns, TransposeRowAndMMultOverWholeColumns) {
  const struct Case {
    const wchar_t* formula;
    Value expected;
  } cases[] = {
      {L"=SUM(TRANSPOSE(B:D))", Value::Num(15 + 15.5)},
      {L"=SUM(TRANSPOSE(A:D)*1)", Value::Err(ErrorCode::Value)},  // "x"*1
      {L"=COLUMNS(TRANSPOSE(A:D))", Value::Num(kRows)},
      {L"=ROWS(TRANSPOSE(A:D))", Value::Num(4)},
      {L"=INDEX(TRANSPOSE(B:B),1,3)", Value::Num(3)},
      {L"=INDEX(TRANSPOSE(C:C),1,3)", Value::Num(0)},
      {L"=INDEX(TRANSPOSE(C:C),1,1048576)", Value::Num(0)},
      {L"=SUM(TRANSPOSE(A:E))", Value::Err(ErrorCode::Num)},
      {L"=SUM(ROW(A:D))", Value::Num(kRows * (kRows + 1) / 2)},
      {L"=SUM(MMULT(TRANSPOSE(B1:B5),B1:B5))", Value::Num(55)},
      {L"=SUM(MMULT(TRANSPOSE(C1:C5),C1:C5))", Value::Err(ErrorCode::Value)},  // C3 is blank
      {L"=SUM(MMULT(TRANSPOSE(A1:A5),B1:B5))", Value::Err(ErrorCode::Value)},  // text and TRUE
      {L"=SUM(MMULT(ROW(A1:A3000)^0,TRANSPOSE(ROW(A1:A2000)^0)))", Value::Err(ErrorCode::Num)},
      {L"=SUM(MMULT(ROW(A1:A300)^0,TRANSPOSE(ROW(A1:A300)^0)))", Value::Num(90000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.formula));
    EXPECT_EQ(Computed(c.formula, true), c.expected);
  }
}

// TRANSPOSE of whole columns in use to their last row: four of them are at the array limit, and
// every element is in its transposed place, a text and a truth value as they are and a blank a 0.
// B1 = 1, B1048576 = 2, C5 = 3, A3 = "x", D2 = TRUE; the formulas in column F.
TEST(WholeColumnsToTheLastRow, TransposePutsEveryCellInItsPlace) {
  Application app;
  Sheet& s = app.AddWorkbook(L"Book1").sheet(0);
  ASSERT_TRUE(s.SetValue(0, 1, Value::Num(1)));
  ASSERT_TRUE(s.SetValue(1048575, 1, Value::Num(2)));
  ASSERT_TRUE(s.SetValue(4, 2, Value::Num(3)));
  ASSERT_TRUE(s.SetValue(2, 0, Value::Str(L"x")));
  ASSERT_TRUE(s.SetValue(1, 3, Value::Bool(true)));
  const struct Case {
    const wchar_t* formula;
    Value expected;
  } cases[] = {
      {L"=SUM(TRANSPOSE(A:D))", Value::Num(6)},
      {L"=COLUMNS(TRANSPOSE(A:D))*10+ROWS(TRANSPOSE(A:D))", Value::Num(kRows * 10 + 4)},
      {L"=INDEX(TRANSPOSE(A:D),2,1048576)", Value::Num(2)},
      {L"=INDEX(TRANSPOSE(A:D),3,5)", Value::Num(3)},
      {L"=INDEX(TRANSPOSE(A:D),1,3)", Value::Str(L"x")},
      {L"=INDEX(TRANSPOSE(A:D),4,2)", Value::Bool(true)},
      {L"=INDEX(TRANSPOSE(A:D),4,1048576)", Value::Num(0)},
      // A block from row 2: C5 is its row 2, column 4.
      {L"=INDEX(TRANSPOSE(B2:C1048576),2,4)+SUM(TRANSPOSE(B2:C1048576))", Value::Num(3 + 5)},
      {L"=SUM(TRANSPOSE(A:E))", Value::Err(ErrorCode::Num)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(Narrow(cases[i].formula));
    const int32_t row = int32_t(i);
    ASSERT_TRUE(s.SetArrayFormula(Area::Cell(row, 5), cases[i].formula));
    EXPECT_EQ(s.GetValue(row, 5), cases[i].expected);
  }
}

// IF over arrays goes element by element in an array formula and inside SUMPRODUCT's arguments.
TEST_F(WholeColumns, IfOverArraysInsideSumProductGoesElementByElement) {
  EXPECT_EQ(Computed(L"=SUMPRODUCT(IF(B1:B3>0,1,0))+B1", false), Value::Num(4));
  EXPECT_EQ(Computed(L"=SUMPRODUCT(IF(B:B>2,B:B,0))", false), Value::Num(3 + 4 + 5));
  EXPECT_EQ(Computed(L"=SUMPRODUCT(IF(C:C>0,1,0))", false), Value::Num(3));
  EXPECT_EQ(Computed(L"=SUM(IF(B1:B5>3,C1:C5,B1:B5))", true), Value::Num(1 + 2 + 3 + 10 + 7));
}

// Whole rows, in a name (computed as an array wherever it is used) and in array formulas: the
// columns right of the used cells are computed once, and every answer is the full rows' answer,
// worked out by hand. Rows 1 to 3 hold 1 2 3 / 1 5 3 / 2 2 3 4 in A to D; every other cell of a
// row is blank, so a blank compared with a blank is TRUE 16,380 times a row (columns E to XFD).
TEST(WholeRows, ComparisonsOfWholeRowsInANameGiveWhatTheCellsGive) {
  Application app;
  Workbook& book = app.AddWorkbook(L"Book1");
  Sheet& s = book.sheet(0);
  const double rows[3][4] = {{1, 2, 3, 0}, {1, 5, 3, 0}, {2, 2, 3, 4}};
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 4; ++c)
      if (rows[r][c] != 0) {
        ASSERT_TRUE(s.SetValue(r, c, Value::Num(rows[r][c])));
      }
  constexpr double kBlankColumns = 16384 - 4;
  // Rows 2 and 3 against row 1 (one row, used for each): T F T T... and F T T F...
  ASSERT_TRUE(book.DefineName(L"Cmp", L"=(Sheet1!$2:$3=Sheet1!$1:$1)*1"));
  // Rows 1 to 3 against rows 2 to 3: row 3 has no partner, #N/A across.
  ASSERT_TRUE(book.DefineName(L"Short", L"=(Sheet1!$1:$3=Sheet1!$2:$3)*1"));
  // The shape: a sum of such comparisons of different heights, in one name.
  ASSERT_TRUE(book.DefineName(L"Many", L"=(Sheet1!$1:$3=Sheet1!$1:$2)+(Sheet1!$1:$3=Sheet1!$1:$2)+(Sheet1!$2:$3=Sheet1!$1:$2)"));
  struct Case {
    const wchar_t* formula;
    Value expected;
  };
  const Case cases[] = {
      {L"=SUM(Cmp)", Value::Num(3 + kBlankColumns + 2 + kBlankColumns)},
      {L"=SUM((2:3=1:1)*1)", Value::Num(3 + kBlankColumns + 2 + kBlankColumns)},
      {L"=SUMPRODUCT(Cmp,Cmp)", Value::Num(3 + kBlankColumns + 2 + kBlankColumns)},
      {L"=COLUMNS(Cmp)", Value::Num(16384)},
      {L"=INDEX(Cmp,2,4)", Value::Num(0)},
      {L"=INDEX(Cmp,2,16384)", Value::Num(1)},
      {L"=SUM(IFERROR(Short,0))", Value::Num(3 + kBlankColumns + 1 + kBlankColumns)},
      {L"=SUM(IFERROR((1:3=2:3)*1,0))", Value::Num(3 + kBlankColumns + 1 + kBlankColumns)},
      {L"=SUM(--ISNA(Short))", Value::Num(16384)},
      {L"=SUM(Short)", Value::Err(ErrorCode::NA)},
      // Many: row 1 gives 1 + 1 + (row 2 against row 1), row 2 gives 1 + 1 + (row 3 against row 2:
      // F F T F T...), row 3 is #N/A.
      {L"=SUM(IFERROR(Many,0))", Value::Num(4 * 16384 + (3 + kBlankColumns) + (1 + kBlankColumns))},
      {L"=SUM(IFERROR((1:3=1:2)+(1:3=1:2)+(2:3=1:2),0))",
       Value::Num(4 * 16384 + (3 + kBlankColumns) + (1 + kBlankColumns))},
      // Tails of rows and of columns in one array: A1:Z1000 holds 10 numbers, the rest is blank.
      {L"=SUM((A1:Z1000=0)*1)", Value::Num(26000 - 10)},
      {L"=SUM(TRANSPOSE(A1:Z1000*2))", Value::Num(2 * (6 + 9 + 11))},
      {L"=SUMPRODUCT((A1:Z1000>2)*1,A1:Z1000+1)", Value::Num(4 + 6 + 4 + 4 + 5)},
  };
  // Each in its own cell of column AE, below the rows and right of the block they read.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(Narrow(cases[i].formula));
    const int32_t row = 10 + int32_t(i);
    ASSERT_TRUE(s.SetArrayFormula(Area::Cell(row, 30), cases[i].formula));
    EXPECT_EQ(s.GetValue(row, 30), cases[i].expected);
  }
}

TEST(ValueArrayTail, ReadsTheTailColumnForEveryColumnRightAndExpandsToTheFullArray) {
  auto a = ValueArray::WithTail(3, 7, 1, 2);
  ASSERT_EQ(a->items.size(), 6u);  // rows 0 and the tail row, columns 0, 1 and the tail column
  for (int32_t r = 0; r <= 1; ++r)
    for (int32_t c = 0; c <= 2; ++c) a->at(r, c) = Value::Num(10 * r + c);
  EXPECT_TRUE(a->HasTail());
  EXPECT_EQ(a->at(0, 6), Value::Num(2));
  EXPECT_EQ(a->at(2, 6), Value::Num(12));
  EXPECT_EQ(a->at(2, 1), Value::Num(11));
  EXPECT_EQ(a->Repeats(1, 2), 2 * 5);
  std::shared_ptr<const ValueArray> full = ValueArray::Full(a);
  ASSERT_EQ(full->items.size(), 21u);
  EXPECT_FALSE(full->HasTail());
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 7; ++c) EXPECT_EQ(full->items[size_t(r * 7 + c)], a->at(r, c)) << r << "," << c;
  EXPECT_EQ(Value::Arr(full), Value::Arr(a));
}

TEST(ValueArrayTail, ReadsTheTailRowForEveryRowBelowAndExpandsToTheFullArray) {
  auto a = ValueArray::WithTail(6, 2, 2);
  ASSERT_EQ(a->items.size(), 6u);  // rows 0, 1 and the tail row
  for (int32_t r = 0; r <= 2; ++r)
    for (int32_t c = 0; c < 2; ++c) a->at(r, c) = Value::Num(10 * r + c);
  EXPECT_TRUE(a->HasTail());
  EXPECT_EQ(a->at(5, 1), Value::Num(21));
  std::shared_ptr<const ValueArray> full = ValueArray::Full(a);
  ASSERT_EQ(full->items.size(), 12u);
  EXPECT_FALSE(full->HasTail());
  for (int32_t r = 0; r < 6; ++r)
    for (int32_t c = 0; c < 2; ++c) EXPECT_EQ(full->at(r, c), a->at(r, c));
  EXPECT_EQ(Value::Arr(full), Value::Arr(a));
  // An array whose tail row is its last row is simply full.
  auto last = ValueArray::WithTail(3, 1, 2);
  EXPECT_FALSE(last->HasTail());
  EXPECT_EQ(last->items.size(), 3u);
}

}  // namespace
