// Solve and its three companions: the action dispatch, the solve road (flags, set-up, the
// evaluator's permission, the engine run, the dependency report, end of problem) and the exports
// that hand over the Application object and prepare a run driven from outside.
#include "solve/solve_entry.h"

#include <cmath>
#include <ctime>

#include "hostbridge/solve_activity.h"
#include "modelformat/model_format.h"
#include "solve/cell_faults.h"
#include "solve/cell_transfer.h"
#include "solve/engine_callbacks.h"
#include "solve/engine_table.h"
#include "solve/hidden_options.h"
#include "solve/model_reader.h"
#include "solve/option_checks.h"
#include "solve/problem_sizes.h"
#include "solve/progress.h"
#include "solve/result_records.h"
#include "solve/scenarios.h"
#include "solve/sibling_notifier.h"
#include "solve/solve_context.h"
#include "solve/status_lines.h"

namespace {

int32_t g_savedInterpreterFlag = 0;

// Clears the guard pointer in the context whatever way the call leaves.
class GuardInContext {
 public:
  GuardInContext(SolveContext* context, CKestova* guard) : context_(context) {
    if (context_) context_->sibling = guard;
  }
  ~GuardInContext() {
    if (context_) context_->sibling = nullptr;
  }
  GuardInContext(const GuardInContext&) = delete;
  GuardInContext& operator=(const GuardInContext&) = delete;

