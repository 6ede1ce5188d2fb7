// The 1904 date system (functions, TEXT and cell display, and the .xlsx round trip), the clock
// functions, and the whole-column and binary-search lookups. Expected values are worked out by
// hand: 1904-01-01 is serial 1462 of the 1900 system, and a Friday.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "sheet/workbook.h"
#include "sheet/xlsx.h"
#include "win32/testing.h"

using namespace sheet;

namespace {

class Sheets : public ::testing::Test {
 protected:
  void SetUp() override {
    book = &app.AddWorkbook(L"Book1");
    sheet = &book->sheet(0);
  }
  Value Eval(const std::wstring& formula) {
    EditResult r = sheet->SetFormula(0, 0, formula);
    EXPECT_TRUE(r.ok) << r.reason.size();
    return sheet->GetValue(0, 0);
  }
  Application app;
  Workbook* book = nullptr;
  Sheet* sheet = nullptr;
};

TEST_F(Sheets, Date1904SystemInFunctionsAndFormats) {
  book->set_date1904(true);
  const struct {
    const wchar_t* formula;
    Value expected;
  } cases[] = {
      {L"=DATE(1904,1,1)", Value::Num(0)},
      {L"=DATE(2024,1,1)", Value::Num(45292 - 1462)},
      {L"=YEAR(0)", Value::Num(1904)},
      {L"=DAY(60)", Value::Num(1)},             // no 29 February 1900 to skip: serial 60 is 1 March 1904
      {L"=MONTH(60)", Value::Num(3)},
      {L"=WEEKDAY(0)", Value::Num(6)},          // a Friday
      {L"=DATE(1903,12,31)", Value::Err(ErrorCode::Num)},
      {L"=DATEVALUE(\"2024-01-01\")", Value::Num(45292 - 1462)},
      {L"=\"2024-01-01\"+0", Value::Num(45292 - 1462)},
      {L"=TEXT(0,\"yyyy-mm-dd dddd\")", Value::Str(L"1904-01-01 Friday")},
      {L"=TEXT(1.5,\"[h]:mm\")", Value::Str(L"36:00")},  // elapsed time does not move
      {L"=EOMONTH(DATE(2024,1,15),1)-DATE(2024,1,1)", Value::Num(59)},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.formula), c.expected) << std::wstring(c.formula).size();
  sheet->SetValue(1, 0, Value::Num(0));
  sheet->SetNumberFormat(Area::Cell(1, 0), L"yyyy-mm-dd");
  EXPECT_EQ(sheet->GetText(1, 0), L"1904-01-01");
}

// TEXT reads a text that is a date or a time as its serial before formatting it, as it reads a
// number text; other texts go through the code's text section.
TEST_F(Sheets, TextFormatsDateAndTimeTexts) {
  const struct {
    const wchar_t* formula;
    const wchar_t* expected;
  } cases[] = {
      {L"=TEXT(\"1/2/1900 3:00\",\"[h]:mm\")", L"51:00"},   // serial 2.125
      {L"=TEXT(\"12:30\",\"[m]\")", L"750"},
      {L"=TEXT(\"0:00:30\",\"[s]\")", L"30"},
      {L"=TEXT(\"2024-01-31\",\"dddd d mmm yyyy\")", L"Wednesday 31 Jan 2024"},
      {L"=TEXT(\"31-Jan-2024 18:00\",\"[h]\")", L"1087746"},  // (45322 + 0.75) * 24
      {L"=TEXT(\"3.5\",\"[h]\")", L"84"},
      {L"=TEXT(\"soon\",\"[h]\")", L"soon"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueToText(Eval(c.formula)), std::wstring(c.expected)) << "case " << (&c - cases);
  book->set_date1904(true);
  EXPECT_EQ(Eval(L"=TEXT(\"1/2/1904\",\"[h]\")"), Value::Str(L"24"));
}

TEST_F(Sheets, Date1904SurvivesXlsxRoundTrip) {
  book->set_date1904(true);
  sheet->SetFormula(0, 0, L"=DATE(2000,1,1)");
  const auto path = std::filesystem::temp_directory_path() / "ambrel_date1904_test.xlsx";
  ASSERT_TRUE(xlsx::SaveWorkbook(*book, path.wstring()));
  Application other;
  xlsx::LoadResult result = xlsx::LoadWorkbook(other, path.wstring());
  ASSERT_TRUE(result);
  Workbook* loaded = result.book;
  EXPECT_TRUE(loaded->date1904());
  EXPECT_EQ(loaded->sheet(0).GetValue(0, 0), Value::Num(36526 - 1462));
  std::filesystem::remove(path);
}

TEST_F(Sheets, ClockFunctionsFollowThePlatformClock) {
  win32::UseDrivenClock(0, 1'700'000'000'000LL);  // 2023-11-14 22:13:20 UTC
  const Value today = Eval(L"=TODAY()");
  ASSERT_TRUE(today.IsNumber());
  EXPECT_NEAR(today.number(), 45244.5, 1.0);  // the local zone may shift the day
  EXPECT_EQ(Eval(L"=NOW()-TODAY()<1"), Value::Bool(true));
  sheet->SetFormula(1, 0, L"=TODAY()");
  win32::AdvanceClock(86'400'000);
  app.Calculate();
  EXPECT_EQ(sheet->GetValue(1, 0), Value::Num(today.number() + 1));  // volatile: recomputed
  win32::UseRealClock();
}

// Whole columns are read where they are stored; approximate searches are binary searches, so on
// unsorted data they answer what the spreadsheet answers, not what a scan would.
TEST_F(Sheets, LookupsOverWholeColumnsAndUnsortedData) {
  const double unsorted[] = {5, 1, 9, 3, 7, 2};
  for (int i = 0; i < 6; ++i) sheet->SetValue(i, 1, Value::Num(unsorted[i]));
  for (int i = 0; i < 5; ++i) {
    sheet->SetValue(1000 + i, 3, Value::Num(i + 1));
    for (int k = 4; k < 8; ++k) sheet->SetValue(1000 + i, k, Value::Num(10 * (i + 1) + k));
  }
  EXPECT_EQ(Eval(L"=MATCH(6,B:B)"), Value::Num(2));  // 9 at the middle is above 6: rows 1-2 are left
  EXPECT_EQ(Eval(L"=MATCH(8,B1:B6)"), Value::Num(2));
  EXPECT_EQ(Eval(L"=LOOKUP(4,B1:B6)"), Value::Err(ErrorCode::NA));
  EXPECT_EQ(Eval(L"=VLOOKUP(3,D:H,5,FALSE)"), Value::Num(37));
  EXPECT_EQ(Eval(L"=VLOOKUP(3.5,D:H,2)"), Value::Num(34));
  EXPECT_EQ(Eval(L"=HLOOKUP(16,1001:1005,2,FALSE)"), Value::Num(26));
  EXPECT_EQ(Eval(L"=INDEX(D:H,1003,5)"), Value::Num(37));
  EXPECT_EQ(Eval(L"=MATCH(9,B:B,0)"), Value::Num(3));
}

}  // namespace
