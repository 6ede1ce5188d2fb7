// The "Report Created: " time of a report's header: month/day/year and the 12-hour clock with AM
// or PM, by hand-worked times around midnight and noon.
#include <gtest/gtest.h>

#include <string>

#include "reports/report_frame.h"

namespace {

TEST(ReportTime, TwelveHourClockWithAmOrPm) {
  struct Case {
    WORD hour, minute, second;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, 0, 0, L"11/14/2023 12:00:00 AM"},   // midnight
      {0, 5, 9, L"11/14/2023 12:05:09 AM"},
      {9, 7, 3, L"11/14/2023 09:07:03 AM"},
      {11, 59, 59, L"11/14/2023 11:59:59 AM"},
      {12, 0, 0, L"11/14/2023 12:00:00 PM"},  // noon
      {13, 1, 2, L"11/14/2023 01:01:02 PM"},
      {22, 13, 20, L"11/14/2023 10:13:20 PM"},
      {23, 59, 59, L"11/14/2023 11:59:59 PM"},
  };
  for (const Case& c : cases) {
    SYSTEMTIME t{};
    t.wYear = 2023;
    t.wMonth = 11;
    t.wDay = 14;
    t.wHour = c.hour;
    t.wMinute = c.minute;
    t.wSecond = c.second;
    EXPECT_EQ(std::wstring(Ambrel::Reports::ReportTimeText(t).GetString()), c.text) << c.hour;
  }
}

}  // namespace
