// Loading the fake host module and running an engine through it.
#include "engines/host/fake_host_client.h"

#include <unistd.h>

#include <stdexcept>

namespace fakehost {

namespace {

// Loads the fake host module that lies beside the running executable and drives an engine's entry
// points through it. The module is loaded once, on first use, and registered as the callback
// module, so engine and tests share one state object whose address doubles as the solve context. A
// test takes a fresh state, fills in its problem, then runs the engine, which calls load, setup,
// solve, finish and free in that order.
std::wstring ModulePath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  path = path.substr(0, path.find_last_of('/') + 1) + "ambrel_fake_engine_host.so";
  return std::wstring(path.begin(), path.end());
}

HMODULE& HostModule() {
  static HMODULE module = nullptr;
  return module;
}

// The initialiser runs once; if it throws, the static stays unset and the next call tries again.
State* LoadedState() {
  static State* state = [] {
    HMODULE module = LoadLibraryW(ModulePath().c_str());
    HostModule() = module;
    if (!module) throw std::runtime_error("the fake engine host module does not load");
    SetEngineCallbackModule(module);
    auto get = reinterpret_cast<State* (*)()>(GetProcAddress(module, "FakeEngineHostState"));
    if (!get) throw std::runtime_error("the fake engine host has no state export");
    return get();
  }();
  return state;
}

}  // namespace

int EndProblem() {
  // Loading first fills HostModule, which the lookup below reads.
  LoadedState();
  auto end = reinterpret_cast<int32_t (*)(SolveContext*)>(GetProcAddress(HostModule(), MAKEINTRESOURCEA(12)));
  return end ? end(HostContext()) : 0;
}

State& FreshHost() {
  State* s = LoadedState();
  // The kept local run and its finish function live in the state, so they must be used before
  // Reset.
  EndProblem();
  s->Reset();
  return *s;
}

State& CurrentHost() { return *LoadedState(); }

SolveContext* HostContext() { return reinterpret_cast<SolveContext*>(LoadedState()); }

RunResult RunEngine(const EngineEntries& engine, int runFlags, bool wantReducedCosts, bool wantDuals) {
  RunResult r;
  State& s = *LoadedState();
  EngineSlot slot{};
  slot.context = HostContext();
  r.loaded = engine.load(&slot);
  r.slot = slot;
  if (slot.info) {
    r.infoName = slot.info->name ? slot.info->name : "";
    r.infoVersion = slot.info->version ? slot.info->version : "";
  }
  // A failed load ends here: the other entry points are not called and their results stay 0.
  if (!r.loaded) return r;
  EngineRunRecord run{};
  run.context = HostContext();
  run.flags = runFlags;
  run.info = slot.info;
  const int n = s.problem.n;
  r.reducedCosts.assign(n, 0.0);
  r.duals.assign(s.problem.m, 0.0);
  r.setupResult = engine.setup(&run);
  r.setupStatus = run.status;
  // Keeps the setup status as the final one when setup fails and solve is skipped.
  r.status = run.status;
  if (r.setupResult) {
    // The arrays are offered only after setup; an array not asked for stays null in the record.
    if (wantReducedCosts) run.reducedCosts = r.reducedCosts.data();
    if (wantDuals) run.duals = r.duals.data();
    r.solveResult = engine.solve(&run);
    r.status = run.status;
    r.objective = run.objective;
    // Copied out while the engine's point still exists, before finish and free.
    if (run.point) r.point.assign(run.point, run.point + run.variables);
  }
  // Finish and free follow a failed setup too.
  r.finishResult = engine.finish(&run);
  r.freed = engine.free(&slot);
  return r;
}

Problem MakeProblem(std::vector<std::vector<double>> a, std::vector<double> rowLower, std::vector<double> rowUpper,
                    std::vector<double> lower, std::vector<double> upper, std::vector<double> c, bool maximise) {
  Problem p;
  // The sizes come from c and a, so c needs an entry for every variable, zeros included.
  p.n = static_cast<int>(c.size());
  p.m = static_cast<int>(a.size());
  p.a = std::move(a);
  p.rowLower = std::move(rowLower);
  p.rowUpper = std::move(rowUpper);
  p.lower = std::move(lower);
  p.upper = std::move(upper);
  p.c = std::move(c);
  p.maximise = maximise;
  return p;
}

Problem MakeNonlinearProblem(int n, int m, std::function<bool(const double*, double*)> evaluate,
                             std::vector<double> lower, std::vector<double> upper, std::vector<double> rowLower,
                             std::vector<double> rowUpper, std::vector<double> start, bool maximise) {
  Problem p;
  p.n = n;
  p.m = m;
  p.evaluator = std::move(evaluate);
  p.lower = lower.empty() ? std::vector<double>(n, -kEngineInfinity) : std::move(lower);
  p.upper = upper.empty() ? std::vector<double>(n, kEngineInfinity) : std::move(upper);
  // Row bounds get no default, so both vectors need m entries.
  p.rowLower = std::move(rowLower);
  p.rowUpper = std::move(rowUpper);
  p.start = start.empty() ? std::vector<double>(n, 0.0) : std::move(start);
  p.maximise = maximise;
  return p;
}

}  // namespace fakehost
