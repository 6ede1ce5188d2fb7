// Name reads against hidden sheet-level names of a stand-in workbook whose International settings
// differ from the user's locale: the spreadsheet's own decimal separator decides.
#include <gtest/gtest.h>

#include "hostbridge/excel_application.h"
#include "modelformat/name_reads.h"
#include "support/live_excel.h"

namespace {

TEST(LiveNameReads, TheSpreadsheetsDecimalSeparatorDecidesNotTheLocale) {
  testsupport::LiveExcel excel;
  excel.App().international.listSeparator = L';';
  excel.App().international.decimalSeparator = L',';  // the user's locale keeps '.'
  ASSERT_EQ(win32::GetLocaleSettings().decimalSeparator, L'.');
  excel.SetName(L"Model", L"solver_tol", L"=0,25");
  ASSERT_EQ(excel.NameRefersTo(L"Model", L"solver_tol"), L"=0,25");
  Excel::g_excelApp.AttachDispatch(excel.Application(), FALSE);
  Excel::CExcelWorksheet sheet(excel.Sheet(L"Model"), FALSE);
  EXPECT_DOUBLE_EQ(GetNameNumber(L"solver_tol", sheet, 9), 0.25);
  EXPECT_EQ(GetNameNumber(L"solver_pre", sheet, 9), 9) << "a missing name gives the site's default";
  EXPECT_EQ(GetNameNumber(L"solver_pre", sheet, 1e-6), 1e-6) << "and another site's default elsewhere";
  Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
}

TEST(LiveNameReads, TryGetItemAnswersAMissingNameWithFalseAndGetItemStillThrows) {
  testsupport::LiveExcel excel;
  excel.SetName(L"Model", L"solver_vol", L"=1");
  Excel::CExcelWorksheet sheet(excel.Sheet(L"Model"), FALSE);
  Excel::CExcelNameCollection names = sheet.GetNames();

  Excel::CExcelName found;
  ASSERT_TRUE(names.TryGetItem(L"solver_vol", found));
  ASSERT_NE(found.GetIDispatch(), nullptr);
  EXPECT_EQ(std::wstring(found.GetRefersToLocal().GetString()), L"=1");

  Excel::CExcelName missing;
  EXPECT_FALSE(names.TryGetItem(L"solver_pre", missing));
  EXPECT_EQ(missing.GetIDispatch(), nullptr) << "the item is left empty";

  // The throwing lookup keeps its error for callers that rely on it.
  try {
    names.GetItem(L"solver_pre");
    ADD_FAILURE() << "GetItem of a missing name returned";
  } catch (const Excel::CComException& e) {
    EXPECT_TRUE(FAILED(e.code));
    EXPECT_FALSE(e.description.IsEmpty()) << "with the spreadsheet's description";
  }

  Excel::CExcelNameCollection none;
  EXPECT_FALSE(none.TryGetItem(L"solver_vol", found)) << "an empty wrapper has no names";
}

}  // namespace
