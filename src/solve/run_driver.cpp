// The run driver: the run record, the choice of strategy, set-up, solve and finish of one engine
// run, and the mapping of a pending stop to the result code.
#include "solve/run_driver.h"

#include <cstdlib>
#include <cstring>

#include "solve/cell_faults.h"
#include "solve/engine_callbacks.h"
#include "solve/evaluation.h"
#include "solve/point_check.h"
#include "solve/progress.h"
#include "solve/solve_context.h"

namespace {

constexpr int32_t kResultInfeasible = 5;   // "Solver could not find a feasible solution."
constexpr int32_t kResultErrorValue = 9;   // an evaluation failed

// Results whose messages say that the point kept is a solution meeting every constraint.
bool ReportsSolution(int32_t result) {
  return result == 0 || result == 1 || result == 2 || result == 14 || result == 17;
}

void* StrategyWord(RunStrategy strategy) { return reinterpret_cast<void*>(strategy); }
RunStrategy StrategyOf(const EngineRunRecord& run) { return reinterpret_cast<RunStrategy>(run.strategy); }

}  // namespace

int32_t StrategyUnavailable(EngineRunRecord* run, const wchar_t* why) {
  if (run && run->context) run->context->runNote = why;
  return 13;
}

void ReleaseRunSnapshot(EngineRunRecord& run, const void* lent) {
  if (run.snapshot && run.snapshot != lent) {
    if (run.releaseSnapshot)
      run.releaseSnapshot(run.snapshot);
    else
      FreeIfNotNull(run.snapshot);
  }
  run.snapshot = nullptr;
  run.releaseSnapshot = nullptr;
}

EngineRunRecord* NewRunRecord(const EngineEntry& entry, int32_t& status) {
  status = 0;
  auto* run = static_cast<EngineRunRecord*>(std::calloc(1, sizeof(EngineRunRecord)));
  if (!run) {
    status = 11;
    return nullptr;
  }
  SolveContext* context = entry.context;
  run->context = context;
  run->info = entry.info;
  if (!context) {
    status = 8;
    return run;
  }
  const int32_t n = HostGetIntInfo(context, 0);
  run->variables = n;
  if (n <= 0) {
    status = 8;
    return run;
  }
  run->varTypes = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)));
  if (!run->varTypes) {
    status = 11;
    return run;
  }
  if (!HostGetVarTypes(context, run->varTypes)) {
    status = 13;
    return run;
  }
  bool anyInteger = false;
  for (int32_t i = 0; i < n; ++i) anyInteger = anyInteger || run->varTypes[i] != 0;

  const int32_t engine = HostGetEngineIndex(context);
  const bool slackFeature = HostGetEngineInfo(context, engine, 14) != 0;
  const bool hostBranch = HostGetEngineInfo(context, engine, 15) != 0;
  const bool multistartFeature = HostGetEngineInfo(context, engine, 16) != 0;
  const int32_t slackMode = HostGetIntInfo(context, 9);
  const bool multistartAsked = (HostGetFeatureFlags(context, 0) & 0x40) != 0;
  run->keptAction = HostGetIntInfo(context, 16);

  int32_t flags = 0;
  if (slackMode == 1) flags |= kRunSlackMode | kRunSlackModeOne;
  if (slackMode == 2) flags |= kRunSlackMode;
  if (hostBranch && anyInteger) flags |= kRunBranchAndBound;
  if (multistartFeature && multistartAsked) flags |= kRunMultistart;
  if (run->keptAction != 0) flags |= kRunKeptAction;

  RunStrategy strategy = RunPlainStrategy;
  if (slackFeature && slackMode != 0) {
    strategy = RunInfeasibilityFilter;
    std::free(run->varTypes);
    run->varTypes = nullptr;
  } else if (hostBranch && anyInteger) {
    strategy = RunBranchAndBound;
  } else if (multistartFeature && multistartAsked) {
    strategy = RunMultistart;
  }
  if (strategy != RunPlainStrategy) flags |= kRunSolvesMoreThanOnce;
  else if (HostGetIntInfo(context, 15) != 0) flags |= kRunWantsReports;
  run->flags = flags;
  run->strategy = StrategyWord(strategy);
  return run;
}

