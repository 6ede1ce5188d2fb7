// The functions on the interpreter's road: formulas of a stand-in workbook parsed and evaluated by
// the front end with this library as its catalogue. Values equal the stand-in's recalculation;
// gradients and Hessians (forward modes) equal central differences of the plain evaluation;
// enclosures hold values sampled over boxes; structure classes are those the functions promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "interp/values/error_codes.h"
#include "stand_in_model.h"
#include "win32/text.h"

namespace {

using namespace interp;

std::string Narrow(const std::wstring& s) {
  return win32::WideToUtf8(s);
}

// Variables B1:B3 (0.3, 0.7, 1.4); one formula in column D per case.
class FrontendRoad : public interp_test::StandInModel {
 protected:
  FrontendRoad() {
    // Constants A1:A3 and a 3 x 3 matrix F1:H3 for the quadratic forms.
    const double a[] = {2, -1, 0.5};
    for (int32_t r = 0; r < 3; ++r) sheet().SetValue(r, 0, sheet::Value::Num(a[r]));
    const double q[3][3] = {{2, 1, 0}, {1, 3, -1}, {0, -1, 4}};
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t c = 0; c < 3; ++c) sheet().SetValue(r, 5 + c, sheet::Value::Num(q[r][c]));
  }

  // Puts the formulas in D1, D2, ... and builds the model with each as a function.
  void Build(const std::vector<std::wstring>& formulas) { StandInModel::Build(formulas, 3); }

  double Value(int32_t index, const std::vector<double>& x) {
    double v = 0;
    EXPECT_TRUE(evaluator->EvalReal(index, x, v)) << "function " << index << " error " << int(context.firstErrorCode);
    return v;
  }

  // Each formula's value at the variables' values equals the stand-in's recalculated cell (a
  // Boolean by its number); functions the stand-in lacks are skipped.
  void ExpectRecalculatedValues(const std::vector<std::wstring>& formulas) {
    Build(formulas);
    const std::vector<double> x = {0.3, 0.7, 1.4};
    for (size_t i = 0; i < formulas.size(); ++i) {
      const sheet::Value want = sheet().GetValue(static_cast<int32_t>(i), 3);
      if (want.IsError() && want.error() == sheet::ErrorCode::Name) continue;  // not a stand-in function
      ASSERT_TRUE(want.IsNumber() || want.IsBoolean()) << Narrow(formulas[i]);
      EXPECT_NEAR(Value(static_cast<int32_t>(i), x), want.number(), 1e-12 * std::max(1.0, std::fabs(want.number())))
          << Narrow(formulas[i]);
    }
  }

};

// Smooth formulas of the variables: the functions of the elementary, power, derived, sum and model
// families, alone and composed.
const std::vector<std::wstring> kSmooth = {
    L"EXP(B1)*LN(B3)",
    L"SQRT(B3)+SIN(B1)-COS(B2)",
    L"TAN(B1)+ATAN(B2*B3)",
    L"ACOS(B1)+ASIN(B2)",
    L"SINH(B1)*COSH(B2)+TANH(B3)",
    L"POWER(B1,2)+POWER(B2,B3)",
    L"B1^3+2^B2+B3^0.5",
    L"LOG(B3,B2+2)+LOG10(B3)",
    L"ACOSH(B3)+ASINH(B1)+ATANH(B2)",
    L"DEGREES(B1)+RADIANS(B2)+SQRTPI(B3)",
    L"ATAN2(B1,B2)+ATAN2(-B3,B1)",
    L"SUMPRODUCT(A1:A3,B1:B3)+SUM(B1:B3)*PRODUCT(B1:B3)",
    L"SUMSQ(B1:B3)+SUMX2MY2(B1:B3,A1:A3)+SUMXMY2(B1:B3,A1:A3)+SUMX2PY2(B1:B3,A1:A3)",
    L"SERIESSUM(B1,1,2,A1:A3)",
    L"DOTPRODUCT(A1:A3,B1:B3)*B1",
    L"QUADPRODUCT(B1:B3,A1:A3,F1:H3)",
    L"QUADTERM(B1:B3,A1:A3,F1:H3)",
    L"GEXP(B1,2,1,3)+LX(B2)+POLY3(B3,1,-2,0.5,0.25)",
    L"SUM(MMULT(F1:H3,B1:B3))",
    L"ABS(B1-B2)+SIGN(B3)",
    L"SUMIF(A1:A3,\">0\",B1:B3)",
};

