// Node presolve for binary variables: before each linear solve of a branch-and-bound node it
// proves the node infeasible from row activity bounds, marks rows that cannot bind, fixes
// binaries by probing and by objective dominance, and tightens other variables' bounds.
// Works in the engine's scaled units: a binary's "one" is its unit, the scaled image of 1.0.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

// At set-up, after scaling: finds the binaries and, with reordering, publishes the integer list
// in run-record words 18 to 20 (0-based indices). Throws std::bad_alloc on exhaustion.
void SimplexPresolveSetup(SimplexEngine& e, EngineRunRecord& run);
// 1 to go on, 0 when the node is infeasible. Fixes are written into the bound vectors.
int SimplexPresolve(SimplexEngine& e);
void SimplexPresolveFree(SimplexEngine& e, EngineRunRecord& run);
// Activity bounds of every model row's non-binary part (constant included).
void SimplexRowActivity(SimplexEngine& e);
// Largest and smallest activity of row i with the binaries by their states.
void SimplexRowActivityWithBinaries(const SimplexEngine& e, int i, double& largest, double& smallest);

}  // namespace simplex
