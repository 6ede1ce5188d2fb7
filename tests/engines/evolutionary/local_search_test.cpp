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

// A program for the dense simplex: maximise objective . x subject to the typed rows and the
// column bounds.
struct Program {
  std::vector<std::vector<double>> rows;
  std::vector<double> rhs;
  std::vector<char> type;  // '=', '<', '>'
  std::vector<double> objective, lower, upper;
};

Program Lp(std::vector<std::vector<double>> rows, std::vector<double> rhs, std::vector<char> type,
           std::vector<double> objective, std::vector<double> lower, std::vector<double> upper) {
  return {std::move(rows), std::move(rhs), std::move(type), std::move(objective), std::move(lower), std::move(upper)};
}

evo::DenseTableau TableauOf(const Program& p) {
  const int R = static_cast<int>(p.rows.size()), C = static_cast<int>(p.objective.size());
  evo::DenseTableau t;
  t.Reset(R, C);
  for (int j = 0; j < C; ++j) t.At(0, j + 1) = p.objective[j];
  for (int i = 0; i < R; ++i) {
    t.At(i + 1, 0) = p.rhs[i];
    t.sense[i + 1] = p.type[i];
    for (int j = 0; j < C; ++j) t.At(i + 1, j + 1) = p.rows[i][j];
  }
  return t;
}

// Solves in place; `values` starts at 0 for every column.
int Solve(const Program& p, evo::DenseTableau& t, std::vector<double>& values, int mode = evo::kSimplexOptimise) {
  evo::EvState s;  // no host: default tolerances, polls answer 0
  t = TableauOf(p);
  values.assign(p.objective.size(), 0.0);
  return evo::EvSimplex(s, t, values, p.lower, p.upper, mode);
}

struct LpCase {
  const char* name;
  Program lp;
  int code;
  std::vector<double> values;  // expected at the optimum (empty: not checked)
};

class DenseSimplex : public ::testing::TestWithParam<LpCase> {};

