// The worksheet's 1900 date system: a serial counts days from 1900-01-01 (serial 1), serial 0 is
// 1900-01-00 and serial 60 the 29 February 1900 the system counts; 2958465 is 9999-12-31, the
// last serial any date function takes or gives. A time of day is the fraction of a serial.
#pragma once
#include <cstdint>

namespace interp {

constexpr int64_t kLastSerial = 2958465;

struct CalendarDate {
  int32_t year = 1900, month = 1, day = 0;
};

// A leap year of the system (1900 included); years below 1900 are taken as offsets from 1900.
bool IsLeapYear(int32_t year);
int32_t DaysInMonth(int32_t year, int32_t month);  // February 1900 has 29 days

// The date of a serial from 0 to kLastSerial.
CalendarDate SerialToDate(int64_t serial);
// The serial of a year, month and day; months outside 1..12 and days outside the month roll over
// (month 13 is January of the next year, day 0 the last day of the month before). The result is
// not checked against the serial range.
int64_t DateToSerial(int64_t year, int64_t month, int64_t day);
// 0 Saturday, 1 Sunday, 2 Monday, ..., 6 Friday.
int32_t WeekdayIndex(int64_t serial);

}  // namespace interp
