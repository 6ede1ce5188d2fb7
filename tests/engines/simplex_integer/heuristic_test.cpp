// Randomised rounding: the points it reports are integral and feasible, the relaxation comes
// back on the re-entry call, and a seeded run repeats itself.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/simplex/simplex_heuristic.h"
#include "engines/simplex/simplex_record.h"
#include "node_driver.h"

namespace simplex_int_test {
namespace {

class HeuristicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = &fakehost::FreshHost();
    host().features = kHeuristic;
    host().intLimits[6] = 12345;  // option rsd: the seed
    // max 5x1 + 4x2 + 3x3 + 2x4; rows with a fractional relaxation; general integers in [0, 6].
    host().problem = fakehost::MakeProblem({{2, 3, 1, 4}, {4, 1, 2, 1}, {3, 4, 2, 2}, {1, 1, 1, 1}},
                                           {-kInf, -kInf, -kInf, 1}, {5.5, 11.5, 8.5, kInf}, {0, 0, 0, 0},
                                           {6, 6, 6, 6}, {5, 4, 3, 2}, true);
    host().problem.varTypes = {1, 1, 1, 1};
  }
  fakehost::State& host() { return *host_; }
  fakehost::State* host_ = nullptr;
};

bool Integral(const std::vector<double>& x) {
  for (double v : x)
    if (v != std::round(v)) return false;
  return true;
}

TEST(ShuffledRandomTest, StaysBelowOneAndAboveZero) {
  simplex::SimplexEngine e;
  e.seed = -1;
  double largest = 0, smallest = 1;
  for (int k = 0; k < 200000; ++k) {
    double r = simplex::ShuffledRandom(e);
    largest = std::max(largest, r);
    smallest = std::min(smallest, r);
  }
  EXPECT_LE(largest, 0.99999988);
  EXPECT_GT(smallest, 0);
  EXPECT_GT(largest, 0.999);
}

// Ten draws of an unseeded run with this seed, after the shared table was filled afresh from 1,
// with the draws of `between` (if any) in between.
std::vector<double> SharedDraws(int seed, simplex::SimplexEngine* between) {
  simplex::SimplexEngine fill;
  fill.seed = -1;  // a seed below 1 refills the shared table
  simplex::ShuffledRandom(fill);
  if (between)
    for (int k = 0; k < 10; ++k) simplex::ShuffledRandom(*between);
  simplex::SimplexEngine e;
  e.seed = seed;
  std::vector<double> draws;
  for (int k = 0; k < 10; ++k) draws.push_back(simplex::ShuffledRandom(e));
  return draws;
}

// A seeded run draws through a table of its own: it neither refills nor moves the shared table,
// and its draws depend on its seed alone.
TEST(ShuffledRandomTest, ASeededRunLeavesTheSharedTableAlone) {
  auto seeded = [] {
    simplex::SimplexEngine e;
    e.seed = 12345;
    e.seeded = true;
    return e;
  };
  simplex::SimplexEngine s1 = seeded();
  EXPECT_EQ(SharedDraws(1000, nullptr), SharedDraws(1000, &s1));
  // An unseeded run in between does move the shared table.
  simplex::SimplexEngine unseeded;
  unseeded.seed = 12345;
  EXPECT_NE(SharedDraws(1000, nullptr), SharedDraws(1000, &unseeded));
  // The same seed gives the same draws whatever ran before.
  simplex::SimplexEngine a = seeded(), b = seeded();
  std::vector<double> first, second;
  for (int k = 0; k < 10; ++k) first.push_back(simplex::ShuffledRandom(a));
  SharedDraws(7, nullptr);
  for (int k = 0; k < 10; ++k) second.push_back(simplex::ShuffledRandom(b));
  EXPECT_EQ(first, second);
}

TEST_F(HeuristicTest, ReportsAFeasibleIntegerPointThenTheRelaxation) {
  NodeDriver driver;
  NodeResult r = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(r.heuristicPoint, 1);
  EXPECT_TRUE(Integral(r.heuristic));
  EXPECT_TRUE(Feasible(r.heuristic));
  EXPECT_NEAR(r.heuristicObjective, -Objective(r.heuristic), 1e-9);
  // The re-entry call gives back the relaxation with status 0.
  EXPECT_EQ(r.status, 0);
  NodeResult cold = ColdSolve(driver.rootLower(), driver.rootUpper());
  EXPECT_NEAR(r.objective, cold.objective, 1e-9);
  EXPECT_LE(r.objective, r.heuristicObjective + 1e-9);
  // Once per run.
  EXPECT_EQ(driver.Solve(driver.rootLower(), driver.rootUpper()).heuristicPoint, 0);
}

TEST_F(HeuristicTest, SeededRunsRepeatThemselves) {
  std::vector<double> first, second;
  {
    NodeDriver driver;
    first = driver.Solve(driver.rootLower(), driver.rootUpper()).heuristic;
  }
  {
    NodeDriver other;  // another run in between, unseeded, moves the shared generator
    host().intLimits[6] = 0;
    other.Solve(other.rootLower(), other.rootUpper());
    host().intLimits[6] = 12345;
  }
  NodeDriver driver;
  second = driver.Solve(driver.rootLower(), driver.rootUpper()).heuristic;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

// Seeds 1 to 30: whatever the random choices, every point reported is integral and feasible.
TEST_F(HeuristicTest, EveryReportedPointIsFeasible) {
  int found = 0;
  for (int seed = 1; seed <= 30; ++seed) {
    host().intLimits[6] = seed;
    NodeDriver driver;
    NodeResult r = driver.Solve(driver.rootLower(), driver.rootUpper());
    EXPECT_EQ(r.status, 0);
    if (!r.heuristicPoint) continue;
    ++found;
    EXPECT_TRUE(Integral(r.heuristic)) << seed;
    EXPECT_TRUE(Feasible(r.heuristic)) << seed;
  }
  EXPECT_GT(found, 0);
}

// An integral relaxation is reported at once with its own point.
TEST_F(HeuristicTest, IntegralRelaxationIsReportedAtOnce) {
  host().problem = fakehost::MakeProblem({{1, 1}}, {-kInf}, {4}, {0, 0}, {3, 3}, {2, 1}, true);
  host().problem.varTypes = {1, 1};
  NodeDriver driver;
  NodeResult r = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(r.heuristicPoint, 1);
  EXPECT_EQ(r.heuristic, (std::vector<double>{3, 1}));
  EXPECT_EQ(r.point, r.heuristic);
  EXPECT_NEAR(r.objective, -7, 1e-12);
}

// With node snapshots the relaxation's snapshot is handed over on the re-entry call.
TEST_F(HeuristicTest, SnapshotComesWithTheReentry) {
  host().features = kHeuristic | kUseDual | kEveryNode;
  NodeDriver driver;
  NodeResult r = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(r.heuristicPoint, 1);
  ASSERT_NE(r.snapshot.snapshot, nullptr);
  std::vector<double> hi = driver.rootUpper();
  hi[0] = std::floor(r.point[0]);
  NodeResult child = driver.Solve(driver.rootLower(), hi, &r.snapshot);
  EXPECT_NEAR(child.objective, ColdSolve(driver.rootLower(), hi).objective, 1e-8);
}

}  // namespace
}  // namespace simplex_int_test