TEST_P(DenseSimplex, SolvesSmallProgramsByHand) {
  const LpCase& c = GetParam();
  evo::DenseTableau t;
  std::vector<double> values;
  EXPECT_EQ(Solve(c.lp, t, values), c.code);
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
        // An equality no point in the box meets, between two that one does.
        LpCase{"InfeasibleEquality", Lp({{1, 0}, {1, 1}, {0, 1}}, {1, 5, 1}, {'=', '=', '='}, {1, 1}, {0, 0}, {2, 2}),
               5, {}},
        // max x with x free and no rows.
        LpCase{"Unbounded", Lp({}, {}, {}, {1}, {-kInf}, {kInf}), 4, {}},
        // max x + y in the unit box under a loose row: both columns only flip to their upper bounds.
        LpCase{"BoundFlips", Lp({{1, 1}}, {5}, {'<'}, {1, 1}, {0, 0}, {1, 1}), 0, {1, 1}},
        // max x for a free column under x <= 3.
        LpCase{"FreeColumn", Lp({{1}}, {3}, {'<'}, {1}, {-kInf}, {kInf}), 0, {3}},
        // min x + y for free columns held by x - y = 1 and x + y >= 3: (2, 1).
        LpCase{"FreeColumnsOnRows", Lp({{1, -1}, {1, 1}}, {1, 3}, {'=', '>'}, {-1, -1}, {-kInf, -kInf}, {kInf, kInf}),
               0, {2, 1}},
        // A column with only an upper bound starts there: max -x with x <= 4 and x >= -2 by a row.
        LpCase{"UpperBoundOnly", Lp({{1}}, {-2}, {'>'}, {-1}, {-kInf}, {4}), 0, {-2}},
        // A fixed column never moves: max x + y with x fixed at 2 and x + y <= 3.
        LpCase{"FixedColumn", Lp({{1, 1}}, {3}, {'<'}, {1, 1}, {2, 0}, {2, 10}), 0, {2, 1}},
        // Beale's program, on which the largest gain with the plain smallest-index tie-break
        // cycles: max 3/4 a - 150 b + 1/50 c - 6 d under two degenerate rows and c <= 1; the
        // optimum 1/20 at (1/25, 0, 1, 0).
        LpCase{"Beale",
               Lp({{0.25, -60, -0.04, 9}, {0.5, -90, -0.02, 3}, {0, 0, 1, 0}}, {0, 0, 1}, {'<', '<', '<'},
                  {0.75, -150, 0.02, -6}, {0, 0, 0, 0}, {kInf, kInf, kInf, kInf}),
               0, {0.04, 0, 1, 0}},
        // The textbook cycling example: max 10 a - 57 b - 9 c - 24 d under two degenerate rows
        // and a <= 1; the optimum 1 at (1, 0, 1, 0).
        LpCase{"Cycling",
               Lp({{0.5, -5.5, -2.5, 9}, {0.5, -1.5, -0.5, 1}, {1, 0, 0, 0}}, {0, 0, 1}, {'<', '<', '<'},
                  {10, -57, -9, -24}, {0, 0, 0, 0}, {kInf, kInf, kInf, kInf}),
               0, {1, 0, 1, 0}},
        // No columns is a bad size.
        LpCase{"NoColumns", Lp({}, {}, {}, {}, {}, {}), 8, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// min x + y with -x - y <= -1: the row is negated into x + y >= 1 (its flip counted, its sense
// reversed) before the first phase; the optimum has value 1.
TEST(DenseSimplex, NegativeRightHandSideIsNegatedFirst) {
  const Program p = Lp({{-1, -1}}, {-1}, {'<'}, {-1, -1}, {0, 0}, {5, 5});
  evo::DenseTableau t;
  std::vector<double> values;
  ASSERT_EQ(Solve(p, t, values), 0);
  EXPECT_NEAR(values[0] + values[1], 1, 1e-9);
  EXPECT_EQ(t.flips[1], 1);
  EXPECT_EQ(t.sense[1], '>');
}

// A column whose range is shorter than every ratio only flips: the tableau keeps its columns.
TEST(DenseSimplex, ShortRangeFlipsWithoutAPivot) {
  const Program p = Lp({{1, 1}, {1, -1}}, {5, 4}, {'<', '<'}, {1, 2}, {0, 0}, {1, 1});
  evo::DenseTableau t;
  std::vector<double> values;
  ASSERT_EQ(Solve(p, t, values), 0);
  EXPECT_EQ(values, (std::vector<double>{1, 1}));
  const evo::DenseTableau before = TableauOf(p);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(t.At(i, j), before.At(i, j)) << i << j;
  EXPECT_EQ(t.At(1, 0), 3);  // the slacks: 5 - 2 and 4 - 0
  EXPECT_EQ(t.At(2, 0), 4);
}

// Two rows that the entering column reaches after the same step: the rows scaled by their pivots
// first differ in column 1, whose identifier (1) is below both rows' (3 and 4), so the larger
// scaled entry there decides; rows equal in every column go to the smaller identifier. The row
// left with the entering column holds its value, 1; the other keeps its slack, 0.
TEST(DenseSimplex, EqualRatiosAreSettledByIdentifiers) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> rows;
    int pivotRow;
  };
  const Case cases[] = {
      {"LargerEntryFirst", {{1, 1}, {-1, 1}}, 1},
      {"LargerEntrySecond", {{-1, 1}, {1, 1}}, 2},
      {"SameScaledRows", {{1, 1}, {2, 2}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double second = c.rows[1][1];
    const Program p = Lp(c.rows, {1, second}, {'<', '<'}, {0, 1}, {0, 0}, {kInf, kInf});
    evo::DenseTableau t;
    std::vector<double> values;
    ASSERT_EQ(Solve(p, t, values), 0);
    EXPECT_NEAR(values[1], 1, 1e-12);
    EXPECT_NEAR(t.At(c.pivotRow, 0), 1, 1e-12);
    EXPECT_NEAR(t.At(3 - c.pivotRow, 0), 0, 1e-12);
  }
}

// In walk mode each vertex after the first phase goes to the judge; the walk stops at the first
// one refused and hands back the vertex before it.
TEST(DenseSimplex, WalkStopsBeforeTheFirstRefusedVertex) {
  // max x + y, x + 2y <= 4, 3x + y <= 6 from the origin: (0, 0), then (2, 0), then (1.6, 1.2).
  const Program p = Lp({{1, 2}, {3, 1}}, {4, 6}, {'<', '<'}, {1, 1}, {0, 0}, {kInf, kInf});
  for (int accepted : {0, 1, 2}) {
    SCOPED_TRACE(accepted);
    evo::EvState s;
    evo::DenseTableau t = TableauOf(p);
    std::vector<double> values(2, 0.0);
    std::vector<std::vector<double>> seen;
    const int code = evo::EvSimplex(s, t, values, p.lower, p.upper, evo::kSimplexWalk,
                                    [&](const std::vector<double>& v) {
                                      seen.push_back(v);
                                      return static_cast<int>(seen.size()) <= accepted;
                                    });
    EXPECT_EQ(code, 0);
    const std::vector<std::vector<double>> path = {{0, 0}, {2, 0}, {1.6, 1.2}};
    ASSERT_EQ(static_cast<int>(seen.size()), std::min(accepted + 1, 2));
    for (size_t k = 0; k < seen.size(); ++k)
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(seen[k][j], path[k + 1][j], 1e-12);
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(values[j], path[accepted][j], 1e-12);
  }
}

class LocalSearch : public EvoTest {};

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
  // The feasibility step moves the linear variables as little as possible onto the row: the
  // objective's slopes (of |x0| here) are left out, as nothing says the objective is linear.
  double candidate[] = {3, 3};
  ASSERT_EQ(evo::EvLinearFeasibility(*s, candidate), 0);
  EXPECT_NEAR(candidate[0], 3, 1e-9);
  EXPECT_NEAR(candidate[1], -1, 1e-9);  // 8 / 2 moved on x1
}

// The stored tableau of a model with a ranged row, an upper-bounded row and an equality, all
// linear in both variables: the ranged row takes two rows (one per bound), each linear variable
// a row tying it to its two slack columns, and row 0 the objective's gain (negated when
// minimising) with -1 on every slack column.
TEST_F(LocalSearch, StoredTableauOfTheLinearSubmodel) {
  for (bool maximise : {false, true}) {
    SCOPED_TRACE(maximise);
    HostWith(
        2, 3,
        [](const double* x, double* f) {
          f[0] = x[0] + 2 * x[1] + 1;
          f[1] = x[0] - x[1];
          f[2] = 4 * x[0] + x[1];
          f[3] = 3 * x[0] - x[1];
        },
        {-5, 0}, {5, 2}, {2, -kInf, 1}, {4, 3, 1}, {0.5, 0.5}, maximise);
    auto s = Prepared();
    ASSERT_EQ(evo::EvBuildLinearModel(*s), 0);
    const evo::DenseTableau& t = s->linear.tableau;
    ASSERT_EQ(t.rows, 6);  // 2 + 1 + 1 constraint rows, 2 variable rows
    ASSERT_EQ(t.columns, 6);
    const double gain = maximise ? 1 : -1;
    const std::vector<std::vector<double>> expected = {
        {0, 3 * gain, -gain, -1, -1, -1, -1},
        {2 - 1, 1, 2, 0, 0, 0, 0},  // the ranged row's lower bound less its value at the origin
        {4 - 1, 1, 2, 0, 0, 0, 0},  // and its upper bound
        {3, 1, -1, 0, 0, 0, 0},
        {1, 4, 1, 0, 0, 0, 0},
        {0, 1, 0, 1, 0, -1, 0},
        {0, 0, 1, 0, 1, 0, -1},
    };
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j) EXPECT_NEAR(t.At(i, j), expected[i][j], 1e-9) << i << ", " << j;
    EXPECT_EQ(std::string(t.sense.begin() + 1, t.sense.begin() + 7), "><<===");
    EXPECT_EQ(s->linear.tableauRow, (std::vector<int>{-1, 0, 0, 1, 2, -1, -1}));
  }
}

