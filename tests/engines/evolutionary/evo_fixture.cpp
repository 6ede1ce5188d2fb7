// The evolutionary engine's test fixture against the fake engine host.
#include "engines/evolutionary/evo_fixture.h"

#include <unistd.h>

#include <string>

#include "win32/api.h"
#include "win32/testing.h"

namespace evotest {

namespace {

HMODULE g_fakeModule = nullptr;

HMODULE GroupModule() {
  static HMODULE module = [] {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    path = path.substr(0, path.find_last_of('/') + 1) + "evo_group_host.so";
    return LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
  }();
  return module;
}

}  // namespace

fakehost::EngineEntries Entries() { return {EvLoad, EvSetup, EvSolve, EvFinish, EvFree}; }

fakehost::State& HostWith(int n, int m, ModelFn model, std::vector<double> lower, std::vector<double> upper,
                          std::vector<double> rowLower, std::vector<double> rowUpper, std::vector<double> start,
                          bool maximise, const Options& options) {
  fakehost::State& host = fakehost::FreshHost();
  if (!g_fakeModule) g_fakeModule = EngineCallbackModule();
  SetEngineCallbackModule(g_fakeModule);
  const int tick = options.millisecondsPerEvaluation;
  host.problem = fakehost::MakeNonlinearProblem(
      n, m,
      [model, tick](const double* x, double* f) {
        model(x, f);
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
  HMODULE module = GroupModule();
  ASSERT_NE(module, nullptr);
  using Configure = void (*)(HMODULE, const int32_t*, int, const int32_t*, int);
  auto configure = reinterpret_cast<Configure>(GetProcAddress(module, "EvoGroupHostConfigure"));
  ASSERT_NE(configure, nullptr);
  std::vector<int32_t> s(starts.begin(), starts.end()), mm(members.begin(), members.end());
  configure(g_fakeModule, s.data(), static_cast<int>(s.size()), mm.data(), static_cast<int>(mm.size()));
  host.intInfo[3] = static_cast<int>(starts.size()) - 1;
  host.intInfo[4] = static_cast<int>(members.size());
  SetEngineCallbackModule(module);
}

fakehost::RunResult RunEvo() { return fakehost::RunEngine(Entries()); }

void EvoTest::SetUp() { win32::UseDrivenClock(0); }

void EvoTest::TearDown() {
  if (g_fakeModule) SetEngineCallbackModule(g_fakeModule);
  win32::UseRealClock();
}

}  // namespace evotest
