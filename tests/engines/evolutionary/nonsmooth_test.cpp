// Non-smooth models through the whole engine road: step costs with IF-like jumps, sums of
// absolute residuals and a lookup-table cost, each with an optimum known by hand.
#include <cmath>

#include "engines/evolutionary/evo_fixture.h"

namespace evotest {
namespace {

struct NonSmoothCase {
  const char* name;
  int n;
  ModelFn model;
  std::vector<double> lower, upper;
  double optimum;
  std::vector<double> solution;  // empty: not unique
  double tolerance;
  std::vector<int> types = {};  // empty: continuous
};

// A jump at x = 4 (cost 10 - x to the left, x - 1 from there) plus |y - 2.5|: optimum 3 at (4, 2.5).
void StepCost(const double* x, double* f) { f[0] = (x[0] < 4 ? 10 - x[0] : x[0] - 1) + std::fabs(x[1] - 2.5); }

// Least absolute deviations of a line through five points on y = 1 + 2t and one outlier 3 above:
// the best line is the true one, with total residual 3.
void AbsoluteResiduals(const double* x, double* f) {
  const double t[] = {0, 1, 2, 3, 4, 5};
  const double y[] = {1, 3, 5, 10, 9, 11};
  double sum = 0;
  for (int k = 0; k < 6; ++k) sum += std::fabs(y[k] - (x[0] + x[1] * t[k]));
  f[0] = sum;
}

// A cost read from two tables by integer indices, as a lookup would: the cheapest pair of
// entries is (3, 1) with cost 2 + 1 = 3.
void LookupCost(const double* x, double* f) {
  const double a[] = {9, 7, 6, 2, 5, 8};
  const double b[] = {4, 1, 3, 6, 2, 7};
  auto cell = [](double v) { return std::min(5, std::max(0, static_cast<int>(std::floor(v)))); };
  f[0] = a[cell(x[0])] + b[cell(x[1])];
}

class NonSmooth : public EvoTest, public ::testing::WithParamInterface<NonSmoothCase> {};

TEST_P(NonSmooth, ReachesTheKnownOptimum) {
  const NonSmoothCase& c = GetParam();
  fakehost::State& host = HostWith(c.n, 0, c.model, c.lower, c.upper, {}, {}, {}, false);
  host.problem.varTypes = c.types;
  fakehost::RunResult r = RunEvo();
  const int evaluations = host.evaluations;
  ASSERT_EQ(r.setupStatus, 1);
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  EXPECT_NEAR(r.objective, c.optimum, c.tolerance) << "status " << r.status << " evaluations " << evaluations;
  for (size_t j = 0; j < c.solution.size(); ++j) EXPECT_NEAR(r.point[j], c.solution[j], 0.05) << j;
}

INSTANTIATE_TEST_SUITE_P(
    Models, NonSmooth,
    ::testing::Values(NonSmoothCase{"StepCost", 2, StepCost, {0, 0}, {10, 10}, 3.0, {4, 2.5}, 1e-2},
                      NonSmoothCase{"AbsoluteResiduals", 2, AbsoluteResiduals, {-10, -10}, {10, 10}, 3.0, {1, 2}, 1e-2},
                      NonSmoothCase{"LookupCost", 2, LookupCost, {0, 0}, {5, 5}, 3.0, {3, 1}, 1e-9, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace evotest