TEST_F(FrontendRoad, ValuesEqualTheStandInRecalculation) {
  ExpectRecalculatedValues(kSmooth);
}

TEST_F(FrontendRoad, GradientsAndHessiansEqualCentralDifferences) {
  Build(kSmooth);
  std::mt19937_64 random(36);
  std::uniform_real_distribution<double> shake(-0.05, 0.05);
  for (int point = 0; point < 3; ++point) {
    const std::vector<double> x = {0.3 + shake(random), 0.7 + shake(random), 1.4 + shake(random)};
    for (size_t i = 0; i < kSmooth.size(); ++i) {
      const auto index = static_cast<int32_t>(i);
      const std::string what = Narrow(kSmooth[i]) + " at point " + std::to_string(point);
      double value = 0, hvalue = 0;
      std::vector<double> gradient, hgradient, hessian;
      ASSERT_TRUE(evaluator->Gradient(index, x, value, gradient)) << what;
      ASSERT_TRUE(evaluator->Hessian(index, x, hvalue, hgradient, hessian)) << what;
      ASSERT_EQ(gradient.size(), 3u) << what;
      EXPECT_NEAR(value, Value(index, x), 1e-13 * std::max(1.0, std::fabs(value))) << what;
      for (int j = 0; j < 3; ++j) {
        // Central differences of the plain value, and of the gradient for the Hessian.
        const double h = 1e-5;
        std::vector<double> up = x, down = x;
        up[j] += h;
        down[j] -= h;
        const double fd = (Value(index, up) - Value(index, down)) / (2 * h);
        EXPECT_NEAR(gradient[j], fd, 1e-6 * std::max(1.0, std::fabs(fd))) << what << " d/dx" << j + 1;
        EXPECT_NEAR(hgradient[j], gradient[j], 1e-12 * std::max(1.0, std::fabs(gradient[j]))) << what;
        double vu = 0, vd = 0;
        std::vector<double> gu, gd;
        ASSERT_TRUE(evaluator->Gradient(index, up, vu, gu));
        ASSERT_TRUE(evaluator->Gradient(index, down, vd, gd));
        for (int k = 0; k < 3; ++k) {
          const double fd2 = (gu[k] - gd[k]) / (2 * h);
          EXPECT_NEAR(hessian[static_cast<size_t>(j) * 3 + k], fd2, 1e-5 * std::max(1.0, std::fabs(fd2)))
              << what << " d2/dx" << j + 1 << "dx" << k + 1;
        }
      }
    }
  }
}

TEST_F(FrontendRoad, EnclosuresHoldSampledValues) {
  // Functions with interval arithmetic in this build (the elementary, power and derived families
  // and the sums); boxes around the start point.
  const std::vector<std::wstring> formulas(kSmooth.begin(), kSmooth.begin() + 19);
  Build(formulas);
  std::mt19937_64 random(3601);
  for (double radius : {1e-6, 0.01, 0.05}) {
    const std::vector<double> lower = {0.3 - radius, 0.7 - radius, 1.4 - radius};
    const std::vector<double> upper = {0.3 + radius, 0.7 + radius, 1.4 + radius};
    for (size_t i = 0; i < formulas.size(); ++i) {
      const auto index = static_cast<int32_t>(i);
      Interval enclosure;
      ASSERT_TRUE(evaluator->IntervalValue(index, lower, upper, enclosure))
          << Narrow(formulas[i]) << " error " << int(context.firstErrorCode);
      std::uniform_real_distribution<double> unit(0.0, 1.0);
      for (int s = 0; s < 40; ++s) {
        std::vector<double> x(3);
        for (int j = 0; j < 3; ++j)
          x[j] = s < 8 ? ((s >> j) & 1 ? upper[j] : lower[j]) : lower[j] + unit(random) * (upper[j] - lower[j]);
        const double v = Value(index, x);
        const double slack = 1e-13 * std::max(1.0, std::fabs(v));
        EXPECT_LE(enclosure.lower, v + slack) << Narrow(formulas[i]) << " radius " << radius;
        EXPECT_GE(enclosure.upper, v - slack) << Narrow(formulas[i]) << " radius " << radius;
      }
      EXPECT_LT(enclosure.upper - enclosure.lower, 200 * radius + 1e-9) << Narrow(formulas[i]) << " is too wide";
    }
  }
}

