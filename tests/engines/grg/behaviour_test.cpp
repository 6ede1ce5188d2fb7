// The GRG engine's statuses and options on small problems with hand-known answers: unconstrained
// bowls and Rosenbrock, bounds, infeasible rows, a start outside the bounds, failed evaluations,
// the stop tolerances, maximising, a model without objective, and progress answers.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/grg/grg_fixture.h"

namespace grgtest {
namespace {

Smooth Rosenbrock() {
  return Smooth("Rosenbrock", 2, {-1.2, 1}, {}, {},
                [](const double* x) { return 100 * Sq(x[1] - x[0] * x[0]) + Sq(1 - x[0]); }, {}, 0);
}

// sum of w_j (x_j - c_j)^2 with minimiser c, optionally boxed.
Smooth Bowl(int n, std::vector<double> lower = {}, std::vector<double> upper = {}) {
  return Smooth("Bowl", n, std::vector<double>(n, 0.0), std::move(lower), std::move(upper),
                [n](const double* x) {
                  double f = 0;
                  for (int j = 0; j < n; ++j) f += (j + 1) * Sq(x[j] - (j + 1));
                  return f;
                },
                {}, 0);
}

struct BowlCase {
  int n;
};

class UnconstrainedBowl : public testing::TestWithParam<int> {};

// The convergence test is relative to the whole decrease from the start, which is large for
// these bowls: the tight setting shows where the method goes, not where the default stops.
TEST_P(UnconstrainedBowl, FindsTheCentre) {
  const int n = GetParam();
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(Bowl(n));
  h.doubleOptions[kConvergence] = 1e-10;
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
  for (int j = 0; j < n; ++j) EXPECT_NEAR(r.point[j], j + 1, 1e-3) << j;
  EXPECT_NEAR(r.objective, 0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, UnconstrainedBowl, testing::Values(1, 2, 5, 10, 30));

TEST(GrgUnconstrained, RosenbrockFromTheClassicStart) {
  for (int features : {0, kCentral, kConjugate}) {
    fakehost::State* host = nullptr;
    auto r = Solve(Rosenbrock(), features, false, &host);
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << features << " status " << r.status;
    EXPECT_NEAR(r.point[0], 1, 2e-2) << features;
    EXPECT_NEAR(r.point[1], 1, 4e-2) << features;
  }
}

TEST(GrgBounds, BowlCentreOutsideTheBoxEndsOnTheNearestCorner) {
  // Centre (1, 2, 3) against the box [0, 0.5] x [2.5, 4] x [-1, 1]: (0.5, 2.5, 1), f = 0.25 + 0.5 + 12.
  Smooth s = Bowl(3, {0, 2.5, -1}, {0.5, 4, 1});
  auto r = Solve(s);
  EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
  EXPECT_NEAR(r.point[0], 0.5, 1e-6);
  EXPECT_NEAR(r.point[1], 2.5, 1e-6);
  EXPECT_NEAR(r.point[2], 1, 1e-6);
  EXPECT_NEAR(r.objective, 12.75, 1e-5);
}

TEST(GrgBounds, StartOutsideTheBoundsIsMovedOntoThemBeforeTheFirstEvaluation) {
  Smooth s = Bowl(2, {2, -5}, {4, -3});
  s.start = {-10, 10};
  std::vector<double> first;
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  auto inner = h.problem.evaluator;
  h.problem.evaluator = [&first, inner](const double* x, double* f) {
    if (first.empty()) first.assign(x, x + 2);
    return inner(x, f);
  };
  auto r = fakehost::RunEngine(GrgEntries());
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], 2);
  EXPECT_EQ(first[1], -3);
  EXPECT_NEAR(r.point[0], 2, 1e-8);
  EXPECT_NEAR(r.point[1], -3, 1e-8);
}

TEST(GrgConstraints, InfeasibleRowsEndWithStatusFive) {
  // x^2 + y^2 <= 1 and x + y >= 3 cannot both hold.
  Smooth s("Infeasible", 2, {0, 0}, {}, {}, [](const double* x) { return x[0] + x[1]; },
           {Row([](const double* x) { return x[0] * x[0] + x[1] * x[1]; }, -kInf, 1),
            Row([](const double* x) { return x[0] + x[1]; }, 3, kInf)},
           0);
  auto r = Solve(s);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.solveResult, 1);
}

TEST(GrgConstraints, CrossedRowBoundsAreStatusFiveAtSolve) {
  Smooth s("Crossed", 1, {0}, {}, {}, [](const double* x) { return x[0]; },
           {Row([](const double* x) { return x[0]; }, 2, 1)}, 0);
  auto r = Solve(s);
  EXPECT_EQ(r.setupResult, 1);
  EXPECT_EQ(r.status, 5);
}

TEST(GrgConstraints, CrossedVariableBoundsEndSetUpWithStatusTwentyAndNoReport) {
  Smooth s = Bowl(2, {0, 3}, {1, 2});
  fakehost::State* host = nullptr;
  auto r = Solve(s, 0, false, &host);
  EXPECT_EQ(r.setupResult, 0);
  EXPECT_EQ(r.setupStatus, 20);
  EXPECT_EQ(r.finishResult, 1);
  EXPECT_TRUE(host->reports.empty());
}

