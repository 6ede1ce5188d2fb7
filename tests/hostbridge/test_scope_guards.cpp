// Scope guards restore the spreadsheet's state at the end of their block, also after an exception
// (with the scripted fake and with the stand-in spreadsheet), and undo their own changes when their
// constructor fails part way (scripted failures of the fake).
#include <gtest/gtest.h>

#include "hostbridge/scope_guards.h"
#include "support/fake_excel.h"
#include "support/fixture_kinds.h"

namespace {

using namespace Excel;

class GuardTest : public ::testing::Test {
 protected:
  testsupport::FakeExcel excel;
  CExcelApplication app{excel.Application(), FALSE};
};

class Guards : public ::testing::TestWithParam<testsupport::FixtureKind> {
 protected:
  std::unique_ptr<testsupport::ExcelFixture> owned = testsupport::MakeFixture(GetParam());
  testsupport::ExcelFixture& excel = *owned;
  CExcelApplication app{excel.Application(), FALSE};
};

TEST_P(Guards, ScreenUpdatingGuardRestoresManualCalculation) {
  excel.SetCalculation(xlCalculationManual);
  {
    CExcelDisableScreenUpdating guard(&app);
    EXPECT_EQ(excel.ScreenUpdating(), 0);
  }
  EXPECT_EQ(excel.ScreenUpdating(), 1);
  EXPECT_EQ(excel.Calculation(), xlCalculationManual);
}

TEST_P(Guards, NestedGuardsLeaveTheOuterStateAndSurviveExceptions) {
  try {
    CExcelDisableScreenUpdating outer(&app);
    CExcelDisableAlerts alerts(&app);
    CExcelDisableEvents events(&app);
    {
      CExcelDisableScreenUpdating inner(&app);
      EXPECT_EQ(excel.Calculation(), xlCalculationManual);
    }
    EXPECT_EQ(excel.ScreenUpdating(), 0) << "the inner guard restores what the outer one set";
    EXPECT_FALSE(excel.DisplayAlerts());
    EXPECT_EQ(excel.EnableEvents(), 0);
    throw CComException(E_FAIL);
  } catch (const CComException&) {
  }
  EXPECT_EQ(excel.ScreenUpdating(), 1);
  EXPECT_EQ(excel.Calculation(), xlCalculationAutomatic);
  EXPECT_TRUE(excel.DisplayAlerts());
  EXPECT_EQ(excel.EnableEvents(), 1);
}

TEST_F(GuardTest, ConstructorThatFailsPartWayUndoesItsChange) {
  excel.FailAppMember(0x13C, E_FAIL, 1);  // reading the calculation mode fails once
  EXPECT_THROW(CExcelDisableScreenUpdating guard(&app), CComException);
  EXPECT_EQ(excel.ScreenUpdating(), 1) << "screen updating is back on";
}

TEST_F(GuardTest, DestructorSwallowsFailuresWhileRestoring) {
  {
    CExcelDisableScreenUpdating guard(&app);
    excel.FailAppMember(0x17E, E_FAIL, 1);  // putting screen updating back fails
  }
  EXPECT_EQ(excel.Calculation(), xlCalculationAutomatic) << "the calculation mode is still put back";
}

TEST_P(Guards, RestoreActiveWorksheetActivatesTheSheetAgain) {
  excel.Sheet(L"Other");
  excel.Activate(L"Other");
  {
    IDispatch* sheet = excel.Sheet(L"Sheet1");
    sheet->AddRef();
    CRestoreActiveWorksheet restore(sheet);
  }
  EXPECT_EQ(excel.ActiveSheetName(), L"Sheet1");
}

TEST_F(GuardTest, RestoreActiveWorksheetIgnoresAnObjectWithoutActivate) {
  auto closed = testsupport::RecordingDispatch::Create(L"closed");  // knows no Activate
  const LONG refs = closed->RefCount();
  closed->AddRef();
  { CRestoreActiveWorksheet restore(closed); }
  EXPECT_EQ(closed->RefCount(), refs);
}

TEST(Holders, ReleaseWhatTheyHold) {
  auto obj = testsupport::RecordingDispatch::Create();
  const LONG refs = obj->RefCount();
  obj->AddRef();
  { IDispAutoRelease hold(obj); }
  EXPECT_EQ(obj->RefCount(), refs);
  { CBStr text(SysAllocString(L"owned")); }  // the sanitizer reports a leak otherwise
}

INSTANTIATE_TEST_SUITE_P(BothSpreadsheets, Guards, testsupport::AllFixtureKinds(), testsupport::FixtureKindName);

}  // namespace