 private:
  SolveContext* context_;
};

struct RoadFlags {
  bool solve = false, interpreter = false, diagnose = false, deep = false;
  bool analysisOnly = false, transform = false, showTransformed = false, showExceptions = false;
  bool sparse = false, activeOnly = false;
};

int32_t IntInfo(SolveContext& c, int32_t code) { return HostGetIntInfo(&c, code); }

void FlagsFromOptions(SolveContext& c, RoadFlags& f, int32_t engine) {
  f.transform = IntInfo(c, 23) != 0;
  f.sparse = IntInfo(c, 29) != 0;
  // Item 24 is already the level: solver_dia 2 to 5 answer 1 to 4.
  const int32_t level = IntInfo(c, 24);
  if (level >= 1) f.interpreter = true;
  if (level == 2 || level == 3) f.diagnose = true;
  if (level == 3) f.deep = true;
  if (level == 4) {
    f.diagnose = HostGetEngineInfo(&c, engine, 19) != 0 || HostGetEngineInfo(&c, engine, 20) != 0;
    f.deep = f.diagnose && HostGetEngineInfo(&c, engine, 21) != 0;
    if (HostGetEngineInfo(&c, engine, 23) != 0) f.sparse = true;
  }
}

RoadFlags FlagsForAction(SolveContext& c, int32_t action, int32_t engine) {
  RoadFlags f;
  switch (action) {
    case 0:
      ClearProgressCounters(c);
      f.solve = true;
      FlagsFromOptions(c, f, engine);
      break;
    case 3:
      ++c.progress.resolveCount;
      f.solve = true;
      break;
    case 4:
    case 5:
      c.slack.mode = action - 3;
      f.solve = true;
      break;
    case 6:
      ClearProgressCounters(c);
      f.interpreter = f.analysisOnly = true;
      f.sparse = IntInfo(c, 29) != 0;
      break;
    case 7: {
      ClearProgressCounters(c);
      const int32_t mda = IntInfo(c, 20);
      f.interpreter = mda >= 1 && mda <= 4;
      f.diagnose = mda >= 2 && mda <= 4;
      f.deep = mda >= 3 && mda <= 4;
      f.transform = IntInfo(c, 21) != 0;
      f.showTransformed = f.transform && IntInfo(c, 19) != 0;
      f.showExceptions = IntInfo(c, 18) != 0;
      f.sparse = IntInfo(c, 29) != 0;
      break;
    }
    default:
      if (action >= 11) {
        c.keptAction = action;
        f.solve = true;
        FlagsFromOptions(c, f, engine);
      }
      break;
  }
  return f;
}

// The selected engine once, or once per scenario in scenario mode 1.
int32_t RunEngine(SolveContext& c) {
  if (c.mode != 1) return LoadAndRunEngine(c, -1, true);
  const int32_t scenarios = ScenarioCount(c);
  if (scenarios <= 0) return 13;
  int32_t result = 13;
  for (int32_t i = 0; i < scenarios; ++i) {
    if (!ApplyScenario(c, i)) return 13;
    result = LoadAndRunEngine(c, -1, true);
    if (!StoreScenario(c, i)) return 13;
  }
  return result;
}

UserEvaluatorObject* Evaluator(SolveContext& c) { return static_cast<UserEvaluatorObject*>(c.evaluatorObject); }

// The run options of ordinal 11's first steps, read and released again (actions -2 and 9).
bool RunOptionsReadable(SolveContext& c) {
  ArmProgress(c);
  const int32_t mode = GetOptionInt(kOptRobustNum, 0);
  const bool ok = mode >= 0 && mode <= 2 && BuildStatusTexts(c);
  return ok;
}
void ReleaseRunOptions(SolveContext& c) {
  FreeStatusTexts(c);
  ResetProgressFlags(c);
}

void ReportDependencies(SolveContext& c) {
  if (!c.dependencyCallback) return;
  auto callback = reinterpret_cast<UserDependencyCallback>(c.dependencyCallback);
  if (c.buffers[1]) {
    // The second report code and the per-variable values of the record; after a diagnosis buffer 1
    // holds the diagnosis record instead, and the start call carries zeros.
    const auto* record =
        c.bufferKinds[1] == ResultBufferKind::ReportRecord ? static_cast<const ReportRecord*>(c.buffers[1]) : nullptr;
    callback(&c, c.dependencyUser, record ? record->code2 : 0,
             record ? reinterpret_cast<intptr_t>(record->variableValues) : 0, -2, c.dependencyData);
    const int32_t n = HostEnumDependents(&c, c.dependencyUser, c.dependencyCallback, c.dependencyData, c.dependencyLast);
    callback(&c, c.dependencyUser, n, n, -1, c.dependencyData);
  }
  c.dependencyUser = c.dependencyCallback = c.dependencyData = nullptr;
  c.dependencyLast = 0;
}

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// Results that report no point of the model: linearity refused, too large, error values, memory,
// the interpreter's or the model's errors, bounds, derivatives, cones.
bool EndsWithoutSolution(int32_t result) {
  switch (result) {
    case 7: case 8: case 9: case 11: case 12: case 13: case 18: case 19: case 20: case 21: case 22: return true;
    default: return false;
  }
}

int32_t SolveRoad(SolveContext& c, int32_t action, int32_t engine) {
  c.interpreterBuilt = false;
  c.diagnosisDone = false;
  c.structureClass = 0;
  c.keptAction = 0;
  c.lastStopMeetsModel.reset();
  RoadFlags f = FlagsForAction(c, action, engine);
  f.activeOnly = IntInfo(c, 30) != 0;
  if (f.sparse) f.diagnose = true;
  // Without the interpreter's model builder every evaluation goes through the cells.
  if (!c.modelBuilder) f.interpreter = f.diagnose = f.deep = false;

  int32_t result = 0;
  int32_t setupAction = action;
  try {
    if (!HostSetupProblem(&c, &setupAction)) {
      result = c.setupResult != 0 ? c.setupResult : 13;
    } else if (CellFault formula; f.solve && FindVariableFault(c, false, formula)) {
      // The engines would write numbers over the formula: refused before any cell changes, and
      // nothing is saved that a restore could write over it afterwards.
      DiscardOriginalValues(c);
      result = StoreCellFault(c, formula) ? kResultCellError : 13;
    } else {
      c.startTime = Now();
      if (f.solve && c.sibling && c.sibling->Window()) f.interpreter = false;
      UserEvaluatorObject* evaluator = Evaluator(c);
      if (f.interpreter) {
        if (evaluator && evaluator->Begin(&c) == 0) {
          result = -3;
        } else {
          result = c.modelBuilder->Build(&c, c.application, f.solve, f.transform, f.showTransformed,
                                         f.analysisOnly, f.sparse, f.activeOnly);
          if (result == 0) {
            c.interpreterBuilt = true;
            if (f.diagnose) {
              result = c.modelBuilder->Diagnose(&c, c.application, !f.solve, f.deep, f.showExceptions);
              if (result == 0) c.diagnosisDone = true;
            }
            if (result == 0 && f.solve) {
              result = RunEngine(c);
              // The engines reach the cells only through the interpreter's last point: a run that
              // ends without a solution leaves them as they were before it.
              if (EndsWithoutSolution(result)) RestoreOriginalValues(c);
            }
          }
          if (evaluator) evaluator->End(&c);
        }
      } else if (!f.solve) {
        result = -3;
      } else {
        if (evaluator && evaluator->Begin(&c) == 0) result = -3;
        else result = RunEngine(c);
        if (evaluator) evaluator->End(&c);
      }
      c.endTime = Now();
      // An error value in the objective or a constraint, or any other ending without a solution
      // (a model the engine refuses as not linear, say, after probing it), leaves no point worth
      // showing: the variable cells get the values they had before the solve, which stay saved
      // for the finish.
      if (f.solve && EndsWithoutSolution(result)) RestoreOriginalValues(c);
    }
    // A model cell that could not be read as a number is named in the solve's message, on either road.
    if (f.solve) result = NameFaultCell(c, result);
    ReportDependencies(c);
  } catch (...) {
    if (c.interpreterBuilt && c.modelBuilder) c.modelBuilder->Free(&c, c.application);
    c.interpreterBuilt = false;
    HostEndProblem(&c);
    throw;
  }
  if (!HostEndProblem(&c)) result = 13;
  if (c.modelBuilder && c.modelBuilder->Free(&c, c.application) != 0) result = 13;
  c.interpreterBuilt = false;
  return result;
}

int32_t RunAction(SolveContext& c, int32_t action) {
  const int32_t engine = HostGetEngineIndex(&c);
  switch (action) {
    case -100:
      return -3;
    case -2: {
      const bool ok = RunOptionsReadable(c);
      ReleaseRunOptions(c);
      return ok ? 0 : 13;
    }
    case 1:
      DiscardOriginalValues(c);
      return 1;
    case 2:
      return RestoreOriginalValues(c) ? 1 : 0;
    case 8:
      return c.engineCount + 10 * WriteEngineTable(c);
    case 9: {
      int32_t result = RunOptionsReadable(c) ? WriteEngineLimits(c) : 13;
      ReleaseRunOptions(c);
      return result;
    }
    case 10: {
      ClearProgressCounters(c);
      ++c.progress.resolveCount;
      int32_t setupAction = action;
      if (!HostSetupProblem(&c, &setupAction)) {
        // Variable cells past what the core reads: the count is all the record can say.
        const int32_t sizes = c.variableCellsOver > 0 ? WriteOversizeRecord(c) : 13;
        HostEndProblem(&c);
        DiscardOriginalValues(c);
        return sizes == 0 ? 0 : 13;
      }
      const int32_t sizes = WriteSizeRecord(c);
      HostEndProblem(&c);
      DiscardOriginalValues(c);
      return sizes == 0 ? 0 : 13;
    }
    default:
      return SolveRoad(c, action, engine);
  }
}

}  // namespace