TEST(GrgConstraints, ModelWithoutObjectiveSeeksAFeasiblePoint) {
  // x^2 + y^2 = 4 and x = y: (sqrt 2, sqrt 2) from a start in the first quadrant.
  Smooth s("Feasibility", 2, {1, 0.5}, {}, {}, nullptr,
           {Row([](const double* x) { return x[0] * x[0] + x[1] * x[1]; }, 4, 4),
            Row([](const double* x) { return x[0] - x[1]; }, 0, 0)},
           0);
  auto r = Solve(s);
  EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
  EXPECT_LE(WorstViolation(s, r.point), 1e-6);
  EXPECT_NEAR(r.point[0], std::sqrt(2.0), 1e-6);
}

TEST(GrgObjective, MaximisingReportsTheMinimisingSenseObjective) {
  // max 3 - (x - 1)^2 - (y + 2)^2: 3 at (1, -2); the run record holds -3.
  Smooth s("Cap", 2, {0, 0}, {}, {}, [](const double* x) { return 3 - Sq(x[0] - 1) - Sq(x[1] + 2); }, {}, 3);
  s.maximise = true;
  fakehost::State* host = nullptr;
  auto r = Solve(s, 0, false, &host);
  EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
  EXPECT_NEAR(r.objective, -3, 1e-6);
  EXPECT_NEAR(r.point[0], 1, 1e-3);
  EXPECT_NEAR(r.point[1], -2, 1e-3);
  ASSERT_FALSE(host->reports.empty());
  EXPECT_NEAR(host->reports.back().functionValues.back(), 3, 1e-6);
}

TEST(GrgEvaluation, FailureAtTheStartEndsWithStatusNine) {
  Smooth s = Bowl(2);
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  h.problem.evaluator = [](const double*, double*) { return false; };  // a text in a constraint cell
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_EQ(r.setupResult, 1);
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.solveResult, 0);
  EXPECT_TRUE(h.reports.empty());
}

TEST(GrgEvaluation, FailureDuringTheSearchIsAFailedTrial) {
  // The model fails once x passes 0.5 on its way to the centre at 1: the trials and difference
  // steps beyond 0.5 fail, the steps are shortened and the run ends at the edge of the model's
  // domain with a status of its own, in each difference mode.
  for (const int features : {0, kCentral, kEstimates}) {
    Smooth s = Bowl(1);
    s.objective = [](const double* x) { return x[0] > 0.5 ? std::nan("") : Sq(x[0] - 1); };
    auto r = Solve(s, features);
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << features << " status " << r.status;
    ASSERT_EQ(r.point.size(), 1u);
    EXPECT_LE(r.point[0], 0.5) << features;
    EXPECT_GT(r.point[0], 0.49) << features;
  }
}

TEST(GrgEvaluation, OneEvaluationIsOneCallForAllRows) {
  Smooth s = HockSchittkowski()[0];
  int calls = 0;
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  auto inner = h.problem.evaluator;
  h.problem.evaluator = [&calls, inner](const double* x, double* f) {
    ++calls;
    return inner(x, f);
  };
  fakehost::RunEngine(GrgEntries());
  EXPECT_EQ(calls, h.evaluations);
  EXPECT_GT(calls, 0);
}

// A loose convergence (a step that changes the objective by less than half of it is small) stops
// HS038 in its slow valley, near f = 3.6; a tight one goes on to the optimum.
TEST(GrgTolerances, TighterConvergenceGivesAMoreAccurateOptimumForMoreEvaluations) {
  Smooth s = HockSchittkowski()[20];  // HS038, a slow valley
  ASSERT_EQ(s.name, "HS038");
  auto run = [&](double cvg) {
    fakehost::State& h = fakehost::FreshHost();
    h.problem = ToProblem(s);
    h.doubleOptions[kConvergence] = cvg;
    auto r = fakehost::RunEngine(GrgEntries());
    return std::make_pair(r.objective, h.evaluations);
  };
  auto [looseF, looseEvaluations] = run(0.5);
  auto [tightF, tightEvaluations] = run(1e-10);
  EXPECT_LT(tightF, looseF);
  EXPECT_LT(looseEvaluations, tightEvaluations);
  EXPECT_LT(tightF, 1e-6);
}