TEST_F(FrontendRoad, EnclosuresHoldTheMpmathValuesOfTheBox) {
  std::ifstream in(INTERP_INTERVAL_REFERENCE);
  ASSERT_TRUE(in) << "cannot read " << INTERP_INTERVAL_REFERENCE;
  struct Row {
    std::wstring formula;
    std::vector<double> lower, upper;
    double least, greatest;
  };
  std::vector<Row> rows;
  std::vector<std::wstring> formulas;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream ss(line);
    std::string formula, cell;
    std::getline(ss, formula, '\t');
    Row row{win32::Utf8ToWide(formula), {}, {}, 0, 0};
    std::vector<double> numbers;
    while (std::getline(ss, cell, '\t')) numbers.push_back(std::strtod(cell.c_str(), nullptr));
    ASSERT_EQ(numbers.size(), 8u) << line;
    for (int j = 0; j < 3; ++j) {
      row.lower.push_back(numbers[2 * j]);
      row.upper.push_back(numbers[2 * j + 1]);
    }
    row.least = numbers[6];
    row.greatest = numbers[7];
    if (formulas.empty() || formulas.back() != row.formula) formulas.push_back(row.formula);
    rows.push_back(std::move(row));
  }
  ASSERT_FALSE(rows.empty());
  Build(formulas);
  for (const Row& row : rows) {
    const auto index =
        static_cast<int32_t>(std::find(formulas.begin(), formulas.end(), row.formula) - formulas.begin());
    Interval enclosure;
    ASSERT_TRUE(evaluator->IntervalValue(index, row.lower, row.upper, enclosure)) << Narrow(row.formula);
    const std::string box = Narrow(row.formula) + " over a box of width " + std::to_string(row.upper[0] - row.lower[0]);
    EXPECT_LE(enclosure.lower, row.least) << box;
    EXPECT_GE(enclosure.upper, row.greatest) << box;
  }
}

// Branching formulas of the variables: the logical functions, alone and composed.
const std::vector<std::wstring> kLogical = {
    L"IF(B1>0.5,B2,B3*2)",
    L"IF(AND(B1<1,B2>0.5),B1+B2,0)",
    L"IF(OR(B1>1,NOT(B2>1)),SUM(B1:B3),1)",
    L"IFERROR(LN(B1-1),B2)+IF(B3>1,1)",
    L"IF(B1<B2,B1,B2)^2+IF(B3,2,3)",
    L"AND(B1:B3)+OR(B1>1,B2>1)*2+NOT(B3)",
    L"IF(B1>0,A2,0)*B2+IF(B1>B3,B1)",
    L"IF(B1>0.5,1)+IFERROR(1/(B1-0.3),-1)",
};

TEST_F(FrontendRoad, BranchingValuesEqualTheStandInRecalculation) {
  ExpectRecalculatedValues(kLogical);
}

TEST_F(FrontendRoad, BranchesMakeTheirConditionsNonsmooth) {
  // The variables of a condition decide the branch: nonsmooth, or smooth under the tolerance; a
  // branch's variables are smooth (the condition switches their coefficients between 1 and 0) or
  // keep a worse class of their own.
  struct Case {
    const wchar_t* formula;
    std::vector<int32_t> strict, tolerant;  // per variable B1, B2, B3
  } cases[] = {
      {L"IF(B1>0.5,B2,B3*2)", {4, 3, 3}, {3, 3, 3}},
      {L"IF(B1>0.5,B2^2,1)", {4, 3, 0}, {3, 3, 0}},
      {L"IF(B1>0.5,ABS(B2),B3)", {4, 4, 3}, {3, 3, 3}},
      {L"IF(A1>0,B2,B3)", {0, 1, 0}, {0, 1, 0}},  // a constant condition: the branch it takes
      {L"AND(B1>0,B2>0)+B3", {4, 4, 1}, {4, 4, 1}},
  };
  std::vector<std::wstring> formulas;
  for (const Case& c : cases) formulas.push_back(c.formula);
  Build(formulas);
  for (int32_t tolerated : {0, 1}) {
    context.nonsmoothComparisonsAllowed = tolerated;
    for (size_t i = 0; i < formulas.size(); ++i) {
      // The linearity tape and the class vectors alike.
      std::vector<int32_t> classes, vectors;
      ASSERT_TRUE(evaluator->LinearityClassesOf(static_cast<int32_t>(i), {0.3, 0.7, 1.4}, classes))
          << Narrow(formulas[i]) << " error " << int(context.firstErrorCode);
      EXPECT_EQ(classes, tolerated ? cases[i].tolerant : cases[i].strict) << Narrow(formulas[i]) << " " << tolerated;
      ASSERT_TRUE(evaluator->ClassVectorsOf(static_cast<int32_t>(i), {0.3, 0.7, 1.4}, vectors));
      EXPECT_EQ(vectors, classes) << Narrow(formulas[i]) << " " << tolerated;
    }
  }
}