extern "C" {

int32_t WINAPI Solve(double* action) {
  try {
    Ambrel::CSolveInProgress running;
    CKestova guard;
    SolveContext* context = GetSolveContext();
    if (!context) return 13;
    GuardInContext inContext(context, &guard);
    FreeResultBuffers(*context);
    context->runNote.clear();
    if (!action || !std::isfinite(*action) || std::fabs(*action) > 2147483647.0) return -3;
    return RunAction(*context, static_cast<int32_t>(std::trunc(*action)));
  } catch (...) {
    return 999;
  }
}

int32_t WINAPI SolveX(IDispatch* application) {
  try {
    if (SolveContext* context = GetSolveContext()) {
      context->application = application;
      context->applicationWord = 0;
    }
    return 0;
  } catch (...) {
    return 999;
  }
}

int32_t WINAPI __RunProblem() {
  try {
    SolveContext* context = GetSolveContext();
    if (!context) return 0;
    g_savedInterpreterFlag = context->interpreterBuilt ? 1 : 0;
    context->interpreterBuilt = false;
    // A scenario mode outside 0 to 2, or a model that does not read, leaves nothing half read:
    // the callbacks then answer as without a problem instead of from a wrong one.
    context->modelFault = ModelFault{};
    context->lastStopMeetsModel.reset();
    const int32_t mode = GetOptionInt(kOptRobustNum, 0);
    if (!CheckModelOptions(*context) || mode < 0 || mode > 2 || !ReadVariables(*context, mode) ||
        !ReadFunctions(*context, mode)) {
      FreeFunctions(*context);
      FreeVariables(*context);
      context->mode = -1;
      return 0;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t WINAPI __StopProblem() {
  try {
    SolveContext* context = GetSolveContext();
    if (!context) return 0;
    context->mode = -1;
    FreeFunctions(*context);
    FreeVariables(*context);
    context->interpreterBuilt = g_savedInterpreterFlag != 0;
    g_savedInterpreterFlag = 0;
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
