// The GRG line search seen through the points the host evaluates: quadratic estimates of the
// basic variables change the iterates on a curved model, and a trial that carries a basic
// variable through its bound is brought back onto it by one Newton run that also solves for the
// step, never accepted outside the bound.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/grg/grg_fixture.h"

namespace grgtest {
namespace {

// Runs the problem and records every point the host evaluated.
std::vector<std::vector<double>> RecordedPoints(const Smooth& s, int features, fakehost::RunResult* result = nullptr) {
  std::vector<std::vector<double>> points;
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  h.features = features;
  auto inner = h.problem.evaluator;
  const int n = s.n;
  h.problem.evaluator = [&points, inner, n](const double* x, double* f) {
    points.emplace_back(x, x + n);
    return inner(x, f);
  };
  auto r = fakehost::RunEngine(GrgEntries());
  if (result) *result = r;
  return points;
}

TEST(GrgEstimates, QuadraticEstimatesChangeTheIteratesOnACurvedModel) {
  for (const char* name : {"HS007", "HS040", "HS071"}) {
    const Smooth* s = &HockSchittkowskiProblem(name);
    fakehost::RunResult tangent, quadratic;
    const auto tangentPoints = RecordedPoints(*s, 0, &tangent);
    const auto quadraticPoints = RecordedPoints(*s, kEstimates, &quadratic);
    EXPECT_NE(tangentPoints, quadraticPoints) << name;
    for (const auto* r : {&tangent, &quadratic}) {
      EXPECT_TRUE(r->status == 0 || r->status == 1) << name << " status " << r->status;
      EXPECT_NEAR(s->objective(r->point.data()), s->optimum, 1e-4 * std::max(1.0, std::fabs(s->optimum))) << name;
    }
  }
}

// min -x1 on the parabola x2 = x1^2 with x2 <= 1, from x1 = 0.3: x2 is the basic variable and the
// doubling steps carry it through its bound (x1 = 1.1 at the fifth trial). The optimum is (1, 1).
Smooth Parabola() {
  return Smooth("Parabola", 2, {0.3, 0.09}, {-kInf, -kInf}, {kInf, 1}, [](const double* x) { return -x[0]; },
                {Row([](const double* x) { return x[1] - x[0] * x[0]; }, 0, 0)}, -1);
}

TEST(GrgLineSearch, ACrossingBasicVariableLandsOnItsBoundInOneNewtonRun) {
  for (const int features : {0, kEstimates}) {
    const Smooth s = Parabola();
    fakehost::RunResult r;
    const auto points = RecordedPoints(s, features, &r);
    EXPECT_EQ(r.status, 0) << features;
    EXPECT_NEAR(r.point[0], 1, 1e-6);
    EXPECT_NEAR(r.point[1], 1, 1e-9);
    // The first trial beyond the bound, then the one Newton run that solves for the step at which
    // x2 meets it: x2 on the bound at every point, the parabola's residual falling to zero; the
    // evaluation after it is the new Jacobian's base point, the same point again.
    size_t crossing = 0;
    while (crossing < points.size() && points[crossing][1] <= 1 + 1e-6) ++crossing;
    ASSERT_LT(crossing, points.size()) << "no trial crossed the bound";
    size_t last = crossing + 1;
    while (last + 1 < points.size() && points[last + 1] != points[last]) ++last;
    ASSERT_LT(last + 1, points.size());
    EXPECT_LE(last - crossing, 10u) << features;  // the Newton limit
    auto residual = [&](size_t k) { return std::fabs(points[k][1] - points[k][0] * points[k][0]); };
    for (size_t k = crossing + 1; k <= last; ++k) {
      EXPECT_EQ(points[k][1], 1) << features << " point " << k;
      if (k > crossing + 1) {
        EXPECT_LT(residual(k), residual(k - 1)) << features << " point " << k;
      }
    }
    EXPECT_LE(residual(last), 1e-8) << features;
  }
}

}  // namespace
}  // namespace grgtest
