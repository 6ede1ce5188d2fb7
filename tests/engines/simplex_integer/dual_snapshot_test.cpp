// Dual simplex from node snapshots: a child re-solved from its parent's snapshot must agree with
// a cold primal solve of the same bounds, and every snapshot must be released exactly once.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <utility>

#include "engines/simplex/simplex_snapshot.h"
#include "node_driver.h"
#include "win32/testing.h"

namespace simplex_int_test {
namespace {

// A feasible random model: rows of small integer coefficients around a known integer point.
fakehost::Problem RandomModel(unsigned seed, int n, int m, bool maximise) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<double> x0(n);
  for (double& v : x0) v = pick(0, 3);
  std::vector<std::vector<double>> a(m, std::vector<double>(n));
  std::vector<double> rlo(m), rhi(m), c(n);
  for (int i = 0; i < m; ++i) {
    double ax = 0;
    for (int j = 0; j < n; ++j) {
      a[i][j] = pick(-2, 9);
      ax += a[i][j] * x0[j];
    }
    int kind = pick(0, 9);
    if (kind < 7) {
      rlo[i] = -kInf;
      rhi[i] = ax + pick(0, 10) + 0.5;
    } else if (kind < 9) {
      rlo[i] = ax - pick(0, 5) - 0.5;
      rhi[i] = kInf;
    } else {
      rlo[i] = rhi[i] = ax;
    }
  }
  for (double& v : c) v = pick(1, 10);
  auto p = fakehost::MakeProblem(a, rlo, rhi, std::vector<double>(n, 0.0), std::vector<double>(n, 8.0), c, maximise);
  p.varTypes.assign(n, 1);
  return p;
}

class DualSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = &fakehost::FreshHost();
    baseline_ = simplex::SimplexLiveSnapshots();
  }
  void TearDown() override {
      EXPECT_EQ(simplex::SimplexLiveSnapshots(), baseline_) << "a snapshot leaked";
      win32::SetMemoryStatusOverride(nullptr);
  }
  fakehost::State& host() { return *host_; }
  fakehost::State* host_ = nullptr;
  int baseline_ = 0;
};

void ExpectSame(const NodeResult& warm, const NodeResult& cold, const std::string& what) {
  ASSERT_EQ(warm.status, cold.status) << what;
  if (cold.status == 0) {
    EXPECT_NEAR(warm.objective, cold.objective, 1e-7 * (1 + std::fabs(cold.objective))) << what;
    EXPECT_TRUE(Feasible(warm.point, 1e-6)) << what;
    EXPECT_NEAR(Objective(warm.point), HostState().problem.maximise ? -warm.objective : warm.objective,
                1e-6 * (1 + std::fabs(cold.objective)))
        << what;
  }
}

