// Day counts and coupon schedules of the financial functions (see day_count.h).
#include "interp/functions/finance/day_count.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "interp/functions/date/date_serial.h"

namespace interp {

namespace {

bool IsLastOfFebruary(const CalendarDate& d) {
  return d.month == 2 && d.day == DaysInMonth(d.year, 2);
}

// A serial date argument of the financial functions: 0 to the last serial, NaN refused.
bool ValidSerial(double x) {
  // NaN fails the first comparison, and truncating lets a time of day through on the last serial.
  // Callers test this before casting to int64_t, since casting NaN or a huge double is undefined.
  return x >= 0 && std::trunc(x) <= static_cast<double>(kLastSerial);
}

bool ValidBasis(double basis) {
  return basis >= 0 && std::trunc(basis) <= 4;
}

// A coupon date of the schedule: (year, month) with the anchor's day as that month takes it.
// Months stay within 1..12, so the caller has wrapped them.
int64_t CouponDate(int32_t year, int32_t month, int32_t anchorDay, bool endOfMonth) {
  return DateToSerial(year, month, CouponDayOfMonth(year, month, anchorDay, endOfMonth));
}

// The coupon period bracketing a settlement. count is the number of periods from the anchor to the
// bracket's far edge: to previous when the settlement lies before the anchor, to next when it lies
// after. Code that shifts the bracket must move count with it.
struct Dates {
  double count;
  int64_t previous, next;
  int32_t firstYear;  // the earliest year the stepping reached
};

// The coupon dates around a settlement a before the anchor b: the anchor's anniversary at or
// before the settlement, then stepped forward by whole coupon periods.
Dates DatesBefore(int64_t a, int64_t b, int32_t f, bool eom) {
  // Settlement 10 March 2020, anchor 15 November 2022, f = 2: the years give count 4, and November
  // after March moves y to 2019 and count to 6. No half-year step fits, so the bracket is 15
  // November 2019 to 15 May 2020 with 6 coupons left.
  const CalendarDate da = SerialToDate(a), db = SerialToDate(b);
  double count = static_cast<double>(db.year - da.year) * f;
  int32_t y = da.year, k = 0;
  const int32_t settlementDay = ComparableDayOfMonth(da.year, da.month, da.day);
  if (db.month > da.month || (db.month == da.month && CouponDayOfMonth(da.year, db.month, db.day, eom) > settlementDay)) {
    y = da.year - 1;
    count += f;
    k = 12;
  }
  // t is the settlement's month counted from January of year y. Taking one off when the coupon day
  // is still ahead lets the steps below compare months alone: m <= t means that coupon has been
  // reached.
  if (CouponDayOfMonth(y, db.month, db.day, eom) > settlementDay) --k;
  int32_t t = da.month + k, m = db.month;
  // Taken before the steps move y forward, so CouponPeriod tests the anniversary's year against
  // 1900 and not the year of previous.
  const int32_t firstYear = y;
  if (f == 2) {
    if (m + 6 <= t) {
      --count;
      m += 6;
      if (m > 12) m -= 12, ++y;
    }
  } else if (f == 4) {
    while (m + 3 <= t) {
      m += 3;
      --count;
      // t wraps along with m, because the loop compares them again; the half-yearly branch steps
      // once at most and can leave t alone.
      if (m > 12) m -= 12, ++y, t -= 12;
    }
  }
  const int64_t previous = CouponDate(y, m, db.day, eom);
  int32_t ny = y, nm = m + 12 / f;
  if (nm > 12) nm -= 12, ++ny;
  return {count, previous, CouponDate(ny, nm, db.day, eom), firstYear};
}

// The mirror image for a settlement a at or after the anchor b.
Dates DatesAfter(int64_t a, int64_t b, int32_t f, bool eom) {
  // Settlement 10 March 2022, anchor 15 January 2020, f = 4: count starts at 8 and becomes 12 with
  // y = 2023, then three steps back reach 15 April 2022 as next, with count 9 and previous 15
  // January 2022.
  const CalendarDate da = SerialToDate(a), db = SerialToDate(b);
  double count = static_cast<double>(da.year - db.year) * f;
  int32_t y = da.year, k = 0;
  const int32_t settlementDay = ComparableDayOfMonth(da.year, da.month, da.day);
  if (db.month < da.month || (db.month == da.month && CouponDayOfMonth(da.year, db.month, db.day, eom) < settlementDay)) {
    y = da.year + 1;
    count += f;
    k = -12;
  }
  if (CouponDayOfMonth(y, db.month, db.day, eom) < settlementDay) ++k;
  int32_t t = da.month + k, m = db.month;
  if (f == 2) {
    if (m - 6 >= t) {
      --count;
      m -= 6;
      if (m < 1) m += 12, --y;
    }
  } else if (f == 4) {
    while (m - 3 >= t) {
      m -= 3;
      --count;
      if (m < 1) m += 12, --y, t += 12;
    }
  }
  const int64_t next = CouponDate(y, m, db.day, eom);
  int32_t py = y, pm = m - 12 / f;
  if (pm < 1) pm += 12, --py;
  return {count, CouponDate(py, pm, db.day, eom), next, py};
}

}  // namespace

int32_t CouponDayOfMonth(int32_t year, int32_t month, int32_t day, bool endOfMonth) {
  if (month < 1 || month > 12) return day;
  const int32_t last = DaysInMonth(year, month);
  // A day 31 becomes 30 in April, and a day 30 becomes 28 in February 2023. Months of 31 days hold
  // any anchor day, so there only endOfMonth changes it.
  if (month == 2 || last == 30) return endOfMonth || day > last ? last : day;
  return endOfMonth ? 31 : day;
}

int32_t ComparableDayOfMonth(int32_t year, int32_t month, int32_t day) {
  // With 31, a settlement on 28 February 2023 counts as having reached a coupon day of 29, 30 or
  // 31. The last day of a 30-day month is not raised.
  return month == 2 && day == DaysInMonth(year, 2) ? 31 : day;
}

bool IsLastDayOfMonth(int64_t serial) {
  const CalendarDate d = SerialToDate(serial);
  if (d.day < 28 || d.month < 1 || d.month > 12) return false;
  return d.day == DaysInMonth(d.year, d.month);
}

double DaysBetween30360(int64_t start, int64_t end, int32_t basis, bool februaryRule) {
  const CalendarDate s = SerialToDate(start), e = SerialToDate(end);
  int32_t d1 = s.day, d2 = e.day;
  if (basis == 4) {
    if (d1 == 31) d1 = 30;
    if (d2 == 31) d2 = 30;
  } else {
    const bool l1 = IsLastOfFebruary(s), l2 = IsLastOfFebruary(e);
    if (februaryRule) {
      if (l1 && l2) d2 = 30;
      // Must precede the test of d2 below: from 28 February to 31 March 2023 the start becomes 30,
      // which turns the 31 into 30 and gives 30 days. Without the February rule the same span
      // gives 33.
      if (l1) d1 = 30;
    }
    if (d2 == 31 && d1 >= 30) d2 = 30;
    if (d1 == 31) d1 = 30;
  }
  return ((static_cast<double>(e.year) - s.year) * 12 + e.month - s.month) * 30 + d2 - d1;
}

double Days360(int64_t start, int64_t end, bool european) {
  CalendarDate a = SerialToDate(start), b = SerialToDate(end);
  if (european) {
    a.day = std::min(a.day, 30);
    b.day = std::min(b.day, 30);
  } else {
    const bool aFebruary = IsLastOfFebruary(a);
    if (aFebruary && IsLastOfFebruary(b)) b.day = 30;
    // Tests the start's own day, before February moves it to 30. From 28 February to 31 March 2023
    // the end therefore stays 31 and the result is 31, where DaysBetween30360 with its February
    // rule gives 30.
    if (b.day == 31 && a.day >= 30) b.day = 30;
    if (a.day == 31 || aFebruary) a.day = 30;
  }
  return (static_cast<double>(b.year) - a.year) * 360 + (b.month - a.month) * 30.0 + (b.day - a.day);
}

double YearFraction(int64_t start, int64_t end, int32_t basis) {
  const double days = static_cast<double>(end - start);
  switch (basis) {
    case 0: return Days360(start, end, false) / 360;
    case 2: return days / 360;
    case 3: return days / 365;
    case 4: return Days360(start, end, true) / 360;
    default: break;
  }
  const CalendarDate a = SerialToDate(start), b = SerialToDate(end);
  // True for spans of up to one year, the anniversary included: 1 March 2023 to 1 March 2024 still
  // qualifies.
  const bool withinYear =
      a.year == b.year || (b.year == a.year + 1 && (a.month > b.month || (a.month == b.month && a.day >= b.day)));
  if (withinYear) {
    // Within one leap year the divisor is 366 even if the span misses 29 February; across two
    // years that day must lie in the span, both ends included.
    bool leap = a.year == b.year && IsLeapYear(a.year);
    for (int32_t y = a.year; y <= b.year && !leap; ++y) {
      if (!IsLeapYear(y)) continue;
      const int64_t february29 = DateToSerial(y, 2, 29);
      leap = february29 >= start && february29 <= end;
    }
    return days / (leap ? 366 : 365);
  }
  // 1 June 2022 to 1 June 2024 touches three years of 1096 days in all, so 731 days are divided by
  // 365.33.
  const double yearDays = static_cast<double>(DateToSerial(b.year + 1, 1, 1) - DateToSerial(a.year, 1, 1));
  return days / (yearDays / (b.year - a.year + 1));
}

int64_t StepMonths(int64_t anchor, int64_t months) {
  const CalendarDate a = SerialToDate(anchor);
  const int64_t index = static_cast<int64_t>(a.year) * 12 + (a.month - 1) + months;
  // Division rounding down, so that m stays within 1..12 for a negative index: -1 gives year -1
  // and month 12.
  const int64_t y = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const int32_t m = static_cast<int32_t>(index - y * 12) + 1;
  if (y < 1900 || y > 9999) return -1;
  const int32_t last = DaysInMonth(static_cast<int32_t>(y), m);
  const bool endOfMonth = a.day >= DaysInMonth(a.year, a.month);
  return DateToSerial(y, m, endOfMonth ? last : std::min(a.day, last));
}

double QuasiCouponShare(int64_t anchor, int64_t from, int64_t to, int32_t frequency, int32_t basis) {
  const int64_t step = 12 / frequency;
  // k counts periods back from the anchor: start is the last schedule date on or before `from`.
  int64_t k = 0, start = anchor;
  constexpr double kNoSchedule = std::numeric_limits<double>::quiet_NaN();
  // Each date is stepped from the anchor itself, not from the date before it. Chained steps would
  // drift: 30 January to 28 February, then to 31 March as a month end.
  while (start > from)
    if ((start = StepMonths(anchor, -(++k) * step)) < 0) return kNoSchedule;
  // Runs only when the anchor is on or before `from`; k then turns negative and counts periods
  // after the anchor.
  for (int64_t next = StepMonths(anchor, -(k - 1) * step); next >= 0 && next <= from;
       next = StepMonths(anchor, -(k - 1) * step)) {
    --k;
    start = next;
  }
  double share = 0;
  for (int64_t p = start; p < to; --k) {
    const int64_t q = StepMonths(anchor, -(k - 1) * step);
    if (q < 0) return kNoSchedule;
    const double normal = basis == 1 ? static_cast<double>(q - p) : (basis == 3 ? 365.0 : 360.0) / frequency;
    const int64_t lo = std::max(p, from), hi = std::min(q, to);
    // Half-yearly coupons on 15 January and 15 July, basis 0, 15 March to 15 September: 120/180
    // plus 60/180 gives 1. An empty overlap adds nothing.
    if (hi > lo) share += (basis == 0 || basis == 4 ? Days360(lo, hi, basis == 4) : static_cast<double>(hi - lo)) / normal;
    p = q;
  }
  return share;
}

double ActualYearLength(int64_t start, int64_t end) {
  const int32_t y1 = SerialToDate(start).year, y2 = SerialToDate(end).year;
  const bool leap1 = IsLeapYear(y1), leap2 = IsLeapYear(y2);
  if (!leap1 && !leap2) return 365;
  const int64_t f1 = leap1 ? DateToSerial(y1, 2, 29) : 0, f2 = leap2 ? DateToSerial(y2, 2, 29) : 0;
  // Within a leap year, 366 needs a start on or before 29 February and an end after it; an end on
  // the day itself gives 365. Across years only the years of the two ends are examined.
  if (y1 == y2) return start > f1 ? 365 : end > f1 ? 366 : 365;
  if (leap1 && start <= f1) return 366;
  if (leap2 && end > f2) return 366;
  return 365;
}

bool DayCount(double start, double end, double basis, double& days, double& yearDays) {
  if (!ValidSerial(start) || !ValidSerial(end) || !(start < end) || !ValidBasis(basis)) return false;
  const int64_t s = static_cast<int64_t>(start), e = static_cast<int64_t>(end);
  const int32_t b = static_cast<int32_t>(basis);
  switch (b) {
    case 0:
    case 4:
      // Here the end date decides the February rule; in CouponPeriod the maturity does.
      days = DaysBetween30360(s, e, b, IsLastDayOfMonth(e));
      yearDays = 360;
      break;
    case 1:
      days = static_cast<double>(e - s);
      yearDays = ActualYearLength(s, e);
      break;
    default:
      days = static_cast<double>(e - s);
      yearDays = b == 2 ? 360 : 365;
      break;
  }
  return true;
}

bool CouponPeriod(double settlement, double maturity, double frequency, double basis, CouponSchedule& out) {
  if (!ValidSerial(settlement) || !ValidSerial(maturity) || !ValidBasis(basis)) return false;
  // Truncated first, so 2.9 counts as 2; NaN equals none of the three and is refused before the
  // cast.
  frequency = std::trunc(frequency);
  if (frequency != 1 && frequency != 2 && frequency != 4) return false;
  const int32_t f = static_cast<int32_t>(frequency), b = static_cast<int32_t>(basis);
  const int64_t s = static_cast<int64_t>(settlement), m = static_cast<int64_t>(maturity);
  const bool eom = IsLastDayOfMonth(m);
  Dates d = s < m ? DatesBefore(s, m, f, eom) : DatesAfter(s, m, f, eom);
  // An end-of-month schedule puts the coupons of a long month after the anchor's day (a June 30
  // maturity pays on December 31), so the stepping can end one period off: the period must hold
  // the settlement.
  const CalendarDate anchor = SerialToDate(m);
  const double towardAnchor = s < m ? 1 : -1;  // the count grows with periods between s and m
  // Settlement 30 December 2020, maturity 30 June 2022, f = 2: the stepping ends on 31 December
  // 2020 with count 3. One shift back makes that date next, with previous 30 June 2020 and count
  // 4.
  for (int32_t guard = 0; guard < 2 && d.previous > s; ++guard) {
    d.next = d.previous;
    d.count += towardAnchor;
    const CalendarDate p = SerialToDate(d.previous);
    int32_t y = p.year, month = p.month - 12 / f;
    if (month < 1) month += 12, --y;
    d.previous = CouponDate(y, month, anchor.day, eom);
    d.firstYear = std::min(d.firstYear, y);
  }
  // Also serves a settlement falling on a coupon date, which DatesAfter returns as next: it
  // becomes previous. A settlement equal to the maturity thus goes from count 0 to 1.
  for (int32_t guard = 0; guard < 2 && d.next <= s; ++guard) {
    d.previous = d.next;
    d.count -= towardAnchor;
    const CalendarDate n = SerialToDate(d.next);
    int32_t y = n.year, month = n.month + 12 / f;
    if (month > 12) month -= 12, ++y;
    d.next = CouponDate(y, month, anchor.day, eom);
  }
  // A schedule stepping back before 1900 has no serials.
  if (d.firstYear < 1900 || d.previous < 0) return false;
  CouponSchedule r;
  r.count = d.count;
  r.previous = static_cast<double>(d.previous);
  r.next = static_cast<double>(d.next);
  if (b == 0 || b == 4) {
    r.accrued = DaysBetween30360(d.previous, s, b, eom);
    r.period = 360.0 / f;
    // Derived, not counted, so accrued and remaining add up to the period. With bases 2 and 3 they
    // are actual days and need not match the nominal period, such as 180 or 182.5 for half-years.
    r.remaining = r.period - r.accrued;
  } else {
    r.accrued = static_cast<double>(s - d.previous);
    r.remaining = static_cast<double>(d.next - s);
    r.period = b == 1 ? static_cast<double>(d.next - d.previous) : (b == 2 ? 360.0 : 365.0) / f;
  }
  out = r;
  return true;
}

}  // namespace interp
