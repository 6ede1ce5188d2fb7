// The progress and stop state of a problem: limits, counters, the pending stop code and the
// flags of the four limit pauses.
#pragma once

#include <windows.h>

#include <cstdint>

struct ProgressState {
  DWORD timeStartMs = 0;  // tick count at which the remaining time was last measured
  DWORD timeLimitMs = 0;  // milliseconds allowed from that start
  double setupTotal = 0;
  uint32_t resolveLimit = 0;
  int32_t resolveCount = 0;
  int32_t iterationLimit = 0;
  int32_t iterationsRemaining = 0;
  int32_t subproblemLimit = 0;
  int32_t solutionLimit = 0;
  int32_t lastIteration = 0;
  int32_t subproblemCount = 0;
  int32_t solutionCount = 0;
  double incumbent = 0;
  bool incumbentKnown = false;
  bool showIterations = false;
  int32_t stopCode = 0;
  bool suspended = false;
  bool breakFlag = false;
  int32_t iterationsUnpolled = 0;  // iteration reports since the break key was last asked for
  bool iterationArmed = false, timeArmed = false, subproblemArmed = false, solutionArmed = false;
};