// The objective's gains are measured at the candidate by forward differences of step `pre` and
// compared with row 0: a relative difference above `pre` replaces them and the confirmations
// start again (from 0, where they stay); within it they count once more, up to five, after
// which no more evaluations are spent on them.
TEST_F(LocalSearch, ObjectiveGainsAreConfirmedByDifferences) {
  struct Case {
    const char* name;
    double storedOffset;  // added to the stored gain of the first variable
    bool replaced;
  };
  const Case cases[] = {{"Agrees", 0, false}, {"WithinPrecision", 2e-9, false}, {"BeyondPrecision", 1e-7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakehost::State& host = HostWith(
        2, 1,
        [](const double* x, double* f) {
          f[0] = x[0] + x[1];
          f[1] = 3 * x[0] - x[1];
        },
        {-5, -5}, {5, 5}, {-kInf}, {4}, {0, 0}, false);
    auto s = Prepared();
    ASSERT_EQ(evo::EvBuildLinearModel(*s), 0);
    double& stored = s->linear.tableau.At(0, 1);
    ASSERT_NEAR(stored, -3, 1e-12);
    stored += c.storedOffset;
    ASSERT_EQ(s->gradientConfirmations, 1);
    std::vector<int> spent;
    for (int call = 0; call < 6; ++call) {
      double candidate[] = {0, 0};
      const int before = host.evaluations;
      evo::EvLinearOptimise(*s, candidate);
      spent.push_back(host.evaluations - before);
      if (call == 0) {
        EXPECT_EQ(s->gradientConfirmations, c.replaced ? 0 : 2);
        EXPECT_NEAR(stored, c.replaced ? -3 : -3 + c.storedOffset, 1e-12);
      }
    }
    EXPECT_EQ(s->gradientConfirmations, c.replaced ? 0 : 5);
    // Measuring costs three evaluations (the candidate and one step per variable) on top of the
    // walk's own, which are the same for every call from the same candidate.
    const int walk = spent.back();
    if (c.replaced) {
      EXPECT_EQ(spent, std::vector<int>(6, walk)) << "measured on every call";
      EXPECT_GE(walk, 3);
    } else {
      EXPECT_EQ(spent, (std::vector<int>{walk + 3, walk + 3, walk + 3, walk + 3, walk, walk}));
    }
  }
}

// A slope that changes between the start and the candidate: the stored gain of |x0 - 1| comes
// from the start (0 at x0 = 0.5), the one measured at x0 = 3 is -1 when minimising.
TEST_F(LocalSearch, ConfirmationReplacesAStaleGain) {
  HostWith(
      2, 1,
      [](const double* x, double* f) {
        f[0] = x[0] + x[1];
        f[1] = std::fabs(x[0] - 1) + x[1];
      },
      {-5, -5}, {5, 5}, {-kInf}, {4}, {0.5, 0.5}, false);
  auto s = Prepared();
  ASSERT_EQ(evo::EvBuildLinearModel(*s), 0);
  EXPECT_NEAR(s->linear.tableau.At(0, 1), 0, 1e-12);
  EXPECT_NEAR(s->linear.tableau.At(0, 2), -1, 1e-12);
  double candidate[] = {3, 0.5};
  evo::EvLinearOptimise(*s, candidate);
  EXPECT_NEAR(s->linear.tableau.At(0, 1), -1, 1e-6);
  EXPECT_NEAR(s->linear.tableau.At(0, 2), -1, 1e-6);
  EXPECT_EQ(s->gradientConfirmations, 0);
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
