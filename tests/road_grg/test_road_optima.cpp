// Smooth models solved by the GRG engine through the whole road (Solve, the run driver, the
// callbacks, the spreadsheet's recalculation): unconstrained, bound-constrained, equality- and
// inequality-constrained models reach their analytic or published optima with result 0, 1 or 2;
// infeasible ones end with 5; a start point outside the bounds is moved onto them first.
#include <gtest/gtest.h>

#include <cmath>

#include "road_grg/road_model.h"

namespace roadgrg {
namespace {

struct OptimumCase {
  RoadModel model;
  std::vector<double> x;  // the optimal point (empty: not unique or not checked)
  double f;               // the optimal objective
  double tolerance;       // on x and on f
};

void PrintTo(const OptimumCase& c, std::ostream* out) {
  *out << c.model.name;
}

constexpr double I = kNone;

std::vector<OptimumCase> OptimumCases() {
  std::vector<OptimumCase> v;
  // Analytic optima.
  v.push_back({{"Unconstrained", {0, 0}, L"=(X1-3)^2+(X2+1)^2+2"}, {3, -1}, 2, 1e-4});
  v.push_back({{"UnconstrainedMaximum", {0, 0}, L"=10-(X1-1)^2-2*(X2-2)^2", true}, {1, 2}, 10, 1e-4});
  // Both variables end on a bound: x1 on its upper, x2 on its lower.
  v.push_back({{"BoundConstrained", {0.5, 2}, L"=(X1-3)^2+(X2+3)^2", false, {}, {0, -1}, {1, 5}}, {1, -1}, 8, 1e-6});
  // One variable on a bound, the other free inside: x = (1, 0.5).
  v.push_back({{"BoundOneFree", {0, 0}, L"=(X1-2)^2+(X2-0.5)^2+X1*0", false, {}, {-1, -1}, {1, 1}}, {1, 0.5}, 1, 1e-5});
  v.push_back({{"LinearEquality", {0, 0, 0}, L"=X1^2+X2^2+X3^2", false, {{L"=X1+X2+X3", kEq, 3}}}, {1, 1, 1}, 3, 1e-5});
  // Hock-Schittkowski 6: min (1-x1)^2 s.t. 10(x2 - x1^2) = 0 from (-1.2, 1); f* = 0 at (1, 1).
  v.push_back(
      {{"NonlinearEqualityHS006", {-1.2, 1}, L"=(1-X1)^2", false, {{L"=10*(X2-X1^2)", kEq, 0}}}, {1, 1}, 0, 1e-4});
  v.push_back(
      {{"LinearInequality", {0, 0}, L"=(X1-1)^2+(X2-2)^2", false, {{L"=X1+X2", kLe, 2}}}, {0.5, 1.5}, 0.5, 1e-5});
  // The circle: min x1 + x2 s.t. x1^2 + x2^2 <= 2 at (-1, -1).
  v.push_back({{"NonlinearInequality", {0, 0}, L"=X1+X2", false, {{L"=X1^2+X2^2", kLe, 2}}}, {-1, -1}, -2, 1e-5});
  // max x1 x2 s.t. x1 + 2 x2 <= 4, x >= 0: (2, 1), 2.
  v.push_back(
      {{"MaximiseWithInequality", {1, 1}, L"=X1*X2", true, {{L"=X1+2*X2", kLe, 4}}, {0, 0}, {I, I}}, {2, 1}, 2, 1e-4});
  // Hock-Schittkowski 71 (published optimum 17.0140173 at (1, 4.7429994, 3.8211503, 1.3794082)).
  v.push_back({{"HS071",
                {1, 5, 5, 1},
                L"=X1*X4*(X1+X2+X3)+X3",
                false,
                {{L"=X1*X2*X3*X4", kGe, 25}, {L"=X1^2+X2^2+X3^2+X4^2", kEq, 40}},
                {1, 1, 1, 1},
                {5, 5, 5, 5}},
               {1, 4.7429994, 3.8211503, 1.3794082},
               17.0140173,
               1e-4});
  // Hock-Schittkowski 35 (published optimum 1/9 at (4/3, 7/9, 4/9)).
  v.push_back({{"HS035",
                {0.5, 0.5, 0.5},
                L"=9-8*X1-6*X2-4*X3+2*X1^2+2*X2^2+X3^2+2*X1*X2+2*X1*X3",
                false,
                {{L"=X1+X2+2*X3", kLe, 3}},
                {0, 0, 0},
                {I, I, I}},
               {4.0 / 3, 7.0 / 9, 4.0 / 9},
               1.0 / 9,
               1e-4});
  // Hock-Schittkowski 76, a convex quadratic on three linear rows (optimum -4.6818 at
  // (3/11, 23/11, 0, 6/11)); tight settings once ended at (0.5, 1.5, 0, 1) with result 0.
  const RoadModel hs076{"HS076",
                        {0.5, 0.5, 0.5, 0.5},
                        L"=X1^2+0.5*X2^2+X3^2+0.5*X4^2-X1*X3+X3*X4-X1-3*X2+X3-X4",
                        false,
                        {{L"=X1+2*X2+X3+X4", kLe, 5}, {L"=3*X1+X2+2*X3-X4", kLe, 4}, {L"=X2+4*X3", kGe, 1.5}},
                        {0, 0, 0, 0},
                        {I, I, I, I}};
  v.push_back({hs076, {3.0 / 11, 23.0 / 11, 0, 6.0 / 11}, -103.0 / 22, 1e-4});
  RoadModel tight = hs076;
  tight.name = "HS076Tight";
  tight.options = {{L"solver_cvg", L"1E-10"}, {L"solver_drv", L"2"}, {L"solver_pre", L"1E-8"}};
  v.push_back({tight, {3.0 / 11, 23.0 / 11, 0, 6.0 / 11}, -103.0 / 22, 1e-5});
  // A model without objective: any feasible point of x1 + x2 = 3 with 0 <= x <= 1.5 is (1.5, 1.5).
  v.push_back(
      {{"FeasibilityOnly", {0, 0}, L"", false, {{L"=X1+X2", kEq, 3}}, {0, 0}, {1.5, 1.5}}, {1.5, 1.5}, NAN, 1e-6});
  return v;
}

class RoadOptima : public ::testing::TestWithParam<OptimumCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  solvetest::SolveWorkbook wb;
};

TEST_P(RoadOptima, ReachesTheKnownOptimum) {
  const OptimumCase& c = GetParam();
  Write(wb, c.model);
  const int result = Solve(wb);
  EXPECT_TRUE(result == 0 || result == 1 || result == 2) << result;
  const std::vector<double> x = Point(wb, c.model.n());
  for (size_t j = 0; j < c.x.size(); ++j) EXPECT_NEAR(x[j], c.x[j], c.tolerance) << "x" << j + 1;
  if (!std::isnan(c.f)) {
    EXPECT_NEAR(wb.Value(kObjectiveCell), c.f, c.tolerance * std::max(1.0, std::fabs(c.f)));
  }
  EXPECT_LE(WorstViolation(wb, c.model), 1e-6);
  // The cells hold the final point: keeping it and restoring the start both work.
  EXPECT_EQ(wb.engine().RunInExcel(2), 1);
  EXPECT_EQ(Point(wb, c.model.n()), c.model.start);
}

INSTANTIATE_TEST_SUITE_P(Models, RoadOptima, ::testing::ValuesIn(OptimumCases()),
                         [](const auto& info) { return info.param.model.name; });

class RoadGrg : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  solvetest::SolveWorkbook wb;
};