// Every child of the root and every grandchild, branched on every variable in both directions.
TEST_F(DualSnapshotTest, ChildrenFromSnapshotsEqualColdPrimalSolves) {
  struct Case {
    unsigned seed;
    int n, m;
    bool maximise;
    int features;
  };
  const Case cases[] = {
      {1, 4, 3, true, kUseDual | kEveryNode},
      {2, 5, 4, true, kUseDual | kEveryNode | kPlainRatio},
      {3, 6, 5, false, kUseDual | kEveryNode},
      {4, 3, 4, true, kUseDual | kEveryNode},
      {5, 6, 3, true, kUseDual | kEveryNode | kPlainRatio},
      {6, 5, 6, false, kUseDual | kEveryNode},
  };
  for (const Case& c : cases) {
    host().Reset();
    host().problem = RandomModel(c.seed, c.n, c.m, c.maximise);
    host().features = c.features;
    if (!c.maximise)  // a minimisation needs a reason to move away from zero
      for (int i = 0; i < c.m; ++i)
        if (host().problem.rowLower[i] <= -kInf) {
          host().problem.rowLower[i] = 1;
        }
    NodeDriver driver;
    ASSERT_TRUE(driver.setupResult()) << c.seed;
    NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
    ExpectSame(root, ColdSolve(driver.rootLower(), driver.rootUpper()), "root " + std::to_string(c.seed));
    if (root.status != 0) continue;
    ASSERT_NE(root.snapshot.snapshot, nullptr) << c.seed;
    for (int j = 0; j < c.n; ++j)
      for (int up = 0; up < 2; ++up) {
        std::vector<double> lo = driver.rootLower(), hi = driver.rootUpper();
        double v = root.point[j];
        if (up) lo[j] = std::min(hi[j], std::floor(v) + 1);
        else hi[j] = std::max(lo[j], std::ceil(v) - 1);
        std::string what = "seed " + std::to_string(c.seed) + " var " + std::to_string(j) + (up ? " up" : " down");
        NodeResult child = driver.Solve(lo, hi, &root.snapshot);
        ExpectSame(child, ColdSolve(lo, hi), what);
        if (child.status != 0) continue;
        // A grandchild from the child's own snapshot, on the next variable.
        int k = (j + 1) % c.n;
        double w = child.point[k];
        std::vector<double> lo2 = lo, hi2 = hi;
        if (std::fabs(w - std::round(w)) > 1e-6) hi2[k] = std::floor(w);
        else lo2[k] = std::min(hi2[k], w + 1);
        NodeResult grandchild = driver.Solve(lo2, hi2, &child.snapshot);
        ExpectSame(grandchild, ColdSolve(lo2, hi2), what + " then var " + std::to_string(k));
      }
  }
}

// A node solved right after the snapshot it is lent was taken starts from the tableau the engine
// still holds; any other solve in between (one lent nothing, one lent another snapshot, one that
// ends infeasible and takes none) moves the tableau away, and the lent snapshot must be read again.
TEST_F(DualSnapshotTest, SnapshotsLentAfterOtherSolvesAreReadAgain) {
  host().problem = RandomModel(21, 6, 5, true);
  host().features = kUseDual | kEveryNode;
  NodeDriver driver;
  ASSERT_TRUE(driver.setupResult());
  const std::vector<double> lo0 = driver.rootLower(), hi0 = driver.rootUpper();
  NodeResult root = driver.Solve(lo0, hi0);
  ASSERT_EQ(root.status, 0);
  // Children of the root on each variable, one bound away from the root's point.
  auto child = [&](int j, bool up) {
    std::vector<double> lo = lo0, hi = hi0;
    if (up) lo[j] = std::min(hi[j], std::floor(root.point[j]) + 1);
    else hi[j] = std::max(lo[j], std::ceil(root.point[j]) - 1);
    return std::make_pair(lo, hi);
  };
  // The first feasible child on a fractional variable (its solve pivots); the root's tableau is
  // still held when it is solved.
  std::vector<double> loA, hiA;
  for (int k = 0; k < 12 && loA.empty(); ++k) {
    const double v = root.point[static_cast<size_t>(k / 2)];
    const auto [lo, hi] = child(k / 2, k % 2);
    if (std::fabs(v - std::round(v)) > 1e-6 && ColdSolve(lo, hi).status == 0) std::tie(loA, hiA) = child(k / 2, k % 2);
  }
  ASSERT_FALSE(loA.empty());
  // The first child's own child, from the first child's snapshot.
  std::vector<double> lo2 = loA, hi2 = hiA;
  NodeResult direct;
  {
    NodeResult a = driver.Solve(loA, hiA, &root.snapshot);
    ASSERT_EQ(a.status, 0);
    hi2[3] = std::max(lo2[3], std::ceil(a.point[3]) - 1);
    direct = driver.Solve(lo2, hi2, &a.snapshot);
    ExpectSame(direct, ColdSolve(lo2, hi2), "straight after the first child");
  }
  struct Step {
    const char* what;
    int variable;  // the child solved in between, or -1: every variable at its upper bound
    bool up;
    bool lent;  // the step in between is lent the root's snapshot, else nothing
  };
  const Step steps[] = {
      {"an infeasible solve lent the root's snapshot in between", -1, false, true},
      {"an infeasible solve lent nothing in between", -1, false, false},
      {"a solve lent nothing in between", 1, false, false},
      {"a solve lent the root's snapshot in between", 2, true, true},
  };
  for (const Step& step : steps) {
    NodeResult a = driver.Solve(loA, hiA, &root.snapshot);
    ExpectSame(a, ColdSolve(loA, hiA), step.what);
    ASSERT_EQ(a.status, 0);
    std::vector<double> lo = lo0, hi = hi0;
    if (step.variable >= 0)
      std::tie(lo, hi) = child(step.variable, step.up);
    else
      lo = hi;
    NodeResult between = driver.Solve(lo, hi, step.lent ? &root.snapshot : nullptr);
    ExpectSame(between, ColdSolve(lo, hi), step.what);
    NodeResult grandchild = driver.Solve(lo2, hi2, &a.snapshot);
    ExpectSame(grandchild, ColdSolve(lo2, hi2), step.what);
    // The same pivots as straight after the first child: the engine neither gave up on a
    // tableau that did not match the snapshot nor started elsewhere.
    EXPECT_EQ(grandchild.iterations, direct.iterations) << step.what;
    EXPECT_NE(grandchild.snapshot.snapshot, nullptr) << step.what;
  }
}

