// Penalties are relative deviations (over |v| + 1) squared; equalities and inequalities carry
// their own weights, so that a point is ranked by its objective only when it violates nothing.
#include "engines/evolutionary/evo_fitness.h"

#include <cmath>

#include "engines/evolutionary/evo_host.h"
#include "engines/evolutionary/evo_integers.h"
#include "engines/evolutionary/evo_status.h"

namespace evo {

void EvSetPenaltyWeights(EvState& s) {
  // The negated test also catches NaN. Zero or a negative precision would make the powers below
  // infinite or NaN. At 1e-8 the weights are 100 for equalities and 10000 for inequalities.
  if (!(s.pre > 0)) s.pre = 1e-8;
  s.equalityWeight = std::pow(s.pre, -0.25);
  s.inequalityWeight = std::pow(s.pre, -0.5);
}

Penalties EvPenaltiesOfRows(const EvState& s, const double* rows) {
  Penalties p;
  for (int i = 0; i < s.m; ++i) {
    const double v = rows[i], lo = s.rowLower[i], hi = s.rowUpper[i], scale = std::fabs(v) + 1;
    // For v = 12 and an upper bound of 10 the deviation is 2 / 13. Equalities compare the squared
    // deviation with pre, inequalities the deviation itself, so at 1e-8 an equality is ignored up
    // to 1e-4.
    if (lo == hi) {
      double d = (v - lo) / scale;
      if (d * d > s.pre) p.equality += d * d;
      continue;
    }
    double a = lo > -kInf ? (lo - v) / scale : -kInf;
    if (a > s.pre) {
      p.inequality += a * a;
      continue;
    }
    double b = hi < kInf ? (v - hi) / scale : -kInf;
    if (b > s.pre) p.inequality += b * b;
  }
  return p;
}

namespace {

// The sums are tested unweighted. At pre = 1e-8 a single inequality deviation of 5e-5 adds 2.5e-9,
// so it is penalised yet still feasible.
bool Infeasible(const EvState& s, const Penalties& p) {
  return p.equality > s.equalityTolerance || p.inequality > s.pre;
}

Judgement Judge(EvState& s, const double* point, Penalties& p) {
  Judgement j;
  // A failed evaluation or a non-finite row returns the defaults: rejected, not evaluated,
  // infinite fitness.
  if (!EvEvaluate(s, s.rows.data(), point)) return j;
  for (int i = 0; i <= s.m; ++i)
    if (!std::isfinite(s.rows[i])) return j;
  j.evaluated = true;
  p = EvPenaltiesOfRows(s, s.rows.data());
  j.objective = s.maximise ? -s.rows[s.m] : s.rows[s.m];
  j.fitness = s.equalityWeight * p.equality + s.inequalityWeight * p.inequality + j.objective;
  return j;
}

}  // namespace

Judgement EvFitness(EvState& s, const double* point) {
  Penalties p;
  Judgement j = Judge(s, point, p);
  if (!j.evaluated) return j;
  // The count rises only for infeasible points. With a limit of 3, three in a row are rejected and
  // the fourth is accepted, which restarts the count.
  if (Infeasible(s, p) && ++s.infeasibleCount <= s.infeasibleLimit) {
    j.verdict = kRejected;
    return j;
  }
  s.infeasibleCount = 0;
  j.verdict = kAccepted;
  return j;
}

// This leaves infeasibleCount alone, so strict tests neither use up nor reset the allowance of
// EvFitness.
Judgement EvAcceptStrict(EvState& s, double* candidate) {
  EvRoundIntegers(s, candidate, false);
  Penalties p;
  Judgement j = Judge(s, candidate, p);
  if (j.evaluated && !Infeasible(s, p)) j.verdict = kAccepted;
  else j.verdict = kRejected;
  return j;
}

}  // namespace evo
