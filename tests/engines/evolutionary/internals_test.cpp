// The evolutionary engine's components on a record set up from the fake host: load and parameter
// table, random numbers, penalties and weights, rounding, population insertion and removal,
// group operators, model classes and the penalty minimiser.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <set>

#include "engines/evolutionary/evo_fitness.h"
#include "engines/evolutionary/evo_fixture.h"
#include "engines/evolutionary/evo_integers.h"
#include "engines/evolutionary/evo_operators.h"
#include "engines/evolutionary/evo_penalty_min.h"
#include "engines/evolutionary/evo_population.h"
#include "engines/evolutionary/evo_run.h"
#include "engines/evolutionary/evo_structure.h"

namespace evotest {
namespace {

using evo::EvState;

void Sum(const double* x, double* f) {
  f[0] = x[0] + x[1] + x[2];
}

class Components : public EvoTest {};

TEST_F(Components, LoadFillsTheSlotAndTheParameterTable) {
  HostWith(1, 0, Sum, {0}, {1}, {}, {}, {}, false);
  EngineSlot slot{};
  slot.context = fakehost::HostContext();
  ASSERT_EQ(EvLoad(&slot), 1);
  ASSERT_NE(slot.info, nullptr);
  EXPECT_STREQ(slot.info->name, "Tembrow");
  EXPECT_STREQ(slot.info->version, "70");
  EXPECT_EQ(slot.features, 0x73C0);
  EXPECT_EQ(slot.capabilities, 0x2210011);
  EXPECT_EQ(slot.maxVariables, 200);
  EXPECT_EQ(slot.maxConstraints, 101);
  EXPECT_EQ(slot.thirdLimit, 400);
  EXPECT_EQ(slot.maxIntegers, 200);
  int rows = 0;
  while (slot.params[rows].names[0] != '\0') ++rows;
  EXPECT_EQ(rows, 18);
  EXPECT_STREQ(slot.params[10].names, "@SDK");
  EXPECT_STREQ(slot.params[10].names + 5, "param_nslocl");
  EXPECT_EQ(slot.params[11].minimum, 1);
  EXPECT_EQ(slot.params[16].defaultValue, 0.075);
  EXPECT_EQ(EvFree(&slot), 1);
  EXPECT_EQ(slot.info, nullptr);
}

TEST_F(Components, LoadFailsWhenTheHostRefuses) {
  fakehost::State& host = HostWith(1, 0, Sum, {0}, {1}, {}, {}, {}, false);
  host.reserved25Answer = 0;
  EngineSlot slot{};
  EXPECT_EQ(EvLoad(&slot), 0);
  EXPECT_EQ(slot.info, nullptr);
}

// The shuffle table is shared by every run, so two seeded runs match when they run one after
// the other.
TEST(Random, SameSeedSameSequenceAndEveryIndexReachable) {
  auto draws = [](int seed) {
    evo::Random r;
    r.Seed(seed);
    std::vector<double> out;
    for (int k = 0; k < 2000; ++k) out.push_back(r.Uniform());
    return out;
  };
  const std::vector<double> first = draws(42), second = draws(42), other = draws(43);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
  for (double u : first) {
    EXPECT_GE(u, 0);
    EXPECT_LE(u, 0.99999988);
  }
  evo::Random a;
  a.Seed(42);
  std::set<int> seen;
  for (int k = 0; k < 200; ++k) seen.insert(a.Below(3));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));  // the last entry can be chosen
  EXPECT_EQ(a.Below(1), 0);
  EXPECT_EQ(a.Below(0), 0);
}

TEST(Random, BetaMeanMatchesItsParameters) {
  evo::Random r;
  r.Seed(9);
  for (auto [p, q] : {std::pair{0.5, 0.5}, std::pair{2.0, 5.0}, std::pair{1.0, 1.0}}) {
    double sum = 0;
    const int draws = 20000;
    for (int k = 0; k < draws; ++k) sum += r.Beta(p, q);
    EXPECT_NEAR(sum / draws, p / (p + q), 0.01) << p << " " << q;
  }
}

struct PenaltyCase {
  double value, lower, upper;
  double equality, inequality;  // by hand: relative deviation over |v| + 1, squared
};

