// Feasibility tests in model units: the end of phase 1 and the final check of a solution.
#include "engines/simplex/simplex_feasibility.h"

#include <algorithm>
#include <cmath>

#include "engines/simplex/simplex_scaling.h"

namespace simplex {

namespace {

bool Finite(double v) { return std::fabs(v) < kInf; }

// Excess of value over the interval [lo, hi]; 0 inside it.
double Excess(double value, double lo, double hi) {
  double excess = 0;
  if (Finite(lo)) excess = std::max(excess, lo - value);
  if (Finite(hi)) excess = std::max(excess, value - hi);
  return excess;
}

}  // namespace

void SimplexIndexModelTerms(SimplexEngine& e) {
  e.modelTermStart.assign(1, 0);
  e.modelTermColumn.clear();
  const int rows = std::min(e.m0, static_cast<int>(e.savedTableau.size()) - 1);
  for (int i = 0; i <= rows; ++i) {
    const Vector& row = e.savedTableau[i];
    for (int j = 1; j <= e.n; ++j)
      if (row[j] != 0) e.modelTermColumn.push_back(j);
    e.modelTermStart.push_back(static_cast<int>(e.modelTermColumn.size()));
  }
}

double SimplexRowMagnitude(const SimplexEngine& e, int i, const Vector& x) {
  if (i >= static_cast<int>(e.savedTableau.size())) return 0;
  double sum = std::fabs(e.savedTableau[i][0]);
  SimplexForEachSetupTerm(e, i, [&](int j, double a) {
    if (Finite(x[j])) sum += std::fabs(a * x[j]);
  });
  return sum;
}

bool SimplexPhase1Feasible(const SimplexEngine& e) {
  for (int i = 1; i <= e.m; ++i) {
    if (!e.artificial[i]) continue;
    const char relation = e.kinds[i].relation;
    if (relation != kEqual && relation != kGreater) continue;
    const double residual = e.tableau[i][0];
    if (residual <= 0) continue;
    const double magnitude = SimplexRowMagnitude(e, i, e.displayPoint) + residual;
    if (!WithinPrecision(SimplexUnscaleRowValue(e, residual, i), e.feasibilityTol,
                         SimplexUnscaleRowValue(e, magnitude, i)))
      return false;
  }
  return true;
}

bool SimplexPointFeasible(const SimplexEngine& e, const Vector& x, const Vector& f) {
  const double p = e.precision;
  // Scaling by powers of two keeps every order: a value within its bounds in scaled units is within
  // them in model units, and with nothing missed it holds whatever the magnitudes. Only a miss is
  // taken to model units, and only one beyond the precision is measured against the row's terms
  // (a tree checks every node's answer here).
  for (int j = 1; j <= e.n; ++j) {
    if (Finite(x[j]) && Excess(x[j], e.lower[j], e.upper[j]) == 0) continue;
    const double v = SimplexScaleValue(e, x[j], j);
    const double lo = SimplexScaleValue(e, e.lower[j], j), hi = SimplexScaleValue(e, e.upper[j], j);
    if (!WithinPrecision(Excess(v, lo, hi), p, std::fabs(v))) return false;
  }
  for (int i = 1; i <= e.m0; ++i) {
    if (e.kinds[i].relation == kFreeRow) continue;
    if (Finite(f[i]) && Excess(f[i], e.rowLower[i], e.rowUpper[i]) == 0) continue;
    const double v = SimplexUnscaleRowValue(e, f[i], i);
    const double lo = SimplexUnscaleRowValue(e, e.rowLower[i], i), hi = SimplexUnscaleRowValue(e, e.rowUpper[i], i);
    const double excess = Excess(v, lo, hi);
    if (Finite(v) && excess <= p) continue;  // a binding row's rounding: within the precision itself
    const double magnitude = SimplexUnscaleRowValue(e, SimplexRowMagnitude(e, i, x), i) + std::fabs(v);
    if (!WithinPrecision(excess, p, magnitude)) return false;
  }
  return true;
}

}  // namespace simplex
