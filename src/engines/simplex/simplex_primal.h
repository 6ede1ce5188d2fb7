// Two-phase bounded primal simplex on the dense condensed tableau: rows are labelled by the basic
// variables, columns by the nonbasic ones, and a pivot is one Gauss-Jordan step in place.
// Variables 1..n are the model's; n+i is the slack of row i.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

int SimplexPrimal(SimplexEngine& e);
// Phase 2 again after the objective changed: value g[0] and gradient g[1..n], or none.
int SimplexReoptimize(SimplexEngine& e, const Vector* g);
// One pivot on row r and column q (a negative r flips column q's bound); weight mode 0 none,
// 1 primal, 2 dual. Shared by the primal and the dual method.
void SimplexPivot(SimplexEngine& e, int lastRow, int r, int q, int weightMode, bool phase1);
// The model's reduced-cost, pivot and feasibility tolerances from the options.
void SimplexReadTolerances(SimplexEngine& e);
void SimplexExtractPoint(SimplexEngine& e);
void SimplexFinalizePoint(SimplexEngine& e);

// Bounds of a variable (model variable or slack) as the ratio test sees them. Inline: the dual
// method asks for them for every row at every iteration.
inline double VariableLower(const SimplexEngine& e, int k) {
  if (k <= e.n) return e.lower[k];
  return e.kinds[k - e.n].relation == kFreeRow ? -kInf : 0.0;
}

inline double VariableUpper(const SimplexEngine& e, int k) {
  if (k <= e.n) return e.upper[k];
  const int i = k - e.n;
  if (e.kinds[i].relation == kFreeRow) return kInf;
  if (e.kinds[i].relation == kEqual && !e.artificial[i]) return 0.0;
  return e.rowRange[i];
}
// The magnitude at or below which an entry of column q is taken for a zero by the primal ratio
// test: the pivot tolerance, relative to the column's largest entry when that is below 1 (a column
// of small coefficients is a column all the same), and never below kTiny.
double ColumnPivotTolerance(const SimplexEngine& e, int q);
// Value of the nonbasic variable of column j by its status.
double NonbasicValue(const SimplexEngine& e, int j);

}  // namespace simplex