TEST(Penalties, RelativeSquaredDeviations) {
  const PenaltyCase cases[] = {
      {3, 1, 1, (2.0 / 4) * (2.0 / 4), 0},  // equality 1, value 3
      {0, 1, 5, 0, 1},                      // below a range by 1 over |0| + 1
      {9, -1e30, 4, 0, 0.25},               // above by 5 over 10
      {2, 1, 5, 0, 0},                      // inside
      {1 + 1e-9, 1, 1, 0, 0},               // within the precision
  };
  for (const PenaltyCase& c : cases) {
    EvState s;
    s.m = 1;
    s.pre = 1e-8;
    s.rowLower = {c.lower};
    s.rowUpper = {c.upper};
    const double rows[] = {c.value, 0};
    evo::Penalties p = evo::EvPenaltiesOfRows(s, rows);
    EXPECT_NEAR(p.equality, c.equality, 1e-15) << c.value;
    EXPECT_NEAR(p.inequality, c.inequality, 1e-15) << c.value;
  }
}

TEST(Penalties, ZeroPrecisionMeansDefaultWeights) {
  EvState s;
  s.pre = 0;
  evo::EvSetPenaltyWeights(s);
  EXPECT_EQ(s.pre, 1e-8);
  EXPECT_NEAR(s.equalityWeight, 100, 1e-9);
  EXPECT_NEAR(s.inequalityWeight, 10000, 1e-6);
}

TEST_F(Components, FeasiblePointHasFitnessEqualToObjective) {
  // x0 + x1 <= 4 and an objective x2: at (1, 1, 2) nothing is violated.
  HostWith(
      3, 1,
      [](const double* x, double* f) {
        f[0] = x[0] + x[1];
        f[1] = x[2];
      },
      {0, 0, 0}, {5, 5, 5}, {-kInf}, {4}, {}, false);
  auto s = Prepared();
  const double feasible[] = {1, 1, 2}, infeasible[] = {4, 4, 2};
  evo::Judgement a = evo::EvFitness(*s, feasible);
  EXPECT_EQ(a.verdict, evo::kAccepted);
  EXPECT_EQ(a.fitness, a.objective);
  EXPECT_EQ(a.objective, 2);
  evo::Judgement b = evo::EvFitness(*s, infeasible);
  EXPECT_EQ(b.verdict, evo::kRejected);
  EXPECT_NEAR(b.fitness, 2 + 10000 * (4.0 / 9) * (4.0 / 9), 1e-9);
}

TEST_F(Components, ModelWithoutObjectiveRanksByPenaltyAlone) {
  fakehost::State& host = HostWith(
      1, 1, [](const double* x, double* f) { f[0] = x[0]; }, {0}, {5}, {2}, {2}, {}, false);
  host.problem.hasObjective = false;
  auto s = Prepared();
  EXPECT_TRUE(s->noObjective);
  const double x[] = {3};
  evo::Judgement j = evo::EvFitness(*s, x);
  EXPECT_EQ(j.objective, 0);
  EXPECT_NEAR(j.fitness, 100 * 0.0625, 1e-12);
}

TEST_F(Components, StochasticRoundingKeepsTheOdds) {
  fakehost::State& host = HostWith(3, 0, Sum, {0, 0, 0}, {10, 10, 10}, {}, {}, {}, false);
  host.problem.varTypes = {1, 1, 0};
  auto s = Prepared();
  int down = 0;
  const int draws = 20000;
  for (int k = 0; k < draws; ++k) {
    double x[] = {2.3, 2.0000000001, 2.3};
    evo::EvRoundIntegers(*s, x, false);
    EXPECT_TRUE(x[0] == 2 || x[0] == 3);
    down += x[0] == 2;
    EXPECT_EQ(x[1], 2.0000000001);
    EXPECT_EQ(x[2], 2.3);
  }
  EXPECT_NEAR(static_cast<double>(down) / draws, 0.7, 0.015);
}

TEST_F(Components, PopulationSizeFollowsTheVariableCount) {
  const std::pair<int, int> cases[] = {{3, 30}, {25, 200}, {1, 10}};
  for (auto [n, size] : cases) {
    HostWith(
        n, 0, [n](const double* x, double* f) { f[0] = std::accumulate(x, x + n, 0.0); }, std::vector<double>(n, 0),
        std::vector<double>(n, 1), {}, {}, {}, false);
    EXPECT_EQ(Prepared()->populationSize, size) << n;
  }
  Options options;
  options.population = 50;
  HostWith(3, 0, Sum, {0, 0, 0}, {1, 1, 1}, {}, {}, {}, false, options);
  EXPECT_EQ(Prepared()->populationSize, 50);
}

