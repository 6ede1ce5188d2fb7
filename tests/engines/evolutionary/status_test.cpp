// Statuses of the evolutionary engine: the stopping rules (convergence, time without improvement
// on the host's clock, the host's limits), reproducible seeded runs, and bad input refused at
// set-up with the status that names the fault.
#include <algorithm>
#include <cmath>

#include "engines/evolutionary/evo_fixture.h"

namespace evotest {
namespace {

constexpr int kDoubleTolerance = 1;  // ordinal 29 code of `tol`

void Bowl(const double* x, double* f) { f[0] = (x[0] - 1) * (x[0] - 1) + (x[1] + 2) * (x[1] + 2); }

class Stopping : public EvoTest {};

// Zero on the square |x - 1| <= 0.5, |y + 2| <= 0.5 and rising outside: once nearly every member
// lies on the flat bottom, the population has converged.
void FlatBottom(const double* x, double* f) {
  f[0] = std::max(0.0, std::fabs(x[0] - 1) - 0.5) + std::max(0.0, std::fabs(x[1] + 2) - 0.5);
}

TEST_F(Stopping, ConvergedPopulationGivesStatusOne) {
  Options options;
  options.noImprovementSeconds = 100000;
  HostWith(2, 0, FlatBottom, {-5, -5}, {5, 5}, {}, {}, {}, false, options);
  fakehost::RunResult r = RunEvo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.solveResult, 1);
  EXPECT_NEAR(r.point[0], 1, 0.5);
  EXPECT_NEAR(r.point[1], -2, 0.5);
  EXPECT_EQ(r.objective, 0);
}

TEST_F(Stopping, NoImprovementOnTheHostClockGivesStatusTwo) {
  Options options;
  options.noImprovementSeconds = 1;
  fakehost::State& host = HostWith(2, 0, Bowl, {-5, -5}, {5, 5}, {}, {}, {}, false, options);
  host.doubleOptions[kDoubleTolerance] = 0.5;  // only large improvements count
  host.doubleOptions[2] = 0;                   // the population never counts as converged
  fakehost::RunResult r = RunEvo();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.solveResult, 1);
}

TEST_F(Stopping, NoFeasibleMemberGivesStatusFive) {
  // x + y >= 5 and x + y <= 2 cannot both hold.
  auto model = [](const double* x, double* f) {
    f[0] = x[0] + x[1];
    f[1] = x[0] + x[1];
    f[2] = x[0] * x[0] + x[1] * x[1];
  };
  HostWith(2, 2, model, {-5, -5}, {5, 5}, {5, -kInf}, {kInf, 2}, {}, false);
  fakehost::RunResult r = RunEvo();
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.solveResult, 1);
}

struct LimitCase {
  const char* name;
  int iterationLimit;  // the host's iteration limit (its pause answers 2)
  int stopAfterCalls;  // a scripted answer after this many progress calls
  int stopAnswer;
  int status;
};

class Limits : public EvoTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Limits, HostAnswersBecomeTheirStatuses) {
  const LimitCase& c = GetParam();
  Options options;
  options.noImprovementSeconds = 100000;
  fakehost::State& host = HostWith(2, 0, Bowl, {-5, -5}, {5, 5}, {}, {}, {}, false, options);
  host.doubleOptions[2] = 0;
  host.progress.iterationLimit = c.iterationLimit;
  host.progress.stopAfterCalls = c.stopAfterCalls;
  host.progress.stopAnswer = c.stopAnswer;
  fakehost::RunResult r = RunEvo();
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.solveResult, 0);
  ASSERT_EQ(r.point.size(), 2u);
  EXPECT_LT(r.objective, 50);  // the best point found so far is handed back
}

