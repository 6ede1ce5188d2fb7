// The problem's counts behind ordinals 16 and 28, the four-number size record of result buffer 0
// and the write of an engine's limits into the engine-limit cells (Solve action 9).
#pragma once

#include <cstdint>
#include <optional>

struct SolveContext;

struct ProblemSizeRecord {
  int32_t variables;
  int32_t constraints;
  int32_t bounds;
  int32_t integers;
};

// The integer-variable count; nullopt when the types cannot be read.
std::optional<int32_t> CountIntegerVariables(SolveContext& context);
// The bound count; nullopt when the bounds cannot be computed.
std::optional<int32_t> CountBounds(SolveContext& context);
// Writes buffer 0; 0 on success, 13 when a count could not be computed (nothing is stored then),
// 11 when the buffer cannot be allocated.
int32_t WriteSizeRecord(SolveContext& context);
// Writes buffer 0 for a model refused with more variable cells than the core reads: the cells
// counted as its variables, nothing else counted; 0 on success, 11 when the buffer cannot be allocated.
int32_t WriteOversizeRecord(SolveContext& context);
// 0 on success, 13 on failure.
int32_t WriteEngineLimits(SolveContext& context);