TEST_F(Components, DuplicatesAreMergedKeepingTheLargerRadius) {
  HostWith(3, 0, Sum, {0, 0, 0}, {1, 1, 1}, {}, {}, {}, false);
  auto s = Prepared();
  const double x[] = {0.5, 0.5, 0.5};
  evo::Member* kept = nullptr;
  EXPECT_EQ(evo::EvInsert(*s, s->population, evo::EvMakeMember(*s, x, 1.5, 1.5, 0.1), &kept), 1);
  EXPECT_EQ(evo::EvInsert(*s, s->population, evo::EvMakeMember(*s, x, 1.5 + 1e-8, 1.5, 0.3)), 0);
  EXPECT_EQ(s->population.Count(), 1);
  EXPECT_EQ(kept->radius, 0.3);
  EXPECT_EQ(s->duplicates, 1);
}

TEST_F(Components, InsertionKeepsFitnessOrderAndCapacity) {
  HostWith(3, 0, Sum, {0, 0, 0}, {1, 1, 1}, {}, {}, {}, false);
  auto s = Prepared();
  s->population.capacity = 10;
  for (int k = 0; k < 40; ++k) {
    const double x[] = {k * 0.01, 0, 0};
    evo::EvInsert(*s, s->population, evo::EvMakeMember(*s, x, std::fmod(k * 7.3, 11.0), 0, 0));
  }
  EXPECT_EQ(s->population.Count(), 10);
  for (int k = 1; k < 10; ++k) EXPECT_LE(s->population.At(k - 1)->fitness, s->population.At(k)->fitness);
}

// Removal never hangs and never takes the best feasible member or the protected one, however
// small the list.
TEST_F(Components, RemovalSparesTheBestFeasibleAndAlwaysEnds) {
  HostWith(3, 0, Sum, {0, 0, 0}, {1, 1, 1}, {}, {}, {}, false);
  for (int size : {1, 2, 3, 4, 12}) {
    auto s = Prepared();
    s->population.capacity = 0;  // no removal on insertion
    for (int k = 0; k < size; ++k) {
      const double x[] = {k * 0.01, 0, 0};
      // Infeasible members (fitness above objective), except the last, which is feasible.
      const bool feasible = k == size - 1;
      evo::EvInsert(*s, s->population, evo::EvMakeMember(*s, x, k + 1.0, feasible ? k + 1.0 : 0.0, 0));
    }
    s->bestFeasible = s->population.Last();
    const evo::Member* best = s->bestFeasible;
    int removed = 0;
    while (evo::EvRemoveOne(*s, s->population, nullptr)) ++removed;
    EXPECT_EQ(removed, size - 1) << size;
    ASSERT_EQ(s->population.Count(), 1);
    EXPECT_EQ(s->population.First(), best);
  }
}

// The answer is the best member that meets the model as the run judges the kept point (each row
// within the precision of its bound), not the member of best penalised fitness nor one the fitness
// counted as feasible in a scale of its own: min x2 with x0 + x1 <= 4 on [-5, 5]^3, members by hand.
TEST_F(Components, TheAnswerIsTheBestMemberThatMeetsTheModel) {
  HostWith(
      3, 1,
      [](const double* x, double* f) {
        f[0] = x[0] + x[1];
        f[1] = x[2];
      },
      {-5, -5, -5}, {5, 5, 5}, {-kInf}, {4}, {}, false);
  auto s = Prepared();
  s->population.capacity = 0;
  const double penalised[] = {4, 0.5, -1};    // row 4.5: fitness -1 + penalty, given the lowest
  const double nearlyMet[] = {4.01, 0, 0};    // row 4.01, counted feasible (objective = fitness 0)
  const double feasible[] = {1, 1, 2};        // row 2: meets the model, objective 2
  evo::EvInsert(*s, s->population, evo::EvMakeMember(*s, penalised, -5, -1, 0));
  evo::EvInsert(*s, s->population, evo::EvMakeMember(*s, nearlyMet, 0, 0, 0));
  evo::EvInsert(*s, s->population, evo::EvMakeMember(*s, feasible, 2, 2, 0));
  ASSERT_EQ(s->population.First()->x[1], 0.5) << "the best penalised member comes first";
  EXPECT_EQ(evo::EvBestResult(*s, 0), evo::kConverged);
  EXPECT_EQ(s->best, std::vector<double>(feasible, feasible + 3));
  EXPECT_EQ(s->bestObjective, 2);
  // Without a member that meets the model the lowest the fitness counted feasible stays the answer.
  auto t = Prepared();
  t->population.capacity = 0;
  evo::EvInsert(*t, t->population, evo::EvMakeMember(*t, penalised, -5, -1, 0));
  evo::EvInsert(*t, t->population, evo::EvMakeMember(*t, nearlyMet, 0, 0, 0));
  EXPECT_EQ(evo::EvBestResult(*t, 0), evo::kConverged);
  EXPECT_EQ(t->best, std::vector<double>(nearlyMet, nearlyMet + 3));
}

