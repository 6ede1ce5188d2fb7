// Dual simplex on the condensed tableau: re-optimises a basis that stays dual feasible after
// variable bounds changed (a child node of the branch and bound) or after cut rows were added,
// by removing the primal infeasibilities one leaving row at a time.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

// 0 optimal, 5 infeasible, 8 give up (the caller falls back to the primal method), or a
// progress stop status. Works on the active rows e.m.
int SimplexDual(SimplexEngine& e);
// Places every nonbasic variable on the bound its reduced cost asks for; 0, or 8 when that
// bound is infinite.
int SimplexDualStart(SimplexEngine& e);
// Leaving row (0 when primal feasible); sets the leaving bound.
int SimplexDualLeaving(SimplexEngine& e);
// Entering column for the leaving row, or 0 when no column can enter (the node is infeasible).
int SimplexDualRatio(SimplexEngine& e, int r);
void SimplexFlipBound(SimplexEngine& e, int column);
bool SimplexDualFeasible(const SimplexEngine& e);
// The dual method followed by a primal clean-up of anything the dual loop leaves attractive.
int SimplexDualReoptimize(SimplexEngine& e);

}  // namespace simplex
