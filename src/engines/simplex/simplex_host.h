// The engine's exchanges with the host: evaluations, coefficients (by the structure callback or
// by differencing), the quadratic matrix, objective gradients, and progress with stop answers.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

// Ordinal 35 flags the engine uses.
enum ProgressFlag : int {
  kProgressIteration = 0x1,
  kProgressSetupByDifferences = 0x2,
  kProgressSetupByStructure = 0x4,
  kProgressIterationNumber = 0x8,
  kProgressPoll = 0x40,
  kProgressSuspend = 0x80,
  kProgressResume = 0x100,
  kProgressRecordObjective = 0x400,
};

// Maps an answer of the progress callback to a stop status: 2 -> 3, 3 -> 6, 4 -> 10, else 0.
int MapProgressAnswer(int answer);

// Evaluates at a scaled point into a function vector (1-based, model rows then the objective),
// scaled by rows. False when the host fails or returns a value that is not a number.
bool SimplexEvaluate(SimplexEngine& e, Vector& f, const Vector& x);
bool SimplexEvalOne(SimplexEngine& e, Vector& f, int j, double value);
bool SimplexEvalTwo(SimplexEngine& e, Vector& f, int i, double a, int j, double b);

int SimplexGetCoefficients(SimplexEngine& e);  // fills tableau rows 1..m0+1; status
void SimplexLoadQuadratic(SimplexEngine& e);
bool SimplexQuadValue(SimplexEngine& e, const Vector& x, double& value, Vector* gradient);
// Objective value and (when wanted) gradient at a scaled point; g[0] receives the value.
int SimplexObjectiveGradient(SimplexEngine& e, const Vector& x, Vector& g, bool wantGradient);

int SimplexPoll(SimplexEngine& e);
// Reports an iteration to the host; the current basis's point is shown in the cells when the
// iterations are shown or the host asks.
int SimplexReportIteration(SimplexEngine& e);
int SimplexReportStep(SimplexEngine& e, int step, double objective);

}  // namespace simplex
