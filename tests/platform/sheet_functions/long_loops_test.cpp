// Financial functions whose work grows with a period count the user types: the break key breaks
// them off (#VALUE!), and short calls never ask for it. CUMIPMT and CUMPRINC have a closed form
// and answer at once however many periods.
#include <gtest/gtest.h>

#include <cmath>

#include "sheet/capi/host.h"
#include "sheet/workbook.h"

using namespace sheet;

namespace {

TEST(FinancialLongLoops, TheBreakKeyBreaksOffAPeriodWalk) {
  Application app;
  Sheet& s = app.AddWorkbook().sheet(0);
  capi::PressBreakKey(app);
  for (const wchar_t* formula : {L"=VDB(1E9,1,1E9,0,1E9-1)", L"=DB(1E9,1,1E9,1E9)"}) {
    ASSERT_TRUE(s.SetFormula(0, 0, formula).ok);
    EXPECT_EQ(s.GetValue(0, 0), Value::Err(ErrorCode::Value)) << "formula " << formula;
  }
  EXPECT_TRUE(capi::BreakPending(app));
  ASSERT_TRUE(s.SetFormula(0, 1, L"=ROUND(VDB(2400,300,10*12,6,18),2)").ok);
  EXPECT_EQ(s.GetValue(0, 1), Value::Num(396.31));
}

TEST(FinancialLongLoops, CumulativePaymentsOfLongLoansNeedNoWalk) {
  Application app;
  Sheet& s = app.AddWorkbook().sheet(0);
  capi::PressBreakKey(app);
  // By hand: a rate of 1/n over n periods repays 100 with n payments of 100 / n / (1 - 1/e), so the
  // interest is 100 / (e - 1) (to within (1 + 1/n)^n against e, 5e-10 relative).
  ASSERT_TRUE(s.SetFormula(0, 0, L"=CUMIPMT(1E-9,1E9,100,1,1E9,0)").ok);
  EXPECT_NEAR(s.GetValue(0, 0).number(), -100 / (std::exp(1.0) - 1), 1e-7);
  // Three billion payments of 1% of 1000 (the loan never grows small enough to matter) repay 1000.
  ASSERT_TRUE(s.SetFormula(0, 1, L"=CUMIPMT(0.01,3E9,1000,1,3E9,0)").ok);
  EXPECT_NEAR(s.GetValue(0, 1).number(), -(3e10 - 1000), 1e-3);
  ASSERT_TRUE(s.SetFormula(0, 2, L"=CUMPRINC(0.01,3E9,1000,1,3E9,1)").ok);
  EXPECT_NEAR(s.GetValue(0, 2).number(), -1000, 1e-9);
  EXPECT_TRUE(capi::BreakPending(app));
}

}  // namespace
