// Node presolve for binaries: the fixes must be exactly those that hand analysis of each row
// gives, written into the node's bounds; an unreachable row makes the node infeasible.
#include <gtest/gtest.h>

#include "node_driver.h"

namespace simplex_int_test {
namespace {

class PresolveTest : public ::testing::Test {
 protected:
  void SetUp() override { host_ = &fakehost::FreshHost(); }
  fakehost::State& host() { return *host_; }
  fakehost::State* host_ = nullptr;
};

// Binaries x1, x2 and a continuous x3 in [0, 5] under one row; the objective (max x3) gives the
// binaries no cost, so only probing decides. Expected state per binary: '0', '1' or '-'.
TEST_F(PresolveTest, ProbingFixesWhatEachRowForces) {
  struct Case {
    const char* what;
    std::vector<double> row;
    double lo, hi;
    const char* expected;
  };
  const Case cases[] = {
      {"3x1 + 4x2 <= 2", {3, 4, 0}, -kInf, 2, "00"},
      {"3x1 + 4x2 <= 3", {3, 4, 0}, -kInf, 3, "-0"},
      {"x1 + x2 >= 2", {1, 1, 0}, 2, kInf, "11"},
      {"-x1 + x3 <= -0.5", {-1, 0, 1}, -kInf, -0.5, "1-"},
      {"x1 - x2 >= 1", {1, -1, 0}, 1, kInf, "10"},
      {"x1 + x2 + x3 <= 7 (never binding)", {1, 1, 1}, -kInf, 7, "--"},
      {"2x1 + 2x2 = 2 (equality tested both ways)", {2, 2, 0}, 2, 2, "--"},
      {"5x1 + x2 - x3 = 5", {5, 1, -1}, 5, 5, "--"},
  };
  for (const Case& c : cases) {
    host().Reset();
    host().problem = fakehost::MakeProblem({c.row}, {c.lo}, {c.hi}, {0, 0, 0}, {1, 1, 5}, {0, 0, 1}, true);
    host().problem.varTypes = {2, 2, 0};
    host().features = kProbing;
    NodeDriver driver;
    ASSERT_TRUE(driver.setupResult()) << c.what;
    NodeResult r = driver.Solve(driver.rootLower(), driver.rootUpper());
    ASSERT_EQ(r.status, 0) << c.what;
    for (int j = 0; j < 2; ++j) {
      char state = r.lower[j] == r.upper[j] ? (r.lower[j] == 0 ? '0' : '1') : '-';
      EXPECT_EQ(state, c.expected[j]) << c.what << " binary " << j + 1;
    }
    EXPECT_TRUE(Feasible(r.point)) << c.what;
  }
}

// A binary with a positive cost that appears only in '<=' rows with non-negative coefficients is
// fixed at 0; an appearance in an equality row prevents it.
TEST_F(PresolveTest, OptimalityFixingFollowsTheRowsOfEachBinary) {
  // min 2x1 + 3x2 - x3; x1 + x2 + x3 <= 4; x2 - x3 = 0; x3 in [0, 5].
  host().problem = fakehost::MakeProblem({{1, 1, 1}, {0, 1, -1}}, {-kInf, 0}, {4, 0}, {0, 0, 0}, {1, 1, 5},
                                         {2, 3, -1}, false);
  host().problem.varTypes = {2, 2, 0};
  host().features = kOptimalityFixing;
  NodeDriver driver;
  NodeResult r = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.upper[0], 0);
  EXPECT_EQ(r.lower[1], 0);
  EXPECT_EQ(r.upper[1], 1);
  EXPECT_NEAR(r.objective, 0, 1e-9);  // x2 = x3 gives 3x2 - x3 >= 0 at best
}

// A '>=' row that the free binaries cannot reach even at their best: infeasible before any pivot.
TEST_F(PresolveTest, UnreachableRowMakesTheNodeInfeasible) {
  host().problem = fakehost::MakeProblem({{1, 1, 1}}, {3}, {kInf}, {0, 0, 0}, {1, 1, 0.5}, {1, 1, 1}, true);
  host().problem.varTypes = {2, 2, 0};
  host().features = kProbing;
  NodeDriver driver;
  NodeResult r = driver.Solve(driver.rootLower(), driver.rootUpper());
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.iterations, 0);
  // A node that fixes x1 at 0 is infeasible for x1 + x2 >= 2 as well.
  host().problem = fakehost::MakeProblem({{1, 1, 0}}, {2}, {kInf}, {0, 0, 0}, {1, 1, 5}, {1, 1, 1}, true);
  NodeDriver second;
  EXPECT_EQ(second.Solve({0, 0, 0}, {0, 1, 5}).status, 5);
  EXPECT_EQ(second.Solve({0, 0, 0}, {1, 1, 5}).status, 0);
}

