// Small Netlib problems within the engine's limits, against their published optima.
#include <cmath>
#include <string>

#include "engine_fixture.h"
#include "engines/host/mps_reader.h"

namespace simplex_test {
namespace {

// Runs the engine on linear programs read from MPS files. Each case pairs a file name with an
// optimum; the file fills the host's problem, and the answer must match that optimum and also be
// feasible. A last test reads a larger problem and expects it to be refused.
struct NetlibCase {
  const char* name;
  double optimum;
};

class Netlib : public SimplexEngineTest, public ::testing::WithParamInterface<NetlibCase> {};

TEST_P(Netlib, ReachesPublishedOptimum) {
  std::string error;
  ASSERT_TRUE(fakehost::ReadMps(std::string(AMBREL_TEST_DATA) + "/netlib/" + GetParam().name + ".mps",
                                host().problem, error))
      << error;
  host().progress.iterationLimit = 1000000;
  auto r = Run();
  ASSERT_EQ(r.status, 0);
  const double optimum = GetParam().optimum;
  // The tolerance is purely relative: 7e-5 for an optimum of -70, about 2.3 for -2331389.824. An
  // optimum of 0 would demand exact equality.
  EXPECT_NEAR(r.objective, optimum, 1e-6 * std::fabs(optimum));
  // Recomputed from the point, so a right value reported with a wrong point still fails.
  EXPECT_NEAR(ObjectiveAt(r.point), optimum, 1e-6 * std::fabs(optimum));
  // The point keeps every bound and row within a small tolerance.
  const auto& p = host().problem;
  // The m row values come first and the objective last, hence m + 1.
  std::vector<double> f(p.m + 1);
  fakehost::EvaluateModel(p, r.point.data(), f.data());
  for (int j = 0; j < p.n; ++j) {
    // The slack is absolute near 0 and relative for large bounds: 1e-6 at 0, about 1e-3 at 1000.
    // An infinite bound stays infinite and passes.
    EXPECT_GE(r.point[j], p.lower[j] - 1e-6 * (1 + std::fabs(p.lower[j])));
    EXPECT_LE(r.point[j], p.upper[j] + 1e-6 * (1 + std::fabs(p.upper[j])));
  }
  for (int i = 0; i < p.m; ++i) {
    EXPECT_GE(f[i], p.rowLower[i] - 1e-6 * (1 + std::fabs(p.rowLower[i]))) << "row " << i;
    EXPECT_LE(f[i], p.rowUpper[i] + 1e-6 * (1 + std::fabs(p.rowUpper[i]))) << "row " << i;
  }
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Published, Netlib,
                         ::testing::Values(NetlibCase{"afiro", -464.7531429}, NetlibCase{"sc50a", -64.57507706},
                                           NetlibCase{"sc50b", -70}, NetlibCase{"kb2", -1749.90013},
                                           NetlibCase{"adlittle", 225494.9632}, NetlibCase{"blend", -30.81214985},
                                           NetlibCase{"share2b", -415.7322407}, NetlibCase{"sc105", -52.20206121},
                                           NetlibCase{"stocfor1", -41131.97622}, NetlibCase{"recipe", -266.616},
                                           NetlibCase{"scagr7", -2331389.824}, NetlibCase{"boeing2", -315.018728},
                                           NetlibCase{"israel", -896644.8219}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimplexEngineTest, ProblemOverTheVariableLimitIsTooLarge) {
  std::string error;
  ASSERT_TRUE(fakehost::ReadMps(std::string(AMBREL_TEST_DATA) + "/netlib/share1b.mps", host().problem, error));
  // Guards the premise, so that status 8 is tested on a problem of more than 200 variables.
  ASSERT_GT(host().problem.n, 200);
  auto r = Run();
  EXPECT_EQ(r.setupResult, 0);
  EXPECT_EQ(r.status, 8);
  EXPECT_TRUE(host().reports.empty());  // no status report for status 8
}

}  // namespace
}  // namespace simplex_test
