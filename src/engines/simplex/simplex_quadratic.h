// Quadratic objectives over linear constraints by simplicial decomposition: linear programs give
// vertices, a small master problem minimises the objective over their convex hull.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

int SimplexSolveQuadratic(SimplexEngine& e, double& objective);

}  // namespace simplex

namespace simplex {

// Hands the multipliers and reduced gradient of a quadratic solution to the host. 0, or the
// status of a progress answer that stopped it (3, 6 or 10): no report is handed over then.
int SimplexQuadraticReport(SimplexEngine& e);

}  // namespace simplex