// The warm start does real work: a child one bound away needs few dual iterations.
TEST_F(DualSnapshotTest, ChildFromSnapshotNeedsFewerIterationsThanColdSolve) {
  host().problem = RandomModel(11, 8, 6, true);
  host().features = kUseDual | kEveryNode;
  NodeDriver driver;
  ASSERT_TRUE(driver.setupResult());
  NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(root.status, 0);
  int fractional = -1;
  for (int j = 0; j < 8; ++j)
    if (std::fabs(root.point[j] - std::round(root.point[j])) > 1e-6) fractional = j;
  ASSERT_GE(fractional, 0);
  std::vector<double> lo = driver.rootLower(), hi = driver.rootUpper();
  hi[fractional] = std::floor(root.point[fractional]);
  NodeResult child = driver.Solve(lo, hi, &root.snapshot);
  NodeResult cold = ColdSolve(lo, hi);
  ExpectSame(child, cold, "down child");
  EXPECT_LT(child.iterations, cold.iterations);
}

// With the dual option every node that solves gets a snapshot, with or without the every-node
// switch: a grandchild re-optimises from its parent's basis, not from the root's.
TEST_F(DualSnapshotTest, EveryNodeGetsASnapshotWithTheDualOption) {
  for (int features : {static_cast<int>(kUseDual), kUseDual | kEveryNode}) {
    host().Reset();
    host().problem = RandomModel(1, 4, 3, true);
    host().features = features;
    NodeDriver driver;
    NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
    ASSERT_EQ(root.status, 0);
    EXPECT_NE(root.snapshot.snapshot, nullptr);
    std::vector<double> hi = driver.rootUpper();
    hi[0] = 0;
    NodeResult child = driver.Solve(driver.rootLower(), hi, &root.snapshot);
    ExpectSame(child, ColdSolve(driver.rootLower(), hi), "child");
    ASSERT_EQ(child.status, 0);
    EXPECT_NE(child.snapshot.snapshot, nullptr);
    hi[1] = 0;
    NodeResult grandchild = driver.Solve(driver.rootLower(), hi, &child.snapshot);
    ExpectSame(grandchild, ColdSolve(driver.rootLower(), hi), "grandchild");
  }
}