// Runs that creep towards an optimum of 0 (Rosenbrock's HS001, HS026, Wood's HS038) end in no more
// evaluations at a looser Convergence than at a tighter one, in fewer at 1E-2 than at the default,
// and at the default on their optimum.
TEST(GrgTolerances, ALooserConvergenceEndsSooner) {
  for (const Smooth& s : HockSchittkowski()) {
    if (s.name != "HS001" && s.name != "HS026" && s.name != "HS038") continue;
    SCOPED_TRACE(s.name);
    std::vector<int> evaluations;
    double f = 0;
    for (double cvg : {1e-2, 1e-3, 1e-4, 1e-5}) {
      fakehost::State& h = fakehost::FreshHost();
      h.problem = ToProblem(s);
      h.doubleOptions[kConvergence] = cvg;
      auto r = fakehost::RunEngine(GrgEntries());
      evaluations.push_back(h.evaluations);
      f = s.objective(r.point.data());
    }
    for (size_t k = 1; k < evaluations.size(); ++k) EXPECT_LE(evaluations[k - 1], evaluations[k]) << k;
    EXPECT_LT(evaluations.front(), evaluations.back());
    EXPECT_NEAR(f, s.optimum, 1e-5);
  }
}

// HS038 from f = 19192 falls tenfold a step near its optimum 0. Measured only against the gain
// since the start, steps of 5E-3 were insignificant at the default convergence (1E-4 x 19192 =
// 1.9) and the run stopped at 6E-4; a change is significant while it moves the objective much
// beside its own value, so the run goes on to the optimum, with scaling or without.
TEST(GrgTolerances, AnObjectiveStillFallingTenfoldHasNotConverged) {
  Smooth s = HockSchittkowski()[20];
  ASSERT_EQ(s.name, "HS038");
  for (double cvg : {1e-4, 1e-5}) {
    for (int scaling : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "cvg " << cvg << " scaling " << scaling);
      fakehost::State& h = fakehost::FreshHost();
      h.problem = ToProblem(s);
      h.doubleOptions[kConvergence] = cvg;
      h.intInfo[13] = scaling;
      auto r = fakehost::RunEngine(GrgEntries());
      EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
      EXPECT_LT(s.objective(r.point.data()), 1e-5);
      for (double x : r.point) EXPECT_NEAR(x, 1, 1e-3);
    }
  }
}

TEST(GrgTolerances, PrecisionBoundsTheViolationOfEqualityRows) {
  Smooth s = HockSchittkowski()[6];  // HS007, one nonlinear equality
  ASSERT_EQ(s.name, "HS007");
  for (double pre : {1e-4, 1e-6, 1e-9}) {
    fakehost::State& h = fakehost::FreshHost();
    h.problem = ToProblem(s);
    h.doubleOptions[kPrecision] = pre;
    auto r = fakehost::RunEngine(GrgEntries());
    EXPECT_LE(WorstViolation(s, r.point), pre) << pre;
  }
}

TEST(GrgTolerances, InvalidPrecisionIsStatusEight) {
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(Bowl(2));
  h.doubleOptions[kPrecision] = 2;
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_EQ(r.status, 8);
}

TEST(GrgProgress, StopAnswersBecomeStatuses) {
  struct Case {
    int answer, status;
  };
  for (Case c : {Case{3, 6}, Case{4, 10}, Case{2, 3}}) {
    fakehost::State& h = fakehost::FreshHost();
    h.problem = ToProblem(Rosenbrock());
    h.progress.stopAfterCalls = 5;
    h.progress.stopAnswer = c.answer;
    auto r = fakehost::RunEngine(GrgEntries());
    EXPECT_EQ(r.status, c.status) << c.answer;
    EXPECT_EQ(r.solveResult, 0);
  }
}

TEST(GrgProgress, IterationLimitPausesAndStopsWithStatusThree) {
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(Rosenbrock());
  h.progress.iterationLimit = 3;
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_EQ(r.status, 3);
  EXPECT_LE(h.iterationsCounted, 4);
}

TEST(GrgSetup, SizeLimitsRefuseLargeModelsUnlessTheFlagsSkipTheCheck) {
  Smooth s = Bowl(201);
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_EQ(r.setupResult, 0);
  EXPECT_EQ(r.setupStatus, 8);
  fakehost::State& again = fakehost::FreshHost();
  again.problem = ToProblem(s);
  again.doubleOptions[kConvergence] = 1e-10;
  auto skipped = fakehost::RunEngine(GrgEntries(), kRunWantsReports | kRunSlackMode);
  EXPECT_EQ(skipped.setupResult, 1);
  EXPECT_TRUE(skipped.status == 0 || skipped.status == 1 || skipped.status == 2) << skipped.status;
  EXPECT_NEAR(skipped.point[200], 201, 1e-2);
}

// Skipping the size check (slack mode, local runs) admits any size: 350 variables and 120 rows
// are 470 positions, past any fixed list of 403. Minimum of sum (x_j - 1)^2 with inactive rows
// x_k - x_(k+1) <= 5: every x_j = 1.
TEST(GrgSetup, ProblemsPastTheSizeLimitsFitWhenTheFlagsSkipTheCheck) {
  constexpr int n = 350, m = 120;
  std::vector<Row> rows;
  for (int k = 0; k < m; ++k) rows.emplace_back([k](const double* x) { return x[k] - x[k + 1]; }, -kInf, 5);
  Smooth s("Wide", n, std::vector<double>(n, 0.0), {}, {},
           [](const double* x) {
             double f = 0;
             for (int j = 0; j < n; ++j) f += Sq(x[j] - 1);
             return f;
           },
           rows, 0);
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  auto r = fakehost::RunEngine(GrgEntries(), kRunWantsReports | kRunSlackMode);
  EXPECT_EQ(r.setupResult, 1);
  EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
  ASSERT_EQ(static_cast<int>(r.point.size()), n);
  for (int j = 0; j < n; j += 49) EXPECT_NEAR(r.point[j], 1, 1e-4) << j;
}

