// Date serials of the two date systems. In the 1900 system serial 1 is 1900-01-01 and serial 60
// is the 29 February 1900 the spreadsheet counts although that year had none (so serial 0 reads
// as 1900-01-00); in the 1904 system serial 0 is 1904-01-01 and the calendar is the true one.
// Times are the fraction of a day.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "numfmt/civil_calendar.h"

namespace sheet {

// The last serial either system shows: 9999-12-31.
double LastSerial(bool date1904);

// The serial of a year, month and day; month and day may run over or under (month 13 is January
// of the next year, day 0 the last day of the month before). nullopt outside the system's range.
std::optional<int64_t> SerialOfDate(int64_t year, int64_t month, int64_t day, bool date1904);

// The date of a whole serial; nullopt before the first or after the last serial.
std::optional<CivilDay> DateOfSerial(int64_t serial, bool date1904);

// 0 for Sunday through 6 for Saturday, as the spreadsheet's calendar has it.
int WeekdayOfSerial(int64_t serial, bool date1904);

// The local date and time of the platform's clock as a serial, and its year.
double NowSerial(bool date1904);
int CurrentYear();

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// A date, a time or both written as the spreadsheet reads them in a cell ("2024-01-31",
// "1/31/2024", "31-Jan-2024", "January 31, 2024", "9:30", "9:30:15 PM", "2024-01-31 09:30"):
// the serial, with the time as its fraction. A date without a year takes `currentYear`.
std::optional<double> ParseDateTimeText(std::wstring_view text, bool date1904, int currentYear);

}  // namespace sheet
