// Integer variables and alldifferent groups: stochastic rounding, the group check, and making a
// group a permutation of 1..k.
#pragma once

#include "engines/evolutionary/evo_state.h"

namespace evo {

// Rounds integer and binary variables (or, with groupsOnly, group members) in place.
void EvRoundIntegers(EvState& s, double* point, bool groupsOnly);
// True when every member of group g holds a distinct whole value in 1..k (through its scale factor).
bool EvCheckGroup(const EvState& s, const double* point, int g);
// True when every group passes the check.
bool EvCheckGroups(const EvState& s, const double* point);
// Makes each group a permutation of 1..k, each member taking the free value nearest its own.
void EvMakePermutations(EvState& s, double* point);
// Whether variable j belongs to an alldifferent group, and to which.
inline int GroupOf(const EvState& s, int j) { return s.types[j] >= kTypeGroupBase ? s.types[j] - kTypeGroupBase : -1; }
inline int GroupSize(const EvState& s, int g) { return s.groupStart[g + 1] - s.groupStart[g]; }
bool EveryVariableInGroups(const EvState& s);

}  // namespace evo