TEST(GrgSetup, TooManyRowsIsStatusEight) {
  std::vector<Row> rows;
  for (int i = 0; i < 101; ++i) rows.emplace_back([](const double* x) { return x[0]; }, -kInf, kInf);
  Smooth s("Rows", 1, {0}, {}, {}, [](const double* x) { return x[0] * x[0]; }, rows, 0);
  auto r = Solve(s);
  EXPECT_EQ(r.setupStatus, 8);
}

TEST(GrgLoad, InformationRecordSlotWordsAndParameterTable) {
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(Bowl(1));
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_EQ(r.infoName, "Norquil");
  EXPECT_EQ(r.infoVersion, "70");
  EXPECT_EQ(r.slot.features, 0x4034);
  EXPECT_EQ(r.slot.capabilities, 0x1020011);
  EXPECT_EQ(r.slot.word6, 0);
  EXPECT_EQ(r.slot.word7, 0);
  int rows = 0;
  for (const EngineParamEntry* p = GrgParameterTable(); p->names[0] || p->names[1]; ++p) ++rows;
  EXPECT_EQ(rows, 25);
  EXPECT_STREQ(GrgParameterTable()[14].names, "@SDK");
  EXPECT_EQ(GrgParameterTable()[24].defaultValue, 1e-6);
  h.reserved25Answer = 0;
  EngineSlot slot{};
  EXPECT_EQ(GrgLoad(&slot), 0);
}

TEST(GrgReports, SensitivityRecordCarriesMultipliersAndReducedGradients) {
  // min x + y s.t. x^2 + y^2 <= 2: optimum (-1, -1); the row's price is 1/2 in magnitude.
  Smooth s("Disc", 2, {0.5, 0}, {}, {}, [](const double* x) { return x[0] + x[1]; },
           {Row([](const double* x) { return x[0] * x[0] + x[1] * x[1]; }, -kInf, 2)}, -2);
  fakehost::State* host = nullptr;
  auto r = Solve(s, 0, false, &host);
  EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
  EXPECT_NEAR(r.point[0], -1, 1e-4);
  EXPECT_NEAR(r.point[1], -1, 1e-4);
  ASSERT_EQ(host->reports.size(), 1u);
  const auto& rep = host->reports[0];
  EXPECT_EQ(rep.code1, 2);
  EXPECT_EQ(rep.code2, 1);
  ASSERT_EQ(rep.rowValues.size(), 1u);
  EXPECT_NEAR(std::fabs(rep.rowValues[0]), 0.5, 1e-3);
}

}  // namespace
}  // namespace grgtest

