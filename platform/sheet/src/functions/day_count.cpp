// Day counts shared by YEARFRAC, DAYS360 and the financial functions.
#include "functions/day_count.h"

#include <algorithm>

#include "functions/date_serial.h"

namespace sheet {

namespace {

bool IsLastOfFebruary(const CivilDay& d) { return d.month == 2 && d.day >= DaysInMonth(d.year, 2); }

}  // namespace

int64_t Days360(CivilDay a, CivilDay b, bool european, bool date1904) {
  if (european) {
    a.day = std::min(a.day, 30);
    b.day = std::min(b.day, 30);
  } else {
    // In the 1900 system February 1900 runs to the 29th, so the 28th of that month is an ordinary
    // day there and only the 29th counts as its end.
    auto lastOfFebruary = [&](const CivilDay& d) {
      return IsLastOfFebruary(d) && (date1904 || d.year != 1900 || d.day == 29);
    };
    const bool aFeb = lastOfFebruary(a);
    // The order of these three steps matters, since the tests on b need a's day as it was given.
    // From 2023-02-28 to 2023-03-31 b stays at 31 because a still reads 28, and the count is 30 +
    // 1 = 31; with a moved to 30 first it would be 30.
    if (aFeb && lastOfFebruary(b)) b.day = 30;
    if (b.day == 31 && a.day >= 30) b.day = 30;
    if (a.day == 31 || aFeb) a.day = 30;
  }
  return int64_t(b.year - a.year) * 360 + int64_t(b.month - a.month) * 30 + (b.day - a.day);
}

std::optional<int64_t> BasisDays(int64_t from, int64_t to, int basis, bool date1904) {
  if (basis != 0 && basis != 4) return to - from;
  // Days360 wants the earlier date first, so the pair is sorted here and the sign put back below.
  auto a = DateOfSerial(std::min(from, to), date1904), b = DateOfSerial(std::max(from, to), date1904);
  if (!a || !b) return std::nullopt;
  const int64_t n = Days360(*a, *b, basis == 4, date1904);
  return from <= to ? n : -n;
}

std::optional<double> YearFraction(int64_t sa, int64_t sb, int basis, bool date1904) {
  const int64_t s1 = std::min(sa, sb), s2 = std::max(sa, sb);
  auto a = DateOfSerial(s1, date1904), b = DateOfSerial(s2, date1904);
  if (!a || !b) return std::nullopt;
  const double days = double(s2 - s1);
  switch (basis) {
    case 0: return double(Days360(*a, *b, false, date1904)) / 360;
    case 2: return days / 360;
    case 3: return days / 365;
    case 4: return double(Days360(*a, *b, true, date1904)) / 360;
    default: break;
  }
  // Actual/actual: within a year, a year of 366 days when a 29 February lies inside the span;
  // over several years, the average length of the calendar years touched.
  const bool withinYear = a->year == b->year ||
                          (b->year == a->year + 1 && (a->month > b->month || (a->month == b->month && a->day >= b->day)));
  if (withinYear) {
    // Both dates in one leap year take 366 wherever they fall in it: 2024-03-01 to 2024-04-01 is
    // 31 / 366.
    bool leap = a->year == b->year && IsLeapYear(a->year);
    for (int y = a->year; y <= b->year && !leap; ++y) {
      if (!IsLeapYear(y)) continue;
      auto feb29 = SerialOfDate(y, 2, 29, date1904);
      if (feb29 && *feb29 >= s1 && *feb29 <= s2) leap = true;
    }
    return days / (leap ? 366 : 365);
  }
  const auto first = SerialOfDate(a->year, 1, 1, date1904);
  const auto next = SerialOfDate(b->year + 1, 1, 1, date1904);
  // 1 January 10000 has no serial, so a span ending in 9999 takes the arithmetic count instead.
  // Otherwise 2022-01-01 to 2024-01-01 touches 1096 days in three years, and 730 / 365.33 gives
  // about 1.998.
  const double yearDays = first && next ? double(*next - *first)
                                        : 365.0 * (b->year - a->year + 1) + (b->year / 4 - (a->year - 1) / 4);
  return days / (yearDays / double(b->year - a->year + 1));
}

}  // namespace sheet
