// The penalty minimiser: pulls a rejected, promising offspring towards the feasible region by
// minimising half the sum of squared bound and row violations with a quasi-Newton method
// (finite-difference gradients, BFGS on a Cholesky factor, backtracking within the bounds).
#pragma once

#include <vector>

#include "engines/evolutionary/evo_state.h"

namespace evo {

enum PenaltyStop : int {
  kPenaltyGradientSmall = 1,
  kPenaltyStepSmall = 2,
  kPenaltyNoStep = 3,
  kPenaltyIterationLimit = 4,
  kPenaltyMaxSteps = 5,
  kPenaltyEvaluationFailed = 6,
};

struct PenaltyResult {
  std::vector<double> point;  // n variables
  double value = 0;
  int code = kPenaltyEvaluationFailed;  // a PenaltyStop, or a host stop code from a poll
};

// Half the weighted squared violations at the point; false when the evaluation failed.
bool EvPenalty(EvState& s, const double* point, double& value);

PenaltyResult EvPenaltyMinimise(EvState& s, const double* start, int iterationLimit, double tau);

}  // namespace evo
