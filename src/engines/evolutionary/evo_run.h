// The evolutionary engine's run: problem set-up from the callbacks, the scaling around the
// search, and the steady-state genetic algorithm with its restart.
#pragma once

#include "engines/evolutionary/evo_state.h"

namespace evo {

// Reads sizes, options, bounds, start point, types and groups, and analyses the structure;
// kConverged (1) on success, else the failing status.
int EvSetupProblem(EngineRunRecord& run, EvState& s);
// True when a row's or a variable's bounds cross.
bool EvBoundsCross(const EvState& s);

// Scale factors from the start's values when scaling is requested, else 1; false (factors 1) when
// the start's functions cannot be computed.
bool EvApplyScaling(EvState& s);
void EvUndoScaling(EvState& s);

// Seeds the generator, sizes the population and clears the lists and counters of a run.
void EvPrepareRun(EvState& s);

// After a restart request: thins the population by the extinction rate, re-judges the
// survivors into a fresh list and recomputes the best feasible member.
void EvRestart(EvState& s);

// The whole search; leaves the best point in s.best and its objective (user's sense) in
// s.bestObjective, and returns the loop's status.
int EvRun(EvState& s);

}  // namespace evo