// The feasibility, pivot and reduced-cost tolerances (codes 0, 6, 7) are asked of the host once in
// a run, not once per node: a tree solves thousands of nodes under the same options.
TEST_F(DualSnapshotTest, TolerancesAreReadOncePerRun) {
  host().problem = RandomModel(1, 4, 3, true);
  host().features = kUseDual | kEveryNode;
  host().doubleOptions[7] = 1e-6;
  NodeDriver driver;
  NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(root.status, 0);
  std::vector<double> hi = driver.rootUpper();
  std::vector<std::vector<double>> uppers;
  std::vector<NodeResult> children;
  for (int j = 0; j < 3; ++j) {
    hi[j] = 0;
    uppers.push_back(hi);
    children.push_back(driver.Solve(driver.rootLower(), hi, &root.snapshot));
  }
  EXPECT_EQ(host().doubleOptionCalls[6], 1);
  EXPECT_EQ(host().doubleOptionCalls[7], 1);
  for (size_t j = 0; j < children.size(); ++j)  // each cold solve is a run of its own
    ExpectSame(children[j], ColdSolve(driver.rootLower(), uppers[j]), "child " + std::to_string(j));
}

// The dual method gives up on a child whose parent's basis needs a bound the child lacks (x1 sits
// at the upper bound 4 of the root node in its optimum; the child has none): that child is solved
// by the primal method, and the run goes on taking snapshots, so that its own child re-optimises
// from its basis in fewer iterations than a cold solve takes.
TEST_F(DualSnapshotTest, AChildTheDualMethodGivesUpOnStillHandsOnItsBasis) {
  // max 2x1 + x2 + x3 + x4 with x1 + x2 <= 10, x1 - x2 <= 8, x3 + x4 <= 5; x1 >= 0, x2, x3, x4
  // in [0, 8].
  host().problem = fakehost::MakeProblem({{1, 1, 0, 0}, {1, -1, 0, 0}, {0, 0, 1, 1}}, {-kInf, -kInf, -kInf},
                                         {10, 8, 5}, {0, 0, 0, 0}, {kInf, 8, 8, 8}, {2, 1, 1, 1}, true);
  host().problem.varTypes = {1, 1, 1, 1};
  host().features = kUseDual | kEveryNode;
  NodeDriver driver;
  const std::vector<double> lo = {0, 0, 0, 0};
  NodeResult root = driver.Solve(lo, {4, 8, 8, 8});
  ASSERT_EQ(root.status, 0);
  ASSERT_NEAR(root.point[0], 4, 1e-9);
  const std::vector<double> wide = {kInf, 8, 8, 8};
  NodeResult child = driver.Solve(lo, wide, &root.snapshot);
  ExpectSame(child, ColdSolve(lo, wide), "child solved by the primal method");
  ASSERT_EQ(child.status, 0);
  EXPECT_NEAR(child.objective, -24, 1e-9);  // x1 = 9, x2 = 1, x3 + x4 = 5
  ASSERT_NE(child.snapshot.snapshot, nullptr);
  const std::vector<double> hi = {8, 8, 8, 8};
  NodeResult grandchild = driver.Solve(lo, hi, &child.snapshot);
  NodeResult cold = ColdSolve(lo, hi);
  ExpectSame(grandchild, cold, "grandchild from the child's snapshot");
  EXPECT_NEAR(grandchild.objective, -23, 1e-9);  // x1 = 8, x2 = 2
  EXPECT_LT(grandchild.iterations, cold.iterations);
  EXPECT_NE(grandchild.snapshot.snapshot, nullptr);
}

