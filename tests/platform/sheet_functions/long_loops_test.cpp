// Financial functions whose work grows with a period count the user types: the break key breaks
// them off (#VALUE!), and short calls never ask for it.
#include <gtest/gtest.h>

#include "sheet/capi/host.h"
#include "sheet/workbook.h"

using namespace sheet;

namespace {

TEST(FinancialLongLoops, TheBreakKeyBreaksOffAPeriodWalk) {
  Application app;
  Sheet& s = app.AddWorkbook().sheet(0);
  capi::PressBreakKey(app);
  for (const wchar_t* formula : {L"=VDB(1E9,1,1E9,0,1E9-1)", L"=CUMIPMT(1E-9,1E9,100,1,1E9,0)", L"=DB(1E9,1,1E9,1E9)"}) {
    ASSERT_TRUE(s.SetFormula(0, 0, formula).ok);
    EXPECT_EQ(s.GetValue(0, 0), Value::Err(ErrorCode::Value)) << "formula " << formula;
  }
  EXPECT_TRUE(capi::BreakPending(app));
  ASSERT_TRUE(s.SetFormula(0, 1, L"=ROUND(VDB(2400,300,10*12,6,18),2)").ok);
  EXPECT_EQ(s.GetValue(0, 1), Value::Num(396.31));
}

}  // namespace
