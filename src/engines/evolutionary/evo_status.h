// Status codes and verdicts of the evolutionary engine. Statuses are the shared result codes of
// the engine interface; verdicts say what became of one candidate.
#pragma once

namespace evo {

enum Status : int {
  kOk = 0,
  kConverged = 1,
  kNoImprovement = 2,
  kIterationLimit = 3,
  kUnbounded = 4,
  kInfeasible = 5,
  kUserStop = 6,
  kTooLarge = 8,
  kStartUnevaluated = 9,
  kTimeLimit = 10,
  kOutOfMemory = 11,
  kBadStructure = 13,
  kSolutionLimit = 15,
  kSubproblemLimit = 16,
  kBoundsRequired = 18,
  kBadBoundsOrGroups = 19,
  kEmptyBounds = 20,
  kRestart = -3,  // the host asked for a restart after a pause
};

// Verdicts of one candidate: accepted as a new member, improved into the local-search list only,
// or rejected (numerically the same as kInfeasible, as the host's codes have it).
enum Verdict : int { kAccepted = 0, kLocalOnly = 1, kRejected = 5 };

}  // namespace evo
