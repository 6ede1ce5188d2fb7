// Status codes the simplex engine leaves in the run record; they share the host's result codes.
#pragma once

namespace simplex {

enum Status : int {
  kSolved = 0,
  kMasterSingular = 2,
  kIterationStop = 3,
  kUnbounded = 4,
  kInfeasible = 5,
  kUserStop = 6,
  kNotLinear = 7,
  // A quadratic objective that is not convex in the direction of optimisation: the decomposition
  // solves only convex ones, and the answer is that of a model not of the engine's kind.
  kNotConvex = kNotLinear,
  kTooLarge = 8,
  kEvaluationFailed = 9,
  kTimeStop = 10,
  kOutOfMemory = 11,
  kHeuristicPoint = 14,
  kBoundsUnreadable = 19,
  kBoundsCross = 20,
  kNoCoefficients = 21,
};

// Problem classes found by the classification.
enum ProblemClass : int { kClassNone = 0, kClassLinear = 1, kClassQuadratic = 2 };

}  // namespace simplex