namespace grgtest {
namespace {

TEST(GrgScaling, ScaledRunsReachTheSameOptima) {
  for (const char* name : {"HS071", "HS036", "HS014"}) {
    const Smooth* s = &HockSchittkowskiProblem(name);
    fakehost::State& h = fakehost::FreshHost();
    h.problem = ToProblem(*s);
    h.intInfo[13] = 1;  // automatic scaling
    auto r = fakehost::RunEngine(GrgEntries());
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << name << " " << r.status;
    EXPECT_NEAR(s->objective(r.point.data()), s->optimum, 1e-3 * std::max(1.0, std::fabs(s->optimum))) << name;
    EXPECT_LE(WorstViolation(*s, r.point), 1e-6) << name;
  }
}

// Each rate is judged by the change it makes across its variable's size. min c (x + 2 y) with
// x + y >= b from (b, b): y costs more, so (b, 0) and c b, for costs c from 1E-9 to 1E3 a unit and
// amounts b from 5E-9 to 1E9, with and without scaling, at precisions 1E-8 and 1E-6. A slope of
// 1E-9 a unit on amounts of 1E6 was taken for none (the largest slope below the precision), and
// amounts of 5E-9 within the precision of 0 for on their bound, both at the start.
TEST(GrgKuhnTucker, ARateIsJudgedAcrossItsVariablesSize) {
  for (const double c : {1e-9, 1.0, 1e3}) {
    for (const double b : {5e-9, 1.0, 1e6, 1e9}) {
      for (int scaling : {0, 1}) {
        for (const double pre : {1e-8, 1e-6}) {
          SCOPED_TRACE(testing::Message() << "c " << c << " b " << b << " scaling " << scaling << " pre " << pre);
          Smooth s("Costs", 2, {b, b}, {0, 0}, {kInf, kInf}, [c](const double* x) { return c * (x[0] + 2 * x[1]); },
                   {Row([](const double* x) { return x[0] + x[1]; }, b, kInf)}, c * b);
          fakehost::State& h = fakehost::FreshHost();
          h.problem = ToProblem(s);
          h.intInfo[13] = scaling;
          h.doubleOptions[kPrecision] = pre;
          auto r = fakehost::RunEngine(GrgEntries());
          EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
          EXPECT_NEAR(s.objective(r.point.data()), c * b, 1e-6 * c * b);
          EXPECT_NEAR(r.point[1], 0, 1e-6 * b);
        }
      }
    }
  }
}

// A big-M cost on one variable excuses nothing on another: min M y - c x on [0, X] x [0, 1] from
// (0, 0) ends at (X, 0), -c X; the wrong-signed -c on x's lower bound was excused by the precision
// times M (1E-6 x 1E7 beside 5, 1E-8 x 1E9 beside 1).
TEST(GrgKuhnTucker, ABigMCostExcusesNoUnitCost) {
  struct Case {
    double bigM, c, upper, pre;
  };
  for (const Case& k : {Case{1e7, 5, 1e5, 1e-6}, Case{1e9, 1, 1000, 1e-8}}) {
    for (int scaling : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "M " << k.bigM << " c " << k.c << " scaling " << scaling);
      Smooth s("BigM", 2, {0, 0}, {0, 0}, {k.upper, 1}, [k](const double* x) { return k.bigM * x[1] - k.c * x[0]; },
               {}, -k.c * k.upper);
      fakehost::State& h = fakehost::FreshHost();
      h.problem = ToProblem(s);
      h.intInfo[13] = scaling;
      h.doubleOptions[kPrecision] = k.pre;
      auto r = fakehost::RunEngine(GrgEntries());
      EXPECT_EQ(r.status, 0);
      EXPECT_NEAR(r.point[0], k.upper, 1e-9 * k.upper);
      EXPECT_NEAR(r.point[1], 0, 1e-12);
    }
  }
}

// Automatic scaling divides each variable by its start, or by 1 where the start is 0: beside
// starts of 10000, B3 (start 0) keeps scale 1. max 3 B1 + 7 B2 - 6 B3 with 0 <= B <= (80000, 60000,
// 30000), 0.3 B1 + 0.26 B2 - 0.57 B3 >= 0 and -0.02 B1 - 0.025 B2 + 0.19 B3 >= 0: B3 is held by the
// second row only, at (0.02 B1 + 0.025 B2) / 0.19, and through it a unit of B1 gains 2.37, of B2
// 6.21, so both go to their bounds: (80000, 60000, 16315.79), 562105.263. Judged in scaled units
// the test took 389440.37 at (7097, 60000, 8642) for an optimum.
TEST(GrgKuhnTucker, ScaledRunsAreJudgedInTheUsersUnits) {
  Smooth s("Three", 3, {10000, 10000, 0}, {0, 0, 0}, {80000, 60000, 30000},
           [](const double* x) { return 3 * x[0] + 7 * x[1] - 6 * x[2]; },
           {Row([](const double* x) { return 0.3 * x[0] + 0.26 * x[1] - 0.57 * x[2]; }, 0, kInf),
            Row([](const double* x) { return -0.02 * x[0] - 0.025 * x[1] + 0.19 * x[2]; }, 0, kInf)},
           562105.263157894737);
  s.maximise = true;
  for (int scaling : {0, 1}) {
    SCOPED_TRACE(scaling);
    fakehost::State& h = fakehost::FreshHost();
    h.problem = ToProblem(s);
    h.intInfo[13] = scaling;
    auto r = fakehost::RunEngine(GrgEntries());
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(s.objective(r.point.data()), s.optimum, 1e-6 * s.optimum);
    EXPECT_NEAR(r.point[0], 80000, 1e-3);
    EXPECT_NEAR(r.point[1], 60000, 1e-3);
    EXPECT_NEAR(r.point[2], 3100 / 0.19, 1e-3);
  }
}

// The same model in other units, each variable, bound and the objective k times as large, from the
// usual start and from a start far from the answer (every variable near its upper bound): the
// judgement must not depend on the units, with or without scaling.
TEST(GrgKuhnTucker, TheJudgementHoldsInAnyUnits) {
  struct Units {
    double k;
    bool far;
  };
  for (const Units& u : {Units{1e-10, true}, Units{1e-10, false}, Units{1e-5, false}, Units{1e-5, true},
                         Units{1e-2, false}, Units{1e-2, true}, Units{100, false}, Units{100, true}, Units{1e3, true},
                         Units{1e6, false}, Units{1e6, true}, Units{1e9, false}, Units{1e11, false},
                         Units{1e11, true}}) {
    const double k = u.k;
    const bool far = u.far;
    for (int scaling : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "k " << k << " far " << far << " scaling " << scaling);
      const std::vector<double> start =
          far ? std::vector<double>{79000 * k, 1000 * k, 29000 * k} : std::vector<double>{10000 * k, 10000 * k, 0};
      Smooth s("Three", 3, start, {0, 0, 0}, {80000 * k, 60000 * k, 30000 * k},
               [](const double* x) { return 3 * x[0] + 7 * x[1] - 6 * x[2]; },
               {Row([](const double* x) { return 0.3 * x[0] + 0.26 * x[1] - 0.57 * x[2]; }, 0, kInf),
                Row([](const double* x) { return -0.02 * x[0] - 0.025 * x[1] + 0.19 * x[2]; }, 0, kInf)},
               562105.263157894737 * k);
      s.maximise = true;
      fakehost::State& h = fakehost::FreshHost();
      h.problem = ToProblem(s);
      h.intInfo[13] = scaling;
      auto r = fakehost::RunEngine(GrgEntries());
      EXPECT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status;
      EXPECT_NEAR(s.objective(r.point.data()), s.optimum, 1e-6 * s.optimum);
      EXPECT_NEAR(r.point[0], 80000 * k, 1e-8 * 80000 * k);
      EXPECT_NEAR(r.point[1], 60000 * k, 1e-8 * 60000 * k);
      EXPECT_LE(WorstViolation(s, r.point), 1e-6 * std::max(1.0, 16000 * k));
    }
  }
}