// Deep in a search a tableau re-optimised from snapshot to snapshot grows inexact, and with the
// root's cut rows in it the verdict's proof over the model's rows and duals cannot be made. The
// point and the objective value are still checked on the model's rows, bounds and objective: a
// verdict they do not bear out is sought again from the set-up tableau. Here the drift is made by
// hand: a basic variable's value in the tableau the child's snapshot holds is moved within its
// bounds, so that the dual method, finding nothing infeasible, would call a point optimal with an
// objective value that is not its own: the child must equal its cold solve. With the objective
// value moved along, only the point can betray the drift, where it breaks a row: the child's point
// must meet every row and carry its own objective value (its optimality is not seen without duals).
TEST_F(DualSnapshotTest, AChildWhosePointBreaksAModelRowIsSolvedAgainFromTheSetupTableau) {
  int withCuts = 0, drifted = 0;
  for (bool objectiveAlong : {false, true})
  for (unsigned seed = 1; seed <= 12; ++seed) {
    host().Reset();
    host().problem = RandomModel(seed, 6, 5, true);
    host().features = kUseDual | kEveryNode;
    host().intInfo[13] = 1;  // scaling on: the root makes cuts
    NodeDriver driver;
    ASSERT_TRUE(driver.setupResult()) << seed;
    NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
    auto& e = *static_cast<simplex::SimplexEngine*>(driver.run().work);
    if (root.status != 0 || e.m == e.m0) continue;
    ++withCuts;
    for (int j = 0; j < 6; ++j) {
      const double v = root.point[static_cast<size_t>(j)];
      if (std::fabs(v - std::round(v)) < 1e-6) continue;
      std::vector<double> lo = driver.rootLower(), hi = driver.rootUpper();
      hi[static_cast<size_t>(j)] = std::floor(v);
      NodeResult cold = ColdSolve(lo, hi);
      // The snapshot's tableau is the engine's own until the next solve: moved there by hand.
      int moved = 0;
      for (int r = 1; r <= e.m0 && !moved; ++r) {
        const int k = e.rowHeading[r];
        if (k > e.n || k == j + 1) continue;
        const double value = e.tableau[r][0], low = e.lower[k], high = e.upper[k];
        const double step = value - low > 0.5 ? -0.5 : high - value > 0.5 ? 0.5 : 0;
        if (step == 0) continue;
        e.tableau[r][0] += step;
        if (objectiveAlong) e.tableau[0][0] -= e.savedTableau[0][k] * step;
        moved = 1;
      }
      if (!moved) break;
      ++drifted;
      NodeResult child = driver.Solve(lo, hi, &root.snapshot);
      const std::string what = "seed " + std::to_string(seed) + ", variable " + std::to_string(j);
      if (!objectiveAlong) {
        ExpectSame(child, cold, what);
      } else if (child.status == 0) {
        EXPECT_TRUE(Feasible(child.point, 1e-6)) << what;
        EXPECT_NEAR(Objective(child.point), -child.objective, 1e-6 * (1 + std::fabs(child.objective))) << what;
      }
      root = driver.Solve(driver.rootLower(), driver.rootUpper());  // a fresh tableau for the next
    }
  }
  EXPECT_GT(withCuts, 4);
  EXPECT_GT(drifted, 8);
}

// Without option `dua` no snapshot is taken at all.
TEST_F(DualSnapshotTest, NoSnapshotsWithoutTheDualOption) {
  host().problem = RandomModel(1, 4, 3, true);
  host().features = kEveryNode;
  NodeDriver driver;
  NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(root.status, 0);
  EXPECT_EQ(root.snapshot.snapshot, nullptr);
}

// Low physical memory at a check suppresses the snapshot without an error; children then solve
// by the primal method from the set-up tableau.
TEST_F(DualSnapshotTest, LowMemorySuppressesSnapshots) {
  host().problem = RandomModel(2, 5, 4, true);
  host().features = kUseDual | kEveryNode;
  MEMORYSTATUS low{};
  low.dwLength = sizeof low;
  low.dwAvailPhys = 1024;  // far below twice a snapshot plus 4 MiB
  low.dwTotalPhys = 1 << 20;
  win32::SetMemoryStatusOverride(&low);
  NodeDriver driver;
  NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(root.status, 0);
  EXPECT_EQ(root.snapshot.snapshot, nullptr);
  std::vector<double> hi = driver.rootUpper();
  hi[1] = std::floor(root.point[1]);
  ExpectSame(driver.Solve(driver.rootLower(), hi, &root.snapshot), ColdSolve(driver.rootLower(), hi), "child");
}

