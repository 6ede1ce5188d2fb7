// The second method: over workbooks built in the stand-in spreadsheet, the interpreter's value of
// every formula cell equals the spreadsheet's own recalculated value (numbers to 1e-15 relative;
// texts, Booleans and errors exactly), at the start point and after random values are written into
// the variable cells.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frontend_fixture.h"

using namespace interp;

namespace frontend_test {
namespace {

// Fills sheets with inputs and formulas and compares the interpreter's result for each cell with
// what the sheet calculated itself. Run declares the variables, turns the formula cells into
// functions, builds once, and then checks the start point and random points. Each random point is
// written into the sheet and read back before the interpreter gets it, so both sides work from the
// same doubles. Formulas must be in place before Run, which collects them by scanning the sheets.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Whether the interpreter's value is the spreadsheet's value; a description of both otherwise.
::testing::AssertionResult SameValue(const sheet::Value& expected, const TypedValue& got) {
  auto describe = [&] {
    return "sheet type " + std::to_string(static_cast<int>(expected.type())) + " number " +
           std::to_string(expected.number()) + " text '" + Narrow(expected.text()) + "'; interpreter kind " +
           std::to_string(got.kind()) + " real " + std::to_string(got.real()) + " text '" + Narrow(got.text()) + "'";
  };
  // Stays false for a sheet value that is none of the four types below, so such a cell fails
  // instead of passing unnoticed.
  bool same = false;
  if (expected.IsNumber()) {
    // An empty result counts as a number because a formula that refers to an empty cell shows 0 in
    // the sheet.
    const bool numeric = got.kind() == kKindInteger || got.kind() == kKindReal || got.kind() == kKindEmpty;
    // The floor of 1 makes the tolerance absolute for small numbers: 1e-15 for an expected 0.01,
    // but 2e-13 for 200.
    const double scale = std::max(1.0, std::fabs(expected.number()));
    same = numeric && std::fabs(got.real() - expected.number()) <= 1e-15 * scale;
  } else if (expected.IsText()) {
    same = got.kind() == kKindString && got.text() == expected.text();
  } else if (expected.IsBoolean()) {
    // The kind must match too, so a plain number 1 does not pass for TRUE.
    same = got.kind() == kKindBoolean && got.real() == (expected.boolean() ? 1 : 0);
  } else if (expected.IsError()) {
    same = got.kind() == kKindError && got.real() == ErrorValueReal(static_cast<int32_t>(expected.error()));
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << describe();
}

class Recalculation : public FrontendFixture {
 protected:
  // Every formula cell of every sheet becomes a function of the model.
  void AddEveryFormulaCell() {
    for (size_t s = 0; s < book.SheetCount(); ++s) {
      sheet::Sheet& sh = book.sheet(s);
      // Only rows 1 to 60 and columns A to L are scanned; a formula placed beyond them would not
      // be compared.
      for (int32_t r = 0; r < 60; ++r)
        for (int32_t c = 0; c < 12; ++c)
          if (sh.HasFormula(r, c)) {
            AddFunction(Cell(static_cast<int32_t>(s) + 1, r + 1, c + 1));
            // Pushed together with the function, so that entry i here belongs to function i of the
            // model.
            cells.push_back({&sh, r, c});
          }
    }
  }
  // The sheet must already hold the values of x, and x must follow the order in which the
  // variables were added.
  void CheckAll(const std::vector<double>& x, const std::string& point) {
    for (size_t i = 0; i < cells.size(); ++i) {
      const auto& [sh, r, c] = cells[i];
      const std::wstring formula = sh->GetFormula(r, c);
      const TypedValue* got = evaluator->EvaluateCell(static_cast<int32_t>(i), x);
      // No result at all ends the check of this point, while a wrong value is reported and the
      // remaining cells are still compared.
      ASSERT_NE(got, nullptr) << Narrow(formula) << " error " << int(context.firstErrorCode);
      EXPECT_TRUE(SameValue(sh->GetValue(r, c), *got)) << point << ": " << Narrow(sh->name()) << " row " << r + 1
                                                       << " col " << c + 1 << " " << Narrow(formula);
    }
  }
  // Builds the model, checks the start point, then random points written into the variable cells.
  void Run(const std::vector<std::wstring>& variableCells, int trials = 8) {
    // The order of this list fixes the order of the values in each point built below.
    for (const auto& v : variableCells) AddVariable(v);
    AddEveryFormulaCell();
    ASSERT_TRUE(Build()) << "error " << int(context.firstErrorCode);
    CheckAll(Point(), "start");
    // The fixed seed makes a failing trial come back on the next run.
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> uniform(-20.0, 20.0);
    // Trials 0, 3 and 6 of the default eight use whole numbers.
    for (int t = 0; t < trials; ++t) {
      std::vector<double> x;
      for (const auto& v : variableCells) {
        // Whole numbers now and then, so that comparisons and integer powers meet equal operands.
        const double value = t % 3 == 0 ? std::round(uniform(random)) : uniform(random);
        x.push_back(value);
        // The text has six decimals, so 1.23456789 reaches the cell as 1.234568. The drawn number
        // itself must therefore not go to the interpreter.
        Put(v, std::to_wstring(value));
      }
      // The cells hold the text's value: the interpreter gets the same numbers.
      x.clear();
      for (const auto& v : variableCells) {
        const auto a = app.ResolveReference(v, &Sheet())->front().area;
        x.push_back(Sheet().GetValue(a.row1, a.col1).number());
      }
      CheckAll(x, "trial " + std::to_string(t));
    }
  }
  // Rows and columns count from 0 here, as the sheet's own calls expect.
  struct FormulaCell {
    sheet::Sheet* sheet;
    int32_t row, column;
  };
  std::vector<FormulaCell> cells;
};

TEST_F(Recalculation, Operators) {
  Put(L"B1", L"3");
  Put(L"B2", L"-1.5");
  Put(L"B3", L"2");
  Put(L"B4", L"0.25");
  // At the start -B1^2 is 9, as the sign binds before the power, and B2^0.5 takes the root of
  // -1.5, so an error value is compared. The last two formulas square 3E+200, which is too large
  // for a double.
  const std::vector<std::wstring> formulas = {
      L"=B1+B2*B3-B4/2", L"=B1^2+B2^3", L"=-B1^2", L"=-2^2", L"=2^-1", L"=B3^B1", L"=B1^0.5",
      L"=B1%*10", L"=(B1+B2)%", L"=B1/B2", L"=B1-B2-B3", L"=B1/B2/B3", L"=2^3^2", L"=-(B1-1)%",
      L"=B1&\"x\"&B2", L"=\"a\"&TRUE", L"=B1>B2", L"=B1<=B2", L"=B1<>B2", L"=B1=B3", L"=\"abc\"=\"ABC\"",
      L"=TRUE+1", L"=TRUE*B1", L"=\"3\"+B1", L"=-\"2\"", L"=\"a\"\"b\"", L"=(B1>B2)*B3", L"=(B1<B2)<B3",
      L"=B2^2", L"=B2^3", L"=B2^0.5", L"=1/B4", L"=0.1+0.2", L"=B1*0.3",
      L"=123456789012*B3", L"=B1&B2&B3", L"=SQRT(ABS(B2))*EXP(B4)",
      L"=LN(ABS(B1)+1)^B3", L"=SUMPRODUCT(B1:B4,B1:B4)", L"=POWER(B3,B1)", L"=SUM(B1:B4)^2",
      // Arithmetic on Booleans gives numbers, which compare as numbers.
      L"=(B1>B2)*(B3>B4)", L"=(B1>B2)*(B3>B4)=1", L"=(B1>B2)+(B3>B4)=2", L"=TRUE+TRUE=2", L"=(B1>0)^2=1",
      L"=(B1>B2)^(B3>B4)=1", L"=-(B1>B2)=-1", L"=(B1>B2)-(B3<B4)=1", L"=POWER(B1>0,2)=1",
      L"=ABS(B1>B2)=1", L"=(B1*1E+200)^2", L"=POWER(B1*1E+200,2)",
  };
  for (size_t i = 0; i < formulas.size(); ++i) Put(L"C" + std::to_wstring(i + 1), formulas[i]);
  Run({L"B1", L"B2", L"B3", L"B4"});
}

TEST_F(Recalculation, ErrorsBooleansAndTexts) {
  Put(L"B1", L"4");
  Put(L"B2", L"hello");
  Put(L"B3", L"TRUE");
  Put(L"B4", L"#N/A");
  // Only B1 varies, so some cells change type between points: SQRT(-B1) is an error at the start
  // value 4 and a number once B1 is negative. LN(B1-B1) is the logarithm of 0 at every point.
  const std::vector<std::wstring> formulas = {
      L"=1/0", L"=B1/0", L"=#N/A+1", L"=B4", L"=B4&\"x\"", L"=B2+1", L"=B2&B1", L"=B3+B1", L"=B3&\"\"",
      L"=#VALUE!", L"=#REF!*B1", L"=B2=\"HELLO\"", L"=B2>B1",
      L"=B3>B2", L"=B1>B3", L"=-B3", L"=B3%", L"=B2&\"\"\"\"", L"=1+\"\"", L"=SUM(B1,B4)",
      L"=ABS(B2)", L"=SQRT(-B1)", L"=LN(B1-B1)",
  };
  for (size_t i = 0; i < formulas.size(); ++i) Put(L"C" + std::to_wstring(i + 1), formulas[i]);
  Run({L"B1"});
}

TEST_F(Recalculation, OverflowGivesNumError) {
  Put(L"B1", L"3");
  // Doubles end near 1.8E+308, so 3*1E+308 overflows at once. The error has to arise at that step:
  // carried on as infinity, 1/(B1*1E+308*10) would come out as 0 and (B1*1E+308)>0 as TRUE.
  // B1*1E+307 fits at 3 but overflows for values beyond about 18, and B1*1E-200*1E-200 sinks to 0
  // without an error.
  const std::vector<std::wstring> formulas = {
      L"=B1*1E+308",         L"=1E+308+B1*1E+308",  L"=-1E+308-B1*1E+308", L"=1E+300/(B1*1E-20)",
      L"=1/(B1*1E+308*10)",  L"=-(B1*1E+308)",      L"=(B1*1E+308)%",      L"=(B1*1E+308)>0",
      L"=B1*1E+307",         L"=(B1*1E+200)^2",     L"=B1*1E-200*1E-200",  L"=(B1*1E+308)&\"\"",
  };
  for (size_t i = 0; i < formulas.size(); ++i) Put(L"C" + std::to_wstring(i + 1), formulas[i]);
  Run({L"B1"});
}

TEST_F(Recalculation, ArrayFormulas) {
  Put(L"B1", L"3");
  Put(L"B2", L"-2");
  Put(L"B3", L"0.5");
  struct ArrayCase {
    const wchar_t* area;
    const wchar_t* formula;
  };
  // The areas do not all match their results: F1:F4 has one row more than B1:B3, and G1:H1 and
  // L1:L2 spread a single value over two cells. E1 sums the squares 9, 4 and 0.25 to 13.25.
  const std::vector<ArrayCase> arrays = {
      {L"C1:C3", L"=B1:B3*2"},          {L"D1:D3", L"=B1:B3*B1:B3+1"},    {L"E1", L"=SUM(B1:B3*B1:B3)"},
      {L"F1:F4", L"=B1:B3^2"},          {L"G1:H1", L"=B1*2"},             {L"I1:I3", L"=SQRT(ABS(B1:B3))"},
      {L"J1:J3", L"=-B1:B3%"},          {L"K1:K3", L"=B1:B3>0"},          {L"L1:L2", L"=SUMPRODUCT(B1:B3,B1:B3)"},
  };
  for (const ArrayCase& a : arrays) {
    const auto area = app.ResolveReference(a.area, &Sheet())->front().area;
    ASSERT_TRUE(Sheet().SetArrayFormula(area, a.formula).ok) << Narrow(a.formula);
  }
  // Ordinary formulas over array cells.
  Put(L"C5", L"=C2+SUM(D1:D3)");
  // Reads the fourth cell of F1:F4, the one that has no matching row in B1:B3.
  Put(L"D5", L"=F4");
  Put(L"E5", L"=SUM(I1:I3)*E1");
  Run({L"B1", L"B2", L"B3"});
}

TEST_F(Recalculation, ReferencesNamesArraysAndRanges) {
  Sheet(1).Rename(L"Data");
  // The space in this name is why the formula below has to quote it.
  Sheet(2).Rename(L"My Sheet");
  // The last argument picks the sheet, counted from 0, so this is A1 of Data.
  Put(L"A1", L"10", 1);
  Put(L"A2", L"=A1*2", 1);
  Put(L"B1", L"0.5", 2);
  Put(L"B1", L"2");
  Put(L"B2", L"3");
  Put(L"B3", L"5");
  Put(L"B4", L"7");
  ASSERT_TRUE(book.DefineName(L"rate", L"=0.05").ok);
  ASSERT_TRUE(book.DefineName(L"block", L"=Sheet1!$B$1:$B$4").ok);
  ASSERT_TRUE(book.DefineName(L"second", L"=Sheet1!$B$2").ok);
  // The names cover a constant, a range, a single cell and an expression. This one gives 10 at the
  // start, so =twice+1 is 11.
  ASSERT_TRUE(book.DefineName(L"twice", L"=Sheet1!$B$3*2").ok);
  const std::vector<std::wstring> formulas = {
      L"=Data!A1*B1", L"=Data!A2+B2", L"='My Sheet'!B1*B3", L"=B1*rate", L"=SUM(block)", L"=second*2",
      L"=twice+1", L"=SUM(B1:B4)", L"=SUM(B1:B4,B1)", L"=SUM($B$1:B2)", L"={1,2,3}*2", L"=SUM({1,2;3,4})",
      L"=SUM({1,2;3,4})*B1", L"=B1:B4*2", L"=ABS(B1:B4)", L"=B1:B4+B1", L"=ABS(B1:C4)", L"=Z99", L"=Z99&\"a\"",
      L"=Z99+1", L"=C18", L"=C18&\"x\"", L"=C3*C4", L"=$B$1+B1", L"=Data!A2*rate*B4", L"=SUM(C1:C3)",
      L"=B1:B2", L"=SUM(block)-SUM(B1:B4)", L"=B2:B5", L"=B1:B4&\"\"",
  };
  // An entry's place in the list decides its row, and some entries rely on that: =C18 reads the
  // eighteenth, =Z99, so that an empty cell is passed on through a second reference. =B1:B4*2
  // lands in C14, below the range, where no row intersects. Inserting a formula further up would
  // shift these cases.
  for (size_t i = 0; i < formulas.size(); ++i) Put(L"C" + std::to_wstring(i + 1), formulas[i]);
  Run({L"B1", L"B2", L"B3", L"B4"});
}

TEST_F(Recalculation, StatisticalFunctions) {
  Put(L"A1", L"a");
  Put(L"A2", L"b");
  Put(L"A3", L"a");
  Put(L"A4", L"c");
  Put(L"B1", L"3");
  Put(L"B2", L"-1.5");
  Put(L"B3", L"2");
  Put(L"B4", L"0.25");
  Put(L"E1", L">0");
  Put(L"E2", L"<0");
  // The criterion for D3: at the start it matches 3 and 2, whose average is 2.5. D2 counts the
  // values below zero, here one.
  Put(L"E3", L">=2");
  // Rows 2 and 3 take their criterion from E2 and E3 by implicit intersection.
  const std::vector<std::wstring> formulas = {
      L"=COUNT(B1:B4)", L"=COUNTIF(B1:B4,E1:E4)", L"=AVERAGEIF(B1:B4,E1:E4)", L"=COUNT(B1:B4,A1:A4,TRUE,\"x\")",
      L"=COUNTA(A1:B4)", L"=COUNTA(A1:A4,,1)", L"=COUNTIF(B1:B4,\">0\")", L"=COUNTIF(A1:A4,\"a\")",
      L"=COUNTIF(B1:B4,B1)", L"=AVERAGE(B1:B4)", L"=AVERAGE(B1:B4,5,TRUE)", L"=AVERAGE(A1:A4)",
      L"=AVERAGEIF(B1:B4,\">0\")", L"=AVERAGEIF(A1:A4,\"a\",B1:B4)", L"=AVERAGEIF(B1:B4,\">100\")",
      L"=MAX(B1:B4)", L"=MIN(B1:B4,0)", L"=MAX(B1:B4)-MIN(B1:B4)", L"=MAX(A1:A4)", L"=MIN(B1:B4,B1*2)",
      L"=COUNTIFS(A1:A4,\"a\",B1:B4,\">0\")", L"=AVERAGEIFS(B1:B4,A1:A4,\"a\")", L"=MAXA(A1:B4)", L"=MINA(B1:B4)",
      L"=MEDIAN(B1:B4)", L"=LARGE(B1:B4,2)", L"=SMALL(B1:B4,1)", L"=VAR(B1:B4)", L"=STDEV(B1:B4)", L"=STDEVP(B1:B4)", L"=AVEDEV(B1:B4)",
  };
  for (size_t i = 0; i < formulas.size(); ++i) Put(L"D" + std::to_wstring(i + 1), formulas[i]);
  // Values stay within -20 and 20, so the average over ">100" has nothing to match at any point.
  // COUNTIF(B1:B4,B1) has a criterion that moves with the variable.
  Run({L"B1", L"B2", L"B3", L"B4"});
}

}  // namespace
}  // namespace frontend_test

namespace frontend_test {
namespace {

TEST_F(Recalculation, ALongChainOfDependentCells) {
  constexpr int kLength = 10000;
  Put(L"A1", L"0.5");
  // Keeps the sheet from recalculating while thousands of linked formulas are written; Calculate
  // is called once per point instead.
  app.SetCalculation(sheet::CalculationMode::Manual);
  // The row index counts from 0, so i - 1 is row i: A2 reads A1, A3 reads A2, and so on.
  for (int i = 2; i <= kLength; ++i) Sheet().SetFormula(i - 1, 0, L"=A" + std::to_wstring(i - 1) + L"*1.0001+1");
  AddVariable(L"A1");
  // Only the last cell is a function, so the parser has to find the other formulas by following
  // the references.
  AddFunction(At(L"A" + std::to_wstring(kLength)));
  ASSERT_TRUE(Build()) << "error " << int(context.firstErrorCode);
  // A2 to A10000 make 9999 formula cells; the variable A1 is not in the order.
  EXPECT_EQ(functions.functions[0].leftOrder.size(), static_cast<size_t>(kLength - 1));
  for (double x : {0.5, -3.25, 100.0}) {
    Put(L"A1", std::to_wstring(x));
    // Must come before the result is read, since in manual mode writing A1 does not bring the
    // chain up to date.
    app.Calculate();
    const TypedValue* got = evaluator->EvaluateCell(0, {Sheet().GetValue(0, 0).number()});
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(SameValue(Sheet().GetValue(kLength - 1, 0), *got));
  }
}

}  // namespace
}  // namespace frontend_test