// min 400 y - 0.3 x over [0, 10]^2 from (0, 0): y's derivative of 400 (right-signed) gave t =
// sqrt(1e-6) x 400 = 0.4, which excused x's wrong-signed -0.3 on its lower bound, and the start
// passed for an optimum. x's own terms excuse sqrt(1e-6) x 0.3 + 1e-6 x 400: the optimum is x = 10.
// The same with the costs c times and the bounds b times as large, and from the far corner.
TEST(GrgKuhnTucker, AWrongSignOnABoundIsExcusedOnlyByItsOwnTerms) {
  struct Sizes {
    double c, b;
  };
  for (const Sizes& size : {Sizes{1e-6, 1e-3}, Sizes{1e-6, 1}, Sizes{1e-6, 1e5}, Sizes{1, 1e-3}, Sizes{1, 1},
                            Sizes{1, 1e5}, Sizes{1e5, 1e-3}, Sizes{1e5, 1}, Sizes{1e5, 1e5}}) {
    const double c = size.c, b = size.b;
    for (bool far : {false, true}) {
      for (int scaling : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "c " << c << " b " << b << " far " << far << " scaling " << scaling);
        const double start = far ? 10 * b : 0;
        Smooth s("Costs", 2, {0, start}, {0, 0}, {10 * b, 10 * b},
                 [c](const double* x) { return c * (400 * x[1] - 0.3 * x[0]); }, {}, -3 * c * b);
        fakehost::State& h = fakehost::FreshHost();
        h.problem = ToProblem(s);
        h.intInfo[13] = scaling;
        auto r = fakehost::RunEngine(GrgEntries());
        EXPECT_EQ(r.status, 0);
        EXPECT_NEAR(r.point[0], 10 * b, 1e-9 * b);
        EXPECT_NEAR(r.point[1], 0, 1e-9 * b);
      }
    }
  }
}

// The same through a binding row's slack: min 400 y - 0.3 x with x - 0.001 y >= 0 from (0, 0). The
// row binds at its lower bound with x basic, and its slack's price, -0.3, is x's derivative through
// the inverse: those are its terms. The optimum is (10, 0), -3.
TEST(GrgKuhnTucker, ABindingRowsSlackIsExcusedOnlyByItsOwnTerms) {
  Smooth s("Linked", 2, {0, 0}, {0, 0}, {10, 10}, [](const double* x) { return 400 * x[1] - 0.3 * x[0]; },
           {Row([](const double* x) { return x[0] - 0.001 * x[1]; }, 0, kInf)}, -3);
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_EQ(r.status, 0);
  EXPECT_NEAR(r.point[0], 10, 1e-9);
  EXPECT_NEAR(r.point[1], 0, 1e-9);
}

// A row's scale is at most its bound's size: min 2 x + 3 y with x + y >= 50 from x = y = 1E9 (or
// 3E7) scaled the row by its start, 2E9, and let the search end 2000 short of it, at (0, 0). Held
// to the precision of its bound it ends at (50, 0), 100.
TEST(GrgScaling, ARowIsHeldToThePrecisionOfItsBoundWhereverItStarts) {
  for (double start : {1e11, 1e9, 3e7, 1e5, 1.0, 1e-6}) {
    SCOPED_TRACE(start);
    Smooth s("Cover", 2, {start, start}, {0, 0}, {}, [](const double* x) { return 2 * x[0] + 3 * x[1]; },
             {Row([](const double* x) { return x[0] + x[1]; }, 50, kInf)}, 100);
    fakehost::State& h = fakehost::FreshHost();
    h.problem = ToProblem(s);
    h.intInfo[13] = 1;
    auto r = fakehost::RunEngine(GrgEntries());
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(s.objective(r.point.data()), 100, 1e-4);
    EXPECT_LE(WorstViolation(s, r.point), 50e-6);
  }
}

