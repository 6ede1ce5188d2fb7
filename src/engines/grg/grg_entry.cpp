// The GRG engine's entry points: Load fills the information record and the slot, Setup builds
// the engine record from the callbacks, Solve runs the method (many times on one record when the
// host runs the engine as a local solver), Finish hands the final point and the sensitivity
// record to the host and frees the record, Free releases the information record.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "engineapi/builtin_engine.h"
#include "engines/grg/grg_algorithm.h"
#include "engines/grg/grg_engine.h"

using namespace grg;

namespace {

// Setup compares the host's counts with these limits and rejects only what exceeds them: 200
// variables pass, 201 end in kBadProblem. kThirdLimit takes no part in that check and only goes
// into the information record.
constexpr int kMaxVariables = 200, kMaxConstraints = 101, kThirdLimit = 400, kMaxIntegers = 200;
constexpr int32_t kFeatureWord = 0x4034, kCapabilityWord = 0x1020011;
// Either bit is enough to skip the check. 0x40 is also kLocalRun, so a local solve has no size
// limit here.
constexpr int32_t kSkipSizeCheck = 0x04 | 0x40;
constexpr int32_t kLocalRun = 0x40;
constexpr int32_t kWarmStart = 0x1;

// Owned by run->work from Setup until Finish. setupDone separates a usable record from one whose
// setup stopped part way, which still has to be freed.
struct Engine {
  GrgState state;
  bool setupDone = false;
};

Engine* EngineOf(EngineRunRecord* run) { return static_cast<Engine*>(run->work); }

int SetupSteps(EngineRunRecord* run, Engine& e) {
  GrgState& s = e.state;
  // Binding comes first because the size check and the reading of the problem both call through
  // s.host.
  if (!BindEngineCallbacks(s.host)) return kBadProblem;
  if (!(run->flags & kSkipSizeCheck)) {
    if (s.host.getIntInfo(s.context, 0) > kMaxVariables || s.host.getIntInfo(s.context, 1) > kMaxConstraints ||
        s.host.getIntInfo(s.context, 2) > kMaxIntegers)
      return kBadProblem;
  }
  if (int status = GrgReadProblem(s)) return status;
  run->variables = s.n;
  // These three point into the engine's own vectors, shifted by one because the engine counts from
  // 1. Resizing x, varLo or varHi after this would leave them dangling.
  run->point = s.x.data() + 1;
  run->lower = s.varLo.data() + 1;
  run->upper = s.varHi.data() + 1;
  e.setupDone = true;
  return 0;
}

// Reduced gradients of the variables at a bound and prices of the binding rows, in the
// user's sense.
void UserSenseResults(GrgState& s) {
  const double sign = s.maximise ? -1.0 : 1.0;
  const double objectiveScale = s.scalingRequested ? s.scale[s.n + s.m] : 1.0;
  std::fill(s.reducedOut.begin(), s.reducedOut.end(), 0.0);
  std::fill(s.multipliersOut.begin(), s.multipliersOut.end(), 0.0);
  std::vector<char> isBasic(s.n + s.m + 1, 0);
  for (int p : s.basic) isBasic[p] = 1;
  for (int j = 1; j <= s.n; ++j) {
    // Basic variables and those with bound status 0 keep the 0 filled in above.
    if (isBasic[j] || s.boundStatus[j] == 0) continue;
    const bool atBound = s.x[j] - s.varLo[j] <= s.pre || s.varHi[j] - s.x[j] <= s.pre;
    // Undoes the scaling: a scaled gradient of 3 with objective scale 10 and variable scale 2
    // becomes 3 * 10 / 2 = 15, or -15 when maximising.
    if (atBound) s.reducedOut[j] = sign * s.reduced[j] * objectiveScale / s.scale[j];
  }
  for (size_t i = 0; i < s.binding.size() && i < s.prices.size(); ++i) {
    const int row = s.binding[i];
    // Row m is the objective and has no price of its own. A price is divided by its row's scale as
    // a gradient is by its variable's.
    if (row < s.m) s.multipliersOut[row] = sign * s.prices[i] * objectiveScale / s.scale[s.n + row];
  }
}

int SolveSteps(EngineRunRecord* run, Engine& e) {
  GrgState& s = e.state;
  s.stop = 0;
  if ((run->flags & kWarmStart) && run->snapshot) {
    // Read from entry 1, the layout in which the end of a successful solve writes it; entry 0 is
    // never set.
    const double* start = static_cast<const double*>(run->snapshot);
    for (int j = 1; j <= s.n; ++j) s.base[j] = start[j];
    run->snapshot = nullptr;
  } else {
    // run->point is the same storage as x, so a repeated solve starts from the last end point or
    // from whatever was written there since.
    for (int j = 1; j <= s.n; ++j) s.base[j] = s.x[j];
  }
  GrgRun(s);
  // A stop code replaces the method's verdict, except kRestart, which is a request and not an
  // outcome.
  if (s.stop && s.stop != kRestart) s.status = s.stop;
  if (s.recognizeLinear && (s.status == kKuhnTucker || s.status == kConverged) && !s.stop) {
    // A stop during the check itself takes precedence over kNotLinear.
    if (!GrgCheckLinearVariables(s)) s.status = s.stop ? s.stop : kNotLinear;
    // The check leaves the rows at the final point.
  }
  run->objective = s.rows[s.m];
  // A run that ended before it had a basis or an order has no multipliers to convert; the output
  // vectors then keep their earlier contents.
  if (!s.basic.empty() || !s.order.empty()) UserSenseResults(s);
  if (run->reducedCosts)
    for (int j = 1; j <= s.n; ++j) run->reducedCosts[j - 1] = s.reducedOut[j];
  if (run->duals)
    for (int i = 1; i < s.m; ++i) run->duals[i - 1] = s.multipliersOut[i];
  if ((s.status == kKuhnTucker || s.status == kConverged) && (run->flags & kWarmStart) && s.host.alloc) {
    // Taken from the host's allocator because the block outlives the engine record. A failed
    // allocation only means that no snapshot is offered; the status stands.
    if (auto* warm = static_cast<double*>(s.host.alloc(s.context, sizeof(double) * (s.n + 1)))) {
      for (int j = 1; j <= s.n; ++j) warm[j] = s.x[j];
      run->snapshot = warm;
    }
  }
  return s.status;
}

// The statuses listed suppress the sensitivity record. A new status is reported unless it is added
// here.
bool Reports(int status) {
  switch (status) {
    case kBadProblem:
    case kEvaluationFailed:
    case kOutOfMemory:
    case kNoBounds:
    case kCrossedBounds:
    case kDerivativesFailed: return false;
    default: return true;
  }
}

}  // namespace

