// The store of distinct good solutions that engines hand over through ordinal 52 (read by the
// Solutions report and the object model): copies until the limit, then sorted best first with
// duplicates dropped, and afterwards only better solutions enter.
#pragma once

#include <cstdint>

struct SolveContext;
struct SolutionStore;

void ResetSolutionStore(SolutionStore& store);
// Adds `count` points with their objectives; answers the values per solution when count <= 0.
int32_t StoreSolutions(SolveContext& context, int32_t count, const double* objectives, const double* points);
// Sorts a store that is not yet full (end of the problem).
void FinishSolutionStore(SolveContext& context);
