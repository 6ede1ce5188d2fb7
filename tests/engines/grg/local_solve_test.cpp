// The GRG engine as the local solver behind ordinal 49: set up once with flags 0x41, solved
// many times from the caller's points and bounds, the warm-start array freed by the host, and
// at the end of the problem a finish that only frees.
#include <gtest/gtest.h>

#include <cmath>

#include "engines/grg/grg_fixture.h"

namespace grgtest {
namespace {

using LocalSolveFn = int32_t (*)(SolveContext*, void*, int32_t, int32_t, int32_t, double, double, double*, double*,
                                 double*, double*);

LocalSolveFn HostLocalSolve() {
  EngineCallbacks table{};
  EXPECT_TRUE(BindEngineCallbacks(table));
  return table.localSolve;
}

TEST(GrgLocalSolve, RepeatedCallsShareOneSetupAndFreeTheirWarmStarts) {
  Smooth s = HockSchittkowski()[24];  // HS071
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  h.localEngine = {GrgSetup, GrgSolve, GrgFinish};
  LocalSolveFn solve = HostLocalSolve();
  ASSERT_NE(solve, nullptr);
  const std::vector<std::vector<double>> starts = {{1, 5, 5, 1}, {2, 2, 2, 2}, {1.5, 4, 4, 1.5}};
  for (const auto& start : starts) {
    std::vector<double> x = start, lower = s.lower, upper = s.upper;
    double objective = 0;
    int status = solve(fakehost::HostContext(), nullptr, 0, 0, 0, 1e-8, 1e-5, &objective, x.data(), lower.data(),
                       upper.data());
    EXPECT_TRUE(status == 0 || status == 1 || status == 2) << status;
    EXPECT_NEAR(objective, s.objective(x.data()), 1e-6);
    EXPECT_NEAR(objective, s.optimum, 1e-3 * s.optimum);
  }
  EXPECT_EQ(h.local.setups, 1);
  EXPECT_EQ(h.local.calls, 3);
  EXPECT_EQ(h.allocations, h.local.warmStartsFreed);
  EXPECT_EQ(h.allocations, h.frees);
  const int evaluations = h.evaluations, progressCalls = h.progressCalls;
  EXPECT_EQ(fakehost::EndProblem(), 1);
  EXPECT_EQ(h.local.finishes, 1);
  // The local run's finish neither evaluates, nor reports, nor calls progress.
  EXPECT_EQ(h.evaluations, evaluations);
  EXPECT_EQ(h.progressCalls, progressCalls);
  EXPECT_TRUE(h.reports.empty());
}

TEST(GrgLocalSolve, CallerBoundsReplaceTheModelsBounds) {
  // min (x - 3)^2 with the caller's box [0, 1]: x = 1.
  Smooth s("Shift", 1, {0}, {-10}, {10}, [](const double* x) { return (x[0] - 3) * (x[0] - 3); }, {}, 0);
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  h.localEngine = {GrgSetup, GrgSolve, GrgFinish};
  std::vector<double> x = {0.5}, lower = {0}, upper = {1};
  double objective = 0;
  int status = HostLocalSolve()(fakehost::HostContext(), nullptr, 0, 0, 0, 1e-8, 1e-5, &objective, x.data(),
                                lower.data(), upper.data());
  EXPECT_TRUE(status == 0 || status == 1) << status;
  EXPECT_NEAR(x[0], 1, 1e-8);
  EXPECT_NEAR(objective, 4, 1e-8);
  EXPECT_EQ(fakehost::EndProblem(), 1);  // finishes (frees) the local run
}

TEST(GrgWarmStart, PlainRunWithStrategyFlagLeavesTheFinalPointForTheCaller) {
  // min x over [3, 20]: the Kuhn-Tucker conditions hold at the bound (status 0).
  Smooth s("Bound", 1, {0}, {3}, {20}, [](const double* x) { return x[0]; }, {}, 3);
  fakehost::State& h = fakehost::FreshHost();
  h.problem = ToProblem(s);
  EngineSlot slot{};
  slot.context = fakehost::HostContext();
  ASSERT_EQ(GrgLoad(&slot), 1);
  EngineRunRecord run{};
  run.context = fakehost::HostContext();
  run.flags = kRunSolvesMoreThanOnce;
  ASSERT_EQ(GrgSetup(&run), 1);
  std::vector<double> start = {0, 10};  // entries 1..n
  run.snapshot = start.data();
  EXPECT_EQ(GrgSolve(&run), 1);
  EXPECT_EQ(run.status, 0);
  ASSERT_NE(run.snapshot, nullptr);
  ASSERT_NE(run.snapshot, start.data());
  EXPECT_NEAR(static_cast<double*>(run.snapshot)[1], 3, 1e-6);
  EngineCallbacks table{};
  BindEngineCallbacks(table);
  table.free(run.context, run.snapshot);
  run.snapshot = nullptr;
  EXPECT_EQ(GrgFinish(&run), 1);
  EXPECT_EQ(GrgFree(&slot), 1);
}

}  // namespace
}  // namespace grgtest
