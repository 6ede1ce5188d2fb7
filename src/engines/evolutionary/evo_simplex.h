// The dense bounded simplex of the evolutionary engine's linear local steps, separate from the
// simplex engine: a condensed tableau (one column per non-basic variable, one row per basic one)
// whose columns carry their own lower and upper bounds, worked on in place.
#pragma once

#include <functional>
#include <vector>

#include "engines/evolutionary/evo_state.h"

namespace evo {

enum SimplexMode : int { kSimplexOptimise = 2, kSimplexWalk = 3 };

// Called in walk mode after each step with the structural column values: true to go on from
// there, false to step back to the vertex before and stop.
using VertexJudge = std::function<bool(const std::vector<double>& values)>;

// 0 solved, 4 no pivot row (an unbounded direction), 5 infeasible, 8 bad sizes, or a stop code
// from the host's poll. On entry `values` holds a value per structural column that picks the
// bound a boxed column starts at (the upper one when the value lies above the midpoint; missing
// entries count as 0); on return it holds the column values reached (in walk mode, the last
// vertex the judge accepted, or where the walk began). `lower` and `upper` are the C column
// bounds, 1e30 for infinite.
int EvSimplex(EvState& s, DenseTableau& t, std::vector<double>& values, const std::vector<double>& lower,
              const std::vector<double>& upper, int mode, const VertexJudge& judge = nullptr);

}  // namespace evo
