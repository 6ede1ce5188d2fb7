// Whether the cells follow the engine's model at its answer. The probes of the set-up look along
// two rays only, so a kink off them (ABS, MIN, MAX, IF on the variables) or a row computed with
// more rounding than its terms explain may pass them; the answer is then compared with what the
// model predicts there, and, where the coefficients were not read from formulas known to be linear,
// also one step away from it along each variable.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

// The allowed difference between a cell's value v and the model's prediction, in model units: the
// precision relative to the value (as a kept point's row is judged against its bound), or where
// larger what the rounding of the prediction's `terms` terms of total magnitude `magnitude`
// explains (the cells' rounding and the model's), plus the uncertainty of the coefficients.
double SimplexModelTolerance(double precision, double value, double magnitude, int terms, double uncertainty);

// The check of SimplexVerify for the scaled point e.point, whose values the host has just given in
// e.functionValues: kSolved when the cells follow the model there (and around it), else kNotLinear,
// also when a point around it cannot be evaluated (a linear model has a value at every point
// within the bounds). Leaves the host's variables at e.point.
int SimplexCheckModelAtAnswer(SimplexEngine& e);

// Before a linear model is called unbounded: the cells follow the model at two points along the
// verdict's ray, at the model's scale and a thousand times it, so that a curve the set-up's probes
// took for a line is not reported as falling without end. kSolved, kNotLinear, or
// kEvaluationFailed when the cells cannot be put back at e.point.
int SimplexCheckModelAlongRay(SimplexEngine& e);

}  // namespace simplex
