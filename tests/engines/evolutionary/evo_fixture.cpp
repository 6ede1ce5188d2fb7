// The evolutionary engine's test fixture against the fake engine host.
#include "engines/evolutionary/evo_fixture.h"

#include <string>

#include "engines/evolutionary/evo_run.h"
#include "engines/evolutionary/evo_structure.h"
#include "win32/api.h"
#include "win32/testing.h"

namespace evotest {

namespace {

// Null until the first HostWith call, then kept for all later tests.
HMODULE g_fakeModule = nullptr;

}  // namespace

fakehost::EngineEntries Entries() { return {EvLoad, EvSetup, EvSolve, EvFinish, EvFree}; }

fakehost::State& HostWith(int n, int m, ModelFn model, std::vector<double> lower, std::vector<double> upper,
                          std::vector<double> rowLower, std::vector<double> rowUpper, std::vector<double> start,
                          bool maximise, const Options& options) {
  fakehost::State& host = fakehost::FreshHost();
  // Looked up once and reinstalled on each call, so a callback module that a test swapped in does
  // not carry over.
  if (!g_fakeModule) g_fakeModule = EngineCallbackModule();
  SetEngineCallbackModule(g_fakeModule);
  // Copied out because the stored lambda outlives the options reference, which may be a temporary.
  const int tick = options.millisecondsPerEvaluation;
  host.problem = fakehost::MakeNonlinearProblem(
      n, m,
      [model, tick](const double* x, double* f) {
        model(x, f);
        // At the default 1 ms, 1000 evaluations move the driven clock by one second, which makes
        // time limits repeatable. A tick of 0 leaves it still.
        if (tick > 0) win32::AdvanceClock(static_cast<DWORD>(tick));
        return true;
      },
      std::move(lower), std::move(upper), std::move(rowLower), std::move(rowUpper), std::move(start), maximise);
  host.intLimits[kLimitSeed] = options.seed;
  host.intLimits[kLimitNoImprovement] = options.noImprovementSeconds;
  host.intLimits[kLimitPopulation] = options.population;
  host.features = options.features;
  return host;
}

void UseGroups(fakehost::State& host, const std::vector<int>& starts, const std::vector<int>& members) {
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_FALSE(starts.empty());
  ASSERT_EQ(starts.back(), static_cast<int>(members.size()));
  host.problem.alldifferent.clear();
  for (size_t g = 0; g + 1 < starts.size(); ++g) {
    ASSERT_LE(starts[g], starts[g + 1]);
    // Starts {0, 5, 6} give one group from members 0 to 4 and another from member 5 alone.
    host.problem.alldifferent.emplace_back(members.begin() + starts[g], members.begin() + starts[g + 1]);
  }
}

fakehost::RunResult RunEvo() { return fakehost::RunEngine(Entries()); }

// Follows a fixed order: bind the callbacks, set up, scale, prepare. It uses EXPECT because ASSERT
// needs a void function, so a failed step is recorded and the later ones still run. Tests may
// replace callbacks in the returned record.
std::unique_ptr<evo::EvState> Prepared() {
  auto s = std::make_unique<evo::EvState>();
  s->context = fakehost::HostContext();
  EXPECT_TRUE(BindEngineCallbacks(s->host));
  EngineRunRecord run{};
  run.context = s->context;
  EXPECT_EQ(evo::EvSetupProblem(run, *s), 1);
  EXPECT_TRUE(evo::EvApplyScaling(*s));
  evo::EvPrepareRun(*s);
  return s;
}

void EvoTest::SetUp() { win32::UseDrivenClock(0); }

void EvoTest::TearDown() {
  // Still null if no test has called HostWith yet.
  if (g_fakeModule) SetEngineCallbackModule(g_fakeModule);
  win32::UseRealClock();
}

}  // namespace evotest
