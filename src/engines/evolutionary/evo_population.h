// The population of the evolutionary engine: members sorted by fitness, insertion with duplicate
// merging, removal from the worse part, the first filling, the accounting after each offspring,
// the result and the population report.
#pragma once

#include "engines/evolutionary/evo_state.h"

namespace evo {

MemberPtr EvMakeMember(const EvState& s, const double* x, double fitness, double objective, double radius);

// Links the member (1) or merges it into an equal one and frees it (0); *linked receives the
// member that now stands for it. Removes one member when the list grows past its capacity.
int EvInsert(EvState& s, MemberList& list, MemberPtr member, Member** linked = nullptr);
// Removes one member of the worse part, never the protected one nor the best feasible member.
bool EvRemoveOne(EvState& s, MemberList& list, const Member* protectedMember);
// Counts a linked member: feasible count, best feasible member, improvement tick.
void EvNoteMember(EvState& s, Member* member);
// The feasible member with the lowest objective, or null.
Member* EvLowestFeasible(const MemberList& list);

// Draws a population position (0-based) for a parent: never the first member; the usage counter
// of the operator steers draws away from over-used positions.
int EvDrawPosition(EvState& s, bool forMutation);

int EvInitialPopulation(EvState& s);
int EvOffspringDone(EvState& s, int verdict, double value);
int EvBestResult(EvState& s, int code);
void EvPopulationReport(EvState& s, int status);

}  // namespace evo
