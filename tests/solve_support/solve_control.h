// The named control exports of the solve test module (besides the callbacks by ordinal): what a
// test needs to arrange around an engine, as Solve and the later layers will do in the add-in.
#pragma once

#include <ole2.h>

#include <cstdint>

struct SolveContext;

struct SolveTestPauseLog {
  int32_t count;
  int32_t lastReason;
  int32_t lastStopCode;
};

using SolveTestAttachFn = SolveContext* (*)(IDispatch* application);
using SolveTestSetPauseFn = void (*)(int32_t answer);  // -1 removes the pause service (default Stop)
using SolveTestPauseLogFn = SolveTestPauseLog (*)();
using SolveTestSetSlotFn = void (*)(int32_t index, int32_t features, int32_t capabilities, int32_t maxVariables,
                                    int32_t maxConstraints, int32_t current);
using SolveTestIntFn = int32_t (*)();
using SolveTestSizesFn = int32_t (*)(int32_t* four);
using SolveTestStatusFn = int32_t (*)(wchar_t* buffer, int32_t size);
