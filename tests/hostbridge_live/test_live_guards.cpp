// Scope guards and wrappers against the stand-in's objects: every switch and the active sheet are
// put back after an exception, from whatever state the user had; bad answers of the spreadsheet
// become Excel::CComException with its HRESULT.
#include <gtest/gtest.h>

#include "hostbridge/scope_guards.h"
#include "support/live_excel.h"

namespace {

using namespace Excel;

class LiveGuards : public ::testing::Test {
 protected:
  testsupport::LiveExcel excel;
  CExcelApplication app{excel.Application(), FALSE};
};

TEST_F(LiveGuards, EverythingIsPutBackAfterAnException) {
  // Besides all on and all off, the mixed start with calculation 2 catches a guard that puts back
  // a fixed state instead of the one it found.
  struct Start {
    bool screen, events, alerts;
    LONG calculation;
  } starts[] = {{true, true, true, xlCalculationAutomatic},
                {false, false, false, xlCalculationManual},
                {true, false, true, 2 /* semi-automatic */}};
  excel.Sheet(L"Model");
  excel.Sheet(L"Other");
  for (const Start& s : starts) {
    excel.App().screenUpdating = s.screen;
    excel.App().enableEvents = s.events;
    excel.App().displayAlerts = s.alerts;
    excel.SetCalculation(s.calculation);
    excel.Activate(L"Model");
    try {
      IDispatch* active = excel.Sheet(L"Model");
      active->AddRef();
      CRestoreActiveWorksheet restore(active);
      CExcelDisableScreenUpdating screen(&app);
      CExcelDisableAlerts alerts(&app);
      CExcelDisableEvents events(&app);
      EXPECT_FALSE(excel.App().screenUpdating);
      // No line here asks for manual calculation, so it comes with the guards. The first start,
      // which is automatic, shows that they set it.
      EXPECT_EQ(excel.Calculation(), xlCalculationManual);
      EXPECT_FALSE(excel.App().displayAlerts);
      EXPECT_FALSE(excel.App().enableEvents);
      CExcelWorksheet other(excel.Sheet(L"Other"), FALSE);
      // Leaving Model gives the sheet guard something to undo. Without this the last check of the
      // pass would hold with no guard at all.
      other.Activate();
      EXPECT_EQ(excel.ActiveSheetName(), L"Other");
      // Unwinding destroys the guards in reverse order, events first and the sheet last, before
      // the handler is entered, so the checks below see the restored state.
      throw CComException(E_FAIL);
    } catch (const CComException&) {
    }
    EXPECT_EQ(excel.App().screenUpdating, s.screen);
    EXPECT_EQ(excel.App().enableEvents, s.events);
    EXPECT_EQ(excel.App().displayAlerts, s.alerts);
    EXPECT_EQ(excel.Calculation(), s.calculation);
    EXPECT_EQ(excel.ActiveSheetName(), L"Model");
  }
}

TEST_F(LiveGuards, RestoringASheetThatWasDeletedMeanwhileIsQuiet) {
  excel.Sheet(L"Gone");
  IDispatch* sheet = excel.Sheet(L"Gone");
  sheet->AddRef();
  {
    CRestoreActiveWorksheet restore(sheet);
    // Deleted while the guard is still in scope, so the restore at the closing brace meets a sheet
    // that is gone. By default, an exception leaving that destructor would end the program.
    ASSERT_TRUE(excel.Book().DeleteSheet(excel.CoreSheet(L"Gone")));
  }
  EXPECT_EQ(excel.ActiveSheetName(), L"Sheet1");
}

TEST_F(LiveGuards, RefusalsOfTheSpreadsheetBecomeExceptionsWithItsCode) {
  try {
    app.GetRange(L"not a reference at all");
    // Reached only if GetRange returned normally. The failure is not fatal, so the second refusal
    // is still tried.
    ADD_FAILURE() << "Range refuses the text";
  } catch (const CComException& e) {
    EXPECT_TRUE(FAILED(e.code));
  }
  CExcelWorksheet sheet(excel.Sheet(L"Sheet1"), FALSE);
  try {
    sheet.GetNames().GetItem(L"no_such_name");
    ADD_FAILURE() << "Item of a missing name is refused";
  } catch (const CComException& e) {
    EXPECT_TRUE(FAILED(e.code));
  }
}

TEST_F(LiveGuards, WrappersReadTheRealObjects) {
  CExcelWorksheet sheet(excel.Sheet(L"Sheet1"), FALSE);
  EXPECT_EQ(sheet.GetName(), CString(L"Sheet1"));
  CExcelRange cell = sheet.GetRange(L"B2");
  cell.PutFormulaW(L"=1+2");
  EXPECT_EQ(cell.GetFormula(), CString(L"=1+2"));
  EXPECT_TRUE(cell.GetHasFormula());
  VARIANT v = cell.GetValue2();
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_EQ(v.dblVal, 3);
  VariantClear(&v);
  EXPECT_EQ(cell.GetRow(), 2);
  EXPECT_EQ(cell.GetColumn(), 2);
  CExcelWorkbook book(sheet.GetParent(), TRUE);
  EXPECT_EQ(book.GetName(), CString(L"Book1"));
  EXPECT_EQ(app.GetListSeparator(), CString(L","));
  excel.SetListSeparator(L';');
  // The same wrapper must give the new separator, so an answer kept from the first read would fail
  // here.
  EXPECT_EQ(app.GetListSeparator(), CString(L";"));
}

}  // namespace