TEST_F(FrontendRoad, StructureClasses) {
  struct Case {
    const wchar_t* formula;
    std::vector<int32_t> classes;  // per variable B1, B2, B3
  } cases[] = {
      {L"POWER(B1,2)", {2, 0, 0}},
      {L"B1^2+B2", {2, 1, 0}},
      {L"B1^3", {3, 0, 0}},
      {L"2^B2", {0, 3, 0}},
      {L"SUMPRODUCT(A1:A3,B1:B3)", {1, 1, 1}},
      {L"SUMPRODUCT(B1:B3,B1:B3)", {2, 2, 2}},
      {L"SUM(MMULT(F1:H3,B1:B3))", {1, 1, 1}},
      {L"DOTPRODUCT(A1:A3,B1:B3)", {1, 1, 1}},
      {L"QUADPRODUCT(B1:B3,A1:A3,F1:H3)", {2, 2, 2}},
      {L"EXP(B1)+B2", {3, 1, 0}},
      {L"ROUND(B1,0)+B2", {4, 1, 0}},
      {L"SUMIF(B1:B3,\">0\",A1:A3)", {4, 4, 4}},
      {L"SUMIF(A1:A3,\">0\",B1:B3)", {1, 0, 1}},  // A2 is negative: B2 is not summed
      // Tested cells that are variables switch the summed ones on and off.
      {L"SUMIF(B1:B2,\">0\",B2:B3)", {4, 4, 3}},
      {L"AVERAGEIF(B1:B2,\">0\",B2:B3)", {4, 4, 3}},
      {L"MDETERM(F1:H3)+B3", {0, 0, 1}},
  };
  std::vector<std::wstring> formulas;
  for (const Case& c : cases) formulas.push_back(c.formula);
  Build(formulas);
  for (size_t i = 0; i < formulas.size(); ++i) {
    // The linearity tape and the class vectors alike.
    std::vector<int32_t> classes, vectors;
    ASSERT_TRUE(evaluator->LinearityClassesOf(static_cast<int32_t>(i), {0.3, 0.7, 1.4}, classes))
        << Narrow(formulas[i]) << " error " << int(context.firstErrorCode);
    EXPECT_EQ(classes, cases[i].classes) << Narrow(formulas[i]);
    ASSERT_TRUE(evaluator->ClassVectorsOf(static_cast<int32_t>(i), {0.3, 0.7, 1.4}, vectors));
    EXPECT_EQ(vectors, classes) << Narrow(formulas[i]);
  }
}

TEST_F(FrontendRoad, AbsIsSmoothOnlyUnderTheTolerance) {
  Build({L"ABS(B1)+B2"});
  std::vector<int32_t> classes;
  context.nonsmoothComparisonsAllowed = 1;
  ASSERT_TRUE(evaluator->DependencyClassesOf(0, {0.3, 0.7, 1.4}, classes));
  EXPECT_EQ(classes, (std::vector<int32_t>{3, 1, 0}));
  context.nonsmoothComparisonsAllowed = 0;
  ASSERT_TRUE(evaluator->DependencyClassesOf(0, {0.3, 0.7, 1.4}, classes));
  EXPECT_EQ(classes, (std::vector<int32_t>{4, 1, 0}));
  // Gradients: ABS is differentiated while the tolerance is on; off, its automatic derivative fails
  // (error 41), and the evaluator turns to differences for this function.
  double value = 0;
  std::vector<double> gradient;
  context.nonsmoothComparisonsAllowed = 1;
  ASSERT_TRUE(evaluator->Gradient(0, {0.3, 0.7, 1.4}, value, gradient));
  EXPECT_TRUE(functions.functions[0].automaticDerivatives);
  EXPECT_EQ(gradient, (std::vector<double>{1, 1, 0}));
  context.nonsmoothComparisonsAllowed = 0;
  ASSERT_TRUE(evaluator->Gradient(0, {0.3, 0.7, 1.4}, value, gradient));
  EXPECT_FALSE(functions.functions[0].automaticDerivatives);
}

}  // namespace

