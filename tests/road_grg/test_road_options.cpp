// The GRG options through the whole road: forward and central differences (solver_drv) and the
// stop tolerances solver_cvg (convergence) and solver_pre (precision).
#include <gtest/gtest.h>

#include <cmath>

#include "road_grg/road_model.h"

namespace roadgrg {
namespace {

class RoadOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  solvetest::SolveWorkbook wb;
};

// Each objective has no value past the bound where its optimum lies ((10 - x)^1.5 is an error
// above 10, (x - 1)^1.5 below 1). A difference step taken through that bound would end the run
// with result 9: forward differences step backwards at an upper bound, central differences are
// cut to one side.
struct OneSidedCase {
  const char* name;
  const wchar_t* derivatives;  // solver_drv: 1 forward, 2 central
  RoadModel model;
  double x, f;
};

TEST_F(RoadOptions, DifferencesNeverStepThroughTheBoundTheyStandOn) {
  const OneSidedCase cases[] = {
      {"forward, upper", L"1", {"", {5}, L"=-X1+(10-X1)^1.5", false, {}, {0}, {10}}, 10, -10},
      {"central, upper", L"2", {"", {5}, L"=-X1+(10-X1)^1.5", false, {}, {0}, {10}}, 10, -10},
      {"forward, upper start", L"1", {"", {10}, L"=-X1+(10-X1)^1.5", false, {}, {0}, {10}}, 10, -10},
      {"central, upper start", L"2", {"", {10}, L"=-X1+(10-X1)^1.5", false, {}, {0}, {10}}, 10, -10},
      {"central, lower start", L"2", {"", {1}, L"=X1+(X1-1)^1.5", false, {}, {1}, {10}}, 1, 1},
      {"central, lower", L"2", {"", {4}, L"=X1+(X1-1)^1.5", false, {}, {1}, {10}}, 1, 1},
  };
  for (const OneSidedCase& c : cases) {
    solvetest::SolveWorkbook book;
    book.engine().SetPauseAnswer(-1);
    RoadModel m = c.model;
    m.options[L"solver_drv"] = c.derivatives;
    Write(book, m);
    const int result = Solve(book);
    EXPECT_TRUE(result == 0 || result == 1 || result == 2) << c.name << ": " << result;
    EXPECT_NEAR(book.Value(L"B2"), c.x, 1e-6) << c.name;
    EXPECT_NEAR(book.Value(kObjectiveCell), c.f, 1e-6) << c.name;
  }
}

// min 1e4 (x - 1)^2: forward differences carry the error h f''/2 = 0.02 at the minimum (h =
// 1e-6 (|x| + 1)), so the optimality test cannot hold there and the steps they ask for lie beyond
// it; after the first failed line search the run takes central differences, which are exact on a
// quadratic, and the Kuhn-Tucker conditions hold (result 0), for more evaluations than a run
// with central differences from the start. Both end at the minimum.
TEST_F(RoadOptions, CentralDifferencesAreExactOnAQuadraticWhereForwardOnesAreNot) {
  const RoadModel base{"Steep", {0}, L"=10000*(X1-1)^2"};
  int results[2] = {};
  uint64_t evaluations[2] = {};
  for (int central = 0; central < 2; ++central) {
    solvetest::SolveWorkbook book;
    book.engine().SetPauseAnswer(-1);
    RoadModel m = base;
    m.options[L"solver_drv"] = central ? L"2" : L"1";
    Write(book, m);
    const uint64_t before = book.app().EvaluationCount();
    results[central] = Solve(book);
    evaluations[central] = book.app().EvaluationCount() - before;
    EXPECT_NEAR(book.Value(L"B2"), 1, 1e-5) << (central ? "central" : "forward");
  }
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_GT(evaluations[0], evaluations[1]);
}

// solver_cvg: the run stops with result 1 once five iterations in a row changed the objective by
// less than cvg times the change since the start and each by less than cvg times its value. Rosenbrock's valley from (-1.2, 1) makes the
// objective fall slowly: a loose convergence ends early and farther from the optimum 0 than a
// tight one.
TEST_F(RoadOptions, ConvergenceToleranceEndsTheRunWithResultOne) {
  const RoadModel base{"Rosenbrock", {-1.2, 1}, L"=100*(X2-X1^2)^2+(1-X1)^2"};
  double f[2] = {};
  uint64_t evaluations[2] = {};
  const wchar_t* settings[2] = {L"0.5", L"1E-10"};
  int results[2] = {};
  for (int k = 0; k < 2; ++k) {
    solvetest::SolveWorkbook book;
    book.engine().SetPauseAnswer(-1);
    RoadModel m = base;
    m.options[L"solver_cvg"] = settings[k];
    Write(book, m);
    const uint64_t before = book.app().EvaluationCount();
    results[k] = Solve(book);
    evaluations[k] = book.app().EvaluationCount() - before;
    f[k] = book.Value(kObjectiveCell);
  }
  EXPECT_EQ(results[0], 1);
  EXPECT_TRUE(results[1] == 0 || results[1] == 1 || results[1] == 2) << results[1];
  EXPECT_LT(evaluations[0], evaluations[1]);
  EXPECT_GT(f[0], f[1]);
  EXPECT_LT(f[1], 1e-6);
}

// solver_pre: an equality row holds within the precision at the end (Newton's restoration stops
// when every binding row is within pre); the precision also sets the Kuhn-Tucker tolerance.
TEST_F(RoadOptions, PrecisionBoundsTheEqualityResidual) {
  for (const wchar_t* pre : {L"1E-4", L"1E-6", L"1E-9"}) {
    solvetest::SolveWorkbook book;
    book.engine().SetPauseAnswer(-1);
    RoadModel m{"Circle", {1, 0}, L"=X1+2*X2", false, {{L"=X1^2+X2^2", kEq, 5}}};
    m.options[L"solver_pre"] = pre;
    Write(book, m);
    const int result = Solve(book);
    EXPECT_TRUE(result == 0 || result == 1 || result == 2) << result;
    const double precision = std::wcstod(pre, nullptr);
    EXPECT_LE(std::fabs(book.Value(L"B5") - 5), precision) << "pre " << precision;
    // min x1 + 2 x2 on the circle of radius sqrt 5: (-1, -2), -5.
    EXPECT_NEAR(book.Value(kObjectiveCell), -5, std::max(1e-6, 10 * precision));
  }
}

}  // namespace
}  // namespace roadgrg