// Six assets x from an equal split of a budget b, returns 0.02..0.09, risks 1..6: the sum of x is
// b, the average risk sum(risk x) / sum(x) at most 3, each share x / sum(x) at most 0.3; maximise
// the return. The first five return 0.005 + 0.015 risk, the sixth less, so the optimum is
// 0.005 b + 0.015 x 3 b = 0.05 b. The rows hold ratios near 1 beside a sum of b: the sum is held to
// the precision relative to b, whether b is 1E-6 (an absolute precision of 1E-8 lets the sum, and
// the return, fall 1% short) or 1E11 (a precision far beneath the rounding of b, where phase one
// could not meet the average-risk row that the equal split violates).
TEST(GrgScaling, APortfolioIsSolvedInItsOwnUnitsAtAnyBudget) {
  static const double kReturns[6] = {0.02, 0.035, 0.05, 0.065, 0.08, 0.09};
  auto total = [](const double* x) { return x[0] + x[1] + x[2] + x[3] + x[4] + x[5]; };
  for (double b : {1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9, 1e11}) {
    for (int scaling : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "budget " << b << " scaling " << scaling);
      const auto averageRisk = [total](const double* x) {
        double risk = 0;
        for (int j = 0; j < 6; ++j) risk += (j + 1) * x[j];
        return risk / total(x);
      };
      std::vector<Row> rows{Row(total, b, b), Row(averageRisk, -kInf, 3)};
      for (int j = 0; j < 6; ++j)
        rows.emplace_back([total, j](const double* x) { return x[j] / total(x); }, -kInf, 0.3);
      Smooth s(
          "Portfolio", 6, std::vector<double>(6, b / 6), std::vector<double>(6, 0.0), {},
          [](const double* x) {
            double r = 0;
            for (int j = 0; j < 6; ++j) r += kReturns[j] * x[j];
            return r;
          },
          rows, 0.05 * b);
      s.maximise = true;
      fakehost::State& h = fakehost::FreshHost();
      h.problem = ToProblem(s);
      h.intInfo[13] = scaling;
      h.doubleOptions[kPrecision] = 1e-8;
      auto r = fakehost::RunEngine(GrgEntries());
      EXPECT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status;
      EXPECT_NEAR(s.objective(r.point.data()), 0.05 * b, 1e-6 * 0.05 * b);
      // Each row within the precision of its own size: the sum relative to b, the ratios to 1E-8.
      const double sum = total(r.point.data());
      EXPECT_NEAR(sum, b, 1e-8 * b);
      double risk = 0;
      for (int j = 0; j < 6; ++j) risk += (j + 1) * r.point[j];
      EXPECT_LE(risk / sum, 3 + 1e-8 * 3);
      for (int j = 0; j < 6; ++j) EXPECT_LE(r.point[j] / sum, 0.3 + 1e-8) << j;
    }
  }
}

TEST(GrgKuhnTucker, StartAtTheOptimumEndsWithStatusZeroAfterOneJacobian) {
  // min x + 2y over x, y >= 0 from (0, 0): both on their bounds with positive reduced gradients.
  Smooth s("Corner", 2, {0, 0}, {0, 0}, {kInf, kInf}, [](const double* x) { return x[0] + 2 * x[1]; }, {}, 0);
  fakehost::State* host = nullptr;
  auto r = Solve(s, 0, false, &host);
  EXPECT_EQ(r.status, 0);
  // The start, one difference per variable, and the final evaluation of Finish.
  EXPECT_LE(host->evaluations, 6);
}

TEST(GrgKuhnTucker, ValuesBelowTheZeroToleranceAreReportedAsZero) {
  Smooth s("Tiny", 1, {1}, {}, {}, [](const double* x) { return x[0] * x[0]; }, {}, 0);
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  h.doubleOptions[kConvergence] = 1e-10;
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_LT(std::fabs(r.point[0]), 1e-3);
  EXPECT_TRUE(r.point[0] == 0 || std::fabs(r.point[0]) >= 1e-15);
}

}  // namespace
}  // namespace grgtest

