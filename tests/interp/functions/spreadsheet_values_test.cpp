// Formulas whose value the interpreter once computed otherwise than the spreadsheet: each is put in
// a cell of a stand-in workbook that reads a decision variable, parsed and evaluated by the front
// end, and compared with the value worked out by hand from the spreadsheet's documented rules;
// the stand-in's recalculation of the same cell must give it too.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "stand_in_model.h"
#include "win32/text.h"

namespace {

using namespace interp;

struct Case {
  const wchar_t* formula;
  double want;
};

// Variables B1:B3 (0.3, 0.7, 1.4); constants A1:A3 (2, -1, 0.5), F1:H3 (a 3 x 3 matrix), texts
// E1:E3 ("bx", "ax", "*"), I1:I3 (10, 20, 30), J1 1, J2 TRUE and J3 the text 2020-01-02.
class SpreadsheetValues : public interp_test::StandInModel {
 protected:
  SpreadsheetValues() {
    const double a[] = {2, -1, 0.5}, i[] = {10, 20, 30};
    const wchar_t* e[] = {L"bx", L"ax", L"*"};
    for (int32_t r = 0; r < 3; ++r) {
      sheet().SetValue(r, 0, sheet::Value::Num(a[r]));
      sheet().SetValue(r, 4, sheet::Value::Str(e[r]));
      sheet().SetValue(r, 8, sheet::Value::Num(i[r]));
      for (int32_t c = 0; c < 3; ++c) sheet().SetValue(r, 5 + c, sheet::Value::Num(r == c ? 2 : 1));
    }
    sheet().SetValue(0, 9, sheet::Value::Num(1));
    sheet().SetValue(1, 9, sheet::Value::Bool(true));
    sheet().SetValue(2, 9, sheet::Value::Str(L"2020-01-02"));
  }

