// Model structure for the evolutionary engine: which variables enter linearly, smoothly or
// non-smoothly (from the host's dependency enumeration, or all non-smooth without it), the model
// class that settles the automatic local search, and the linear submodel with its three local
// steps (feasibility, optimisation, integer neighbourhood search).
#pragma once

#include "engines/evolutionary/evo_state.h"

namespace evo {

// Model class from n and the host's counts of smooth-only (s) and linear-only (l) variables.
int EvModelClassFromCounts(int n, int smoothOnly, int linearOnly);
// Local-search mode that the automatic choice settles on for a model class.
int EvAutomaticLocalMode(int modelClass);
// Class order list and class shares from the variable classes; false when the counts disagree.
bool EvBuildClassOrder(EvState& s);

int EvAnalyseDependencies(EvState& s);
int EvBuildLinearModel(EvState& s);
int EvLinearFeasibility(EvState& s, double* candidate);
int EvLinearOptimise(EvState& s, double* candidate);
int EvIntegerSearch(EvState& s, double* candidate);

}  // namespace evo