namespace grgtest {
namespace {

// A decay 100 e^(-2E-6 t) sampled exactly at t = 0, 1E5, ..., 1E6: the sum of squared residuals is
// 0 at (100, 2E-6) only. Its rates in the rate are 1E8 times those in the amplitude, and the
// quasi-Newton steps are of 1E-16: the updates must still be taken, or steepest descent moves only
// the rate and the run ends with 2 at sums of squares of thousands. From 0 and from half, with
// forward and with central differences: a central difference over 1E-6 (|x| + 1) doubled the rate
// of 1E-6 at the half start and gave its slope the wrong sign.
TEST(GrgUnits, ADecayFitWithARateOf2EMinus6ReachesItsExactAnswer) {
  const Function squares = [](const double* x) {
    double f = 0;
    for (int i = 0; i <= 10; ++i) {
      const double t = 1e5 * i;
      f += Sq(100 * std::exp(-2e-6 * t) - x[0] * std::exp(-x[1] * t));
    }
    return f;
  };
  for (const int features : {0, kCentral})
    for (const std::vector<double>& start : {std::vector<double>{0, 0}, std::vector<double>{50, 1e-6}}) {
      SCOPED_TRACE(testing::Message() << "features " << features << ", from " << start[0]);
      auto r = Solve(Smooth("decay", 2, start, {}, {}, squares, {}, 0), features);
      EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
      EXPECT_NEAR(r.point[0], 100, 1e-3);
      EXPECT_NEAR(r.point[1], 2e-6, 2e-11);
    }
}

// HS100 with its variables in thousands, scaled: A3 and A5 are free and start at 0 beside variables of
// 1000 to 4000. Scaled by 1 there, they moved by thousandths of the others' steps and their rates
// passed for none (683.98 for 680.63).
TEST(GrgScaling, FreeVariablesAtZeroBesideLargeOnesReachTheOptimum) {
  const Smooth& hs = HockSchittkowskiProblem("HS100");
  auto thousandths = [](const double* x) {
    std::vector<double> u(7);
    for (int j = 0; j < 7; ++j) u[j] = x[j] / 1000;
    return u;
  };
  std::vector<Row> rows;
  for (const Row& row : hs.rows)
    rows.emplace_back([f = row.f, thousandths](const double* x) { return f(thousandths(x).data()); }, row.lower,
                      row.upper);
  std::vector<double> start(hs.start);
  for (double& v : start) v *= 1000;
  const Smooth s("HS100 in thousands", 7, start, {}, {},
                 [f = hs.objective, thousandths](const double* x) { return f(thousandths(x).data()); }, rows,
                 hs.optimum);
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  h.intInfo[13] = 1;  // automatic scaling
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
  EXPECT_NEAR(s.objective(r.point.data()), hs.optimum, 1e-3);
  EXPECT_LE(WorstViolation(s, r.point), 1e-6);
}

}  // namespace
}  // namespace grgtest

namespace grgtest {
namespace {

// A straight line by least squares through ten points x = s, ..., 10 s, y = 2 s + 0.5 x + s times a
// fixed noise (0.3, -0.2, ...), from `start`; its intercept, slope and least sum of squares by the
// normal equations.
struct Line {
  Smooth model;
  double intercept, slope;
};

Line LineFit(double s, std::vector<double> start) {
  constexpr double kNoise[10] = {0.3, -0.2, 0.1, -0.4, 0.25, -0.05, 0.15, -0.3, 0.2, -0.1};
  std::vector<double> xs(10), ys(10);
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < 10; ++i) {
    xs[i] = s * (i + 1);
    ys[i] = 2 * s + 0.5 * xs[i] + s * kNoise[i];
    sx += xs[i], sy += ys[i], sxx += xs[i] * xs[i], sxy += xs[i] * ys[i];
  }
  const double slope = (10 * sxy - sx * sy) / (10 * sxx - sx * sx), intercept = (sy - slope * sx) / 10;
  const Function squares = [xs, ys](const double* b) {
    double f = 0;
    for (int i = 0; i < 10; ++i) f += Sq(ys[i] - b[0] - b[1] * xs[i]);
    return f;
  };
  const double least = squares(std::vector<double>{intercept, slope}.data());
  return {Smooth("line", 2, std::move(start), {}, {}, squares, {}, least), intercept, slope};
}

// The line at s = 1E-3 from (1, 1000), 1000 times the answer's scale, at precision 1E-6: its sum of
// squares falls from 504 to 5.2E-7. Judged by the sizes its start set (an objective that gained
// 504, a slope of size 1000), the end passed for an optimum at 5.20888E-7 and 5.20921E-7 (scaled)
// with a rate that still gained 1.7E-5 of the least, 5.2087879E-7. With and without scaling.
TEST(GrgKuhnTucker, ALineFittedFromFarIsJudgedInItsOwnTerms) {
  const Line line = LineFit(1e-3, {1, 1000});
  const Smooth& s = line.model;
  for (int scaling : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "scaling " << scaling);
    fakehost::State& h = fakehost::FreshHost();
    h.problem = ToProblem(s);
    h.intInfo[13] = scaling;
    h.doubleOptions[kPrecision] = 1e-6;
    auto r = fakehost::RunEngine(GrgEntries());
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
    EXPECT_NEAR(s.objective(r.point.data()), s.optimum, 1e-6 * s.optimum);
    EXPECT_NEAR(r.point[0], line.intercept, 1e-5 * line.intercept);
    EXPECT_NEAR(r.point[1], line.slope, 1e-5 * line.slope);
  }
}

// The line at s = 1 from (1000, 1000) at precision 1E-8 ends 3E-10 above its least (0.52087878788),
// a change the precision does not see of it; solved again from there it gains nothing, and the
// first run's "optimal" stands rather than "cannot improve".
TEST(GrgKuhnTucker, ASecondSolveThatGainsNothingLeavesTheFirstVerdict) {
  const Smooth s = LineFit(1, {1000, 1000}).model;
  auto r = Solve(s);
  EXPECT_EQ(r.status, 0);
  EXPECT_NEAR(s.objective(r.point.data()), s.optimum, 1e-8 * s.optimum);
}

}  // namespace
}  // namespace grgtest
