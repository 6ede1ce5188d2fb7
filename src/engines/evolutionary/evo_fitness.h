// Fitness of a point: the objective plus weighted penalties of the constraint violations, and the
// rule that accepts or rejects a candidate.
#pragma once

#include "engines/evolutionary/evo_state.h"
#include "engines/evolutionary/evo_status.h"

namespace evo {

struct Penalties {
  double equality = 0;
  double inequality = 0;
};

// Equality weight pre^(-1/4) and inequality weight pre^(-1/2).
void EvSetPenaltyWeights(EvState& s);

// Penalties of the rows already evaluated.
Penalties EvPenaltiesOfRows(const EvState& s, const double* rows);

struct Judgement {
  int verdict = kRejected;  // kAccepted or kRejected
  double fitness = kInf;
  double objective = kInf;
  bool evaluated = false;
};

// Evaluates the point into s.rows and judges it; an infeasible candidate is accepted only after
// the limit of consecutive infeasible rejections.
Judgement EvFitness(EvState& s, const double* point);
// Rounds the integer variables of the candidate, then accepts only a point within the equality
// tolerance and the precision; the rows stay in s.rows.
Judgement EvAcceptStrict(EvState& s, double* candidate);

}  // namespace evo
