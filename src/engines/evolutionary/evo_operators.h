// The two variation operators of the evolutionary loop: mutation of one member and crossover of
// two (sometimes three), each making at most one offspring.
#pragma once

#include "engines/evolutionary/evo_state.h"

namespace evo {

struct OperatorOutcome {
  int code = 5;      // 0 an offspring, 5 none, else a stop code
  MemberPtr member;  // with code 0
};

OperatorOutcome EvMutate(EvState& s);
OperatorOutcome EvCrossover(EvState& s);

// Clears the usage counters for a population of the given size.
void EvResetUsage(EvState& s);

}  // namespace evo
