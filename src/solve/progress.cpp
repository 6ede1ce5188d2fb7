// The progress callback's logic. Time is kept in milliseconds and measured as a DWORD difference,
// so a tick count that wraps around is still a small elapsed time, never a spent limit.
#include "solve/progress.h"

#include "engineapi/callbacks.h"
#include "modelformat/model_format.h"
#include "solve/evaluation.h"
#include "solve/hidden_options.h"
#include "solve/solve_context.h"
#include "solve/status_lines.h"

int32_t HostGetIntInfo(SolveContext* context, int32_t code);
int32_t HostGetIntLimit(SolveContext* context, int32_t code);

namespace {

constexpr int32_t kIterationsPerBreakPoll = 8;

DWORD LimitMs(int32_t seconds) {
  if (seconds <= 0) return 0;
  const uint64_t ms = static_cast<uint64_t>(seconds) * 1000u;
  return ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(ms);
}

int32_t AskPause(SolveContext& context, int32_t reason, int32_t stopCode) {
  FlushTrialLine(context);  // the line shows the point the pause is about
  // Without the trial-solution display a pause answers Stop, so a headless run never waits.
  const int32_t answer = context.pause ? context.pause->Show(reason, stopCode) : 0;
  switch (answer) {
    case 0: return stopCode;
    case 1: return 0;
    case 2: return kStopRestart;
    default: return stopCode;
  }
}

}  // namespace

void ArmProgress(SolveContext& context) {
  ProgressState& p = context.progress;
  p.stopCode = 0;
  p.suspended = false;
  p.breakFlag = false;
  p.iterationsUnpolled = 0;
  p.showIterations = HostGetIntInfo(&context, 12) != 0;
  p.iterationArmed = p.timeArmed = p.subproblemArmed = p.solutionArmed = true;
  p.timeStartMs = GetTickCount();
  p.timeLimitMs = LimitMs(HostGetIntLimit(&context, 1));
  p.iterationLimit = HostGetIntLimit(&context, 0);
  p.iterationsRemaining = p.iterationLimit;
  p.lastIteration = 0;
  p.subproblemCount = 0;
  p.solutionCount = 0;
  p.incumbentKnown = false;
  p.subproblemLimit = HostGetIntLimit(&context, 2);
  p.solutionLimit = HostGetIntLimit(&context, 3);
}

void ResetProgressFlags(SolveContext& context) {
  context.progress.stopCode = 0;
  context.progress.suspended = false;
  context.progress.breakFlag = false;
  context.progress.iterationsUnpolled = 0;
}

void ClearProgressCounters(SolveContext& context) {
  context.progress.resolveCount = 0;
  context.progress.resolveLimit = 0;
  context.progress.setupTotal = 0;
}

