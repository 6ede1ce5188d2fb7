// Hidden-name reads with per-site defaults, the constraint count and the display-names option,
// against the scripted fake and against hidden sheet-level names of a real stand-in workbook.
#include <gtest/gtest.h>

#include <win32/testing.h>

#include "hostbridge/excel_application.h"
#include "modelformat/name_reads.h"
#include "support/fixture_kinds.h"

namespace {

using testsupport::ExcelFixture;

// Checks how the definition of a hidden name turns into a number, a count or a switch. SetUp binds
// the global application object and a worksheet wrapper to the fixture's objects; the tests then
// write definitions through the fixture and read them back through the functions under test, once
// per fixture kind. The global object and the locale settings outlive a single test, so TearDown
// must put both back.
class NameReads : public ::testing::TestWithParam<testsupport::FixtureKind> {
 protected:
  void SetUp() override {
    owned = testsupport::MakeFixture(GetParam());
    fixture = owned.get();
    saved = win32::GetLocaleSettings();
    // FALSE means, as in MFC, that the wrapper does not release the pointer it is given; the
    // fixture remains the owner.
    Excel::g_excelApp.AttachDispatch(fixture->Application(), FALSE);
    sheet.AttachDispatch(fixture->Sheet(L"Model"), FALSE);
  }
  void TearDown() override {
    // The fixture is destroyed only after TearDown, with the members, so the global is detached
    // while its target still exists.
    Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
    win32::SetLocaleSettings(saved);
  }

  std::unique_ptr<ExcelFixture> owned;
  ExcelFixture* fixture = nullptr;
  Excel::CExcelWorksheet sheet;
  win32::LocaleSettings saved;
};

TEST_P(NameReads, DefinitionsReadAsNumbers) {
  struct Case {
    const wchar_t* definition;
    double value;
    bool spreadsheetTakesIt;  // a real spreadsheet refuses =3abc as a definition; the fake keeps any text
  } cases[] = {{L"=5", 5, true},          {L"=1E-6", 1e-6, true},        {L"= 7", 7, true},
               {L"=3abc", 3, false},      {L"=3*PI()", 3, true},         {L"=-0.25", -0.25, true},
               {L"=TRUE", 0, true},       {L"=Sheet1!$A$1", 0, true},    {L"=\"text\"", 0, true}};
  // Reading takes the leading number and stops there: =3abc and =3*PI() both give 3. A definition
  // that starts with no number gives 0.
  for (const Case& c : cases) {
    if (GetParam() == testsupport::FixtureKind::live && !c.spreadsheetTakesIt) continue;
    fixture->SetName(L"Model", L"solver_tst", c.definition);
    bool found = false;
    // The default 99 differs from every expected value, so a 0 here means the name was found but
    // held no number.
    EXPECT_DOUBLE_EQ(GetNameNumber(L"solver_tst", sheet, 99, &found), c.value) << c.definition;
    EXPECT_TRUE(found) << c.definition;
  }
}

TEST_P(NameReads, MissingNameGivesEachSitesOwnDefault) {
  bool found = true;
  EXPECT_EQ(GetNameNumber(L"solver_eng", sheet, 1, &found), 1);
  EXPECT_FALSE(found);
  // The found flag is optional; callers that need just the value leave it out.
  EXPECT_EQ(GetNameNumber(L"solver_eng", sheet, 3), 3);
  EXPECT_EQ(GetNameNumberA("solver_eng", sheet, 2), 2);
  Excel::CExcelWorksheet empty;
  EXPECT_EQ(GetNameNumber(L"solver_eng", empty, 4, &found), 4) << "a null object is a missing name";
  EXPECT_FALSE(found);
}

TEST_P(NameReads, NumbersFollowTheSpreadsheetsDecimalSeparator) {
  fixture->SetListSeparator(L';');
  fixture->SetDecimalSeparator(L',');
  fixture->SetName(L"Model", L"solver_tol", L"=0,5");
  // The comma counts as the decimal sign here. Once the separator is a point, parsing the kept
  // text =0,5 stops after the 0.
  EXPECT_DOUBLE_EQ(GetNameNumber(L"solver_tol", sheet, 0), 0.5);
  fixture->SetListSeparator(L',');
  fixture->SetDecimalSeparator(L'.');
  // The spreadsheet shows its stored number with the new separator; the fake keeps the typed text.
  const double expected = GetParam() == testsupport::FixtureKind::live ? 0.5 : 0;
  EXPECT_DOUBLE_EQ(GetNameNumber(L"solver_tol", sheet, 0), expected) << fixture->NameRefersTo(L"Model", L"solver_tol")->c_str();
}

TEST_P(NameReads, ConstraintCount) {
  EXPECT_EQ(ReadConstraintCount(sheet), 0);
  fixture->SetName(L"Model", L"solver_num", L"=2.9");
  // The fraction is cut off, not rounded: 2.9 gives 2.
  EXPECT_EQ(ReadConstraintCount(sheet), 2);
  fixture->SetName(L"Model", L"solver_num", L"=12");
  EXPECT_EQ(ReadConstraintCount(sheet), 12);
  fixture->SetName(L"Model", L"solver_num", L"=99999999999");
  // 99999999999 does not fit a 32-bit integer, whose maximum is 2147483647; the count becomes 0
  // instead of a wrapped or clamped number.
  EXPECT_EQ(ReadConstraintCount(sheet), 0);
}

TEST_P(NameReads, DisplayNamesOption) {
  EXPECT_TRUE(GetDnsOption(sheet)) << "absent on the sheet and in the workbook";
  fixture->SetName(L"", L"solver_dns", L"=1");
  EXPECT_TRUE(GetDnsOption(sheet)) << "workbook-level constant";
  // A name that points to a cell is judged by the cell's value, so the answer changes with A1 and
  // the name stays as it is.
  fixture->SetName(L"", L"solver_dns", L"=Model!A1");
  fixture->SetCellNumber(L"Model", L"A1", 0);
  EXPECT_FALSE(GetDnsOption(sheet)) << "workbook-level name referring to a cell holding 0";
  // Any value tried other than 0 switches the option on, not just 1.
  fixture->SetCellNumber(L"Model", L"A1", 3);
  EXPECT_TRUE(GetDnsOption(sheet));

  // The workbook-level name still leads to a cell holding 3, so FALSE can come only from the
  // sheet-level 0.
  fixture->SetName(L"Model", L"solver_dns", L"=0");
  EXPECT_FALSE(GetDnsOption(sheet)) << "the sheet's own name decides";
}

INSTANTIATE_TEST_SUITE_P(BothSpreadsheets, NameReads, testsupport::AllFixtureKinds(), testsupport::FixtureKindName);

}  // namespace
