// Arrays that formulas compute over whole columns, on the interpreter's road: an element-wise
// result past the spreadsheet's limit (4,194,304 cells, four whole columns) is #NUM!, answered at
// once, and so is TRANSPOSE's or MMULT's past it; SUMPRODUCT takes references of any size; IF over
// arrays inside SUMPRODUCT goes element by element; under the limit the order statistics and
// moments of a whole column's computed tail (a million zeros) take it once with its count. Each
// value is worked out by hand and equals the stand-in spreadsheet's recalculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formula_harness.h"
#include "interp/values/error_codes.h"
#include "stand_in_model.h"

namespace interp_test {
namespace {

using namespace interp;

constexpr double kRows = 1048576;

// Column J holds 2, 3 and 5 in J1:J3 and nothing else; the variables B1:B3 are 0.3, 0.7 and 1.4;
// one formula per case in column D.
class ArrayLimit : public StandInModel {
 protected:
  ArrayLimit() {
    const double j[] = {2, 3, 5};
    for (int32_t r = 0; r < 3; ++r) sheet().SetValue(r, 9, sheet::Value::Num(j[r]));
  }
};

TEST_F(ArrayLimit, ArraysPastTheLimitAreNumAndTailsAreTakenWithTheirCount) {
  const sheet::Value num = sheet::Value::Err(sheet::ErrorCode::Num);
  auto n = [](double x) { return sheet::Value::Num(x); };
  // J:J+0 is 2, 3, 5 and 1,048,573 zeros; J:K+0 has 2,097,149 zeros.
  const double zeros = kRows - 3;
  const struct Case {
    const wchar_t* formula;
    sheet::Value want;
  } cases[] = {
      // Element-wise results of operators and functions: five whole columns are past the limit,
      // four are at it.
      {L"SUMPRODUCT(J:N*1)", num},
      {L"SUMPRODUCT(J:M*1)", n(10)},
      {L"SUMPRODUCT(J:N*B1)", num},
      {L"{MEDIAN(J:XFD+0)+SUM(B1:B3)}", num},
      {L"{SUM(-J:N)}", num},
      {L"{SUM(-J:M)}", n(-10)},
      {L"{SUM(ABS(J:N))}", num},
      {L"{SUM(ABS(J:M))}", n(10)},
      {L"{ISERROR(J:XFD*1)}", sheet::Value::Bool(true)},  // one error value, not an array of them
      // SUMPRODUCT takes references of any size, any number of them: J:Z is seventeen whole
      // columns. TRANSPOSE's result is an array: past four whole columns it is #NUM!.
      {L"SUMPRODUCT(J:Z)", n(10)},
      {L"SUMPRODUCT(J:K,J:K)", n(38)},
      {L"SUMPRODUCT(J:Z,J:Z)", n(38)},
      {L"SUMPRODUCT(J:Z,J:Z,J:Z)", n(8 + 27 + 125)},
      {L"SUMPRODUCT(J:Z,J:Y)", sheet::Value::Err(sheet::ErrorCode::Value)},
      {L"{SUM(TRANSPOSE(J:N))}", num},
      {L"{SUM(TRANSPOSE(J:M))}", n(10)},
      {L"{COLUMNS(TRANSPOSE(J:J))}", n(kRows)},
      // IF over arrays inside SUMPRODUCT goes element by element.
      {L"SUMPRODUCT(IF(B1:B3>0,1,0))+B1", n(3.3)},
      {L"SUMPRODUCT(IF(J:J>2,J:J,0))", n(8)},
      {L"SUMPRODUCT(IF(J1:J3>2,1,0)*B1:B3)", n(2.1)},
      {L"{SUM(IF(J1:J3>2,J1:J3,B1:B3))}", n(0.3 + 3 + 5)},
      // MMULT: a blank or text in a block is #VALUE!, and so are shapes that do not chain; a
      // product past the limit is #NUM!, all before anything is computed.
      {L"{SUM(MMULT(TRANSPOSE(J1:J3),J1:J3))}", n(38)},
      {L"{SUM(MMULT(J1:J3,TRANSPOSE(J1:J3)))}", n(100)},
      {L"{SUM(MMULT(TRANSPOSE(J1:J4),J1:J4))}", sheet::Value::Err(sheet::ErrorCode::Value)},
      {L"{SUM(MMULT(J1:J3,J1:J3))}", sheet::Value::Err(sheet::ErrorCode::Value)},
      {L"{SUM(MMULT(ROW(A1:A3000)^0,TRANSPOSE(ROW(A1:A2000)^0)))}", num},
      {L"{SUM(MMULT(ROW(A1:A300)^0,TRANSPOSE(ROW(A1:A300)^0)))}", n(90000)},
      // References are no computed arrays: the statistics read them whole, blanks left out.
      {L"MEDIAN(J:XFD)+B1", n(3.3)},
      {L"LARGE(J:K,1)", n(5)},
      // Order statistics of computed tails under the limit: the zeros counted.
      {L"{MEDIAN(J:L+0)+SUM(B1:B3)}", n(2.4)},
      {L"{LARGE(J:K+0,3)}", n(2)},
      {L"{LARGE(J:K+0,4)}", n(0)},
      {L"{SMALL(J:K+0,2097150)}", n(2)},
      {L"{SMALL(J:K+0,2097152)}", n(5)},
      {L"{MODE(J:K+0)}", n(0)},
      {L"{PERCENTILE(J:J+0,1)}", n(5)},
      {L"{QUARTILE(J:J+0,3)}", n(0)},
      {L"{RANK(3,J:J+0)}", n(2)},
      {L"{RANK(0,J:J+0,1)}", n(1)},
      {L"{RANK(2,J:J+0,1)}", n(zeros + 1)},
      // 2 is the first number above the zeros: its rank (zeros) / (n - 1), cut to three digits.
      {L"{PERCENTRANK(J:J+0,2)}", n(std::trunc(zeros / (kRows - 1) * 1000) / 1000)},
      {L"{TRIMMEAN(J:J+0,0.5)}", n(0)},
      // Moments: 2 + 1, 3 + 1, 5 + 1 and a million ones; E[x^2] - E[x]^2 of 2, 3, 5 and zeros.
      {L"{AVERAGE(J:J+1)}", n((13 + zeros) / kRows)},
      {L"{VARP(J:J+0)}", n(38 / kRows - (10 / kRows) * (10 / kRows))},
      {L"{DEVSQ(J:J+0)}", n(38 - 100 / kRows)},
      {L"{MAX(J:L-1)}", n(4)},
      {L"{MIN(J:L-1)}", n(-1)},
  };
  std::vector<std::wstring> formulas;
  for (const Case& c : cases) formulas.push_back(c.formula);
  Build(formulas, 3);
  const std::vector<double> x(kStart, kStart + 3);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = win32::WideToUtf8(cases[i].formula);
    const sheet::Value& want = cases[i].want;
    // The stand-in adds a million terms one by one: its digits agree to 1e-9.
    const sheet::Value standIn = sheet().GetValue(static_cast<int32_t>(i), 3);
    if (want.IsNumber() && standIn.IsNumber())
      EXPECT_NEAR(standIn.number(), want.number(), 1e-9 * std::max(1.0, std::fabs(want.number()))) << name;
    else
      EXPECT_EQ(ShowValue(standIn), ShowValue(want)) << name << " (stand-in)";
    const TypedValue* got = evaluator->EvaluateCell(static_cast<int32_t>(i), x);
    ASSERT_NE(got, nullptr) << name << ": error " << int(context.firstErrorCode);
    EXPECT_TRUE(SameValue(*got, want, 1e-12)) << name << ": " << ShowValue(*got);
  }
}

// A computed array wider than 32,767 columns (TRANSPOSE of a column of 40,000 rows, or of whole
// columns in use to their last row, four of them at the array limit) is an array like any other:
// the same values as the recalculation, evaluated again with the arrays of the first pass gone.
TEST_F(ArrayLimit, TransposedColumnsWiderThanThirtyTwoThousandColumns) {
  sheet().SetValue(0, 26, sheet::Value::Num(1));       // AA1
  sheet().SetValue(39999, 26, sheet::Value::Num(2));   // AA40000
  sheet().SetValue(1048575, 27, sheet::Value::Num(4));  // AB1048576
  const struct Case {
    const wchar_t* formula;
    double want;
  } cases[] = {
      {L"SUMPRODUCT(TRANSPOSE(AA1:AA40000))+B1", 3.3},
      {L"{SUM(TRANSPOSE(AA1:AA40000))}", 3},
      {L"{COLUMNS(TRANSPOSE(AA1:AA40000))}", 40000},
      {L"{SUM(TRANSPOSE(AA:AB))+B2}", 7.7},
      {L"{INDEX(TRANSPOSE(AA1:AA40000),1,40000)}", 2},
      {L"{SUM(TRANSPOSE(AA:AD))+B2}", 7.7},
      {L"{COLUMNS(TRANSPOSE(AA:AD))+ROWS(TRANSPOSE(AA:AD))}", kRows + 4},
      {L"{INDEX(TRANSPOSE(AA:AD),2,1048576)+INDEX(TRANSPOSE(AA:AD),1,40000)}", 6},
      // Two transposed arrays on the stack at once: 1 * 1 + 2 * 2.
      {L"SUMPRODUCT(TRANSPOSE(AA1:AA40000),TRANSPOSE(AA1:AA40000))", 5},
  };
  std::vector<std::wstring> formulas;
  for (const Case& c : cases) formulas.push_back(c.formula);
  Build(formulas, 3);
  const std::vector<double> x(kStart, kStart + 3);
  for (int pass = 1; pass <= 2; ++pass)
    for (size_t i = 0; i < std::size(cases); ++i) {
      const std::string name = win32::WideToUtf8(cases[i].formula) + " pass " + std::to_string(pass);
      const sheet::Value want = sheet::Value::Num(cases[i].want);
      EXPECT_EQ(ShowValue(sheet().GetValue(static_cast<int32_t>(i), 3)), ShowValue(want)) << name << " (stand-in)";
      const TypedValue* got = evaluator->EvaluateCell(static_cast<int32_t>(i), x);
      ASSERT_NE(got, nullptr) << name << ": error " << int(context.firstErrorCode);
      EXPECT_TRUE(SameValue(*got, want, 1e-12)) << name << ": " << ShowValue(*got);
    }
}

}  // namespace
}  // namespace interp_test
