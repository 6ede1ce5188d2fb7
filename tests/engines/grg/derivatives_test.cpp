// The GRG engine's derivative modes that need the interpreter, with a fake Jacobian callback in
// the host: analytic entries, entries checked against differences, and the fallback to
// differences when the analytic Jacobian fails; also linear-variable recognition.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/grg/grg_fixture.h"

namespace grgtest {
namespace {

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

// Models whose values are many times their derivatives: a step of stp (|x| + 1) from 0 or 5 changes
// a row of 1E11 or an objective of 2.2E12 by less than its rounding (an ulp of 2E11 is 3E-5), so
// the difference reads 0 though the derivative is 1 or 2. Taken again over a longer step it finds
// the derivative, and the run goes to the optimum rather than ending at its start.
struct LargeValueCase {
  const char* name;
  int features;
  bool scaling;
};

const LargeValueCase kLargeValueCases[] = {{"forward", 0, false},
                                           {"central", kCentral, false},
                                           {"forward, linear variables recognised", kRecognizeLinear, false},
                                           {"forward, scaled", 0, true},
                                           {"central, scaled", kCentral, true}};

fakehost::RunResult SolveLarge(const Smooth& s, const LargeValueCase& c, fakehost::State** host = nullptr) {
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  h.features = c.features;
  if (c.scaling) h.intInfo[13] = 1;
  if (host) *host = &h;
  return fakehost::RunEngine(GrgEntries());
}

// min x1 + 2 x2 with x1 + x2 = 1E11, x >= 0, from (0, 1E11): the optimum 1E11 at (1E11, 0). (Scaled,
// x1 keeps the scale 1 of its start beside x2's 2^36: its derivatives are found, but the search
// along them is another matter, left out here.)
TEST(GrgDifferenceStep, AnEqualityOf1E11ReachesItsOptimum) {
  const Smooth s("Equality", 2, {0, 1e11}, {0, 0}, {kInf, kInf}, [](const double* x) { return x[0] + 2 * x[1]; },
                 {Row([](const double* x) { return x[0] + x[1]; }, 1e11, 1e11)}, 1e11);
  for (const auto& c : kLargeValueCases) {
    if (c.scaling) continue;
    SCOPED_TRACE(c.name);
    auto r = SolveLarge(s, c);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
    EXPECT_NEAR(r.point[0], 1e11, 1e11 * 1e-9);
    EXPECT_NEAR(r.point[1], 0, 1e11 * 1e-9);
    EXPECT_NEAR(s.objective(r.point.data()), 1e11, 1e11 * 1e-9);
  }
}

// min 2.2E12 + x on [0, 10] from 5: the optimum at 0.
TEST(GrgDifferenceStep, ALargeConstantDoesNotHideTheVariable) {
  const Smooth s("Constant", 1, {5}, {0}, {10}, [](const double* x) { return 2.2e12 + x[0]; }, {}, 2.2e12);
  for (const auto& c : kLargeValueCases) {
    SCOPED_TRACE(c.name);
    auto r = SolveLarge(s, c);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
    EXPECT_NEAR(r.point[0], 0, 1e-6);
  }
}

// A variable the model does not use, beside a value of 2.2E12, still reads 0: it stays at its
// start, and its difference is taken over a longer step once in the run (twice, one each way, for
// central differences); the unchanged value there stands for the later Jacobians.
TEST(GrgDifferenceStep, AZeroDerivativeBesideALargeValueTakesOneLongerStep) {
  for (const int features : {0, kCentral}) {
    Smooth s("Unused", 2, {5, 5}, {0, 0}, {10, 10}, [](const double* x) { return 2.2e12 + x[0]; }, {}, 2.2e12);
    fakehost::State* host = nullptr;
    auto r = SolveLarge(s, {"", features, false}, &host);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
    EXPECT_NEAR(r.point[0], 0, 1e-6);
    EXPECT_EQ(r.point[1], 5);
    // The unused variable is moved only by its differences: by the first step, 1E-6 x 6 each way
    // at most, or by a longer one.
    int first = 0, longer = 0;
    for (const auto& p : host->evaluatedPoints) {
      const double moved = std::fabs(p[1] - 5);
      if (moved == 0) continue;
      (moved <= 6e-6 * (1 + 1e-9) ? first : longer) += 1;
    }
    EXPECT_GT(first, features == kCentral ? 2 : 1) << "more than one Jacobian, features " << features;
    EXPECT_EQ(longer, features == kCentral ? 2 : 1) << "features " << features;
  }
}

}  // namespace
}  // namespace grgtest
