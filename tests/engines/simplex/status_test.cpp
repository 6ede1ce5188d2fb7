// Limits, stops and bad input: each ends with the engine's documented status and report.
#include <cmath>
#include <limits>
#include <vector>

#include "engine_fixture.h"

namespace simplex_test {
namespace {

fakehost::Problem SmallLp() {
  // max x + 2y + 3z s.t. x + y + z <= 10, x + 2y <= 8, y + 3z <= 9; several pivots to go.
  return fakehost::MakeProblem({{1, 1, 1}, {1, 2, 0}, {0, 1, 3}}, {-kInf, -kInf, -kInf}, {10, 8, 9}, {0, 0, 0},
                               {kInf, kInf, kInf}, {1, 2, 3}, true);
}

struct StopCase {
  const char* name;
  int iterationLimit;
  int pauseAnswer;
  int stopAfterCalls;
  int stopAnswer;
  int status;
};

class Stops : public SimplexEngineTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stops, ProgressAnswerEndsTheRun) {
  const StopCase& c = GetParam();
  host().problem = SmallLp();
  host().progress.iterationLimit = c.iterationLimit;
  host().progress.pauseAnswer = c.pauseAnswer;
  host().progress.stopAfterCalls = c.stopAfterCalls;
  host().progress.stopAnswer = c.stopAnswer;
  auto r = Run();
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.solveResult, c.status == 0 ? 1 : 0);
  ASSERT_EQ(host().reports.size(), 1u);
  if (c.status != 0) {
    EXPECT_EQ(host().reports[0].code1, 3);
    EXPECT_EQ(host().reports[0].code2, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, Stops,
                         ::testing::Values(StopCase{"iteration_limit_stop", 1, 2, -1, 3, 3},
                                           StopCase{"iteration_limit_continue", 1, 0, -1, 3, 0},
                                           StopCase{"user_stop", 1000000, 2, 2, 3, 6},
                                           StopCase{"time_limit", 1000000, 2, 2, 4, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimplexEngineTest, InfeasibleRunReportsCodesZeroFive) {
  host().problem = fakehost::MakeProblem({{1, 1}, {1, 1}}, {-kInf, 3}, {1, kInf}, {0, 0}, {kInf, kInf}, {1, 1}, false);
  auto r = Run();
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.solveResult, 1);
  ASSERT_EQ(host().reports.size(), 1u);
  EXPECT_EQ(host().reports[0].code1, 0);
  EXPECT_EQ(host().reports[0].code2, 5);
  EXPECT_EQ(host().reports[0].variableValues, (std::vector<double>{-1, -1}));
}

TEST_F(SimplexEngineTest, CrossedVariableBoundsGiveStatusTwenty) {
  host().problem = fakehost::MakeProblem({{1}}, {-kInf}, {1}, {2}, {1}, {1}, false);
  auto r = Run();
  EXPECT_EQ(r.setupResult, 0);
  EXPECT_EQ(r.status, 20);
}

TEST_F(SimplexEngineTest, CrossedRowBoundsAreInfeasible) {
  host().problem = fakehost::MakeProblem({{1}}, {3}, {1}, {0}, {10}, {1}, false);
  auto r = Run();
  EXPECT_EQ(r.setupResult, 1);
  EXPECT_EQ(r.status, 5);
}

TEST_F(SimplexEngineTest, FailingBoundsCallbackGivesNineteen) {
  host().problem = SmallLp();
  host().boundsFail = true;
  EXPECT_EQ(Run().status, 19);
}

TEST_F(SimplexEngineTest, NotANumberFromTheEvaluatorGivesNine) {
  host().problem = SmallLp();
  host().problem.evaluator = [](const double*, double* f) {
    f[0] = std::numeric_limits<double>::quiet_NaN();
    f[1] = f[2] = f[3] = 0;
    return true;
  };
  EXPECT_EQ(Run().status, 9);
}

TEST_F(SimplexEngineTest, FailingEvaluatorGivesNine) {
  host().problem = SmallLp();
  host().problem.evaluator = [](const double*, double*) { return false; };
  EXPECT_EQ(Run().status, 9);
}

// A linear model has a value everywhere: one that has an error value at some probe point (0, 4
// or 8) but a value at another, or at the start point, is not linear (7). Only an error value at
// every one of them is an error of the model (9).
TEST_F(SimplexEngineTest, ErrorValueAtSomeProbePointsIsNotLinear) {
  struct Case {
    const char* name;
    double undefinedFrom, undefinedTo;  // the objective fails for x in this interval
    std::vector<double> start;
    int status;
  };
  const Case cases[] = {
      {"LN at 0", -1, 0, {1, 1}, 7},                 // fails at the probe 0 only
      {"above 0.5", 0.5, 1e9, {0.25, 0.25}, 7},      // fails at 4 and 8
      {"at the probes only", -1, 1e9, {-2, -2}, 7},  // a value only at the start point
      {"everywhere", -1e9, 1e9, {1, 1}, 9},
  };
  for (const Case& c : cases) {
    host().problem = fakehost::MakeProblem({{1, 1}}, {-kInf}, {50}, {-kInf, -kInf}, {kInf, kInf}, {1, 1}, true);
    host().problem.start = c.start;
    host().problem.evaluator = [c](const double* x, double* f) {
      if (x[0] > c.undefinedFrom && x[0] <= c.undefinedTo) return false;
      f[0] = x[0] + x[1];
      f[1] = x[0] + x[1];
      return true;
    };
    EXPECT_EQ(Run().status, c.status) << c.name;
  }
}

TEST_F(SimplexEngineTest, NonlinearConstraintGivesSevenWithFlags) {
  // Row 1 is x * y + y * y, row 2 linear; objective linear.
  host().problem = fakehost::MakeProblem({{0, 0}, {1, 1}}, {-kInf, -kInf}, {4, 4}, {0, 0}, {10, 10}, {1, 1}, true);
  host().problem.evaluator = [](const double* x, double* f) {
    f[0] = x[0] * x[1] + x[1] * x[1];
    f[1] = x[0] + x[1];
    f[2] = x[0] + x[1];
    return true;
  };
  auto r = Run();
  EXPECT_EQ(r.status, 7);
  ASSERT_EQ(host().reports.size(), 1u);
  const auto& rep = host().reports[0];
  EXPECT_EQ(rep.code1, 6);
  EXPECT_EQ(rep.code2, 0);
  // Differencing moves each variable alone from 0: x's slope in row 1 is 0, y's is 1 (y * y from 0
  // to 1); with y alone at 8 the row is 64, not 8: y and row 1 are flagged, x and row 2 are not.
  EXPECT_EQ(rep.variableValues, (std::vector<double>{0, 1}));
  EXPECT_EQ(rep.rowValues, (std::vector<double>{1, 0}));
}

// A small coefficient beside large ones keeps its value when the coefficients are taken by
// differences: min -x - y with 1e9 x + 1e-7 y <= 1e9 and y <= 1e6 (no structure from the host),
// optimum x = 1 - 1e-10, y = 1e6 by hand.
TEST_F(SimplexEngineTest, DifferencesKeepASmallCoefficientBesideLargeOnes) {
  host().problem = fakehost::MakeProblem({{1e9, 1e-7}, {0, 1}}, {-kInf, -kInf}, {1e9, 1e6}, {0, 0}, {kInf, kInf},
                                         {-1, -1}, false);
  host().offerStructure = false;
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.point[1], 1e6, 1e-6);
  EXPECT_NEAR(r.point[0], 1 - 1e-10, 1e-15);
}

TEST_F(SimplexEngineTest, NonlinearRowFlaggedByTheProbe) {
  // Row 1 is x^2: its slope over [0, 1] differs from that at 8, so variable 1 and row 1 are flagged.
  host().problem = fakehost::MakeProblem({{0, 0}}, {-kInf}, {50}, {0, 0}, {10, 10}, {1, 1}, true);
  host().problem.evaluator = [](const double* x, double* f) {
    f[0] = x[0] * x[0];
    f[1] = x[0] + x[1];
    return true;
  };
  auto r = Run();
  EXPECT_EQ(r.status, 7);
  const auto& rep = host().reports.at(0);
  EXPECT_EQ(rep.variableValues, (std::vector<double>{1, 0}));
  EXPECT_EQ(rep.rowValues, (std::vector<double>{1}));
}

TEST_F(SimplexEngineTest, StatusSevenWithoutTheProbeKeepsFlagsAtMinusOne) {
  host().problem = fakehost::MakeProblem({{0, 0}}, {-kInf}, {50}, {0, 0}, {10, 10}, {1, 1}, true);
  host().problem.evaluator = [](const double* x, double* f) {
    f[0] = x[0] * x[0];
    f[1] = x[0] + x[1];
    return true;
  };
  host().intInfo[15] = 0;  // option rep = 1
  Run();
  const auto& rep = host().reports.at(0);
  EXPECT_EQ(rep.code1, 6);
  EXPECT_EQ(rep.variableValues, (std::vector<double>{-1, -1}));
}

struct SizeCase {
  const char* name;
  int code;
  int value;
  int slackMode;
  int status;
};

class SizeLimits : public SimplexEngineTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeLimits, CheckedWithOneConstraintToSpare) {
  host().problem = SmallLp();
  host().intInfo[GetParam().code] = GetParam().value;
  auto r = Run(GetParam().slackMode ? kRunWantsReports | kRunSlackMode : kRunWantsReports);
  if (GetParam().status == 8) {
    EXPECT_EQ(r.setupResult, 0);
    EXPECT_EQ(r.status, 8);
  } else {
    EXPECT_NE(r.status, 8);  // past the size check (the faked counts then disagree with the model)
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, SizeLimits,
                         ::testing::Values(SizeCase{"variables_201", 0, 201, 0, 8},
                                           SizeCase{"rows_8194", 1, 8194, 0, 8},
                                           SizeCase{"integers_201", 2, 201, 0, 8},
                                           SizeCase{"integers_200", 2, 200, 0, -1},
                                           SizeCase{"variables_201_slack_mode", 0, 201, 1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimplexEngineTest, IterationsAreReportedWithNumbers) {
  host().problem = SmallLp();
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  EXPECT_GT(host().iterationsCounted, 0);
  int numbered = 0;
  for (int f : host().progressFlags) numbered += (f & 0x48) == 0x48;
  EXPECT_EQ(numbered, host().iterationsCounted);
}

// With iterations shown, the cells show each basis's point as its iteration ends: each is feasible
// and better than the one before (no pivot of this model is degenerate), and the last iteration's
// is the optimum.
TEST_F(SimplexEngineTest, ShownIterationsPutEachBasisPointInTheCells) {
  const fakehost::Problem model = SmallLp();
  host().problem = model;
  host().intInfo[12] = 1;  // show iteration results
  std::vector<std::vector<double>> shown;
  const fakehost::State& state = host();
  host().problem.evaluator = [&shown, &state, model](const double* x, double* f) {
    if (state.suspended) shown.emplace_back(x, x + model.n);
    fakehost::EvaluateModel(model, x, f);
    return true;
  };
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  const int iterations = host().iterationsCounted;
  ASSERT_GT(iterations, 1);
  ASSERT_GE(static_cast<int>(shown.size()), iterations);
  double previous = ObjectiveAt(std::vector<double>(model.n, 0.0));  // the start
  for (int k = 0; k < iterations; ++k) {
    const std::vector<double>& x = shown[k];
    std::vector<double> f(model.m + 1);
    fakehost::EvaluateModel(model, x.data(), f.data());
    for (int j = 0; j < model.n; ++j) EXPECT_GE(x[j], -1e-9) << "iteration " << k + 1;
    for (int i = 0; i < model.m; ++i) EXPECT_LE(f[i], model.rowUpper[i] + 1e-9) << "iteration " << k + 1;
    EXPECT_GT(f[model.m], previous + 1e-9) << "iteration " << k + 1;
    previous = f[model.m];
  }
  for (int j = 0; j < model.n; ++j) EXPECT_NEAR(shown[iterations - 1][j], r.point[j], 1e-9);
}

// Set-up probes the rows at 8 and 4 eighths of the variables' reach along the ray of equal moves and
// along a ray of unequal ones (0.691, 0.882, 0.573 of the reach: each 1 less half the fraction of j
// times the golden section), then at 0, to tell a linear model from a curved one. No variable has
// two bounds, so each reaches the model's scale, its largest row bound 10. Then set-up reads the
// coefficients from the values at 0 and
// evaluates the start point: no point is written and computed twice in a row; a quadratic
// objective's extra probes at 2 have the values at 0 computed again (its coefficients are then
// taken by differences, from x = 0 once more).
TEST_F(SimplexEngineTest, SetUpComputesEachPointOnceAfterTheLinearityProbes) {
  struct Probe {
    double t;
    bool unequal;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<double>> q;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"linear", {}, {{8, false}, {4, false}, {8, true}, {4, true}, {0, false}}},
      {"quadratic",
       {{2, 0, 0}, {0, 0, 0}, {0, 0, 0}},
       {{8, false}, {4, false}, {8, true}, {4, true}, {0, false}, {2, false}, {2, true}, {0, false}, {0, false}}},
  };
  const std::vector<double> unequal = {0.69098300562505255, 0.88196601125010510, 0.57294901687515765};
  const double eighth = 10.0 / 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakehost::State& h = fakehost::FreshHost();
    h.problem = SmallLp();
    h.problem.maximise = false;  // convex with the square
    h.problem.q = c.q;
    h.problem.start = {1, 2, 3};
    auto r = Run();
    ASSERT_EQ(r.status, 0);
    ASSERT_GT(h.evaluatedPoints.size(), c.probes.size());
    for (size_t k = 0; k < c.probes.size(); ++k)
      for (size_t j = 0; j < 3; ++j)
        EXPECT_NEAR(h.evaluatedPoints[k][j], eighth * c.probes[k].t * (c.probes[k].unequal ? unequal[j] : 1), 1e-12)
            << "evaluation " << k << ", variable " << j;
    if (c.q.empty()) {
      EXPECT_EQ(h.evaluatedPoints[c.probes.size()], (std::vector<double>{1, 2, 3}));
    }
    for (double v : r.point) EXPECT_NEAR(v, 0, 1e-9);  // every cost positive over x >= 0
  }
}

}  // namespace
}  // namespace simplex_test
