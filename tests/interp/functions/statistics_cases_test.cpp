// Every row of statistics_cases.tsv: the function library's value equals the oracle's (Gnumeric,
// mpmath, scipy, or the inverse's forward function) within the row's relative tolerance.
#include <cmath>

#include "formula_harness.h"

namespace {

using namespace interp;
using namespace interp_test;

class StatisticsCases : public FormulaHarness {};

TEST_F(StatisticsCases, EveryRowMatchesItsOracle) {
  ExpectOracleTable(INTERP_STATISTICS_CASES);
}

}  // namespace
