// The Hock-Schittkowski problems through the GRG engine: each must reach its published optimum
// with an optimal status and a feasible point, by forward and by central differences.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/grg/grg_fixture.h"

namespace grgtest {
namespace {

// Default options stop at a looser convergence; the tuned ones (convergence 1e-10, central
// differences, precision 1e-8) must meet the benchmark's criterion of 1e-5 relative.
struct Case {
  const Smooth* problem;
  int features;
  bool tuned;
};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.problem->name + (info.param.tuned ? "_tuned" : info.param.features & kCentral ? "_central" : "_forward");
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Smooth& s : HockSchittkowskiWithConvexQuadratics()) {
    cases.push_back({&s, 0, false});
    cases.push_back({&s, kCentral, false});
    cases.push_back({&s, kCentral, true});
  }
  return cases;
}

class HockSchittkowskiTest : public testing::TestWithParam<Case> {};

TEST_P(HockSchittkowskiTest, ReachesThePublishedOptimum) {
  const Smooth& s = *GetParam().problem;
  fakehost::State& host = fakehost::FreshHost();
  host.problem = ToProblem(s);
  host.features = GetParam().features;
  if (GetParam().tuned) {
    host.doubleOptions[kConvergence] = 1e-10;
    host.doubleOptions[kPrecision] = 1e-8;
  }
  auto r = fakehost::RunEngine(GrgEntries());
  ASSERT_EQ(r.setupResult, 1);
  EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << "status " << r.status;
  ASSERT_EQ(static_cast<int>(r.point.size()), s.n);
  const double f = s.objective(r.point.data());
  const double target = std::fabs(f - s.localOptimum) < std::fabs(f - s.optimum) ? s.localOptimum : s.optimum;
  EXPECT_NEAR(f, target, (GetParam().tuned ? 1e-5 : 1e-3) * std::max(1.0, std::fabs(target)))
      << "evaluations " << host.evaluations;
  EXPECT_LE(WorstViolation(s, r.point), 1e-6);
  EXPECT_NEAR(r.objective, s.maximise ? -f : f, 1e-6 * std::max(1.0, std::fabs(f)));
}

INSTANTIATE_TEST_SUITE_P(Problems, HockSchittkowskiTest, testing::ValuesIn(Cases()), CaseName);

TEST(HockSchittkowskiData, CodedOptimaMatchTheDataFile) {
  for (const Smooth& s : HockSchittkowskiWithConvexQuadratics()) {
    const double published = PublishedOptimum(s.name);
    if (std::isnan(published)) continue;  // coded from the literature only
    EXPECT_NEAR(s.optimum, published, 1e-9 * std::max(1.0, std::fabs(published))) << s.name;
  }
}

}  // namespace
}  // namespace grgtest

namespace grgtest {
namespace {

// The convex quadratic programs among the problems: every stationary point is the optimum, so
// an optimal status anywhere else is a wrong answer, whatever the settings. Tight settings once
// stopped HS076 at (0.5, 1.5, 0, 1), f = -4.125, with status 0: its superbasic variables were
// stationary there, and the direction search ended before the active row's slack, whose
// multiplier had the wrong sign, could join.
const char* const kConvexQuadratics[] = {"HS021", "HS028", "HS035", "HS048", "HS051",
                                         "HS052", "HS053", "HS076", "HS224"};

fakehost::RunResult RunWith(const Smooth& s, bool tuned, int features = 0) {
  fakehost::State& host = fakehost::FreshHost();
  host.problem = ToProblem(s);
  host.features = features | (tuned ? kCentral : 0);
  if (tuned) {
    host.doubleOptions[kConvergence] = 1e-10;
    host.doubleOptions[kPrecision] = 1e-8;
  }
  return fakehost::RunEngine(GrgEntries());
}

TEST(ConvexQuadratics, EndAtTheOptimumWithDefaultAndTightSettings) {
  for (const char* name : kConvexQuadratics) {
    const Smooth& s = HockSchittkowskiProblem(name);
    for (const bool tuned : {false, true})
      for (const int features : {0, kEstimates}) {
        const auto r = RunWith(s, tuned, features);
        ASSERT_EQ(static_cast<int>(r.point.size()), s.n);
        const double f = s.objective(r.point.data());
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << name << " status " << r.status;
        EXPECT_NEAR(f, s.optimum, 1e-5 * std::max(1.0, std::fabs(s.optimum)))
            << name << (tuned ? " tuned" : " default") << " features " << features << " status " << r.status;
        EXPECT_LE(WorstViolation(s, r.point), 1e-6) << name;
      }
  }
}

}  // namespace
}  // namespace grgtest
