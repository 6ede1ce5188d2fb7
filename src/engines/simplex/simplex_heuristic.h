// Randomised rounding heuristic: turns the first optimal relaxation of a run into an
// integer-feasible point by rounding the integer variables at random in proportion to their
// fractional parts, then repairing violated rows by a short random walk of unit steps.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

// Minimal standard generator with a 32-entry Bays-Durham shuffle, through the process-wide table
// (the run's own when it is seeded). The table is filled when it is empty or the seed is below 1
// (from -seed, or 1). Result in (0, 0.99999988].
double ShuffledRandom(SimplexEngine& e);
// 1 with an integer-feasible point in e.point (scaled) and its objective in model units and the
// model's own sense (0 without an objective); 0 otherwise, the point unchanged.
int SimplexRoundingHeuristic(SimplexEngine& e, double& objective);

}  // namespace simplex
