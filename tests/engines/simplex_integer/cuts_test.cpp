// Cover and Gomory cuts: covers are valid and violated by the fractional point, and no cut ever
// removes an integer-feasible point of small problems whose integer points can all be listed.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engines/simplex/simplex_certify.h"
#include "engines/simplex/simplex_cuts.h"
#include "engines/simplex/simplex_feasibility.h"
#include "engines/simplex/simplex_record.h"
#include "engines/simplex/simplex_scaling.h"
#include "node_driver.h"

namespace simplex_int_test {
namespace {

class CutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = &fakehost::FreshHost();
    host().intInfo[13] = 1;  // scaling on: cuts are made only then
  }
  fakehost::State& host() { return *host_; }
  const simplex::SimplexEngine& engine(NodeDriver& d) { return *static_cast<simplex::SimplexEngine*>(d.run().work); }
  fakehost::State* host_ = nullptr;
};

TEST(KnapsackSelectTest, ItemsLeftOutFormTheCheapestCover) {
  std::vector<int> out;
  // 3x1 + 3x2 + 3x3 <= 5 at x = (1, 0.7, 0): profits 1 - x; capacity 9 - 5 - 1 = 3.
  double f = simplex::KnapsackSelect(out, {3, 3, 3}, {0, 0.3, 1}, 3, 3);
  EXPECT_NEAR(f, 0.3, 1e-12);
  EXPECT_EQ(out, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(simplex::KnapsackSelect(out, {2, 2}, {0.5, 0.5}, 0, 2), 1.0);
  // Capacity 5 with weights 2, 3, 4: the best knapsack is {2, 3} (profit 0.9), the cover {4}.
  f = simplex::KnapsackSelect(out, {2, 3, 4}, {0.4, 0.5, 0.6}, 5, 3);
  EXPECT_EQ(out, (std::vector<int>{0, 0, 1}));
  EXPECT_NEAR(f, 0.6, 1e-12);
}

TEST(FractionalPartTest, NearIntegersCountAsIntegral) {
  EXPECT_EQ(simplex::FractionalPart(3.0), 0);
  EXPECT_EQ(simplex::FractionalPart(2.99999999), 0);
  EXPECT_NEAR(simplex::FractionalPart(2.25), 0.25, 1e-15);
  EXPECT_NEAR(simplex::FractionalPart(-0.25), 0.75, 1e-15);
}

// The example row: 3x1 + 3x2 + 3x3 <= 5 whose relaxation sits at x = (1, 2/3, 0) gets the cover
// x1 + x2 <= 1; it holds at every 0/1 point of the row and cuts off the fractional point.
TEST_F(CutsTest, KnapsackRowGetsItsViolatedCover) {
  host().problem = fakehost::MakeProblem({{3, 3, 3}}, {-kInf}, {5}, {0, 0, 0}, {1, 1, 1}, {10, 7, 1}, true);
  host().problem.varTypes = {2, 2, 2};
  NodeDriver driver;
  NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
  ASSERT_EQ(root.status, 0);
  const auto& e = engine(driver);
  ASSERT_EQ(e.coverCuts, 1);
  EXPECT_EQ(e.gomoryCuts, 0);  // no Gomory cuts without node snapshots
  // The cut row in model units.
  simplex::Vector cut = e.savedTableau[e.m0 + 1];
  std::vector<double> coef(3);
  for (int j = 1; j <= 3; ++j) coef[j - 1] = simplex::SimplexScaleValue(e, 1.0, j) == 0 ? 0 : cut[j] / simplex::SimplexScaleValue(e, 1.0, j);
  EXPECT_EQ(coef, (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(cut[0], 1);
  for (const auto& z : IntegerPoints({0, 0, 0}, {1, 1, 1}))
    if (Feasible(z)) {
      EXPECT_LE(z[0] + z[1], 1) << z[0] << z[1] << z[2];
    }
  EXPECT_GT(1 + 2.0 / 3, 1);  // the relaxation's x1 + x2 before the cut
  EXPECT_NEAR(root.objective, -(10 + 2.0 / 3), 1e-9);  // x = (1, 0, 2/3) after the cut
  // A second solve of the run adds nothing.
  driver.Solve(driver.rootLower(), driver.rootUpper());
  EXPECT_EQ(engine(driver).coverCuts, 1);
}

TEST_F(CutsTest, NoCutsWithoutScalingOrWithFractionalCapacity) {
  host().problem = fakehost::MakeProblem({{3, 3, 3}}, {-kInf}, {5}, {0, 0, 0}, {1, 1, 1}, {10, 7, 1}, true);
  host().problem.varTypes = {2, 2, 2};
  host().intInfo[13] = 0;
  {
    NodeDriver driver;
    driver.Solve(driver.rootLower(), driver.rootUpper());
    EXPECT_EQ(engine(driver).coverCuts, 0);
    EXPECT_EQ(engine(driver).rowCapacity, engine(driver).m0);
  }
  host().intInfo[13] = 1;
  host().problem.rowUpper = {5.5};
  NodeDriver driver;
  driver.Solve(driver.rootLower(), driver.rootUpper());
  EXPECT_EQ(engine(driver).coverCuts, 0);
}

// Cover cuts come only from rows whose variables are all binary items; weights within the
// precision of an integer count as that integer (rounded, not truncated); and a row whose
// knapsack table would pass the cap gives no cut.
TEST_F(CutsTest, CoverRowsAreBinaryKnapsacksOfBoundedSize) {
  struct Case {
    const char* what;
    std::vector<double> row;
    double rhs;
    std::vector<int> types;
    int cuts;
  };
  const double nearly3 = 3 - 5e-10;
  const Case cases[] = {
      {"the plain knapsack row", {3, 3, 3, 0}, 5, {2, 2, 2, 0}, 1},
      {"weights a hair below 3", {nearly3, nearly3, nearly3, 0}, 5, {2, 2, 2, 0}, 1},
      {"a continuous variable in the row", {3, 3, 3, 1}, 5, {2, 2, 2, 0}, 0},
      {"a general integer in the row", {3, 3, 3, 1}, 5, {2, 2, 2, 1}, 0},
      {"a knapsack table past the cap", {1e6, 1e6, 1e6, 0}, 1.6e6, {2, 2, 2, 0}, 0},
  };
  for (const Case& c : cases) {
    host().Reset();
    host().intInfo[13] = 1;
    host().problem = fakehost::MakeProblem({c.row}, {-kInf}, {c.rhs}, {0, 0, 0, 0}, {1, 1, 1, 3}, {10, 7, 1, 1}, true);
    host().problem.varTypes = c.types;
    NodeDriver driver;
    ASSERT_TRUE(driver.setupResult()) << c.what;
    driver.Solve(driver.rootLower(), driver.rootUpper());
    const auto& e = engine(driver);
    ASSERT_EQ(e.coverCuts, c.cuts) << c.what;
    if (c.cuts == 1) {
      simplex::Vector cut = e.savedTableau[e.m0 + 1];
      for (int j = 1; j <= 3; ++j) {
        const double unit = simplex::SimplexScaleValue(e, 1.0, j);
        EXPECT_EQ(cut[j] / unit, j <= 2 ? 1 : 0) << c.what << " column " << j;
      }
      EXPECT_EQ(cut[0], 1) << c.what;
    }
  }
}

// Random small integer programs: after the root's cuts, every integer-feasible point is still
// feasible for the cut relaxation (each point, fixed as a child node from the root's snapshot,
// solves with its own objective), and the root bound stays below the enumerated optimum.
TEST_F(CutsTest, CutsNeverRemoveAnIntegerFeasiblePoint) {
  int totalCover = 0, totalGomory = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const bool binary = seed % 2 == 0;
    const int n = binary ? 5 : 3, m = binary ? 2 : 3;
    const double ub = binary ? 1 : 3;
    std::vector<std::vector<double>> a(m, std::vector<double>(n));
    std::vector<double> rlo(m, -kInf), rhi(m), c(n);
    for (int i = 0; i < m; ++i) {
      double sum = 0;
      for (int j = 0; j < n; ++j) sum += a[i][j] = pick(binary ? 1 : -2, 9);
      rhi[i] = std::floor(sum * ub * pick(3, 7) / 10.0);
      if (!binary && i == m - 1) {  // one '>=' row in the general-integer models
        rlo[i] = pick(1, 4);
        rhi[i] = kInf;
        for (double& v : a[i]) v = std::fabs(v) + 1;
      }
    }
    for (double& v : c) v = pick(1, 12);
    host().Reset();
    host().intInfo[13] = 1;
    host().problem = fakehost::MakeProblem(a, rlo, rhi, std::vector<double>(n, 0.0), std::vector<double>(n, ub), c, true);
    host().problem.varTypes.assign(n, binary ? 2 : 1);
    host().features = kUseDual | kEveryNode;
    host().intLimits[8] = 3;  // three Gomory passes
    double best = kInf;
    auto points = IntegerPoints(std::vector<double>(n, 0.0), std::vector<double>(n, ub));
    for (const auto& z : points)
      if (Feasible(z)) best = std::min(best, -Objective(z));
    NodeDriver driver;
    ASSERT_TRUE(driver.setupResult()) << seed;
    NodeResult root = driver.Solve(driver.rootLower(), driver.rootUpper());
    if (best >= kInf) continue;
    ASSERT_EQ(root.status, 0) << seed;
    totalCover += engine(driver).coverCuts;
    totalGomory += engine(driver).gomoryCuts;
    EXPECT_LE(root.objective, best + 1e-7) << "seed " << seed;
    for (const auto& z : points) {
      if (!Feasible(z)) continue;
      NodeResult fixed = driver.Solve(z, z, &root.snapshot);
      EXPECT_EQ(fixed.status, 0) << "seed " << seed << " cuts off an integer point";
      if (fixed.status == 0) {
        EXPECT_NEAR(fixed.objective, -Objective(z), 1e-7) << seed;
      }
    }
  }
  EXPECT_GT(totalCover, 0);
  EXPECT_GT(totalGomory, 0);
}

// Every node's answer is checked on the model's rows as the set-up tableau holds them, read through
// an index of their nonzero columns made at set-up; the cover rows written later are read whole.
// Each row's value and the size of its terms at a point, taken back to model units, are worked out
// here by hand from the model: rows of unlike magnitudes (so that scaling moves them) with zeros in
// different columns, and the cover x1 + x2 <= 1 of the knapsack row.
TEST_F(CutsTest, RowsAreReadAtAPointAsTheModelGivesThem) {
  const std::vector<std::vector<double>> a = {{3, 3, 3, 0}, {1e-4, 0, 0, 2e5}, {0, 5e3, 0, 1e-3}};
  const std::vector<double> rhi = {5, 1e6, 7e3};
  host().problem = fakehost::MakeProblem(a, {-kInf, -kInf, -kInf}, rhi, {0, 0, 0, 0}, {1, 1, 1, 3}, {10, 7, 1, 1}, true);
  host().problem.varTypes = {2, 2, 2, 0};
  NodeDriver driver;
  ASSERT_TRUE(driver.setupResult());
  ASSERT_EQ(driver.Solve(driver.rootLower(), driver.rootUpper()).status, 0);
  const auto& e = engine(driver);
  ASSERT_EQ(e.m0, 3);
  ASSERT_EQ(e.coverCuts, 1);
  ASSERT_FALSE(e.rowExponents.empty());
  const std::vector<double> model = {1, 0.5, 0.25, 2};
  simplex::Vector x(5, 0.0);
  for (int j = 1; j <= 4; ++j) x[j] = model[j - 1];
  simplex::SimplexScaleX(e, x);
  for (int i = 1; i <= 3; ++i) {
    double value = 0, terms = rhi[i - 1];
    for (int j = 0; j < 4; ++j) {
      value += a[i - 1][j] * model[j];
      terms += std::fabs(a[i - 1][j] * model[j]);
    }
    EXPECT_NEAR(simplex::SimplexUnscaleRowValue(e, simplex::SimplexRowValue(e, i, x), i), value, 1e-12 * terms) << i;
    EXPECT_NEAR(simplex::SimplexUnscaleRowValue(e, simplex::SimplexRowMagnitude(e, i, x), i), terms, 1e-12 * terms)
        << i;
  }
  EXPECT_NEAR(simplex::SimplexRowValue(e, 4, x), 1.5, 1e-12);      // the cover row: x1 + x2
  EXPECT_NEAR(simplex::SimplexRowMagnitude(e, 4, x), 2.5, 1e-12);  // |1| + x1 + x2
}

}  // namespace
}  // namespace simplex_int_test
