// Reading the problem through the callbacks, classifying the objective, the row kinds, building
// the tableau, and checking a solution against fresh function values.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

// Most rows either cut limit may reserve.
inline constexpr int kMaxCutRows = 1000;

bool SimplexReadSizes(SimplexEngine& e);
int SimplexReadProblem(SimplexEngine& e);
int SimplexClassify(SimplexEngine& e, int& problemClass);
void SimplexAllocVectors(SimplexEngine& e);  // throws std::bad_alloc
void SimplexAllocTableau(SimplexEngine& e);  // throws std::bad_alloc
void SimplexInitRowKinds(SimplexEngine& e);
int SimplexBuildTableau(SimplexEngine& e);
// Recomputes the basic values of a linear solution from the set-up data: the binding rows
// determine the basic model variables, and the other rows' slacks follow from them.
void SimplexRecomputeBasicValues(SimplexEngine& e);
int SimplexVerify(SimplexEngine& e, int status);

}  // namespace simplex
