// Feasibility tests of the simplex engine. The precision (option `pre`) is absolute in model
// units: a row that misses its bound by more than the precision is violated however large its
// right side, as a user of money and volume models expects. On top of it only the rounding that
// a value computed from the row's own terms can carry is allowed.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

// Rounding allowed on a value computed from terms of a given total magnitude: a few hundred
// units in the last place of the largest of them.
inline constexpr double kRoundingAllowance = 0x1p-45;

inline bool WithinPrecision(double violation, double precision, double magnitude) {
  return violation <= precision + kRoundingAllowance * magnitude;
}

// Indexes the nonzero columns of the set-up tableau's rows 0 to m0, once it is set up.
void SimplexIndexModelTerms(SimplexEngine& e);

// Calls term(j, a) for every nonzero coefficient a of row i of the set-up tableau, in column order.
template <class Term>
void SimplexForEachSetupTerm(const SimplexEngine& e, int i, Term&& term) {
  const Vector& row = e.savedTableau[i];
  if (i >= 0 && i + 1 < static_cast<int>(e.modelTermStart.size())) {
    for (int k = e.modelTermStart[i]; k < e.modelTermStart[i + 1]; ++k)
      term(e.modelTermColumn[k], row[e.modelTermColumn[k]]);
    return;
  }
  for (int j = 1; j <= e.n; ++j)
    if (row[j] != 0) term(j, row[j]);
}

// Sum of the magnitudes of row i's terms at the scaled point x: its right side and every
// coefficient of the set-up tableau times the variable's value; in the row's scaled units.
double SimplexRowMagnitude(const SimplexEngine& e, int i, const Vector& x);
// After phase 1: true when every row that still carries an artificial misses its right side by
// no more than the precision (in model units).
bool SimplexPhase1Feasible(const SimplexEngine& e);
// True when the scaled point x lies within every variable bound and the scaled function values
// f within every model row's bounds, within the precision in model units.
bool SimplexPointFeasible(const SimplexEngine& e, const Vector& x, const Vector& f);

}  // namespace simplex
