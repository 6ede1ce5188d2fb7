// Day counts of the five bases and the coupon schedule of a bond, shared by every financial
// function that works with dates. All dates are serials of the 1900 system; nothing here touches
// an interpreter value, and failures are answers (false), never errors recorded.
//
//   basis  days between two dates              days in a year
//   0      30/360 with the US (NASD) rules      360
//   1      actual                               365 or 366 (ActualYearLength)
//   2      actual                               360
//   3      actual                               365
//   4      30/360 with the European rule        360
#pragma once
#include <cstdint>

namespace interp {

// The day of month a coupon date takes in (year, month) when the schedule's anchor falls on
// `day`; with endOfMonth the last day of every month.
int32_t CouponDayOfMonth(int32_t year, int32_t month, int32_t day, bool endOfMonth);
// The day of month of a date for comparison with coupon days: 31 for the last of February.
int32_t ComparableDayOfMonth(int32_t year, int32_t month, int32_t day);
bool IsLastDayOfMonth(int64_t serial);
// 30/360 days from start to end; basis 4 the European rule, otherwise the US rules, with the
// February rule when februaryRule is set.
double DaysBetween30360(int64_t start, int64_t end, int32_t basis, bool februaryRule);
// 30/360 days from start to end as DAYS360 and YEARFRAC count them: European (every 31st is the
// 30th) or US (the last of February is the 30th, a 31st after a 30th is the 30th).
double Days360(int64_t start, int64_t end, bool european);
// YEARFRAC of two serials in order (start <= end) and a basis 0..4; actual/actual takes a 366-day
// year for a span within a year holding a 29 February, else the mean length of the years touched.
double YearFraction(int64_t start, int64_t end, int32_t basis);
// The date `months` months from an anchor (negative: before): the anchor's day of month, or the
// month's last day when the anchor is the last of its month or the month is shorter; -1 outside
// the years 1900..9999.
int64_t StepMonths(int64_t anchor, int64_t months);
// The sum, over the periods of the coupon schedule through `anchor` (12 / frequency months
// apart), of the days of [from, to] in each period by the basis over the period's normal length;
// NaN when the schedule leaves the calendar.
double QuasiCouponShare(int64_t anchor, int64_t from, int64_t to, int32_t frequency, int32_t basis);
// 365 or 366: the year length of actual/actual for a span, by the leap days it may contain.
double ActualYearLength(int64_t start, int64_t end);
// Days and year length of a basis; false for dates outside 0..2958465, start >= end or a basis
// outside 0..4 (truncated).
bool DayCount(double start, double end, double basis, double& days, double& yearDays);

// The coupon schedule of a bond around a settlement date (dates, frequency and basis as given).
struct CouponSchedule {
  double accrued = 0;    // A: days from the previous coupon date to the settlement
  double remaining = 0;  // B: days from the settlement to the next coupon date
  double period = 0;     // C: days of the coupon period holding the settlement
  double next = 0;       // NCD: serial of the next coupon date
  double previous = 0;   // PCD: serial of the previous coupon date
  double count = 0;      // N: coupon dates after the settlement up to the maturity
};

// The schedule running through `maturity`; the settlement may lie before or after it. False for
// dates outside 0..2958465, a frequency other than 1, 2 or 4, or a basis outside 0..4.
bool CouponPeriod(double settlement, double maturity, double frequency, double basis, CouponSchedule& out);

}  // namespace interp