void FreeRunRecord(EngineRunRecord* run) {
  if (!run) return;
  std::free(run->varTypes);
  std::free(run);
}

int32_t RunPlainStrategy(EngineEntryPoint solve, EngineRunRecord* run) {
  if (solve && run) solve(run);
  return -2;
}


int32_t StopCodeToResult(int32_t stopCode, int32_t status) {
  switch (stopCode) {
    case kStopIterations: return 3;
    case kStopUser: return 6;
    case kStopTime: return 10;
    case kStopSubproblems: return 16;  // "... maximum number of integer subproblems ..."
    case kStopSolutions: return 15;    // "... maximum number of integer solutions ..."
    default: return status;
  }
}

int32_t MapStopToResult(const EngineRunRecord* run, int32_t status) {
  // A pure query of the pending stop: no break-key poll and no pause after the engine returned.
  if (!run || !run->context) return status;
  return StopCodeToResult(run->context->progress.stopCode, status);
}

int32_t RunEngineOnce(const EngineEntry* entry) {
  if (!entry) return 8;
  int32_t status = 0;
  EngineRunRecord* run = NewRunRecord(*entry, status);
  if (!run || status != 0) {
    FreeRunRecord(run);
    return run ? status : 11;
  }
  if (!entry->setup || !entry->solve || !entry->finish) {
    FreeRunRecord(run);
    return 13;
  }
  int32_t result = -2;
  if (run->context) {
    run->context->cellWriteRefused = false;
    ForgetWrittenCells(*run->context);  // the cells may have changed since the last run
    run->context->lastStopMeetsModel.reset();
  }
  const int32_t typeCount = run->variables;  // the types' length, whatever the engine sets
  if (entry->setup(run) != 0) result = StrategyOf(*run)(entry->solve, run);
  // Before the engine finishes (its reports follow the status): a success is reported only for a
  // point that meets every row, bound and integer constraint on the run's own values. A stop's
  // point is judged the same way for its message ("All constraints are satisfied." or not).
  const int32_t ended = MapStopToResult(run, result != -2 ? result : run->status);
  if (ReportsSolution(ended)) {
    switch (CheckKeptPoint(*run)) {
      case KeptPoint::kBreaksModel: result = kResultInfeasible; break;
      case KeptPoint::kUnevaluable: result = kResultErrorValue; break;
      case KeptPoint::kMeetsModel: break;
    }
    if (result != -2) run->status = result;
  } else if (ReportsStopPoint(ended) && run->context) {
    const KeptPoint kept = CheckKeptPoint(*run);
    if (kept != KeptPoint::kUnevaluable) run->context->lastStopMeetsModel = kept == KeptPoint::kMeetsModel;
  }
  entry->finish(run);
  if (run->context) {
    std::vector<int32_t>& types = run->context->lastRunTypes;
    if (run->varTypes) types.assign(run->varTypes, run->varTypes + typeCount);
    else types.clear();
  }
  if (result != -2) run->status = result;
  int32_t answer = MapStopToResult(run, run->status);
  // The evolutionary engine counts feasible solutions and subproblems, not integer ones: its stops
  // at those limits answer the codes whose messages say so.
  if ((answer == 15 || answer == 16) && run->context &&
      HostGetEngineInfo(run->context, HostGetEngineIndex(run->context), kEngineInfoPenaltyFitness) != 0)
    answer += 8;
  // A result that reports a point (a solution, or a limit reached) is not true of the cells when
  // a write of the variable cells was refused: the run failed in the model (9) instead.
  if (run->context && run->context->cellWriteRefused && answer >= 0 && answer <= 10) answer = 9;
  // Nor is a point at which the sheet shows an error value in the objective or a constraint.
  if (run->context && (ReportsSolution(answer) || ReportsStopPoint(answer)))
    answer = RefuseErrorValueCells(*run->context, answer);
  FreeRunRecord(run);
  return answer;
}
