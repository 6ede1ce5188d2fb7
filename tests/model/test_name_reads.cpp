// Hidden-name reads with per-site defaults, the constraint count and the display-names option.
#include <gtest/gtest.h>

#include <win32/testing.h>

#include "hostbridge/excel_application.h"
#include "model/name_reads.h"
#include "support/fake_excel.h"

namespace {

using testsupport::ExcelFixture;

// Puts a fake Excel behind the global g_excelApp for each test. Locale settings are saved first
// and restored last, and the global is detached while the fake still exists, since members are
// destroyed only after TearDown.
class NameReads : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture = &fake;
    saved = win32::GetLocaleSettings();
    Excel::g_excelApp.AttachDispatch(fixture->Application(), FALSE);
    sheet.AttachDispatch(fixture->Sheet(L"Model"), FALSE);
  }
  void TearDown() override {
    Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
    win32::SetLocaleSettings(saved);
  }

  testsupport::FakeExcel fake;
  ExcelFixture* fixture = nullptr;
  Excel::CExcelWorksheet sheet;
  win32::LocaleSettings saved;
};

// The number is read from the front of the text after the equals sign: blanks are skipped and
// reading stops at the first character that does not fit, so =3abc gives 3. Text with no leading
// number gives 0, not the default 99, because the name itself was found.
TEST_F(NameReads, DefinitionsReadAsNumbers) {
  struct Case {
    const wchar_t* definition;
    double value;
  } cases[] = {{L"=5", 5},     {L"=1E-6", 1e-6}, {L"= 7", 7},         {L"=3abc", 3},
               {L"=-0.25", -0.25}, {L"=TRUE", 0}, {L"=Sheet1!$A$1", 0}, {L"=\"text\"", 0}};
  for (const Case& c : cases) {
    fixture->SetName(L"Model", L"solver_tst", c.definition);
    bool found = false;
    EXPECT_DOUBLE_EQ(GetNameNumber(L"solver_tst", sheet, 99, &found), c.value) << c.definition;
    EXPECT_TRUE(found) << c.definition;
  }
}

TEST_F(NameReads, MissingNameGivesEachSitesOwnDefault) {
  // Starts as true so that the later false can only come from the call.
  bool found = true;
  EXPECT_EQ(GetNameNumber(L"solver_eng", sheet, 1, &found), 1);
  EXPECT_FALSE(found);
  EXPECT_EQ(GetNameNumber(L"solver_eng", sheet, 3), 3);
  EXPECT_EQ(GetNameNumberA("solver_eng", sheet, 2), 2);
  Excel::CExcelWorksheet empty;
  EXPECT_EQ(GetNameNumber(L"solver_eng", empty, 4, &found), 4) << "a null object is a missing name";
  EXPECT_FALSE(found);
}

TEST_F(NameReads, NumbersFollowTheSpreadsheetsDecimalSeparator) {
  fixture->SetDecimalSeparator(L',');
  fixture->SetName(L"Model", L"solver_tol", L"=0,5");
  EXPECT_DOUBLE_EQ(GetNameNumber(L"solver_tol", sheet, 0), 0.5);
  // The stored text is unchanged; only the reading differs. Parsing now stops at the comma and
  // keeps the 0 before it.
  fixture->SetDecimalSeparator(L'.');
  EXPECT_DOUBLE_EQ(GetNameNumber(L"solver_tol", sheet, 0), 0) << "with '.' as separator, =0,5 reads its 0";
}

TEST_F(NameReads, ConstraintCount) {
  EXPECT_EQ(ReadConstraintCount(sheet), 0);
  fixture->SetName(L"Model", L"solver_num", L"=2.9");
  // The fraction is cut off, not rounded: 2.9 gives 2.
  EXPECT_EQ(ReadConstraintCount(sheet), 2);
  fixture->SetName(L"Model", L"solver_num", L"=12");
  EXPECT_EQ(ReadConstraintCount(sheet), 12);
  // 99999999999 lies above 2147483647, the largest 32-bit signed value, and counts as no
  // constraints instead of wrapping.
  fixture->SetName(L"Model", L"solver_num", L"=99999999999");
  EXPECT_EQ(ReadConstraintCount(sheet), 0);
}

TEST_F(NameReads, DisplayNamesOption) {
  EXPECT_TRUE(GetDnsOption(sheet)) << "absent on the sheet and in the workbook";
  fixture->SetName(L"", L"solver_dns", L"=1");
  EXPECT_TRUE(GetDnsOption(sheet)) << "workbook-level constant";
  // A reference is evaluated here, whereas GetNameNumber reads such a definition as 0.
  fixture->SetName(L"", L"solver_dns", L"=Model!A1");
  fixture->SetCellNumber(L"Model", L"A1", 0);
  EXPECT_FALSE(GetDnsOption(sheet)) << "workbook-level name referring to a cell holding 0";
  // A non-zero cell turns the option on, which shows that the earlier false came from the cell's
  // value.
  fixture->SetCellNumber(L"Model", L"A1", 3);
  EXPECT_TRUE(GetDnsOption(sheet));

  // The workbook-level name still leads to 3 at this point, so false proves that the sheet is
  // asked first.
  fixture->SetName(L"Model", L"solver_dns", L"=0");
  EXPECT_FALSE(GetDnsOption(sheet)) << "the sheet's own name decides";
}

}  // namespace
