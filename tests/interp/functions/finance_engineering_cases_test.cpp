// Every row of finance_cases.tsv and engineering_cases.tsv: the function library's value equals
// the oracle's (Gnumeric, scipy, mpmath, a textbook formula, or a documented value) within the
// row's relative tolerance.
#include "formula_harness.h"

namespace {

using namespace interp_test;
using interp::TypedValue;

// Checks the library's financial and engineering functions in two ways, both through the inherited
// harness. Two tests hand a table of cases to ExpectOracleTable. The third evaluates a fixed list
// of formula texts twice, once with the interpreter and once with StandIn, and compares the two
// values. That test loads the finance table itself before its loop, because several of its
// formulas take ranges from the sheet Data.
class FinanceEngineeringCases : public FormulaHarness {};

TEST_F(FinanceEngineeringCases, FinancialRowsMatchTheirOracles) {
  ExpectOracleTable(INTERP_FINANCE_CASES);
}

TEST_F(FinanceEngineeringCases, EngineeringRowsMatchTheirOracles) {
  ExpectOracleTable(INTERP_ENGINEERING_CASES);
}

// Formulas the stand-in spreadsheet computes too: the interpreter gives the spreadsheet's value.
TEST_F(FinanceEngineeringCases, AgreeWithTheStandInSpreadsheet) {
  const char* formulas[] = {
      "FV(0.005,120,-200,-500,1)", "PV(0.01,240,500)", "PMT(0.0066667,120,10000)", "NPER(0.01,-100,-1000,10000,1)",
      "IPMT(0.1,3,3,8000)", "PPMT(0.08,10,10,200000)", "CUMIPMT(0.0075,360,125000,13,24,0)",
      "CUMPRINC(0.0075,360,125000,13,24,0)", "ISPMT(0.1,1,3,8000000)", "FVSCHEDULE(1,{0.09,0.11,0.1})",
      "EFFECT(0.0525,4)", "NOMINAL(0.053543,4)", "NPV(0.1,-10000,3000,4200,6800)", "XNPV(0.09,Data!A1:A5,Data!B1:B5)",
      "XIRR(Data!A1:A5,Data!B1:B5)", "IRR(Data!C1:C6)", "MIRR(Data!D1:D6,0.1,0.12)", "RATE(48,-200,8000)",
      "SLN(30000,7500,10)", "SYD(30000,7500,10,1)", "DDB(2400,300,10,2)", "VDB(2400,300,120,6,18)",
      "COUPDAYBS(DATE(2011,1,25),DATE(2011,11,15),2,1)", "COUPNCD(DATE(2011,1,25),DATE(2011,11,15),2,1)",
      "COUPNUM(DATE(2007,1,25),DATE(2008,11,15),2,1)", "ACCRINTM(DATE(2008,4,1),DATE(2008,6,15),0.1,1000,3)",
      "PRICE(DATE(2008,2,15),DATE(2017,11,15),0.0575,0.065,100,2,0)",
      "YIELD(DATE(2008,2,15),DATE(2016,11,15),0.0575,95.04287,100,2,0)",
      "DURATION(DATE(2018,7,1),DATE(2048,1,1),0.08,0.09,2,1)",
      "ODDFPRICE(DATE(2008,11,11),DATE(2021,3,1),DATE(2008,10,15),DATE(2009,3,1),0.0785,0.0625,100,2,1)",
      "ODDLPRICE(DATE(2008,2,7),DATE(2008,6,15),DATE(2007,10,15),0.0375,0.0405,100,2,0)",
      "DISC(DATE(2007,1,25),DATE(2007,6,15),97.975,100,1)", "TBILLPRICE(DATE(2008,3,31),DATE(2008,6,1),0.09)",
      "DOLLARDE(1.02,16)", "DOLLARFR(1.125,16)",
      // Engineering functions.
      "BIN2DEC(1111111111)", "DEC2HEX(-54)", "HEX2DEC(\"FFFFFFFF5B\")", "OCT2BIN(7777777000)", "DEC2BIN(9,8)",
      "COMPLEX(3,-4,\"j\")", "IMSUM(\"3+4i\",\"5-3i\")", "IMPRODUCT(\"3+4i\",\"5-3i\")", "IMABS(\"5+12i\")",
      "IMREAL(\"6-9i\")", "IMARGUMENT(\"3+4i\")", "IMDIV(\"-238+240i\",\"10+24i\")", "BESSELJ(1.9,2)",
      "BESSELY(2.5,1)", "ERF(1)", "ERF(0.5,2)", "DELTA(5,5)", "GESTEP(-1)", "CONVERT(1,\"m\",\"km\")",
      "CONVERT(100,\"C\",\"F\")", "CONVERT(1,\"hr\",\"sec\")",
  };
  // Has to run before the loop: the XNPV, XIRR, IRR and MIRR formulas take ranges such as
  // Data!A1:A5, and would otherwise have no cash flows or dates to work on.
  ReadCaseTable(INTERP_FINANCE_CASES);  // the cash flows and dates on the sheet Data
  for (const char* f : formulas) {
    // A new value for each formula, so that a result left by the previous one cannot pass for this
    // one's.
    TypedValue got(&context);
    Evaluate(Wide(f), got);
    const sheet::Value want = StandIn(Wide(f));
    // The tolerance leaves room for two separate computations that round differently. EXPECT
    // rather than ASSERT lets the remaining formulas run after a mismatch, and the message shows
    // both values.
    EXPECT_TRUE(SameValue(got, want, 1e-9)) << f << ": the library gives " << ShowValue(got) << ", the stand-in "
                                            << ShowValue(want);
  }
}

}  // namespace