namespace {

// Cells that only INDIRECT and OFFSET name: E1 = B1*10 (a variable's formula), E2 = A2+5, E3 = 7.
class ReferenceRoad : public FrontendRoad {
 protected:
  ReferenceRoad() {
    EXPECT_TRUE(sheet().SetFormula(0, 4, L"=B1*10").ok);
    EXPECT_TRUE(sheet().SetFormula(1, 4, L"=A2+5").ok);
    sheet().SetValue(2, 4, sheet::Value::Num(7));
  }
};

TEST_F(ReferenceRoad, CellsNotYetReadHaveTheirValueAfterOneMoreEvaluation) {
  const std::vector<std::wstring> formulas = {
      L"INDIRECT(\"E3\")*2",
      L"INDIRECT(\"e2\")+B1",
      L"SUM(OFFSET(A1,0,0,3,1))",
      L"OFFSET(A1,1,4)",
      L"INDIRECT(\"R2C5\",FALSE)*B2",
      L"INDIRECT(ADDRESS(3,5))",
      L"SUM(OFFSET(E3,0,0,-3))",
      L"INDIRECT(\"E1\")+B2",
      L"SUM(INDIRECT(\"$E$2:E3\"))",
  };
  ExpectRecalculatedValues(formulas);
  EXPECT_EQ(context.errorCount, 0);
  // The variable's formula read through INDIRECT follows the variables.
  const std::vector<double> x = {0.5, 2.0, 1.0};
  EXPECT_NEAR(Value(7, x), 0.5 * 10 + 2.0, 1e-12);
  EXPECT_NEAR(Value(1, x), 4 + 0.5, 1e-12);
  EXPECT_NEAR(Value(4, x), 4 * 2.0, 1e-12);
}

TEST_F(ReferenceRoad, FailuresAreRefErrorsAndEndTheEvaluation) {
  // Texts and moves that name no cell: #REF! values, nothing recorded, the evaluation goes on.
  const std::vector<std::wstring> refused = {
      L"ISERROR(INDIRECT(\"\"))",
      L"ISERROR(INDIRECT(5))",
      L"ISERROR(OFFSET(A1,-1,0))",
      L"ISERROR(OFFSET(A1,0,0,0,1))",
      L"ISERROR(INDIRECT(\"R0C1\",FALSE))",
      L"ISERROR(OFFSET(5,1,1))",
  };
  Build(refused);
  for (size_t i = 0; i < refused.size(); ++i) EXPECT_EQ(Value(static_cast<int32_t>(i), {0.3, 0.7, 1.4}), 1.0) << i;
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(ReferenceRoad, AnUnknownNameEndsTheEvaluationWithAnError) {
  Build({L"INDIRECT(\"nosuchname\")+1"});
  double v = 0;
  EXPECT_FALSE(evaluator->EvalReal(0, {0.3, 0.7, 1.4}, v));
  EXPECT_NE(context.errorCount, 0);
}

}  // namespace

namespace {

// Date, database and text formulas of the variables on the interpreter's road equal the
// recalculation.
TEST_F(FrontendRoad, DateDatabaseAndTextValuesEqualTheStandInRecalculation) {
  ExpectRecalculatedValues({
      L"YEAR(B1*100000)+MONTH(B2*50000)+DAY(B3*30000)",
      L"HOUR(B1)+MINUTE(B2)+SECOND(B3)",
      L"DATE(2000+B3*5,B2*20,B1*40)",
      L"TIME(B1*30,B2*90,B3*100)+EDATE(39083+B3*100,2)+EOMONTH(39083+B1*1000,-1)",
      L"NETWORKDAYS(39083,39083+B3*100)+WORKDAY(39083,B2*50)",
      L"YEARFRAC(39083,39083+B3*400,1)+WEEKNUM(39083+B1*300)",
      L"DSUM(F1:H3,2,F1:F2)+DCOUNT(F1:H3,1,G1:G2)+DMAX(F1:H3,3,H1:H2)",
      L"B1*DAVERAGE(A1:B3,2,A1:A2)",
      L"LEN(ROUND(B1*1000,0))+CODE(CHAR(65+B2*10))+VALUE(MID(\"12345\",1+B3,2))",
      L"LEN(UPPER(LEFT(\"abc\",B3))&RIGHT(B2,2))+IF(EXACT(LOWER(\"AB\"),\"ab\"),B1,0)",
  });
}

}  // namespace
