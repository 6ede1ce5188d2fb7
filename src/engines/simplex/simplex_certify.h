// Proofs of the linear method's verdicts, checked on the model's own coefficients and bounds in
// model units (power-of-two scaling is undone exactly): an optimum keeps every row and bound, an
// unbounded verdict comes with a feasible point and a ray, an infeasible one with a Farkas
// certificate. A verdict that cannot be proved is not handed to the user as it stands: the caller
// solves again with tighter tolerances from a fresh tableau.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

// Model row i's value (its function value, constant included) at the scaled point x, in scaled units.
double SimplexRowValue(const SimplexEngine& e, int i, const Vector& x);
// The current point keeps every model row and variable bound.
bool SimplexPointHolds(const SimplexEngine& e);
// The tableau's objective value is what the model's objective row gives at the current point.
bool SimplexObjectiveHolds(const SimplexEngine& e);
// The current point keeps every model row and variable bound, and the duals show it optimal.
bool SimplexOptimumHolds(const SimplexEngine& e);
// After phase 2 ended unbounded in column e.rayColumn: the point is feasible and the direction the
// entering variable opened keeps every row and bound while the objective falls.
bool SimplexRayHolds(const SimplexEngine& e);
// The direction of that verdict in scaled units: the entering variable's move and the basic
// variables' along it; false when the run ended otherwise.
bool SimplexRay(const SimplexEngine& e, Vector& ray);
// After phase 1 ended infeasible: the multipliers of the final basis combine the rows into one
// inequality that no point within the variable bounds can meet.
bool SimplexFarkasHolds(const SimplexEngine& e);
// Fills e.priceScale for a re-check: a model variable's scale is its cost's magnitude, a slack's
// the smallest cost over coefficient among its row's columns; at most 1, and 1 without a cost.
void SimplexSetPriceScales(SimplexEngine& e);
// Factors the square matrix `a` by Gaussian elimination with partial pivoting; false when singular.
bool SimplexFactor(DenseLu& f, Matrix a);
// b becomes the solution of A x = b, or of A' x = b; false when it is not finite.
bool SimplexSolveFactored(const DenseLu& f, Vector& b);
bool SimplexSolveFactoredTransposed(const DenseLu& f, Vector& b);
// The basis matrix of rows `binding` over the model variables `basic` from the set-up tableau:
// entry (r, c) is row binding[r]'s coefficient of variable basic[c].
Matrix SimplexBasisMatrix(const SimplexEngine& e, const std::vector<int>& binding, const std::vector<int>& basic);

}  // namespace simplex