// Presolve runs only where it pays: once it has fixed, tightened or refuted a node it runs at every
// node, but after a thousand nodes from the start of a run on which it did nothing it runs no
// more. x1 + x2 >= 1 forces nothing at the root; at a node with x1 = 0 probing fixes x2 at 1.
TEST_F(PresolveTest, PresolveStopsAfterAThousandNodesOnWhichItDidNothing) {
  struct Case {
    const char* what;
    bool actsFirst;    // the node with x1 = 0 comes before the idle nodes
    bool fixesAtLast;  // x2 fixed at 1 at the node with x1 = 0 after them
  };
  const Case cases[] = {
      {"idle from the start", false, false},
      {"acting at the first node", true, true},
  };
  for (const Case& c : cases) {
    host().Reset();
    host().problem = fakehost::MakeProblem({{1, 1, 0}}, {1}, {kInf}, {0, 0, 0}, {1, 1, 5}, {1, 1, 1}, false);
    host().problem.varTypes = {2, 2, 0};
    host().features = kProbing;
    NodeDriver driver;
    ASSERT_TRUE(driver.setupResult()) << c.what;
    const std::vector<double> x1AtZero = {0, 1, 5};
    if (c.actsFirst) {
      EXPECT_EQ(driver.Solve({0, 0, 0}, x1AtZero).lower[1], 1) << c.what;
    }
    for (int node = 0; node < 1000; ++node) {
      NodeResult idle = driver.Solve(driver.rootLower(), driver.rootUpper());
      ASSERT_EQ(idle.lower, driver.rootLower()) << c.what << " node " << node;
      ASSERT_EQ(idle.upper, driver.rootUpper()) << c.what << " node " << node;
    }
    NodeResult last = driver.Solve({0, 0, 0}, x1AtZero);
    ASSERT_EQ(last.status, 0) << c.what;
    EXPECT_EQ(last.lower[1], c.fixesAtLast ? 1 : 0) << c.what;
    EXPECT_NEAR(last.point[1], 1, 1e-9) << c.what << ": the LP needs x2 = 1 either way";
  }
}

// Bounds improvement: x1 + 2x2 + x3 <= 4 with x2, x3 in [0, 10] gives x2 <= 2 and x3 <= 4.
TEST_F(PresolveTest, BoundsImprovementTightensContinuousVariables) {
  host().problem = fakehost::MakeProblem({{1, 2, 1}}, {-kInf}, {4}, {0, 0, 0}, {1, 10, 10}, {1, 1, 1}, true);
  host().problem.varTypes = {2, 0, 0};
  host().features = kBoundsImprovement;
  NodeDriver driver;
  NodeResult r = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.upper[1], 2, 1e-12);
  EXPECT_NEAR(r.upper[2], 4, 1e-12);
  EXPECT_NEAR(r.objective, -4, 1e-9);
}

// Reordering publishes the integer list (binaries by priority first) in words 18 to 20, but not
// together with the dual option.
TEST_F(PresolveTest, ReorderingPublishesThePriorityOrder) {
  host().problem = fakehost::MakeProblem({{1, 1, 5, 1}}, {-kInf}, {6}, {0, 0, 0, 0}, {1, 1, 1, 3}, {1, 1, 1, 1}, true);
  host().problem.varTypes = {2, 2, 2, 1};
  host().features = kReordering;
  {
    NodeDriver driver;
    ASSERT_TRUE(driver.setupResult());
    EngineRunRecord& run = driver.run();
    ASSERT_EQ(run.engineWord18, 4);
    auto* list = static_cast<int32_t*>(run.engineWord19);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::vector<int32_t>(list, list + 4), (std::vector<int32_t>{2, 0, 1, 3}));
    EXPECT_NE(run.engineWord20, nullptr);
  }
  host().features = kReordering | kUseDual;
  NodeDriver driver;
  EXPECT_EQ(driver.run().engineWord18, 0);
  EXPECT_EQ(driver.run().engineWord19, nullptr);
  EXPECT_EQ(driver.run().engineWord20, nullptr);
}

}  // namespace
}  // namespace simplex_int_test