TEST_F(RoadGrg, RowsThatCannotAllHoldEndWithResultFive) {
  const RoadModel disjoint{"Disjoint", {0, 0}, L"=X1^2+X2^2", false, {{L"=X1^2+X2^2", kLe, 1}, {L"=X1+X2", kGe, 3}}};
  Write(wb, disjoint);
  EXPECT_EQ(Solve(wb), 5);
  const RoadModel linear{"Linear", {0, 0}, L"=X1-X2", false, {{L"=X1+X2", kGe, 5}, {L"=X1+X2", kLe, 1}}};
  solvetest::SolveWorkbook other;
  other.engine().SetPauseAnswer(-1);
  Write(other, linear);
  EXPECT_EQ(Solve(other), 5);
}

// The objective is LN(x1), which has no value below 0: a start point outside [0.5, 10] is
// evaluated only after it was moved onto the bound, or the run would end with result 9.
TEST_F(RoadGrg, AStartOutsideTheBoundsIsMovedOntoThemBeforeTheFirstEvaluation) {
  for (const double start : {-3.0, 50.0}) {
    const RoadModel m{"OutsideStart", {start}, L"=(LN(X1)-1)^2", false, {}, {0.5}, {10}};
    Write(wb, m);
    const int result = Solve(wb);
    EXPECT_TRUE(result == 0 || result == 1 || result == 2) << "start " << start << ": " << result;
    EXPECT_NEAR(wb.Value(L"B2"), std::exp(1.0), 1e-4) << "start " << start;
    EXPECT_EQ(wb.engine().RunInExcel(1), 1);
  }
}

}  // namespace
}  // namespace roadgrg
