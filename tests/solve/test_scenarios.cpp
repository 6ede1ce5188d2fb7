// Scenario mode 2: per-scenario variables, weighted mean and deviation of the objective.
#include <cmath>

#include "solve/result_records.h"
#include "solve_support/solve_workbook.h"

#include <gtest/gtest.h>

namespace solvetest {
namespace {

class ScenarioTest : public ::testing::Test {
 protected:
  // Two scenarios of weights 1 and 3 give C1 the values 1 and 2. With A1 at 0 the objective D1 is
  // therefore 10 in the first and 20 in the second, numbers far enough apart to show which
  // scenario was read.
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.Number(L"A1", 0);
    wb.Number(L"C1", 0);
    wb.Formula(L"D1", L"=A1+10*C1");
    wb.Name(L"solver_adj", L"=Model!$A$1");
    wb.Name(L"solver_adj1", L"=Model!$C$1");
    wb.Name(L"solver_opt", L"=Model!$D$1");
    wb.Name(L"solver_typ", L"=2");
    wb.Name(L"solver_num", L"=0");
    wb.Name(L"robust_num", L"=2");
    wb.Name(L"scen_num", L"=2");
    wb.Name(L"scen_change", L"=Model!$C$1");
    wb.Name(L"scen_value1", L"=1");
    wb.Name(L"scen_value2", L"=2");
    wb.Name(L"scen_weight1", L"=1");
    wb.Name(L"scen_weight2", L"=3");
  }
  // The fixture is built anew for each test, so names a test redefines do not reach the next one.
  SolveWorkbook wb;
};

TEST_F(ScenarioTest, PerScenarioVariablesComeLast) {
  ASSERT_EQ(wb.engine().Setup(), 1);
  EXPECT_EQ(wb.engine().Variables(), 3) << "A1, then C1 once per scenario";
  std::vector<double> x;
  ASSERT_TRUE(wb.engine().GetStart(x));
  EXPECT_EQ(x, (std::vector<double>{0, 1, 2})) << "the per-scenario blocks from the scenario values";
  wb.engine().End();
}

TEST_F(ScenarioTest, WeightedMeanOfTheScenarioObjectives) {
  ASSERT_EQ(wb.engine().Setup(), 1);
  std::vector<double> f;
  ASSERT_TRUE(wb.engine().Evaluate({0, 1, 2}, f));
  // No constraints are defined, so the objective is the only function returned.
  ASSERT_EQ(f.size(), 1u);
  EXPECT_DOUBLE_EQ(f[0], 17.5) << "(1 x 10 + 3 x 20) / 4";
  wb.engine().End();
}

TEST_F(ScenarioTest, DeviationWeightAddsTheStandardDeviation) {
  wb.Name(L"robust_std", L"=1");
  ASSERT_EQ(wb.engine().Setup(), 1);
  std::vector<double> f;
  ASSERT_TRUE(wb.engine().Evaluate({0, 1, 2}, f));
  // The variance is the weighted mean of the squares less the squared mean: (1 x 100 + 3 x 400) /
  // 4 = 325, less 17.5 squared = 306.25, leaves 18.75. With robust_std at 1 its root, about 4.33,
  // is added in full.
  EXPECT_NEAR(f[0], 17.5 + std::sqrt(325.0 - 306.25), 1e-12);
  wb.engine().End();
}

// Points evaluated in turn, each moving some cells, read what a fresh evaluation of each reads,
// while each evaluation's scenarios write the per-scenario variable's cell between them.
TEST_F(ScenarioTest, PointsInTurnReadWhatAFreshEvaluationReads) {
  wb.Formula(L"E1", L"=A1*A1");
  wb.Name(L"solver_num", L"=1");
  // E1 depends on A1 alone while D1 depends on both cells, so the two functions react differently
  // to a move of one variable.
  wb.Name(L"solver_lhs1", L"=Model!$E$1");
  wb.Name(L"solver_rel1", L"=1");
  wb.Name(L"solver_rhs1", L"=100");
  // The second point repeats the first, so nothing moves; the next three move A1, C1 of scenario 1
  // and C1 of scenario 2 one at a time; the last goes back and moves all three at once.
  const std::vector<std::vector<double>> points = {{0, 1, 2}, {0, 1, 2}, {3, 1, 2}, {3, 4, 2}, {3, 4, 1}, {0, 1, 2}};
  std::vector<std::vector<double>> fresh;
  for (const std::vector<double>& x : points) {
    // A set-up of its own for each point gives the reference value without any evaluation before
    // it. Each point names every variable, so what the previous one left behind does not matter.
    ASSERT_EQ(wb.engine().Setup(), 1);
    std::vector<double> f;
    ASSERT_TRUE(wb.engine().Evaluate(x, f));
    fresh.push_back(f);
    wb.engine().End();
  }
  ASSERT_EQ(wb.engine().Setup(), 1);
  for (size_t k = 0; k < points.size(); ++k) {
    std::vector<double> f;
    ASSERT_TRUE(wb.engine().Evaluate(points[k], f));
    // Exact equality is meant: the same formulas on the same inputs give the same doubles, and a
    // tolerance could hide a cell that kept an old value.
    EXPECT_EQ(f, fresh[k]) << "point " << k;
  }
  wb.engine().End();
}

TEST_F(ScenarioTest, AllWeightsZeroFailTheEvaluation) {
  wb.Name(L"scen_weight1", L"=0");
  wb.Name(L"scen_weight2", L"=0");
  // The set-up still succeeds; the weights matter only when the mean is divided by their sum,
  // which is 0 here.
  ASSERT_EQ(wb.engine().Setup(), 1);
  std::vector<double> f;
  EXPECT_FALSE(wb.engine().Evaluate({0, 1, 2}, f));
  wb.engine().End();
}

TEST_F(ScenarioTest, EndWritesTheScenarioValuesBack) {
  ASSERT_EQ(wb.engine().Setup(), 1);
  std::vector<double> f;
  // The scenario blocks differ from the 1 and 2 the names started with, so the values found after
  // End must come from this point. They are written as one-element arrays, hence the braces.
  ASSERT_TRUE(wb.engine().Evaluate({0, 4, 5}, f));
  wb.engine().End();
  EXPECT_EQ(wb.RefersTo(L"scen_value1"), L"={4}");
  EXPECT_EQ(wb.RefersTo(L"scen_value2"), L"={5}");
}

TEST_F(ScenarioTest, AScenarioArrayOfTheWrongSizeFailsTheSetUp) {
  // C1 is a single cell, so a scenario value of two elements does not fit it.
  wb.Name(L"scen_value2", L"={1,2}");
  EXPECT_EQ(wb.engine().Setup(), 0);
  wb.engine().End();
}

}  // namespace
}  // namespace solvetest

