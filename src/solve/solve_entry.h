// The solve core's own exports: Solve (every solve of the add-in goes through it, called by the
// spreadsheet's CALL with type text "JE"), SolveX (hands over the Application object), and
// __RunProblem/__StopProblem (prepare and release the context for a run driven from outside).
// Each catches everything and answers its documented failure value.
#pragma once

#include <cstdint>

#include "win32/module.h"
#include "win32/types.h"

struct IDispatch;

extern "C" {
// Runs the action whose code *action holds (truncated toward zero); 999 when an exception escaped.
int32_t WINAPI Solve(double* action);
// Stores the Application object in the solve context (no reference taken); 0, or 999.
int32_t WINAPI SolveX(IDispatch* application);
// Reads the variable cells and functions into the context for an externally driven run; 1, or 0.
int32_t WINAPI __RunProblem();
// Releases what __RunProblem read; 1, or 0.
int32_t WINAPI __StopProblem();
}

// clang-format off
#define AMBREL_SOLVE_EXPORTS                                                                       \
  {1, "Solve", WIN32_PROC(Solve)}, {2, "SolveX", WIN32_PROC(SolveX)},                              \
  {10001, "__RunProblem", WIN32_PROC(__RunProblem)},                                              \
  {10002, "__StopProblem", WIN32_PROC(__StopProblem)}
// clang-format on
