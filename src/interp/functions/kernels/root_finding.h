// Root bracketing and bracketed root finding on plain doubles, shared by everything in the
// interpreter that solves an equation in one variable: inverse distribution functions, samplers,
// and the financial functions that solve for a rate or a yield. The routines see the problem only
// through the objective callback and keep no state.
#pragma once

namespace interp {

// The objective: computes *value at x from the caller's constant record. Returns 0 when the value
// was computed; any other value is the objective's own error code, which both routines hand back
// at once, without further evaluations.
using RootObjective = int (*)(const void* params, double x, double* value);

// Result codes of BracketRoot and SolveBracketed (an objective's own code passes through as is).
inline constexpr int kRootOk = 0;
inline constexpr int kRootIterationLimit = -1;  // 50 widening steps, or 1,000,000 Brent evaluations
inline constexpr int kRootNoBracket = -3;       // equal ends, or no sign change over [a, b]

// Widens [*a, *b] geometrically (factor 1.6, at most 50 moves) until f changes sign over it.
// The ends may come in either order; the target is 0.
int BracketRoot(double* a, double* b, const void* params, RootObjective f);

// Brent's method: finds x between a and b (either order) with f(x) = target and writes it to
// *root; on any other result *root is left unwritten. Tolerance 6e-9 |x| + 1.5e-8.
int SolveBracketed(double a, double b, const void* params, RootObjective f, double target, double* root);

}  // namespace interp
