#include "interp/functions/date/date_serial.h"

namespace interp {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t& y, int32_t& m, int32_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
}

// The real day count of 1899-12-31, serial 0.
const int64_t kDayZero = DaysFromCivil(1899, 12, 31);

}  // namespace

bool IsLeapYear(int32_t year) {
  if (year < 1900) year += 1900;
  return year == 1900 || (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
}

int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kLengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

CalendarDate SerialToDate(int64_t serial) {
  CalendarDate out;
  if (serial <= 0) return out;
  if (serial == 60) return CalendarDate{1900, 2, 29};
  // After the counted 29 February the real calendar is one day behind the serial.
  CivilFromDays(kDayZero + (serial > 60 ? serial - 1 : serial), out.year, out.month, out.day);
  return out;
}

int64_t DateToSerial(int64_t year, int64_t month, int64_t day) {
  // Months roll into years: month 13 is January of the next year, month 0 December before.
  const int64_t m0 = month - 1;
  const int64_t carry = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
  year += carry;
  month = m0 - carry * 12 + 1;
  // The serial of day 0 of the month; from March 1900 on the counted 29 February adds one.
  int64_t base = DaysFromCivil(year, month, 1) - 1 - kDayZero;
  if (year > 1900 || (year == 1900 && month > 2)) base += 1;
  return base + day;
}

int32_t WeekdayIndex(int64_t serial) {
  const int64_t r = serial % 7;
  return static_cast<int32_t>(r < 0 ? r + 7 : r);
}

}  // namespace interp
