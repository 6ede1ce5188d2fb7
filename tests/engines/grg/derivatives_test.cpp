// The GRG engine's derivative modes that need the interpreter, with a fake Jacobian callback in
// the host: analytic entries, entries checked against differences, and the fallback to
// differences when the analytic Jacobian fails; also linear-variable recognition.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/grg/grg_fixture.h"

namespace grgtest {
namespace {

double Sq(double v) { return v * v; }

// HS071 with its exact gradients.
Smooth Hs071WithGradients() {
  Smooth s = HockSchittkowski()[24];
  EXPECT_EQ(s.name, "HS071");
  s.objectiveGradient = [](const double* x, double* g) {
    g[0] = x[3] * (2 * x[0] + x[1] + x[2]);
    g[1] = x[0] * x[3];
    g[2] = x[0] * x[3] + 1;
    g[3] = x[0] * (x[0] + x[1] + x[2]);
  };
  s.rows[0].gradient = [](const double* x, double* g) {
    g[0] = x[1] * x[2] * x[3];
    g[1] = x[0] * x[2] * x[3];
    g[2] = x[0] * x[1] * x[3];
    g[3] = x[0] * x[1] * x[2];
  };
  s.rows[1].gradient = [](const double* x, double* g) {
    for (int j = 0; j < 4; ++j) g[j] = 2 * x[j];
  };
  return s;
}

struct ModeCase {
  const char* name;
  int features;
  bool jacobianUsed;
};

class AnalyticModes : public testing::TestWithParam<ModeCase> {};

TEST_P(AnalyticModes, SolveHs071WithTheFakeJacobian) {
  Smooth s = Hs071WithGradients();
  fakehost::State* host = nullptr;
  auto r = Solve(s, GetParam().features, true, &host);
  EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
  EXPECT_NEAR(s.objective(r.point.data()), s.optimum, 1e-3 * s.optimum);
  EXPECT_LE(WorstViolation(s, r.point), 1e-6);
  EXPECT_EQ(host->jacobianEvaluations > 0, GetParam().jacobianUsed);
  for (int flags : host->jacobianFlags) EXPECT_EQ(flags, 1280);
  EXPECT_EQ(host->jacobianRefusals, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, AnalyticModes,
                         testing::Values(ModeCase{"analytic", kAnalytic, true},
                                         ModeCase{"checkedForward", kChecked, true},
                                         ModeCase{"checkedCentral", kChecked | kCentral, true},
                                         ModeCase{"fallbackForward", kFallback, true},
                                         ModeCase{"fallbackCentral", kFallback | kCentral, true}),
                         [](const testing::TestParamInfo<ModeCase>& i) { return i.param.name; });

TEST(GrgAnalytic, AnalyticModeSpendsNoEvaluationsOnDifferences) {
  Smooth s = Hs071WithGradients();
  fakehost::State* analytic = nullptr;
  Solve(s, kAnalytic, true, &analytic);
  const int analyticEvaluations = analytic->evaluations;
  fakehost::State* forward = nullptr;
  Solve(s, 0, false, &forward);
  EXPECT_LT(analyticEvaluations, forward->evaluations);
}

TEST(GrgAnalytic, NoJacobianFromTheHostIsStatusTwentyOne) {
  // Without an interpreter model the host refuses ordinal 46.
  auto r = Solve(Hs071WithGradients(), kAnalytic, false);
  EXPECT_EQ(r.status, 21);
}

TEST(GrgAnalytic, FallbackModesUseDifferencesWhenTheJacobianFails) {
  Smooth s = Hs071WithGradients();
  for (int features : {kFallback, kFallback | kCentral}) {
    auto r = Solve(s, features, false);
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << r.status;
    EXPECT_NEAR(s.objective(r.point.data()), s.optimum, 1e-3 * s.optimum);
  }
}

TEST(GrgAnalytic, CheckedModeRefusesAWrongEntryAndKeepsTheDifference) {
  // A Jacobian whose objective derivative in x1 is off by a factor 2: the check refuses it and
  // the solve still reaches the optimum from the differences.
  Smooth s("Bowl", 2, {0, 0}, {}, {}, [](const double* x) { return Sq(x[0] - 1) + Sq(x[1] - 2); }, {}, 0);
  s.objectiveGradient = [](const double* x, double* g) {
    g[0] = 4 * (x[0] - 1);
    g[1] = 2 * (x[1] - 2);
  };
  fakehost::State* host = nullptr;
  auto r = Solve(s, kChecked, true, &host);
  EXPECT_GT(host->jacobianRefusals, 0);
  EXPECT_NEAR(r.point[0], 1, 1e-3);
  EXPECT_NEAR(r.point[1], 2, 1e-3);
}

// The check compares in the user's terms, also when the engine scales the problem. Here the
// variable's scale is 1000 and the row's 1: the forward difference (step 2e-3 in x) is off by
// 2e-5 from the exact derivative 0 at the start, within the check's 1e-4 of (value + 1); in the
// scaled terms both are 1000 times larger and the same entry would be refused.
TEST(GrgAnalytic, CheckedModeComparesUnscaledEntriesWhenScaling) {
  Smooth s("Scaled", 1, {1000}, {}, {}, [](const double* x) { return 0.01 * Sq(x[0] - 1000) + 1; }, {}, 1);
  s.objectiveGradient = [](const double* x, double* g) { g[0] = 0.02 * (x[0] - 1000); };
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s, true);
  h.features = kChecked;
  h.intInfo[13] = 1;  // automatic scaling
  auto r = fakehost::RunEngine(GrgEntries());
  EXPECT_EQ(h.jacobianRefusals, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_NEAR(r.point[0], 1000, 1e-6);
}

TEST(GrgLinearVariables, RecognisedLinearVariablesSolveAndPassTheCheck) {
  // min (x - 2)^2 + 3y + z s.t. y + z >= 1, y, z >= 0: y, z enter linearly; optimum (2, 0, 1).
  Smooth s("Mixed", 3, {0, 1, 1}, {-kInf, 0, 0}, {kInf, kInf, kInf},
           [](const double* x) { return Sq(x[0] - 2) + 3 * x[1] + x[2]; },
           {Row([](const double* x) { return x[1] + x[2]; }, 1, kInf)}, 1);
  auto r = Solve(s, kRecognizeLinear);
  EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
  EXPECT_NEAR(r.objective, 1, 1e-5);
}

}  // namespace
}  // namespace grgtest
