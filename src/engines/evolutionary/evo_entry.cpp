// The evolutionary engine's entry points: Load fills the information record and the slot, Setup
// builds the engine record from the callbacks, Solve runs the search, Finish hands the final
// point and the population report to the host, Free releases the information record.
#include <exception>
#include <memory>
#include <new>

#include "engineapi/builtin_engine.h"
#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_population.h"
#include "engines/evolutionary/evo_run.h"
#include "engines/evolutionary/evo_state.h"
#include "engines/evolutionary/evo_status.h"
#include "engines/evolutionary/evolutionary_engine.h"

using namespace evo;

namespace {

constexpr int kMaxVariables = 200, kMaxConstraints = 101, kThirdLimit = 400, kMaxIntegers = 200;
constexpr int32_t kFeatureWord = 0x73C0, kCapabilityWord = 0x2210011;
constexpr int32_t kSuspend = 0x80, kResume = 0x100;

EvState* EngineOf(EngineRunRecord* run) { return static_cast<EvState*>(run->work); }

// Runs one entry's steps; a failed allocation is status 11, anything else escaping is 13.
template <typename Step>
int Guarded(Step step) {
  return GuardedEngineStep(step, kOutOfMemory, kBadStructure);
}

bool SolveSucceeded(int status) {
  return status == kOk || status == kConverged || status == kNoImprovement || status == 4 || status == kInfeasible;
}

}  // namespace

int EvLoad(void* record) {
  return LoadBuiltinEngine(record, {"Tembrow", kMaxVariables, kMaxConstraints, kThirdLimit, kMaxIntegers, kFeatureWord,
                                    kCapabilityWord, EvParameterTable()});
}

int EvFree(void* record) { return FreeBuiltinEngine(record); }

int EvSetup(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  if (!run) return 0;
  run->work = nullptr;
  const int status = Guarded([&] {
    auto engine = std::make_unique<EvState>();
    engine->context = run->context;
    engine->runFlags = run->flags;
    run->work = engine.get();
    EvState& s = *engine.release();
    if (!BindEngineCallbacks(s.host)) return static_cast<int>(kTooLarge);
    return EvSetupProblem(*run, s);
  });
  run->status = status;
  return status == kConverged ? 1 : 0;
}

int EvSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  if (!run) return 0;
  run->snapshot = nullptr;
  run->releaseSnapshot = nullptr;
  EvState* e = EngineOf(run);
  const int status = !e || !e->arraysReady ? static_cast<int>(kBadStructure) : Guarded([&] {
    EvState& s = *e;
    if (EvBoundsCross(s)) return static_cast<int>(kInfeasible);
    // A start whose functions cannot be computed (an error value in the objective or a row) is a
    // start the fitness rejects: the run goes on unscaled (the factors stay 1) and fills its
    // population between the bounds, and ends with 9 only when no point there can be computed.
    EvApplyScaling(s);
    int code = EvRun(s);
    EvUndoScaling(s);
    // In the user's units: multiplied back by the objective row's scale factor.
    run->objective = s.bestObjective * s.rowScale[s.m];
    return code == kOk ? static_cast<int>(kConverged) : code;
  });
  if (e) e->finalStatus = status;
  run->status = status;
  return SolveSucceeded(status) ? 1 : 0;
}

int EvFinish(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  if (!run) return 1;
  std::unique_ptr<EvState> owner(EngineOf(run));
  run->work = nullptr;
  if (!owner) return 1;
  EvState& s = *owner;
  try {
    if (s.arraysReady && s.host.progress) {
      s.host.progress(s.context, kSuspend, 0, 0);
      EvPopulationReport(s, run->status);
      if (s.host.evalFunctions) {
        std::vector<double> f(s.m + 2, 0.0);
        s.host.evalFunctions(s.context, s.best.data(), f.data());
      }
      s.host.progress(s.context, kResume, 0, 0);
    }
  } catch (...) {
    // The report is lost; the engine record is freed all the same.
  }
  run->upper = run->lower = run->point = nullptr;
  return 1;
}
