// Sensitivity of the product-mix LP against hand values, and shadow prices against finite
// differences of the optimum.
#include <cmath>

#include "engine_fixture.h"

namespace simplex_test {
namespace {

// max 3x + 5y s.t. x <= 4, 2y <= 12, 3x + 2y <= 18: x = 2, y = 6, 36.
fakehost::Problem ProductMix() {
  return fakehost::MakeProblem({{1, 0}, {0, 2}, {3, 2}}, {-kInf, -kInf, -kInf}, {4, 12, 18}, {0, 0}, {kInf, kInf},
                               {3, 5}, true);
}

class Sensitivity : public SimplexEngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(Sensitivity, ProductMixMatchesHandValues) {
  host().problem = ProductMix();
  host().intInfo[13] = GetParam();
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(host().reports.size(), 1u);
  const auto& rep = host().reports[0];
  EXPECT_EQ(rep.code1, 3);
  EXPECT_EQ(rep.code2, 1);
  ASSERT_TRUE(rep.hasRanging);
  // Shadow prices: 0, 1.5, 1; reduced costs 0 (both basic).
  EXPECT_NEAR(rep.rowValues[0], 0, 1e-9);
  EXPECT_NEAR(rep.rowValues[1], 1.5, 1e-9);
  EXPECT_NEAR(rep.rowValues[2], 1, 1e-9);
  EXPECT_NEAR(rep.variableValues[0], 0, 1e-9);
  EXPECT_NEAR(rep.variableValues[1], 0, 1e-9);
  // Cost ranging: 0 <= c1 <= 7.5, 2 <= c2.
  EXPECT_NEAR(rep.costIncrease[0], 4.5, 1e-9);
  EXPECT_NEAR(rep.costDecrease[0], 3, 1e-9);
  EXPECT_GE(rep.costIncrease[1], 1e30);
  EXPECT_NEAR(rep.costDecrease[1], 3, 1e-9);
  // Right-hand-side ranging: row 1 slack 2 (increase unlimited, decrease 2); rows 2 and 3 by 6.
  EXPECT_GE(rep.rhsIncrease[0], 1e30);
  EXPECT_NEAR(rep.rhsDecrease[0], 2, 1e-9);
  EXPECT_NEAR(rep.rhsIncrease[1], 6, 1e-9);
  EXPECT_NEAR(rep.rhsDecrease[1], 6, 1e-9);
  EXPECT_NEAR(rep.rhsIncrease[2], 6, 1e-9);
  EXPECT_NEAR(rep.rhsDecrease[2], 6, 1e-9);
  EXPECT_NEAR(rep.functionValues[3], 36, 1e-9);
  EXPECT_EQ(rep.objectiveCoefficients, (std::vector<double>{3, 5}));
}

// Beale's degenerate LP, min -3/4 x4 + 150 x5 - 1/50 x6 + 6 x7 with two rows <= 0 and x6 <= 1 as a
// third row: x4 = 1/25, x6 = 1, -1/20. By hand: the cap on x6 binds, so x6's cost may fall without
// limit and rise by 1/20; x4 is basic with 3/4 and 1/12; the final tableau of this cycling example
// keeps entries of about 1e-14 where exact arithmetic has 0, which must not limit a range.
TEST_P(Sensitivity, DegenerateBealeRangesAreUnlimitedWhereNoRatioLimitsThem) {
  host().problem = fakehost::MakeProblem({{0.25, -60, -0.04, 9}, {0.5, -90, -0.02, 3}, {0, 0, 1, 0}},
                                         {-kInf, -kInf, -kInf}, {0, 0, 1}, {0, 0, 0, 0}, {kInf, kInf, kInf, kInf},
                                         {-0.75, 150, -0.02, 6}, false);
  host().intInfo[13] = GetParam();
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.objective, -0.05, 1e-12);
  const auto& rep = host().reports.at(0);
  ASSERT_TRUE(rep.hasRanging);
  const double increase[4] = {0.75, kInf, 0.05, kInf}, decrease[4] = {1.0 / 12, 15, kInf, 10.5};
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    if (increase[j] >= kInf) EXPECT_GE(rep.costIncrease[j], 1e30);
    else EXPECT_NEAR(rep.costIncrease[j], increase[j], 1e-9);
    if (decrease[j] >= kInf) EXPECT_GE(rep.costDecrease[j], 1e30);
    else EXPECT_NEAR(rep.costDecrease[j], decrease[j], 1e-9);
  }
  // Right sides: row 1 is slack by 3/100; row 2 from -1/50 to 3/50 (x4 = 2 (b + 1/50) up to row 1's
  // limit 4/25); the cap from 0 without an upper limit (x4 = b / 25 grows with it).
  const double rhsIncrease[3] = {kInf, 0.06, kInf}, rhsDecrease[3] = {0.03, 0.02, 1};
  const double prices[3] = {0, -1.5, -0.05};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(rep.rowValues[i], prices[i], 1e-9);
    if (rhsIncrease[i] >= kInf) EXPECT_GE(rep.rhsIncrease[i], 1e30);
    else EXPECT_NEAR(rep.rhsIncrease[i], rhsIncrease[i], 1e-9);
    EXPECT_NEAR(rep.rhsDecrease[i], rhsDecrease[i], 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Scaling, Sensitivity, ::testing::Values(0, 1));

TEST_F(SimplexEngineTest, ReducedCostOfNonbasicVariable) {
  // min 2x + 3y + z s.t. x + y + z >= 4, x <= 3... : z takes it all: x, y at 0 with reduced costs 1 and 2.
  host().problem = fakehost::MakeProblem({{1, 1, 1}}, {4}, {kInf}, {0, 0, 0}, {kInf, kInf, kInf}, {2, 3, 1}, false);
  auto r = Run(kRunWantsReports, true, true);
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.objective, 4, 1e-9);
  EXPECT_NEAR(r.reducedCosts[0], 1, 1e-9);
  EXPECT_NEAR(r.reducedCosts[1], 2, 1e-9);
  EXPECT_NEAR(r.reducedCosts[2], 0, 1e-9);
  EXPECT_NEAR(r.duals[0], 1, 1e-9);
  const auto& rep = host().reports.at(0);
  EXPECT_NEAR(rep.variableValues[0], 1, 1e-9);
  EXPECT_GE(rep.costIncrease[0], 1e30);
  EXPECT_NEAR(rep.costDecrease[0], 1, 1e-9);
}

// Shadow prices against the change of the optimum when one right-hand side moves a little.
TEST_F(SimplexEngineTest, ShadowPricesMatchFiniteDifferences) {
  auto base = [] {
    return fakehost::MakeProblem({{1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 2, 3}}, {-kInf, 2, -kInf, 1},
                                 {8, kInf, 7, 30}, {0, 0, 0}, {kInf, kInf, kInf}, {2, 3, 4}, true);
  };
  host().problem = base();
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  const auto duals = host().reports.at(0).rowValues;
  const double h = 1e-3;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    fakehost::State& s = fakehost::FreshHost();
    s.problem = base();
    if (s.problem.rowUpper[i] < kInf) s.problem.rowUpper[i] += h;
    else s.problem.rowLower[i] += h;
    auto moved = Run();
    ASSERT_EQ(moved.status, 0);
    EXPECT_NEAR((-moved.objective - -r.objective) / h, duals[i], 1e-6);
  }
}

}  // namespace
}  // namespace simplex_test
