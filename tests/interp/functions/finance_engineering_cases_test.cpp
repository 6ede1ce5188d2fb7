// Every row of finance_cases.tsv and engineering_cases.tsv: the function library's value equals
// the oracle's (Gnumeric, scipy, mpmath, a textbook formula, or a documented value) within the
// row's relative tolerance.
#include "formula_harness.h"

namespace {

using namespace interp_test;

class FinanceEngineeringCases : public FormulaHarness {};

TEST_F(FinanceEngineeringCases, FinancialRowsMatchTheirOracles) {
  ExpectOracleTable(INTERP_FINANCE_CASES);
}

TEST_F(FinanceEngineeringCases, EngineeringRowsMatchTheirOracles) {
  ExpectOracleTable(INTERP_ENGINEERING_CASES);
}

}  // namespace