INSTANTIATE_TEST_SUITE_P(Answers, Limits,
                         ::testing::Values(LimitCase{"Iterations", 20, -1, 3, 3}, LimitCase{"UserStop", 1000000, 400, 3, 6},
                                           LimitCase{"TimeLimit", 1000000, 400, 4, 10},
                                           LimitCase{"SolutionLimit", 1000000, 400, 5, 15},
                                           LimitCase{"SubproblemLimit", 1000000, 400, 6, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

class Scaling : public EvoTest {};

// With automatic scaling the search runs on scaled variables and rows; what comes back is in the
// user's units.
TEST_F(Scaling, ResultsComeBackInTheUsersUnits) {
  for (bool maximise : {false, true}) {
    SCOPED_TRACE(maximise);
    const double sign = maximise ? -1 : 1;
    auto model = [sign](const double* x, double* f) {
      f[0] = 10 * x[0] + x[1];
      f[1] = sign * (1000 * (x[0] - 30) * (x[0] - 30) + 2000 * std::fabs(x[1] - 400) + 500);
    };
    fakehost::State& host = HostWith(2, 1, model, {0, 0}, {100, 1000}, {-kInf}, {5000}, {90, 900}, maximise);
    host.intInfo[13] = 1;  // `scl`
    fakehost::RunResult r = RunEvo();
    ASSERT_TRUE(r.status == 1 || r.status == 2) << r.status;
    double f[2];
    model(r.point.data(), f);
    EXPECT_NEAR(r.objective, f[1], 1e-9 * std::fabs(f[1]));
    EXPECT_NEAR(r.point[0], 30, 0.1);
    EXPECT_NEAR(r.point[1], 400, 0.5);
  }
}

class Seeds : public EvoTest {};

TEST_F(Seeds, SameSeedSameRun) {
  auto once = [](int seed) {
    Options options;
    options.seed = seed;
    fakehost::State& host = HostWith(
        3, 1,
        [](const double* x, double* f) {
          f[0] = x[0] + x[1] + x[2];
          f[1] = std::fabs(x[0] - 1) + std::fabs(x[1] - 2) * 2 + std::fabs(x[2] - 0.5);
        },
        {0, 0, 0}, {4, 4, 4}, {-kInf}, {3}, {}, false, options);
    fakehost::RunResult r = RunEvo();
    return std::make_tuple(r.status, r.objective, r.point, host.evaluations);
  };
  const auto first = once(5), second = once(5), other = once(6);
  EXPECT_EQ(first, second);
  EXPECT_NE(std::get<3>(first), std::get<3>(other));
}

struct BadInput {
  const char* name;
  std::vector<double> lower, upper, rowLower, rowUpper;
  int features;
  std::vector<int> groupStarts, groupMembers;  // empty: no groups
  int setupStatus;
};

class Refused : public EvoTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(Refused, SetupNamesTheFault) {
  const BadInput& c = GetParam();
  const int n = static_cast<int>(c.lower.size()), m = static_cast<int>(c.rowLower.size());
  int evaluations = 0;
  auto model = [m, &evaluations](const double* x, double* f) {
    ++evaluations;
    for (int i = 0; i <= m; ++i) f[i] = x[0] + i;
  };
  Options options;
  options.features = c.features;
  fakehost::State& host = HostWith(n, m, model, c.lower, c.upper, c.rowLower, c.rowUpper, {}, false, options);
  if (!c.groupStarts.empty()) UseGroups(host, c.groupStarts, c.groupMembers);
  fakehost::RunResult r = RunEvo();
  EXPECT_EQ(r.loaded, 1);
  EXPECT_EQ(r.setupResult, 0);
  EXPECT_EQ(r.setupStatus, c.setupStatus);
  EXPECT_EQ(r.finishResult, 1);
  EXPECT_EQ(evaluations, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Refused,
    ::testing::Values(
        BadInput{"UnboundedWhileBoundsRequired", {0, 0}, {1, kInf}, {}, {}, kFeatureRequireBounds, {}, {}, 18},
        BadInput{"UnboundedBelowWhileBoundsRequired", {-kInf}, {1}, {}, {}, kFeatureRequireBounds, {}, {}, 18},
        BadInput{"GroupBoundsConflict", {1, 1, 1}, {3, 2, 3}, {}, {}, 0, {0, 3}, {0, 1, 2}, 19},
        BadInput{"GroupMemberRepeated", {1, 1, 1}, {3, 3, 3}, {}, {}, 0, {0, 3}, {0, 1, 1}, 19},
        BadInput{"GroupMemberOutOfRange", {1, 1, 1}, {3, 3, 3}, {}, {}, 0, {0, 3}, {0, 1, 7}, 19},
        BadInput{"VariableBoundsCross", {3, 0}, {1, 1}, {}, {}, 0, {}, {}, 20},
        BadInput{"RowBoundsCross", {0, 0}, {1, 1}, {5}, {1}, 0, {}, {}, 5},
        BadInput{"TooManyVariables", std::vector<double>(201, 0), std::vector<double>(201, 1), {}, {}, 0, {}, {}, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Refused, UnreadableBoundsGiveNineteen) {
  fakehost::State& host = HostWith(1, 0, Bowl, {0}, {1}, {}, {}, {}, false);
  host.boundsFail = true;
  fakehost::RunResult r = RunEvo();
  EXPECT_EQ(r.setupStatus, 19);
}

// A start whose functions cannot be computed is a rejected start: the population comes from points
// between the bounds. min SQRT(x - 2) + (x - 5)^2 on [0, 10] from 0: 1.710691 at 4.851964 (the
// derivative 1 / (2t) + 2 (t^2 - 3) with t = SQRT(x - 2) vanishes at t = 1.688776).
TEST_F(Stopping, AStartThatCannotBeEvaluatedIsARejectedStart) {
  fakehost::State& host = HostWith(1, 0, Bowl, {0}, {10}, {}, {}, {0}, false);
  host.problem.evaluator = [](const double* x, double* f) {
    if (!(x[0] >= 2)) return false;
    f[0] = std::sqrt(x[0] - 2) + (x[0] - 5) * (x[0] - 5);
    return true;
  };
  fakehost::RunResult r = RunEvo();
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  EXPECT_EQ(r.solveResult, 1);
  EXPECT_NEAR(r.objective, 1.710691, 1e-3);
  EXPECT_NEAR(r.point[0], 4.851964, 0.05);
}

// Nowhere a point whose functions can be computed: 9 once the filling of the population gives up.
TEST_F(Refused, NoPointThatCanBeEvaluatedGivesNine) {
  fakehost::State& host = HostWith(1, 0, Bowl, {0}, {1}, {}, {}, {}, false);
  host.problem.evaluator = [](const double*, double*) { return false; };
  fakehost::RunResult r = RunEvo();
  EXPECT_EQ(r.setupStatus, 1);  // a successful set-up leaves 1, not 0
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.solveResult, 0);
}

}  // namespace
}  // namespace evotest

namespace evotest {
namespace {

// With no mutation at all and a model of a single point (one member, so no crossover can be
// drawn), nothing can change: the run ends as converged instead of spinning.
TEST_F(Stopping, NoMutationAndNoCrossoverStillStop) {
  fakehost::State& host =
      HostWith(1, 0, [](const double* x, double* f) { f[0] = 3 * x[0] + 1; }, {2}, {2}, {}, {}, {}, false);
  host.problem.varTypes = {1};
  host.doubleOptions[3] = 0;  // `mrt`
  fakehost::RunResult r = RunEvo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.objective, 7);
}

}  // namespace
}  // namespace evotest
