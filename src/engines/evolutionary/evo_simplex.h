// The dense bounded simplex of the evolutionary engine's linear local steps: maximises a linear
// objective over rows of type '=', '<' or '>' and columns with lower and upper bounds, on a
// small dense tableau it owns, separate from the simplex engine.
#pragma once

#include <functional>
#include <vector>

#include "engines/evolutionary/evo_state.h"

namespace evo {

struct LinearProgram {
  std::vector<std::vector<double>> rows;  // R rows of C coefficients
  std::vector<double> rhs;                // R right-hand sides
  std::vector<char> type;                 // '=', '<', '>' or 0 (no constraint)
  std::vector<double> objective;          // C coefficients, maximised
  std::vector<double> lower, upper;       // C column bounds (1e30 for infinite)
};

enum SimplexMode : int { kSimplexOptimise = 2, kSimplexWalk = 3 };

// Called in walk mode at each new vertex with its column values: true to go on from there.
using VertexJudge = std::function<bool(const std::vector<double>& values)>;

// 0 solved, 4 unbounded direction, 5 infeasible, 8 bad sizes, or a stop code from the poll.
// The column values are the last vertex reached (kept vertex in walk mode).
int EvSimplex(EvState& s, const LinearProgram& lp, std::vector<double>& values, int mode,
              const VertexJudge& judge = nullptr);

}  // namespace evo