  // Each formula in a cell of column L, as a function of the model; the interpreter's value at
  // the variables' values and (with standIn) the stand-in's recalculated cell equal the hand value.
  void ExpectValues(const std::vector<Case>& cases, bool standIn = true) {
    std::vector<std::wstring> formulas;
    for (const Case& c : cases) formulas.push_back(c.formula);
    Build(formulas, 11);
    if (HasFatalFailure()) return;
    const std::vector<double> x = {0.3, 0.7, 1.4};
    for (size_t k = 0; k < cases.size(); ++k) {
      const std::string name = win32::WideToUtf8(cases[k].formula);
      const double tolerance = 1e-12 * std::max(1.0, std::fabs(cases[k].want));
      double v = 0;
      EXPECT_TRUE(evaluator->EvalReal(static_cast<int32_t>(k), x, v)) << name << " error " << int(context.firstErrorCode);
      EXPECT_NEAR(v, cases[k].want, tolerance) << name << " (interpreter)";
      if (!standIn) continue;
      const sheet::Value cell = sheet().GetValue(static_cast<int32_t>(k), 11);
      EXPECT_TRUE(cell.IsNumber()) << name << " (stand-in)";
      if (cell.IsNumber()) {
        EXPECT_NEAR(cell.number(), cases[k].want, tolerance) << name << " (stand-in)";
      }
    }
  }
};

// ERROR.TYPE of #VALUE! and #N/A.
constexpr double kValueError = 3, kNotAvailable = 7;

TEST_F(SpreadsheetValues, ArrayConstantsInsideAggregatesAreArrays) {
  ExpectValues({
      {L"SUM({1,2}*B2)", 3 * 0.7},
      {L"SUM(-{1,2}*B1)", -0.9},
      {L"SUM(ABS({-1,2})*B3)", 3 * 1.4},
      {L"SUM({1;2}+B1)", 3.6},
      // A text in an array constant stays a text: SUM passes over it.
      {L"SUM({\"1\",2})*B1", 0.6},
      // Outside an array formula a block of cells against an array meets the formula's row first
      // (row k + 1 of column B for the k-th case): B5 is empty.
      {L"SUM({1,2}*B1:B7)", 0},
  });
}

TEST_F(SpreadsheetValues, ArgumentsTypedInTheFormulaCountInSums) {
  // Booleans, comparisons and number texts written as arguments are counted; the same values
  // read from cells are not. A comparison after INDEX (which hands on a reference) still counts.
  ExpectValues({
      {L"SUM(\"5\",TRUE,1)+B1", 7.3},
      {L"SUM(TRUE,1)*B1", 0.6},
      {L"SUM(B1>0,B2>0,B3>2)*B1", 0.6},
      {L"PRODUCT(\"2\",TRUE,B3)", 2.8},
      {L"SUMSQ(\"3\",TRUE)+B1", 10.3},
      {L"SUM(J1:J2)+B1", 1.3},
      {L"SUM(INDEX(A1:A3,2),B1>0)", 0},
      {L"SUM(IF(B1>0,A1,A2),B1>0)", 3},
      {L"ERROR.TYPE(SUM(\"abc\",B1))", kValueError},
  });
}

TEST_F(SpreadsheetValues, DoubleNegationMakesNumbers) {
  ExpectValues({
      {L"SUMPRODUCT(--(B1:B3>0.5),A1:A3)", -0.5},
      {L"SUMPRODUCT(--(B1:B3>0.5),I1:I3)*B1", 15},
      {L"--TRUE+B1", 1.3},
      {L"--\"5\"*B1", 1.5},
      {L"-+-B2", 0.7},
      {L"--4+B1", 4.3},
      {L"---B2", -0.7},
  });
}

TEST_F(SpreadsheetValues, NumberLiteralsAsTheSpreadsheetReadsThem) {
  ExpectValues({
      {L".5*B1", 0.15},
      {L"B3+.25", 1.65},
      {L"5%%*B1", 0.00015},
      {L"B3%%", 0.00014},
      {L"-.5%+B1", 0.295},
  });
}

TEST_F(SpreadsheetValues, LookupsAsTheSpreadsheetGivesThem) {
  ExpectValues({
      // Exact searches read wildcards; "~" makes the next character literal.
      {L"MATCH(\"a*\",E1:E3,0)+B1", 2.3},
      {L"MATCH(\"?X\",E1:E3,0)*B1", 0.3},
      {L"MATCH(\"~*\",E1:E3,0)+B1", 3.3},
      {L"VLOOKUP(\"a?\",E1:I3,5,FALSE)*B1", 6},
      {L"ERROR.TYPE(MATCH(\"a~?\",E1:E3,0)+B1)", kNotAvailable},
      // A Boolean key finds a Boolean, a number a number.
      {L"MATCH(TRUE,J1:J2,0)+B1", 2.3},
      {L"MATCH(1,J1:J2,0)+B1", 1.3},
      {L"MATCH(1,{\"1\",1},0)+B1", 2.3},
      // A block of several rows and columns is no search vector.
      {L"ERROR.TYPE(MATCH(2,F1:H3,0)+B1)", kNotAvailable},
      // Index 0 of a column is all of it; TRANSPOSE gives its array outside array formulas.
      {L"SUM(INDEX(A1:A3,0))*B1", 0.45},
      {L"INDEX(TRANSPOSE(A1:A3),2)*B1", -0.3},
      {L"INDEX(TRANSPOSE(A1:A3),1,3)+B1", 0.8},
      // Positions need a reference; a single value is one row and one column.
      {L"ERROR.TYPE(ROW(5)+B1)", kValueError},
      {L"COLUMNS(5)*B1", 0.3},
      {L"ROWS(7)+B1", 1.3},
      {L"TYPE(A1:A3)+B1", 64.3},
      {L"TYPE({1,2})+B1", 64.3},
  });
}

TEST_F(SpreadsheetValues, ConditionalSumsTakeTheCriteriaShapeFromTheSumRangesFirstCell) {
  ExpectValues({
      {L"SUMIF(A1:A3,\">0\",I1)*B1", 12},
      {L"SUMIF(A1:A3,\">0\",I1:I2)*B1", 12},
      {L"AVERAGEIF(A1:A3,\">0\",I1)*B1", 6},
  });
}

TEST_F(SpreadsheetValues, DateAndTimeTextsAreNumbers) {
  // 2020-01-02 is serial 43832, 2020-01-15 43845, 2020-02-29 43890.
  ExpectValues({
      {L"B1+\"12:00\"", 0.8},
      {L"VALUE(\"12:00\")*B1", 0.15},
      {L"J3+B1", 43832.3},
      {L"DATEVALUE(\"2020-01-15\")+B1", 43845.3},
      {L"TIMEVALUE(\"18:00\")+B1", 1.05},
      {L"YEAR(\"2020-03-15\")+B1", 2020.3},
      {L"EDATE(\"2020-01-31\",1)+B1", 43890.3},
      {L"LN(\"2020-01-15\")*B1", std::log(43845.0) * 0.3},
  });
}

TEST_F(SpreadsheetValues, ModelFunctionsReadReferencesAsTheWorksheetFunctionsDo) {
  // The add-in's worksheet functions refuse numbers and array constants; the stand-in has no such
  // functions, so only the interpreter's value is compared here (the road test compares both).
  ExpectValues({
      {L"ERROR.TYPE(QUADPRODUCT(2,3,4))+B1", kValueError + 0.3},
      {L"ERROR.TYPE(QUADTERM(2,3,4))+B1", kValueError + 0.3},
      {L"ERROR.TYPE(QUADPRODUCT({1,2},{3,4},{1,2;3,4}))+B1", kValueError + 0.3},
      {L"ERROR.TYPE(DOTPRODUCT(2,B1))", kValueError},
      {L"QUADPRODUCT(B1:B3,A1:A3,F1:H3)", 0.6 - 0.7 + 0.7 + 2 * (0.09 + 0.49 + 1.96) + 2 * (0.21 + 0.42 + 0.98)},
      {L"QUADTERM(B1:B3,A1:A3,)+B1", 0.3},
      {L"DOTPRODUCT(B1,A1)", 0.6},
  }, false);
}

}  // namespace
