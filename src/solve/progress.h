// Progress, pause and stop (ordinal 35): counting iterations and subproblems, the status line, the
// break key, the four limits with their pauses, and the stop codes answered to the engine.
#pragma once

#include <cstdint>

struct SolveContext;

enum ProgressFlag : int32_t {
  kProgressIteration = 0x1,
  kProgressSetup = 0x2,
  kProgressFastSetup = 0x4,
  kProgressIterationNumber = 0x8,
  kProgressSubproblem = 0x10,
  kProgressStatusFlag = 0x20,
  kProgressPoll = 0x40,
  kProgressSuspend = 0x80,
  kProgressResume = 0x100,
  kProgressIncumbent = 0x200,
  kProgressRecord = 0x400,
  kProgressSlackPercent = 0x800,
};

// Stop codes answered to the engine.
enum StopCode : int32_t {
  kStopNone = 0,
  kStopRestart = 1,
  kStopIterations = 2,
  kStopUser = 3,
  kStopTime = 4,
  kStopSubproblems = 5,
  kStopSolutions = 6,
};

// Arming at problem set-up and the reset at its end.
void ArmProgress(SolveContext& context);
void ResetProgressFlags(SolveContext& context);
// Solve actions 0, 6, 7 and 10 clear the re-solve counters.
void ClearProgressCounters(SolveContext& context);

int32_t HostProgressStep(SolveContext& context, int32_t flags, int32_t count, double value);
