// The infeasibility filter of the slack modes (Solve actions 4 and 5): the slack rows that make
// every constraint elastic, their adjustment through ordinal 34, and the strategy that finds an
// irreducible infeasible set (an elastic filter followed by a deletion filter).
#pragma once

#include <cstdint>

struct SolveContext;

// Builds the slack rows at problem set-up, after the functions were read; nothing when no slack
// mode is set. Each row [lo, up] gets two slacks (+r, -r) when lo = up, one -r when up is finite,
// else one +r. Also installs the slack adjuster of ordinal 34. False when the row bounds cannot
// be read.
bool BuildSlackRows(SolveContext& context);
// Frees the slack rows and ends the slack mode (at the end of the problem).
void FreeSlackRows(SolveContext& context);
// The slack part of ordinal 19: slacks are bounded to [0, 1e30]; the objective row that the slack
// mode adds to a model without one is free. Nothing when no slack mode is set.
void FillSlackBounds(const SolveContext& context, double* lower, double* upper, double* rowLower, double* rowUpper);

// Ordinal 34 on an array of per-variable values (the engines pass their upper bounds). A variable
// index of 0 or more: that slack, and its partner of an equality row, become 0 (answers 1; 0 when
// the index is not a slack). A negative index: row `row` (from 0) is held (fix non-zero: its
// slacks become 0) or released (fix 0: its slacks become 1e30, answering 0 when they were not
// held).
int32_t AdjustSlacks(SolveContext& context, int32_t variable, int32_t row, intptr_t fix, double* values);