namespace solvetest {
namespace {

// The result items of mode 2: a later scenario's copy of a per-scenario variable sits in the first
// block's cell, and the per-scenario rows repeat once per scenario before the objective row.
TEST_F(ScenarioTest, ResultItemsMapScenarioBlocksBackToTheirCells) {
  wb.Formula(L"E1", L"=A1+C1");
  wb.Name(L"solver_num", L"=1");
  wb.Name(L"solver_lhs1", L"=Model!$E$1");
  wb.Name(L"solver_rel1", L"=1");
  wb.Name(L"solver_rhs1", L"=5");
  ASSERT_EQ(wb.engine().Setup(), 1);
  const int n = wb.engine().Variables(), m = wb.engine().Rows();
  ASSERT_EQ(n, 3);
  // E1 reads C1, so its constraint gives one row per scenario, two in all, and the objective row
  // makes three.
  ASSERT_EQ(m, 3);
  std::vector<double> x(3, 0.0), f(3, 0.0);
  // One array stands in for all four of each block, because this test looks at where the items are
  // placed and not at the numbers stored.
  EngineReportRecord first{n, x.data(), x.data(), x.data(), x.data(), m, f.data(), f.data(), f.data(), f.data()};
  ASSERT_EQ(wb.engine().Callbacks().storeReportData(wb.engine().Context(), 0, 0, &first, nullptr), 1);
  wb.engine().End();
  const auto* r = static_cast<const ReportRecord*>(wb.engine().ReportRecordBuffer());
  ASSERT_NE(r, nullptr);
  // Rows and columns of the items count from 0, so column 2 is C and row 0 is the sheet's first
  // row.
  const int columns[3] = {0, 2, 2};  // A1, C1, C1 again
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r->variableItems[i].row, 0) << i;
    EXPECT_EQ(r->variableItems[i].column, columns[i]) << i;
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(r->rowItems[k].column, 4) << k;  // E1 in each scenario
    EXPECT_EQ(r->rowItems[k].number, 1) << k;
    ASSERT_NE(r->rowItems[k].text, nullptr);
    EXPECT_EQ(std::wstring(r->rowItems[k].text), L"5");
  }
  EXPECT_EQ(r->rowItems[2].column, 3);  // the objective D1
  EXPECT_EQ(r->rowItems[2].number, 0);
}

}  // namespace
}  // namespace solvetest