// A child whose bounds leave a '>=' row unreachable is infeasible, warm and cold alike.
TEST_F(DualSnapshotTest, InfeasibleChildIsStatusFive) {
  // max x1 + x2 with x1 + x2 >= 3, x1 - x2 <= 1, x in [0, 4].
  host().problem = fakehost::MakeProblem({{1, 1}, {1, -1}}, {3, -kInf}, {kInf, 1}, {0, 0}, {4, 4}, {1, 1}, true);
  host().problem.varTypes = {1, 1};
  host().features = kUseDual | kEveryNode;
  NodeDriver driver;
  NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(root.status, 0);
  EXPECT_NEAR(root.objective, -8, 1e-9);  // x = (4, 4) in the minimising sense
  NodeResult child = driver.Solve({0, 0}, {1, 1}, &root.snapshot);
  EXPECT_EQ(child.status, 5);
  EXPECT_EQ(child.result, 1);
  EXPECT_EQ(ColdSolve({0, 0}, {1, 1}).status, 5);
  EXPECT_EQ(child.snapshot.snapshot, nullptr);
}

// Releasing is idempotent in effect: a second release of the same snapshot is refused, and a
// released snapshot lent again is ignored (the node is solved cold) rather than read.
TEST_F(DualSnapshotTest, StaleOrTwiceReleasedSnapshotsAreRefused) {
  host().problem = RandomModel(3, 6, 5, true);
  host().features = kUseDual | kEveryNode;
  NodeDriver driver;
  NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(root.status, 0);
  void* stale = root.snapshot.snapshot;
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ(simplex::SimplexFreeSnapshot(stale), 1);
  root.snapshot.snapshot = nullptr;  // the node's owner freed it above
  EXPECT_EQ(simplex::SimplexFreeSnapshot(stale), 0);
  EXPECT_EQ(simplex::SimplexFreeSnapshot(nullptr), 0);
  OwnedSnapshot lent(stale, nullptr);  // no release routine: nothing is freed when it goes
  std::vector<double> hi = driver.rootUpper();
  hi[0] = 0;
  NodeResult child = driver.Solve(driver.rootLower(), hi, &lent);
  lent.snapshot = nullptr;
  ExpectSame(child, ColdSolve(driver.rootLower(), hi), "child of a freed snapshot");
}

// Snapshots outlive the engine record that took them: the host may release them after Finish.
TEST_F(DualSnapshotTest, SnapshotsReleasedAfterFinishAreFreedOnce) {
  host().problem = RandomModel(4, 3, 4, true);
  host().features = kUseDual | kEveryNode;
  OwnedSnapshot kept;
  {
    NodeDriver driver;
    NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
    ASSERT_EQ(root.status, 0);
    kept = std::move(root.snapshot);
  }
  EXPECT_GT(simplex::SimplexLiveSnapshots(), baseline_);
  kept.Release();
}

// A snapshot of one run lent to another run's engine is not used.
TEST_F(DualSnapshotTest, SnapshotOfAnotherRunIsIgnored) {
  host().problem = RandomModel(5, 6, 3, true);
  host().features = kUseDual | kEveryNode;
  NodeDriver first;
  NodeResult root = first.Solve(first.rootLower(), first.rootUpper());
  ASSERT_EQ(root.status, 0);
  NodeDriver second;
  std::vector<double> hi = second.rootUpper();
  hi[2] = 1;
  ExpectSame(second.Solve(second.rootLower(), hi, &root.snapshot), ColdSolve(second.rootLower(), hi), "foreign");
}

}  // namespace
}  // namespace simplex_int_test
