// Local search and repair of the evolutionary engine: four search modes (randomized beta moves,
// deterministic pattern search, the GRG engine run by the host, the linear submodel) and the
// repair of rejected offspring by blending, linear steps and a penalty minimiser.
#pragma once

#include <vector>

#include "engines/evolutionary/evo_fitness.h"
#include "engines/evolutionary/evo_state.h"
#include "engines/evolutionary/evo_status.h"

namespace evo {

struct SearchOutcome {
  int code = kRejected;  // 0 a new member for the population, 1 local list only, 5 nothing, or a stop code
  MemberPtr member;      // with code 0: the member to insert
};

// Searches from the candidate (its fitness, or 1e30 for a bare point that is not a member).
SearchOutcome EvLocalSearch(EvState& s, const std::vector<double>& candidate, double fitness, bool fromBare);

// Repairs a rejected candidate in place; accepted with its new fitness, or rejected.
Judgement EvRepair(EvState& s, double* candidate, const Member* parent, bool fromFirstPopulation,
                   double objective = kInf);

int EvBetaMoves(EvState& s, double* point);
int EvPatternSearch(EvState& s, double* point, double fitness);

// Fixes non-smooth variables (unless the feature says not to) and group members in the working
// bounds, and puts the saved bounds back.
void EvFixWorkingBounds(EvState& s, const double* point);
void EvRestoreWorkingBounds(EvState& s);

}  // namespace evo