TEST_F(Components, GroupOperatorsKeepPermutations) {
  // Group 0: variables 0..4; group 1: the single variable 5; variable 6 is free.
  auto model = [](const double* x, double* f) {
    f[0] = std::fabs(x[0] - 5) + std::fabs(x[4] - 1) + x[6] + x[1] * x[2];
  };
  fakehost::State& host = HostWith(7, 0, model, {1, 1, 1, 1, 1, 1, 0}, {5, 5, 5, 5, 5, 1, 3}, {}, {}, {}, false);
  UseGroups(host, {0, 5, 6}, {0, 1, 2, 3, 4, 5});
  auto s = Prepared();
  ASSERT_EQ(s->groupCount, 2);
  ASSERT_EQ(evo::EvInitialPopulation(*s), 0);
  auto check = [&](const std::vector<double>& x) {
    std::vector<int> v;
    for (int j = 0; j < 5; ++j) v.push_back(static_cast<int>(std::lround(x[j])));
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(x[5], 1);
  };
  for (const auto& m : s->population.items) check(m->x);
  for (int k = 0; k < 300; ++k) {
    evo::OperatorOutcome out = k % 2 ? evo::EvMutate(*s) : evo::EvCrossover(*s);
    ASSERT_TRUE(out.code == 0 || out.code == 5) << out.code;
    check(s->work);
    if (out.member) evo::EvInsert(*s, s->population, std::move(out.member));
  }
  for (const auto& m : s->population.items) check(m->x);
}

TEST(ModelStructure, ClassFromCountsAndAutomaticChoice) {
  struct Case {
    int n, smooth, linear, modelClass, mode;
  };
  const Case cases[] = {
      {4, 0, 0, 5, evo::kLocalRandomized},  // no smooth variable
      {4, 4, 4, 1, evo::kLocalLinear},      // all linear
      {4, 4, 1, 2, evo::kLocalGradient},    // smooth only, some nonlinear
      {4, 2, 2, 3, evo::kLocalLinear},      // linear and non-smooth
      {4, 3, 1, 4, evo::kLocalGradient},    // all three kinds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evo::EvModelClassFromCounts(c.n, c.smooth, c.linear), c.modelClass) << c.smooth << c.linear;
    EXPECT_EQ(evo::EvAutomaticLocalMode(c.modelClass), c.mode);
  }
}

TEST_F(Components, WithoutAnalysisEveryVariableIsNonSmooth) {
  HostWith(3, 0, Sum, {0, 0, 0}, {1, 1, 1}, {}, {}, {}, false);
  auto s = Prepared();
  EXPECT_EQ(s->modelClass, 5);
  EXPECT_EQ(s->countN, 3);
  EXPECT_EQ(s->shareN, 1);
  EXPECT_EQ(s->classOrder, (std::vector<int>{0, 1, 2}));
}

TEST_F(Components, PenaltyMinimiserPullsIntoTheFeasibleRegion) {
  // x0 + x1 >= 3 and x0 - x1 = 1 from the origin: the nearest feasible points satisfy both.
  HostWith(
      2, 2,
      [](const double* x, double* f) {
        f[0] = x[0] + x[1];
        f[1] = x[0] - x[1];
        f[2] = 0;
      },
      {-10, -10}, {10, 10}, {3, 1}, {kInf, 1}, {}, false);
  auto s = Prepared();
  const double start[] = {0, 0};
  evo::PenaltyResult r = evo::EvPenaltyMinimise(*s, start, 50, s->pre * s->pre);
  EXPECT_GE(r.code, 1);
  EXPECT_LE(r.code, 5);
  EXPECT_GE(r.point[0] + r.point[1], 3 - 1e-3);
  EXPECT_NEAR(r.point[0] - r.point[1], 1, 1e-3);
  const double feasible[] = {2, 1};
  evo::PenaltyResult idle = evo::EvPenaltyMinimise(*s, feasible, 50, s->pre * s->pre);
  EXPECT_EQ(idle.code, evo::kPenaltyGradientSmall);
  EXPECT_EQ(idle.value, 0);
}

}  // namespace
}  // namespace evotest