int32_t HostProgressStep(SolveContext& context, int32_t flags, int32_t count, double value) {
  ProgressState& p = context.progress;
  // 1. Remaining time.
  const DWORD now = GetTickCount();
  const DWORD used = static_cast<DWORD>(now - p.timeStartMs);
  const DWORD remaining = used >= p.timeLimitMs ? 0 : p.timeLimitMs - used;
  // 2. The first call of a problem sizes the set-up lines.
  if (p.resolveLimit == 0) {
    const uint32_t variables = static_cast<uint32_t>(HostGetIntInfo(&context, 0));
    const uint32_t rows = static_cast<uint32_t>(HostGetIntInfo(&context, 1));
    p.resolveLimit = 2u * variables;
    p.setupTotal = static_cast<double>(variables) * static_cast<double>(rows);
  }
  // 3. Status line and counting.
  if (flags & kProgressSlackPercent) context.slack.mode = count;
  if (context.slack.mode != 0) {
    ShowPercentLine(context, kStatusFeasibility, static_cast<uint32_t>(context.slack.mode), 100);
  } else if (p.resolveCount != 0) {
    ShowPercentLine(context, kStatusLimits, static_cast<uint32_t>(p.resolveCount), p.resolveLimit);
  } else if (flags & (kProgressSetup | kProgressFastSetup)) {
    const double total = value != 0 ? p.setupTotal / value : p.setupTotal;
    ShowPercentLine(context, (flags & kProgressSetup) ? kStatusSettingUp : kStatusFastSetup,
                    static_cast<uint32_t>(count), total);
  } else {
    bool counted = false;
    if (flags & kProgressIterationNumber) {
      if (count != p.lastIteration) {
        ++context.statistics.iterations;
        p.lastIteration = count;
        if (p.iterationsRemaining > 0) --p.iterationsRemaining;
        counted = true;
      }
    } else if (flags & kProgressSubproblem) {
      ++context.statistics.subproblems;
      ++p.subproblemCount;
      context.statistics.localSolutions = count;
      p.solutionCount = count;
      p.lastIteration = 0;
      p.iterationsRemaining = p.iterationLimit;
      if (flags & kProgressIncumbent) {
        p.incumbent = value;
        p.incumbentKnown = true;
      }
      counted = true;
    } else if (flags & kProgressSlackPercent) {
      p.lastIteration = 0;
      p.iterationsRemaining = p.iterationLimit;
    }
    if (counted)
      ShowTrialLine(context, p.showIterations, p.lastIteration, (flags & kProgressStatusFlag) != 0, value,
                    p.subproblemCount, p.incumbentKnown, p.incumbent);
  }
  // 4. The break key. Bare iteration reports ask for it at the first and then every eighth one
  // only: asking the spreadsheet costs more than the rest of such a report, and a press stays
  // pending until it is asked for, a few iterations (microseconds) later.
  bool pollBreak = true;
  if ((flags & kProgressIterationNumber) && !(flags & (kProgressSubproblem | kProgressPoll))) {
    pollBreak = p.iterationsUnpolled == 0;
    p.iterationsUnpolled = (p.iterationsUnpolled + 1) % kIterationsPerBreakPoll;
  }
  if (pollBreak && PollBreak()) p.breakFlag = true;
  // 5. A program's iteration callback.
  bool waited = false;  // in the program or a pause, which may take any time
  if (context.iterationCallback && flags != 0) {
    waited = true;
    int32_t notHandled = 1;
    const int32_t result = context.iterationCallback->Call(flags, count, value, &notHandled);
    ForgetWrittenCells(context);  // the program may have written the variable cells
    if (notHandled == 0) return result;
    // The program's stop is the user's: pending from now on, answered below as a pending stop is.
    if (result == kUserStopAnswer && p.stopCode == 0) p.stopCode = kStopUser;
  }
  const bool iterationsOut = p.iterationArmed && p.iterationsRemaining <= 0;
  const bool timeOut = p.timeArmed && remaining == 0;
  const bool subproblemsOut = p.subproblemArmed && p.subproblemCount >= p.subproblemLimit;
  const bool solutionsOut = p.solutionArmed && p.solutionCount >= p.solutionLimit;
  // 6. A poll shows nothing.
  if ((flags & kProgressPoll) && !p.suspended) {
    if (p.stopCode != 0) return p.stopCode;
    return p.breakFlag || iterationsOut || timeOut || subproblemsOut || solutionsOut ? 1 : 0;
  }
  // 7. Recording, suspend and resume.
  if (flags & kProgressRecord) context.recordedObjective = value;
  if (flags & kProgressSuspend) p.suspended = true;
  if (flags & kProgressResume) {
    p.suspended = false;
    if (p.stopCode == kStopRestart) {
      p.stopCode = 0;
      return 1;
    }
  }
  if (p.suspended) return 0;
  if (p.stopCode != 0) return p.stopCode;
  // 8. Pauses.
  struct Pause {
    bool condition;
    bool* clear;
    int32_t reason, stop;
  };
  bool showIteration = p.breakFlag || (p.showIterations && (flags & kProgressIteration));
  const Pause pauses[] = {
      {showIteration, nullptr, 1, kStopUser},
      {iterationsOut, &p.iterationArmed, 3, kStopIterations},
      {timeOut, &p.timeArmed, 2, kStopTime},
      {subproblemsOut, &p.subproblemArmed, 4, kStopSubproblems},
      {solutionsOut, &p.solutionArmed, 5, kStopSolutions},
  };
  for (const Pause& pause : pauses) {
    if (!pause.condition) continue;
    if (pause.clear) *pause.clear = false;
    else p.breakFlag = false;
    waited = true;
    ForgetWrittenCells(context);  // the user may have changed the cells in the pause
    const int32_t answer = AskPause(context, pause.reason, pause.stop);
    if (answer != 0) {
      p.stopCode = answer;
      return answer;
    }
  }
  // 9. Time spent in a pause is not counted. Without one the clock is not read again: the
  // call's own few microseconds count, and the read costs as much as the rest of the call.
  p.timeStartMs = waited ? GetTickCount() : now;
  p.timeLimitMs = remaining;
  return 0;
}
