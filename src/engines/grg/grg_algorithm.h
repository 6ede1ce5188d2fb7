// The steps of the GRG engine, each a small component over the engine record, assembled by the
// run (GrgRun) in grg_iterate.cpp. Steps return nothing or a flag; failures and host answers
// travel as the record's stop code.
#pragma once

#include "engines/grg/grg_state.h"

namespace grg {

// Host exchange (grg_host.cpp).
// An evaluation that meets an error value sets stop code 9, unless it is tolerated: then it only
// answers false (a failed trial, a difference taken on the other side).
bool GrgEvaluate(GrgState& s, std::vector<double>& rows, bool tolerated = false);
bool GrgEvaluateTwo(GrgState& s, std::vector<double>& rows, int i, int j, bool tolerated = false);
// The rows at the current point without asking the host where it has evaluated that very point
// lately; the host then no longer holds it (lastPerturbed 0: the next evaluation passes it whole).
bool GrgEvaluateAgain(GrgState& s, std::vector<double>& rows);
void GrgForgetEvaluations(GrgState& s);
void GrgPoll(GrgState& s);
void GrgResume(GrgState& s);
int GrgReportIteration(GrgState& s);
void GrgReportSensitivity(GrgState& s, int status, EngineRunRecord* run);
int MapProgressAnswer(int answer);

// Set-up and preparation (grg_setup.cpp).
int GrgReadProblem(GrgState& s);
int GrgCheckProblem(GrgState& s);
// Scales the problem by the sizes at the base point, each constrained row's scale at most
// GrgRowScaleLimit of the size of its terms there: `terms` when given, else the row's value.
bool GrgScale(GrgState& s, const std::vector<double>* terms = nullptr);
// The largest scale row i (a constrained row, not the objective) may take where its terms are of
// size `value`: one that keeps the row's tolerance within what the user's units allow.
double GrgRowScaleLimit(const GrgState& s, int i, double value);
void GrgUnscale(GrgState& s);
void GrgNudgeStart(GrgState& s);

// Derivatives (grg_derivatives.cpp).
void GrgJacobian(GrgState& s);
bool GrgCheckLinearVariables(GrgState& s);
// The length of variable j's forward difference steps.
double GrgDifferenceLength(const GrgState& s, int j);

// Basis and tests (grg_basis.cpp).
void GrgBuildBasis(GrgState& s);
void GrgReducedGradient(GrgState& s);
void GrgPhaseOneObjective(GrgState& s);
bool GrgKuhnTuckerTest(GrgState& s);
// The sign half of the Kuhn-Tucker test: every nonbasic and superbasic reduced gradient (a
// binding row's slack: its multiplier) points the way its bound allows.
bool GrgMultipliersHold(const GrgState& s);
// Whether the current point passed the optimality test only by the yardsticks a far start set: some
// variable's size is still its start's, over kFarStart times what its own numbers say here, and
// with the sizes a run started here would take (the variables' own values, the objective sized by
// its value) the multipliers do not hold.
bool GrgOptimalOnlyFromFar(const GrgState& s);
// Whether a rate of position p (a reduced gradient or a change of one, in the engine's units) stands
// above `noise` times the terms its reduced gradient is made of: what differenced derivatives resolve.
bool GrgRateResolved(const GrgState& s, int p, double rate, double noise);
bool GrgRowViolated(const GrgState& s, int row);
// How far position p may lie beyond a bound and count as on it, in the engine's units: the
// precision for a variable; for a row's slack the precision, relative to what the row holds at the
// current point (its nearer bound, its terms) where that is smaller than 1 and the bound is not 0,
// and no less than what the rounding of those terms explains.
double GrgTolerance(const GrgState& s, int p);
// The size of position p's values: the larger of |x_p| and its finite bounds' sizes.
double GrgPositionSize(const GrgState& s, int p);

// Sizes (grg_size.cpp). Each position's size comes from everything the model says of it: a
// variable's value, start and finite bounds (where those say nothing, the bounds of the rows it
// enters, and where those say nothing either, its distance to the objective's least along it at
// the run's first sizes, kept for the run; with automatic scaling such a variable is scaled by it);
// a row slack's value, bounds and terms over the variables' sizes. The objective's size is
// the change its variables could make across their sizes, or what the run has changed it by where
// that is more; its value adds the rounding it carries. Kept in the user's units after every
// Jacobian.
void GrgUpdateSizes(GrgState& s);
// What position p's own numbers say of its size, in the engine's units: its value, its start (for
// a variable) and its finite bounds. Automatic scaling reads it for a variable that starts at 0.
double GrgOwnSize(const GrgState& s, int p);
// Position p's size in the user's units, and in the engine's (scaled while scaling is active).
double GrgUserSize(const GrgState& s, int p);
double GrgSize(const GrgState& s, int p);
// The least change of the objective the user could see, in the user's units: the precision times
// the objective's size, and never less than the rounding of its value.
double GrgVisibleChange(const GrgState& s);

// Direction and basis change (grg_direction.cpp).
void GrgDirection(GrgState& s);
// Rate of change of each binding row along the direction (the superbasic variables moving).
std::vector<double> GrgBindingRates(const GrgState& s);
void GrgTangentAndRatio(GrgState& s);
void GrgPivotSuperbasic(GrgState& s);
void GrgDropSuperbasic(GrgState& s, int slot);
bool GrgQuasiNewtonInUse(const GrgState& s);

// Line search (grg_linesearch.cpp).
void GrgLineSearch(GrgState& s);

// The whole run (grg_iterate.cpp).
void GrgIterate(GrgState& s);
void GrgRun(GrgState& s);

}  // namespace grg
