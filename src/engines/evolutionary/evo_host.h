// The evolutionary engine's exchange with the host: function values at a point (through the
// variable and row scale factors), progress reports and polls, and the mapping of the host's
// stop answers to the engine's statuses.
#pragma once

#include <cstdint>

#include "engines/evolutionary/evo_state.h"

namespace evo {

uint32_t EvNow();

// Rows at the point (m + 1 values, objective last, unscaled into the engine's scale); false when
// the host failed.
bool EvEvaluate(EvState& s, double* rows, const double* point);

// 1 -> restart, 2 -> iteration limit, 3 -> user stop, 4 -> time limit, 5, 6 -> the count limits.
int EvMapProgress(int answer);
int EvReportIteration(EvState& s, long iteration, double value);
int EvReportMember(EvState& s, long count, bool feasible, double value);
int EvReportProgress(EvState& s, long evaluations, int scale);
int EvShowBest(EvState& s);
int EvResume(EvState& s);

// The objective in the user's sense from the internal one.
double EvUserObjective(const EvState& s, double internal);
// The point a pause shows: the best feasible member, else the population's first, else the work point.
const double* EvPointToShow(const EvState& s);

}  // namespace evo
