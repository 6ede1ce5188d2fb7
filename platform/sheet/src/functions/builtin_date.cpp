// Date and time functions. Serials follow the workbook's date system (see date_serial.h); a serial
// argument may be a number, a boolean or a text that reads as a number, date or time (the
// evaluator's number coercion).
#include <algorithm>
#include <cmath>
#include <set>

#include "functions/builtins.h"
#include "functions/date_serial.h"
#include "functions/day_count.h"

namespace sheet::builtin {

std::optional<int64_t> DayArgument(const CallContext& c, size_t i) {
  const double v = c.Number(i);
  if (!(v >= 0) || v >= LastSerial(c.Date1904()) + 1) return std::nullopt;
  return int64_t(std::floor(v));
}

namespace {

using K = ArgKind;

std::optional<int64_t> Day(CallContext& c, size_t i) { return DayArgument(c, i); }

std::optional<CivilDay> Date(CallContext& c, size_t i) {
  auto d = Day(c, i);
  return d ? DateOfSerial(*d, c.Date1904()) : std::nullopt;
}

Operand DateResult(std::optional<int64_t> serial) {
  return serial ? Value::Num(double(*serial)) : Err(ErrorCode::Num);
}

// The seconds since midnight of a serial, rounded to the second.
std::optional<int64_t> SecondOfDay(CallContext& c, size_t i) {
  const double v = c.Number(i);
  if (!(v >= 0)) return std::nullopt;
  const double frac = v - std::floor(v);
  return int64_t(std::floor(frac * 86400 + 0.5)) % 86400;
}

// Weekday number of WEEKDAY's return types: the day that counts as first and the first number.
bool WeekdayBase(double type, int& firstDay, int& firstNumber) {
  const int t = int(std::trunc(type));
  if (t == 1) { firstDay = 0; firstNumber = 1; return true; }
  if (t == 2) { firstDay = 1; firstNumber = 1; return true; }
  if (t == 3) { firstDay = 1; firstNumber = 0; return true; }
  if (t >= 11 && t <= 17) { firstDay = (t - 10) % 7; firstNumber = 1; return true; }
  return false;
}

int IsoWeek(int64_t serial, bool date1904) {
  // The ISO week of a day is the week of its Thursday.
  const int wd = (WeekdayOfSerial(serial, date1904) + 6) % 7;  // Monday 0
  const int64_t thursday = serial - wd + 3;
  auto date = DateOfSerial(std::max<int64_t>(thursday, 1), date1904);
  if (!date) return 0;
  const int64_t jan1 = SerialOfDate(date->year, 1, 1, date1904).value_or(0);
  return int((thursday - jan1) / 7 + 1);
}

bool IsWorkday(int64_t serial, bool date1904, const std::set<int64_t>& holidays) {
  const int wd = WeekdayOfSerial(serial, date1904);
  return wd != 0 && wd != 6 && !holidays.count(serial);
}

bool Holidays(CallContext& c, size_t i, std::set<int64_t>& out) {
  if (c.IsMissing(i)) return true;
  for (double v : c.Numbers(i)) {
    if (v < 0) return false;
    out.insert(int64_t(std::floor(v)));
  }
  return true;
}

Operand DateFn(CallContext& c) {
  return DateResult(SerialOfDate(int64_t(std::trunc(c.Number(0))), int64_t(std::trunc(c.Number(1))),
                                 int64_t(std::trunc(c.Number(2))), c.Date1904()));
}

Operand TimeFn(CallContext& c) {
  const double h = std::trunc(c.Number(0)), m = std::trunc(c.Number(1)), s = std::trunc(c.Number(2));
  if (h > 32767 || m > 32767 || s > 32767) return Err(ErrorCode::Num);
  const double total = h * 3600 + m * 60 + s;
  if (total < 0) return Err(ErrorCode::Num);
  return Num(std::fmod(total, 86400) / 86400);
}

Operand DateValue(CallContext& c) {
  auto v = ParseDateTimeText(c.Text(0), c.Date1904(), CurrentYear());
  if (!v) return Err(ErrorCode::Value);
  return Num(std::floor(*v));
}

Operand TimeValue(CallContext& c) {
  auto v = ParseDateTimeText(c.Text(0), c.Date1904(), CurrentYear());
  if (!v) return Err(ErrorCode::Value);
  return Num(*v - std::floor(*v));
}

Operand Year(CallContext& c) {
  auto d = Date(c, 0);
  return d ? Value::Num(d->year) : Err(ErrorCode::Num);
}
Operand Month(CallContext& c) {
  auto d = Date(c, 0);
  return d ? Value::Num(d->month) : Err(ErrorCode::Num);
}
Operand DayFn(CallContext& c) {
  auto d = Date(c, 0);
  return d ? Value::Num(d->day) : Err(ErrorCode::Num);
}
Operand Hour(CallContext& c) {
  auto s = SecondOfDay(c, 0);
  return s ? Value::Num(double(*s / 3600)) : Err(ErrorCode::Num);
}
Operand Minute(CallContext& c) {
  auto s = SecondOfDay(c, 0);
  return s ? Value::Num(double(*s / 60 % 60)) : Err(ErrorCode::Num);
}
Operand Second(CallContext& c) {
  auto s = SecondOfDay(c, 0);
  return s ? Value::Num(double(*s % 60)) : Err(ErrorCode::Num);
}

Operand Now(CallContext& c) { return Num(NowSerial(c.Date1904())); }
Operand Today(CallContext& c) { return Num(std::floor(NowSerial(c.Date1904()))); }

Operand Weekday(CallContext& c) {
  auto d = Day(c, 0);
  int firstDay, firstNumber;
  if (!d || !WeekdayBase(c.IsMissing(1) ? 1 : c.Number(1), firstDay, firstNumber)) return Err(ErrorCode::Num);
  const int wd = WeekdayOfSerial(*d, c.Date1904());
  return Value::Num(double((wd - firstDay + 7) % 7 + firstNumber));
}

Operand WeekNum(CallContext& c) {
  auto d = Day(c, 0);
  const double type = c.IsMissing(1) ? 1 : std::trunc(c.Number(1));
  if (!d) return Err(ErrorCode::Num);
  if (type == 21) return Value::Num(IsoWeek(*d, c.Date1904()));
  int firstDay, firstNumber;
  if (type == 3 || !WeekdayBase(type, firstDay, firstNumber)) return Err(ErrorCode::Num);
  // Week 1 holds the first of January; each week starts on the type's first day.
  auto date = DateOfSerial(*d, c.Date1904());
  if (!date) return Err(ErrorCode::Num);
  const int64_t jan1 = SerialOfDate(date->year, 1, 1, c.Date1904()).value_or(*d);
  const int64_t jan1Offset = (WeekdayOfSerial(jan1, c.Date1904()) - firstDay + 7) % 7;
  return Value::Num(double((*d - jan1 + jan1Offset) / 7 + 1));
}

Operand IsoWeekNum(CallContext& c) {
  auto d = Day(c, 0);
  return d ? Value::Num(IsoWeek(*d, c.Date1904())) : Err(ErrorCode::Num);
}

Operand EDate(CallContext& c) {
  auto d = Date(c, 0);
  if (!d) return Err(ErrorCode::Num);
  const int64_t months = int64_t(d->month) + int64_t(std::trunc(c.Number(1)));
  const int64_t y = d->year + (months - 1 >= 0 ? (months - 1) / 12 : -((12 - months) / 12));
  const int64_t m = months - (y - d->year) * 12;
  if (y < 1900 || y > 9999) return Err(ErrorCode::Num);
  const int day = std::min(std::max(d->day, 1), DaysInMonth(int(y), int(m)));
  return DateResult(SerialOfDate(y, m, d->day == 0 ? 0 : day, c.Date1904()));
}

Operand EoMonth(CallContext& c) {
  auto d = Date(c, 0);
  if (!d) return Err(ErrorCode::Num);
  const int64_t months = int64_t(d->month) + int64_t(std::trunc(c.Number(1)));
  auto serial = SerialOfDate(d->year, months + 1, 0, c.Date1904());
  return DateResult(serial);
}

Operand Days(CallContext& c) {
  auto a = Day(c, 0), b = Day(c, 1);
  if (!a || !b) return Err(ErrorCode::Num);
  return Value::Num(double(*a - *b));
}

Operand Days360Fn(CallContext& c) {
  auto a = Date(c, 0), b = Date(c, 1);
  if (!a || !b) return Err(ErrorCode::Num);
  const bool european = !c.IsMissing(2) && c.Boolean(2);
  // Counted from the earlier date, with the sign of the order given.
  const bool reversed = c.Number(0) > c.Number(1);
  const int64_t n = reversed ? Days360(*b, *a, european, c.Date1904()) : Days360(*a, *b, european, c.Date1904());
  return Value::Num(double(reversed ? -n : n));
}

Operand NetworkDays(CallContext& c) {
  auto a = Day(c, 0), b = Day(c, 1);
  std::set<int64_t> holidays;
  if (!a || !b || !Holidays(c, 2, holidays)) return Err(ErrorCode::Num);
  const int64_t lo = std::min(*a, *b), hi = std::max(*a, *b);
  int64_t n = 0;
  // Whole weeks at once, then the days left over and the holidays inside.
  const int64_t weeks = (hi - lo + 1) / 7;
  n += weeks * 5;
  for (int64_t s = lo + weeks * 7; s <= hi; ++s) n += IsWorkday(s, c.Date1904(), {});
  for (int64_t h : holidays)
    if (h >= lo && h <= hi && IsWorkday(h, c.Date1904(), {})) --n;
  return Value::Num(double(*a <= *b ? n : -n));
}

Operand WorkDay(CallContext& c) {
  auto a = Day(c, 0);
  std::set<int64_t> holidays;
  if (!a || !Holidays(c, 2, holidays)) return Err(ErrorCode::Num);
  int64_t left = int64_t(std::trunc(c.Number(1)));
  if (std::llabs(left) > 10000000) return Err(ErrorCode::Num);
  const int step = left < 0 ? -1 : 1;
  int64_t s = *a;
  const double last = LastSerial(c.Date1904());
  while (left != 0) {
    s += step;
    if (s < 0 || double(s) > last) return Err(ErrorCode::Num);
    if (IsWorkday(s, c.Date1904(), holidays)) left -= step;
  }
  return Value::Num(double(s));
}

Operand YearFrac(CallContext& c) {
  auto sa = Day(c, 0), sb = Day(c, 1);
  const double basis = c.IsMissing(2) ? 0 : std::trunc(c.Number(2));
  if (!sa || !sb || !IsDayBasis(basis)) return Err(ErrorCode::Num);
  auto f = YearFraction(*sa, *sb, int(basis), c.Date1904());
  return f ? Num(*f) : Err(ErrorCode::Num);
}

}  // namespace

std::span<const FunctionSpec> DateFunctions() {
  static const std::vector<FunctionSpec> table = {
      {L"DATE", 3, 3, {K::Number}, false, DateFn},
      {L"DATEVALUE", 1, 1, {K::Text}, false, DateValue},
      {L"DAY", 1, 1, {K::Number}, false, DayFn},
      {L"DAYS", 2, 2, {K::Number}, false, Days},
      {L"DAYS360", 2, 3, {K::Number, K::Number, K::Boolean}, false, Days360Fn},
      {L"EDATE", 2, 2, {K::Number, K::Number}, false, EDate},
      {L"EOMONTH", 2, 2, {K::Number, K::Number}, false, EoMonth},
      {L"HOUR", 1, 1, {K::Number}, false, Hour},
      {L"ISOWEEKNUM", 1, 1, {K::Number}, false, IsoWeekNum},
      {L"MINUTE", 1, 1, {K::Number}, false, Minute},
      {L"MONTH", 1, 1, {K::Number}, false, Month},
      {L"NETWORKDAYS", 2, 3, {K::Number, K::Number, K::Numbers}, false, NetworkDays},
      {L"NOW", 0, 0, {}, true, Now},
      {L"SECOND", 1, 1, {K::Number}, false, Second},
      {L"TIME", 3, 3, {K::Number}, false, TimeFn},
      {L"TIMEVALUE", 1, 1, {K::Text}, false, TimeValue},
      {L"TODAY", 0, 0, {}, true, Today},
      {L"WEEKDAY", 1, 2, {K::Number, K::Number}, false, Weekday},
      {L"WEEKNUM", 1, 2, {K::Number, K::Number}, false, WeekNum},
      {L"WORKDAY", 2, 3, {K::Number, K::Number, K::Numbers}, false, WorkDay},
      {L"YEAR", 1, 1, {K::Number}, false, Year},
      {L"YEARFRAC", 2, 3, {K::Number, K::Number, K::Number}, false, YearFrac},
  };
  return table;
}

}  // namespace sheet::builtin
