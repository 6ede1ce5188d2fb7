// Local search, repair and the linear submodel: the dense bounded simplex on small programs
// solved by hand, the linear rows found by probing, the pattern search, the host's local GRG
// solve (ordinal 49) answered by a stand-in local engine or refused, and repairs that make
// offspring satisfy linear rows.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engines/evolutionary/evo_fixture.h"
#include "engines/evolutionary/evo_run.h"
#include "engines/evolutionary/evo_simplex.h"
#include "engines/evolutionary/evo_structure.h"

namespace evotest {
namespace {

struct LpCase {
  const char* name;
  evo::LinearProgram lp;
  int code;
  std::vector<double> values;  // expected at the optimum (empty: not checked)
};

evo::LinearProgram Lp(std::vector<std::vector<double>> rows, std::vector<double> rhs, std::vector<char> type,
                      std::vector<double> objective, std::vector<double> lower, std::vector<double> upper) {
  return {std::move(rows), std::move(rhs), std::move(type), std::move(objective), std::move(lower), std::move(upper)};
}

class DenseSimplex : public ::testing::TestWithParam<LpCase> {};

TEST_P(DenseSimplex, SolvesSmallProgramsByHand) {
  const LpCase& c = GetParam();
  evo::EvState s;  // no host: default tolerances, polls answer 0
  std::vector<double> values;
  EXPECT_EQ(evo::EvSimplex(s, c.lp, values, evo::kSimplexOptimise), c.code);
  for (size_t j = 0; j < c.values.size(); ++j) EXPECT_NEAR(values[j], c.values[j], 1e-9) << j;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DenseSimplex,
    ::testing::Values(
        // max x + y, x + 2y <= 4, 3x + y <= 6: the vertex (1.6, 1.2).
        LpCase{"TwoRows", Lp({{1, 2}, {3, 1}}, {4, 6}, {'<', '<'}, {1, 1}, {0, 0}, {kInf, kInf}), 0, {1.6, 1.2}},
        // max x, x + y = 3, y >= 1: x = 2.
        LpCase{"Equality", Lp({{1, 1}, {0, 1}}, {3, 1}, {'=', '>'}, {1, 0}, {0, 0}, {10, 10}), 0, {2, 1}},
        // x + y >= 5 inside the unit box.
        LpCase{"Infeasible", Lp({{1, 1}}, {5}, {'>'}, {1, 1}, {0, 0}, {1, 1}), 5, {}},
        // max x with x free and no rows.
        LpCase{"Unbounded", Lp({}, {}, {}, {1}, {-kInf}, {kInf}), 4, {}},
        // max x + y in the unit box under a loose row: both columns only flip to their upper bounds.
        LpCase{"BoundFlips", Lp({{1, 1}}, {5}, {'<'}, {1, 1}, {0, 0}, {1, 1}), 0, {1, 1}},
        // min x + y with -x - y <= -1 (a negative right-hand side): value 1 on the segment.
        LpCase{"NegativeRightHandSide", Lp({{-1, -1}}, {-1}, {'<'}, {-1, -1}, {0, 0}, {5, 5}), 0, {}},
        // max x for a free column under x <= 3.
        LpCase{"FreeColumn", Lp({{1}}, {3}, {'<'}, {1}, {-kInf}, {kInf}), 0, {3}},
        // No columns is a bad size.
        LpCase{"NoColumns", Lp({}, {}, {}, {}, {}, {}), 8, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DenseSimplex, NegativeRightHandSideReachesValueOne) {
  evo::EvState s;
  std::vector<double> values;
  ASSERT_EQ(evo::EvSimplex(s, Lp({{-1, -1}}, {-1}, {'<'}, {-1, -1}, {0, 0}, {5, 5}), values, evo::kSimplexOptimise),
            0);
  EXPECT_NEAR(values[0] + values[1], 1, 1e-9);
}

class LocalSearch : public EvoTest {};

std::unique_ptr<evo::EvState> Prepared() {
  auto s = std::make_unique<evo::EvState>();
  s->context = fakehost::HostContext();
  EXPECT_TRUE(BindEngineCallbacks(s->host));
  EngineRunRecord run{};
  run.context = s->context;
  EXPECT_EQ(evo::EvSetupProblem(run, *s), 1);
  EXPECT_TRUE(evo::EvApplyScaling(*s));
  evo::EvPrepareRun(*s);
  return s;
}

TEST_F(LocalSearch, ProbingFindsTheLinearRows) {
  // Row 0 is linear, row 1 is not; the objective is non-smooth.
  HostWith(
      2, 2,
      [](const double* x, double* f) {
        f[0] = x[0] + 2 * x[1];
        f[1] = x[0] * x[1];
        f[2] = std::fabs(x[0]);
      },
      {-5, -5}, {5, 5}, {1, -kInf}, {1, 4}, {0.5, 0.5}, false);
  auto s = Prepared();
  ASSERT_EQ(evo::EvBuildLinearModel(*s), 0);
  EXPECT_EQ(s->linear.rows, (std::vector<int>{0}));
  EXPECT_EQ(s->linear.variables, (std::vector<int>{0, 1}));
  EXPECT_NEAR(s->linear.derivative[0][0], 1, 1e-9);
  EXPECT_NEAR(s->linear.derivative[0][1], 2, 1e-9);
  // The feasibility step moves the linear variables as little as possible onto the row.
  double candidate[] = {3, 3};
  ASSERT_EQ(evo::EvLinearFeasibility(*s, candidate), 0);
  EXPECT_NEAR(candidate[0] + 2 * candidate[1], 1, 1e-9);
  EXPECT_NEAR(std::fabs(candidate[0] - 3) + std::fabs(candidate[1] - 3), 4, 1e-9);  // 8 / 2 moved on x1
}

struct LinearRowsCase {
  const char* name;
  int seed;
};

class RepairedOntoLinearRows : public EvoTest, public ::testing::WithParamInterface<LinearRowsCase> {};

// Sum of |x_i - i| under x0 + x1 + x2 + x3 = 10: random points almost never meet the equality,
// repairs through the linear submodel do. The targets sum to 6, so the optimum is 4.
TEST_P(RepairedOntoLinearRows, NonSmoothObjectiveUnderALinearEquality) {
  Options options;
  options.seed = GetParam().seed;
  options.noImprovementSeconds = 2;
  HostWith(
      4, 1,
      [](const double* x, double* f) {
        f[0] = x[0] + x[1] + x[2] + x[3];
        f[1] = 0;
        for (int i = 0; i < 4; ++i) f[1] += std::fabs(x[i] - i);
      },
      {0, 0, 0, 0}, {10, 10, 10, 10}, {10}, {10}, {}, false, options);
  fakehost::RunResult r = RunEvo();
  ASSERT_EQ(r.setupStatus, 1);
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  // An equality counts as met when its relative deviation squared is within `pre` (1e-8): the
  // sum may miss 10 by 1e-4 x 11, and the objective gain at most as much.
  const double sum = r.point[0] + r.point[1] + r.point[2] + r.point[3];
  EXPECT_NEAR(sum, 10, 1.1e-3);
  EXPECT_NEAR(r.objective, 4 - (10 - sum), 1e-3);
  EXPECT_GE(r.objective, 4 - 1.1e-3);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RepairedOntoLinearRows,
                         ::testing::Values(LinearRowsCase{"Seed1", 1}, LinearRowsCase{"Seed2", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Integer variables under an equality that few integer points meet: 3a + 5b + 7c = 29 with
// a + b + c smallest; by enumeration the best is 5 (for example a = 1, b = 1, c = 3).
TEST_F(LocalSearch, IntegerPointsOnALinearEquality) {
  Options options;
  options.noImprovementSeconds = 2;
  fakehost::State& host = HostWith(
      3, 1,
      [](const double* x, double* f) {
        f[0] = 3 * x[0] + 5 * x[1] + 7 * x[2];
        f[1] = x[0] + x[1] + x[2];
      },
      {0, 0, 0}, {10, 10, 10}, {29}, {29}, {}, false, options);
  host.problem.varTypes = {1, 1, 1};
  double best = 1e9;
  for (int a = 0; a <= 10; ++a)
    for (int b = 0; b <= 10; ++b)
      for (int c = 0; c <= 10; ++c)
        if (3 * a + 5 * b + 7 * c == 29) best = std::min(best, static_cast<double>(a + b + c));
  fakehost::RunResult r = RunEvo();
  ASSERT_EQ(r.setupStatus, 1);
  EXPECT_NEAR(3 * r.point[0] + 5 * r.point[1] + 7 * r.point[2], 29, 1e-9);
  EXPECT_EQ(r.objective, best);
}

// A smooth bowl with a narrow valley, so that the local steps matter.
void Valley(const double* x, double* f) {
  f[0] = (x[0] - 1.5) * (x[0] - 1.5) + 10 * (x[1] - x[0]) * (x[1] - x[0]);
}

TEST_F(LocalSearch, PatternSearchRefinesTheBest) {
  Options options;
  options.features = kFeaturePattern | kFeatureKeepNonSmooth;
  HostWith(2, 0, Valley, {-4, -4}, {4, 4}, {}, {}, {}, false, options);
  fakehost::RunResult r = RunEvo();
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  EXPECT_LT(r.objective, 1e-3);
}

TEST_F(LocalSearch, GradientModeRunsWhenTheHostCannotSolveLocally) {
  Options options;
  options.features = kFeatureGradient | kFeatureKeepNonSmooth;
  fakehost::State& host = HostWith(2, 0, Valley, {-4, -4}, {4, 4}, {}, {}, {}, false, options);
  fakehost::RunResult r = RunEvo();
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  EXPECT_LT(r.objective, 1e-3);
  EXPECT_EQ(host.local.calls, 0);  // ordinal 49 answered 13 each time: no local engine
}

// A stand-in for the host's local GRG engine: it records the bounds it was given and answers the
// valley's minimum within them.
struct LocalLog {
  int solves = 0;
  bool boundsAlwaysFixed = true, boundsEverFree = false;
  std::vector<double> lower, upper, point;
};
LocalLog g_log;

int LocalSetup(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  g_log.lower.assign(2, 0.0);
  g_log.upper.assign(2, 0.0);
  g_log.point.assign(2, 0.0);
  run->lower = g_log.lower.data();
  run->upper = g_log.upper.data();
  run->point = g_log.point.data();
  run->status = 0;
  return 1;
}

int LocalSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  ++g_log.solves;
  const double* start = static_cast<const double*>(run->snapshot) + 1;  // 1-based start point
  bool fixed = true;
  for (int j = 0; j < 2; ++j) {
    fixed = fixed && run->lower[j] == run->upper[j] && run->lower[j] == start[j];
    run->point[j] = std::clamp(1.5, run->lower[j], run->upper[j]);
  }
  g_log.boundsAlwaysFixed = g_log.boundsAlwaysFixed && fixed;
  g_log.boundsEverFree = g_log.boundsEverFree || !fixed;
  run->objective = 0;
  run->status = 0;
  return 1;
}

int LocalFinish(void*) { return 1; }

struct GradientCase {
  const char* name;
  int features;
  bool free;  // the local engine may move the variables
};

class GradientThroughTheHost : public EvoTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(GradientThroughTheHost, LocalEngineGetsTheWorkingBounds) {
  const GradientCase& c = GetParam();
  g_log = LocalLog{};
  Options options;
  options.features = c.features;
  fakehost::State& host = HostWith(2, 0, Valley, {-4, -4}, {4, 4}, {}, {}, {}, false, options);
  host.localEngine = {LocalSetup, LocalSolve, LocalFinish};
  fakehost::RunResult r = RunEvo();
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  EXPECT_GT(g_log.solves, 0);
  EXPECT_GT(host.local.calls, 0);
  EXPECT_EQ(host.local.tolerance1, 1e-8);  // `pre`
  EXPECT_EQ(host.local.tolerance2, 1e-5);  // `cvg`
  EXPECT_EQ(host.local.features & 0x30, 0x30);
  if (c.free) {
    EXPECT_TRUE(g_log.boundsEverFree);
    EXPECT_NEAR(r.objective, 0, 1e-12);  // the local engine's answer is the exact minimum
    EXPECT_NEAR(r.point[0], 1.5, 1e-9);
    EXPECT_NEAR(r.point[1], 1.5, 1e-9);
  } else {
    EXPECT_TRUE(g_log.boundsAlwaysFixed);  // non-smooth variables are fixed for the local solve
  }
  fakehost::EndProblem();
}

INSTANTIATE_TEST_SUITE_P(
    Features, GradientThroughTheHost,
    ::testing::Values(GradientCase{"NonSmoothFixed", kFeatureGradient, false},
                      GradientCase{"NonSmoothFree", kFeatureGradient | kFeatureKeepNonSmooth, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace evotest
