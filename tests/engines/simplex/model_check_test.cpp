// The check that the values follow the engine's model at its answer: kinks the probes and the
// coefficients miss end with 7; linear rows with large terms or a hidden rounding within the
// precision keep their answers. Optima by hand.
#include <cmath>
#include <vector>

#include "engine_fixture.h"

namespace simplex_test {
namespace {

// min f over x + y >= 9, x, y >= 0, with f evaluated by `objective`; no structure from the host,
// so the coefficients are taken by differences from 0.
fakehost::Problem OverRow(double (*objective)(double, double)) {
  fakehost::Problem p =
      fakehost::MakeProblem({{1, 1}}, {9}, {kInf}, {0, 0}, {kInf, kInf}, {1, 2}, false);
  p.start = {1, 1};
  p.evaluator = [objective](const double* x, double* f) {
    f[0] = x[0] + x[1];
    f[1] = objective(x[0], x[1]);
    return true;
  };
  return p;
}

// max(x, 2y) has the slopes 1 and 2 of x + 2y where they are read (x alone, y alone from 0), and
// its value at the vertex (9, 0) of that linear model; its least value is 6 at (6, 3).
TEST_F(SimplexEngineTest, AKinkOffTheProbesAtTheAnswerIsNotLinear) {
  host().problem = OverRow([](double x, double y) { return std::max(x, 2 * y); });
  EXPECT_EQ(Run().status, 7);
}

// The same linear model itself: the vertex (9, 0) at 9 stands.
TEST_F(SimplexEngineTest, ALinearModelByDifferencesKeepsItsAnswer) {
  host().problem = OverRow([](double x, double y) { return x + 2 * y; });
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.point, (std::vector<double>{9, 0}));
  EXPECT_EQ(ObjectiveAt(r.point), 9);
}

// 1e12 (0.1x + 0.2y - 0.3) = 0, min x + y: y = 1.5 - 0.5x, least at (0, 1.5). The row's value is
// rounding beside terms of 3e11, which the precision relative to the value would not allow.
TEST_F(SimplexEngineTest, ARowOfLargeTermsFollowsToTheirRounding) {
  for (bool structure : {true, false}) {
    host().problem = fakehost::MakeProblem({{1e11, 2e11}}, {0}, {0}, {0, 0}, {kInf, kInf}, {1, 1}, false);
    host().problem.rowConstant = {-3e11};
    host().offerStructure = structure;
    auto r = Run();
    ASSERT_EQ(r.status, 0) << structure;
    EXPECT_NEAR(r.point[0], 0, 1e-12);
    EXPECT_NEAR(r.point[1], 1.5, 1e-12);
  }
}

// (1e11 + x) - 1e11 >= 0.7, min x: the values are held to 2^-16 near 1e11, so at x = 0.7 the row
// is 0.69999694824..., 3.05e-6 short. Within a precision of 1e-5 that is the answer; with 1e-6 the
// values do not follow the model x to the precision, and the engine says so (7), not that no point
// meets the row.
TEST_F(SimplexEngineTest, AHiddenRoundingIsWithinThePrecisionOrNotLinear) {
  for (double precision : {1e-5, 1e-6, 1e-8}) {
    host().problem = fakehost::MakeProblem({{1}}, {0.7}, {kInf}, {0}, {kInf}, {1}, false);
    host().problem.evaluator = [](const double* x, double* f) {
      const double big = 1e11;
      f[0] = (big + x[0]) - big;
      f[1] = x[0];
      return true;
    };
    host().doubleOptions[0] = precision;
    auto r = Run();
    if (precision == 1e-5) {
      ASSERT_EQ(r.status, 0);
      EXPECT_NEAR(r.point[0], 0.7, 1e-12);
    } else {
      EXPECT_EQ(r.status, 7) << precision;
    }
  }
}

}  // namespace
}  // namespace simplex_test