namespace evotest {
namespace {

TEST_F(Components, RestartThinsByTheExtinctionRateThenRefills) {
  Options options;
  options.population = 40;
  HostWith(3, 0, Sum, {0, 0, 0}, {1, 1, 1}, {}, {}, {}, false, options);
  auto s = Prepared();
  ASSERT_EQ(evo::EvInitialPopulation(*s), 0);
  ASSERT_EQ(s->population.Count(), 40);
  const evo::Member* best = s->bestFeasible;
  ASSERT_NE(best, nullptr);
  evo::EvRestart(*s);
  EXPECT_EQ(s->population.Count(), 20);
  EXPECT_EQ(s->bestFeasible, best);  // never removed, and still the best
  ASSERT_EQ(evo::EvInitialPopulation(*s), 0);
  EXPECT_EQ(s->population.Count(), 40);
}

TEST_F(Components, FinishHandsOverThePopulationReport) {
  fakehost::State& host = HostWith(3, 0, Sum, {0, 0, 0}, {1, 1, 1}, {}, {}, {}, false);
  fakehost::RunResult r = RunEvo();
  ASSERT_EQ(r.finishResult, 1);
  ASSERT_FALSE(host.reports.empty());
  const fakehost::Report& report = host.reports.back();
  EXPECT_EQ(report.code1, 10);
  EXPECT_EQ(report.code2, 0);
  EXPECT_EQ(report.variables, 3);
  EXPECT_EQ(report.point, r.point);
  for (double mean : report.variableValues) {
    EXPECT_GE(mean, 0);
    EXPECT_LE(mean, 1);
  }
  // The final point is evaluated between a suspend and a resume.
  ASSERT_GE(host.progressFlags.size(), 2u);
  EXPECT_EQ(host.progressFlags[host.progressFlags.size() - 2], 0x80);
  EXPECT_EQ(host.progressFlags.back(), 0x100);
  EXPECT_EQ(host.cells, r.point);
}

}  // namespace
}  // namespace evotest

#include "win32/testing.h"

