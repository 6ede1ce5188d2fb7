// Duals, ranges, population statistics and the infeasible subset read from a report record.
#include <gtest/gtest.h>

#include "objectmodel/solve_readback.h"
#include "solve/result_records.h"

namespace Ambrel::COMSDK {
namespace {

// A record of two variables and two rows: reduced costs, prices and (when ranged) the
// coefficients with their allowable increases and decreases.
struct Fixture {
  double lower[2] = {0, -1e30}, point[2] = {3, 4}, upper[2] = {1e30, 1e30}, reduced[2] = {-2.5, 0};
  double rowLower[2] = {-1e30, 5}, rowValues[2] = {10, 5}, rowUpper[2] = {10, 1e30}, prices[2] = {1.5, 0};
  double coefficient[2] = {20, 25}, increase[2] = {5, 1e30}, decrease[2] = {2.5, 3};
  double rhs[2] = {10, 5}, rhsIncrease[2] = {4, 1}, rhsDecrease[2] = {6, 2};
  ResultItem bounds[3] = {{1, 1, 0, 1, nullptr, 3, 0}, {1, 2, 0, 2, nullptr, 1, 1}, {1, 1, 0, 1, nullptr, 1, 0}};
  ReportRecord r{};
  Fixture(bool ranged) {
    r.hasFirst = 1;
    r.n = 2;
    r.lower = lower;
    r.point = point;
    r.upper = upper;
    r.variableValues = reduced;
    r.m = 2;
    r.rowLower = rowLower;
    r.rowValues = rowValues;
    r.rowUpper = rowUpper;
    r.rowExtra = prices;
    r.boundCount = 3;
    r.boundItems = bounds;
    if (!ranged) return;
    r.hasSecond = 1;
    r.p = 2;
    r.perVariable[0] = coefficient;
    r.perVariable[1] = increase;
    r.perVariable[2] = decrease;
    r.q = 2;
    r.perRow[0] = rhs;
    r.perRow[1] = rhsIncrease;
    r.perRow[2] = rhsDecrease;
  }
};

TEST(SolveReadback, DualsAndRangesOfALinearSolve) {
  Fixture f(true);
  const ElementResults v0 = VariableResults(&f.r, false, 0);
  EXPECT_EQ(v0.dual, -2.5);
  EXPECT_EQ(v0.dualLower, 17.5);
  EXPECT_EQ(v0.dualUpper, 25);
  EXPECT_EQ(v0.minimum, 0);
  EXPECT_EQ(v0.maximum, 0);
  const ElementResults r0 = RowResults(&f.r, false, 0);
  EXPECT_EQ(r0.dual, 1.5);
  EXPECT_EQ(r0.dualLower, 4);
  EXPECT_EQ(r0.dualUpper, 14);
  // Indices beyond what the engine reported, or a missing record, read as zeros.
  for (const ElementResults& e : {VariableResults(&f.r, false, 2), VariableResults(&f.r, false, -1),
                                  RowResults(&f.r, false, 5), VariableResults(nullptr, false, 0)}) {
    EXPECT_EQ(e.dual, 0);
    EXPECT_EQ(e.dualLower, 0);
    EXPECT_EQ(e.dualUpper, 0);
  }
}

TEST(SolveReadback, WithoutRangingOnlyTheDualValue) {
  Fixture f(false);
  const ElementResults v0 = VariableResults(&f.r, false, 0);
  EXPECT_EQ(v0.dual, -2.5);
  EXPECT_EQ(v0.dualLower, 0);
  EXPECT_EQ(v0.dualUpper, 0);
}

TEST(SolveReadback, PopulationFiguresGoToTheStatisticsNotTheDuals) {
  // A population engine leaves means first, then spreads, maxima and minima.
  Fixture f(true);
  const ElementResults v1 = VariableResults(&f.r, true, 1);
  EXPECT_EQ(v1.mean, 0);
  EXPECT_EQ(v1.stdDev, 25);
  EXPECT_EQ(v1.maximum, 1e30);
  EXPECT_EQ(v1.minimum, 3);
  EXPECT_EQ(v1.dual, 0);
  EXPECT_EQ(v1.dualLower, 0);
  EXPECT_EQ(v1.dualUpper, 0);
  const ElementResults r0 = RowResults(&f.r, true, 0);
  EXPECT_EQ(r0.mean, 1.5);
  EXPECT_EQ(r0.stdDev, 10);
  EXPECT_EQ(r0.dual, 0);
}

TEST(SolveReadback, InfeasibleSubsetFromBoundItemsAndMarkedRows) {
  Fixture f(false);
  // Variable 0: lower bound only; variable 1: free, so its bound item adds nothing.
  f.prices[0] = 1;  // marked: upper limit 10 not above its value 10, lower below -> upper side binds
  f.prices[1] = 1;  // marked: upper limit above its value -> lower side binds
  auto s = ReadInfeasibleSubset(&f.r);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->boundIndices, (std::vector<int32_t>{0}));  // two bound items of variable 0: one entry
  EXPECT_EQ(s->boundStatus, (std::vector<int32_t>{kIisLowerBound}));
  EXPECT_EQ(s->constraintIndices, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(s->constraintStatus, (std::vector<int32_t>{kIisUpperBound, kIisLowerBound}));

  // The variable of the bound item decides, not the item's position.
  f.upper[1] = 8;
  f.lower[1] = 8;
  f.bounds[0].variable = 1;
  s = ReadInfeasibleSubset(&f.r);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->boundIndices, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(s->boundStatus, (std::vector<int32_t>{kIisFixed, kIisLowerBound}));

  // An item whose variable is outside the record is skipped; a record without its arrays is refused.
  f.bounds[0].variable = 7;
  f.bounds[1].variable = -1;
  s = ReadInfeasibleSubset(&f.r);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->boundIndices, (std::vector<int32_t>{0}));
  f.r.rowExtra = nullptr;
  EXPECT_FALSE(ReadInfeasibleSubset(&f.r));
  EXPECT_FALSE(ReadInfeasibleSubset(nullptr));
}

}  // namespace
}  // namespace Ambrel::COMSDK