int GrgLoad(void* record) {
  return LoadBuiltinEngine(record, {"Norquil", kMaxVariables, kMaxConstraints, kThirdLimit, kMaxIntegers, kFeatureWord,
                                    kCapabilityWord, GrgParameterTable()});
}

int GrgSetup(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  if (!run) return 0;
  // Cleared before anything can fail, so that Finish never sees a stale pointer.
  run->work = nullptr;
  const int status = GuardedEngineStep(
      [&] {
        auto engine = std::make_unique<Engine>();
        engine->state.context = run->context;
        engine->state.runFlags = run->flags;
        run->work = engine.get();
        // From here run->work is the sole owner. If the remaining setup fails or throws, the
        // record stays there for Finish to free.
        Engine& e = *engine.release();
        return SetupSteps(run, e);
      },
      kOutOfMemory, kBadProblem);
  run->status = status;
  return status == 0 ? 1 : 0;
}

int GrgSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  if (!run) return 0;
  Engine* e = EngineOf(run);
  if (!e || !e->setupDone) {
    run->status = kBadProblem;
    return 0;
  }
  try {
    run->status = SolveSteps(run, *e);
  } catch (const std::bad_alloc&) {
    run->status = kOutOfMemory;
    return 0;
  } catch (...) {
    run->status = kBadProblem;
    return 0;
  }
  // Returns 1 for any run that was not stopped, also an infeasible or unbounded one; the outcome
  // itself is in run->status.
  return e->state.stop == 0 || e->state.stop == kRestart ? 1 : 0;
}

int GrgFinish(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  if (!run) return 1;
  // Takes ownership back, so every return below frees the record. With run->work cleared, a second
  // Finish finds nothing and returns 1.
  std::unique_ptr<Engine> owner(EngineOf(run));
  run->work = nullptr;
  run->point = run->lower = run->upper = nullptr;
  if (!owner) return 1;
  GrgState& s = owner->state;
  // A local run (ordinal 49) is only freed: the calling engine owns the cells and the reports.
  if (run->flags & kLocalRun) {
    if (run->snapshot && s.host.free) s.host.free(s.context, run->snapshot);
    run->snapshot = nullptr;
    return 1;
  }
  try {
    if (owner->setupDone && s.host.progress && s.host.evalFunctions) {
      s.host.progress(s.context, 128, 0, 0);
      std::vector<double> p(s.n + 1, 0.0), rows(s.m + 3, 0.0);
      for (int j = 1; j <= s.n; ++j) p[j] = s.x[j];
      // Leaves the host evaluated at the final point before the report. If this fails, the rows of
      // the solve are reported instead.
      if (s.host.evalFunctions(s.context, p.data() + 1, rows.data() + 1)) {
        if (s.addedObjective) rows[s.m] = 0;
        // Back to the minimising sense, because GrgReportSensitivity negates the row again: a
        // maximised 7 is kept as -7 and reported as 7.
        if (s.maximise) rows[s.m] = -rows[s.m];
        s.rows = rows;
      }
      s.host.progress(s.context, 256, 0, 0);
    }
    if (owner->setupDone && Reports(run->status)) GrgReportSensitivity(s, run->status, run);
  } catch (...) {
    // The report is lost; the engine record is freed all the same.
  }
  return 1;
}

double GrgBoundCorrection(const void* record) {
  const auto* run = static_cast<const EngineRunRecord*>(record);
  const auto* e = run ? static_cast<const Engine*>(run->work) : nullptr;
  return e ? e->state.boundCorrection : 0;
}

int GrgFree(void* record) { return FreeBuiltinEngine(record); }