namespace evotest {
namespace {

// With automatic scaling the run works on rows divided by their values at the start (here 50);
// the report carries the model's own row bounds, and the row values of the final point, in the
// user's units, as it does without scaling.
TEST_F(Components, PopulationReportUnderScalingHasTheModelsRowBounds) {
  for (int scaling : {0, 1}) {
    SCOPED_TRACE(scaling);
    fakehost::State& host = HostWith(
        2, 1,
        [](const double* x, double* f) {
          f[0] = x[0] + x[1];
          f[1] = (x[0] - 30) * (x[0] - 30) + std::fabs(x[1] - 20);
        },
        {0, 0}, {100, 100}, {10}, {100}, {25, 25}, false);
    host.intInfo[13] = scaling;
    fakehost::RunResult r = RunEvo();
    ASSERT_TRUE(r.status == 1 || r.status == 2) << r.status;
    ASSERT_FALSE(host.reports.empty());
    const fakehost::Report& report = host.reports.back();
    ASSERT_EQ(report.rows, 1);
    EXPECT_EQ(report.rowLower[0], 10);
    EXPECT_EQ(report.rowUpper[0], 100);
    EXPECT_EQ(report.lower, (std::vector<double>{0, 0}));
    EXPECT_EQ(report.upper, (std::vector<double>{100, 100}));
    ASSERT_EQ(r.point.size(), 2u);
    EXPECT_EQ(report.point, r.point);
    EXPECT_DOUBLE_EQ(report.functionValues[0], r.point[0] + r.point[1]);
    ASSERT_TRUE(report.hasRanging);
    EXPECT_GE(report.rhsDecrease[0], 10 - 1e-6);  // the feasible members' smallest row value
    EXPECT_LE(report.rhsIncrease[0], 100 + 1e-6);  // and largest
  }
}

// A group holding a value outside 1..k, a repeated value or no number fails the check silently:
// the offspring is rejected with no message box in the middle of a run.
TEST_F(Components, GroupCheckRejectsWithoutAMessageBox) {
  fakehost::State& host = HostWith(4, 0, Sum, {1, 1, 1, 0}, {3, 3, 3, 1}, {}, {}, {}, false);
  UseGroups(host, {0, 3}, {0, 1, 2});
  auto s = Prepared();
  int boxes = 0;
  win32::SetMessageBoxHook([&](const win32::MessageBoxRequest&) {
    ++boxes;
    return IDOK;
  });
  struct Case {
    std::vector<double> x;
    bool passes;
  };
  const Case cases[] = {
      {{1, 2, 3, 0.5}, true}, {{3, 1, 2, 0}, true},    {{2.4, 1, 3, 0}, true},  // rounds to 2
      {{0, 1, 2, 0}, false},  {{1, 2, 4, 0}, false},   {{1, 1, 3, 0}, false},
      {{3, 3, 3, 0}, false},  {{NAN, 1, 2, 0}, false}, {{-1e30, 2, 3, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(evo::EvCheckGroup(*s, c.x.data(), 0), c.passes) << c.x[0] << c.x[1] << c.x[2];
  win32::SetMessageBoxHook(nullptr);
  EXPECT_EQ(boxes, 0);
}

// Mutation draws its variable with floor(U x n): over many mutations every variable, the last
// included, is the one that moved.
TEST_F(Components, MutationReachesEveryVariable) {
  HostWith(3, 0, Sum, {0, 0, 0}, {1, 1, 1}, {}, {}, {}, false);
  auto s = Prepared();
  ASSERT_EQ(evo::EvInitialPopulation(*s), 0);
  std::set<int> moved;
  for (int k = 0; k < 300; ++k) {
    evo::OperatorOutcome out = evo::EvMutate(*s);
    ASSERT_TRUE(out.code == 0 || out.code == 5) << out.code;
    for (const auto& m : s->population.items) {
      int differing = 0, which = -1;
      for (int j = 0; j < 3; ++j)
        if (m->x[j] != s->work[j]) ++differing, which = j;
      if (differing == 1) moved.insert(which);
    }
  }
  EXPECT_EQ(moved, (std::set<int>{0, 1, 2}));
}

}  // namespace
}  // namespace evotest

namespace evotest {
namespace {

// The population's spreads, maxima and minima go to the host in its second record's layout
// (n and nine per-variable arrays, m and three per-row arrays), with a constraint row present.
TEST_F(Components, PopulationSpreadsUseTheHostsSecondRecord) {
  fakehost::State& host = HostWith(
      3, 1,
      [](const double* x, double* f) {
        f[0] = x[0] + x[1];
        f[1] = x[0] + x[1] + x[2];
      },
      {0, 0, 0}, {1, 1, 1}, {-kInf}, {1.5}, {}, false);
  fakehost::RunResult r = RunEvo();
  ASSERT_EQ(r.finishResult, 1);
  ASSERT_FALSE(host.reports.empty());
  const fakehost::Report& report = host.reports.back();
  ASSERT_TRUE(report.hasRanging);
  ASSERT_EQ(report.objectiveCoefficients.size(), 3u);  // deviations
  ASSERT_EQ(report.costIncrease.size(), 3u);           // maxima
  ASSERT_EQ(report.costDecrease.size(), 3u);           // minima
  for (int j = 0; j < 3; ++j) {
    EXPECT_GE(report.costDecrease[j], 0);
    EXPECT_LE(report.costIncrease[j], 1);
    EXPECT_LE(report.costDecrease[j], report.costIncrease[j]);
    EXPECT_GE(report.objectiveCoefficients[j], 0);
    EXPECT_LE(report.objectiveCoefficients[j], report.costIncrease[j] - report.costDecrease[j] + 1e-12);
  }
  ASSERT_EQ(report.rightHandSides.size(), 1u);  // the constraint row
  ASSERT_EQ(report.rhsIncrease.size(), 1u);
  ASSERT_EQ(report.rhsDecrease.size(), 1u);
  EXPECT_LE(report.rhsIncrease[0], 1.5 + 1e-6);  // only feasible members are summarised
  EXPECT_LE(report.rhsDecrease[0], report.rhsIncrease[0]);
  for (const auto* unused : {&report.downDistance, &report.downIndicator, &report.upIndicator, &report.upDistance})
    for (double v : *unused) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace evotest
