// Date and time functions. Serials follow the workbook's date system (see date_serial.h); a serial
// argument may be a number, a boolean or a text that reads as a number, date or time (the
// evaluator's number coercion).
#include <algorithm>
#include <bit>
#include <cwctype>
#include <cmath>
#include <set>
#include <tuple>

#include "functions/builtins.h"
#include "functions/date_serial.h"
#include "functions/day_count.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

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

// The date functions of the analysis add-ins (EDATE, EOMONTH, NETWORKDAYS, WORKDAY) take no
// logical value for a date or a count: TRUE is #VALUE! there, where DATE reads it as 1.
bool AnyLogical(const CallContext& c, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (c.IsLogical(i)) return true;
  return false;
}

Operand DateResult(std::optional<int64_t> serial) {
  return serial ? Value::Num(double(*serial)) : Err(ErrorCode::Num);
}

// The seconds since midnight of a serial, rounded to the second.
std::optional<int64_t> SecondOfDay(CallContext& c, size_t i) {
  if (!DayArgument(c, i)) return std::nullopt;  // no day (negative, past 9999-12-31), so no time of one
  const double v = c.Number(i);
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

// The days of a weekend as bits by weekday (bit 0 Sunday, ..., bit 6 Saturday).
using Weekend = unsigned;
constexpr Weekend kSaturdaySunday = 0x41;
constexpr Weekend kEveryDay = 0x7F;

bool IsWorkday(int64_t serial, bool date1904, const std::set<int64_t>& holidays, Weekend weekend = kSaturdaySunday) {
  return !(weekend >> WeekdayOfSerial(serial, date1904) & 1) && !holidays.count(serial);
}

// The weekend argument of NETWORKDAYS.INTL and WORKDAY.INTL: omitted (Saturday and Sunday), a
// code 1-7 (two days: 1 Saturday-Sunday, 2 Sunday-Monday, ..., 7 Friday-Saturday) or 11-17 (one
// day: 11 Sunday, ..., 17 Saturday), or seven characters "0"/"1" from Monday to Sunday, 1 for a
// day off. An unknown code is #NUM!; a malformed text is #VALUE!.
std::optional<Weekend> WeekendArgument(CallContext& c, size_t i, ErrorCode& error) {
  if (c.IsMissing(i)) return kSaturdaySunday;
  const Value& v = c.Scalar(i);
  if (v.IsError()) {
    error = v.error();
    return std::nullopt;
  }
  if (v.IsText()) {
    const std::wstring& t = v.text();
    Weekend w = 0;
    for (size_t d = 0; d < t.size(); ++d) {
      if (t.size() != 7 || (t[d] != L'0' && t[d] != L'1')) {
        error = ErrorCode::Value;
        return std::nullopt;
      }
      if (t[d] == L'1') w |= 1u << ((d + 1) % 7);
    }
    if (t.size() != 7) {
      error = ErrorCode::Value;
      return std::nullopt;
    }
    return w;
  }
  double d;
  if (!CoerceToNumber(v, d, error)) return std::nullopt;
  const double code = std::trunc(d);
  if (code >= 1 && code <= 7) return (1u << ((int(code) + 5) % 7)) | (1u << ((int(code) + 6) % 7));
  if (code >= 11 && code <= 17) return 1u << (int(code) - 11);
  error = ErrorCode::Num;
  return std::nullopt;
}

// The holidays argument, a range, an array or a value typed directly: numbers, and texts that read
// as numbers or dates; blank cells are passed over. Anything else fails the call: a Boolean or
// another text #VALUE!, an error value itself, a day outside the calendar #NUM!. The failure of
// the first such element, row by row, is the answer.
std::optional<ErrorCode> Holidays(CallContext& c, size_t i, std::set<int64_t>& out) {
  if (c.IsMissing(i)) return std::nullopt;
  const double last = LastSerial(c.Date1904());
  // Where the first failure sits: area, row, column (row by row within an area).
  std::tuple<size_t, int32_t, int32_t> firstAt{SIZE_MAX, 0, 0};
  ErrorCode first = ErrorCode::Value;
  auto add = [&](const Value& v, std::tuple<size_t, int32_t, int32_t> at) {
    if (v.IsBlank() || at > firstAt) return;
    std::optional<ErrorCode> failure;
    double d = 0;
    if (v.IsError()) {
      failure = v.error();
    } else if (v.IsNumber()) {
      d = v.number();
    } else if (v.IsText()) {
      ErrorCode unused;
      if (!CoerceToNumber(v, d, unused)) {
        const auto serial = ParseDateTimeText(v.text(), c.Date1904(), CurrentYear());
        if (serial) d = *serial;
        else failure = ErrorCode::Value;
      }
    } else {
      failure = ErrorCode::Value;
    }
    if (!failure && !(d >= 0 && d < last + 1)) failure = ErrorCode::Num;
    if (failure) {
      firstAt = at;
      first = *failure;
    } else {
      out.insert(int64_t(std::floor(d)));
    }
  };
  const Operand& o = c.Raw(i);
  if (o.IsRef()) {
    for (size_t k = 0; k < o.AreaCount(); ++k) {
      const RangeRef& r = o.area(k);
      const CellStore& store = r.sheet->store();
      store.ForEachStored(r.area, [&](int32_t row, int32_t col) { add(store.Get(row, col), {k, row, col}); });
    }
  } else if (o.value.IsArray()) {
    const ValueArray& a = o.value.array();
    for (int32_t row = 0; row < a.rows; ++row)
      for (int32_t col = 0; col < a.cols; ++col) add(a.at(row, col), {0, row, col});
  } else {
    add(o.value, {0, 0, 0});
  }
  if (std::get<0>(firstAt) != SIZE_MAX) return first;
  return std::nullopt;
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
  if (AnyLogical(c, 2)) return Err(ErrorCode::Value);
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
  if (AnyLogical(c, 2)) return Err(ErrorCode::Value);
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

Operand NetworkDaysOf(CallContext& c, Weekend weekend, size_t holidayArg) {
  if (AnyLogical(c, 2)) return Err(ErrorCode::Value);
  auto a = Day(c, 0), b = Day(c, 1);
  if (!a || !b) return Err(ErrorCode::Num);
  std::set<int64_t> holidays;
  if (auto e = Holidays(c, holidayArg, holidays)) return Err(*e);
  const int64_t lo = std::min(*a, *b), hi = std::max(*a, *b);
  int64_t n = 0;
  // Whole weeks at once, then the days left over and the holidays inside.
  const int64_t weeks = (hi - lo + 1) / 7;
  n += weeks * (7 - std::popcount(weekend));
  for (int64_t s = lo + weeks * 7; s <= hi; ++s) n += IsWorkday(s, c.Date1904(), {}, weekend);
  for (int64_t h : holidays)
    if (h >= lo && h <= hi && IsWorkday(h, c.Date1904(), {}, weekend)) --n;
  return Value::Num(double(*a <= *b ? n : -n));
}

Operand WorkDayOf(CallContext& c, Weekend weekend, size_t holidayArg) {
  if (AnyLogical(c, 2)) return Err(ErrorCode::Value);
  auto a = Day(c, 0);
  if (!a || !(std::fabs(c.Number(1)) <= 10000000)) return Err(ErrorCode::Num);
  int64_t left = int64_t(std::trunc(c.Number(1)));
  std::set<int64_t> holidays;
  if (auto e = Holidays(c, holidayArg, holidays)) return Err(*e);
  const int step = left < 0 ? -1 : 1;
  int64_t s = *a;
  const double last = LastSerial(c.Date1904());
  while (left != 0) {
    s += step;
    if (s < 0 || double(s) > last) return Err(ErrorCode::Num);
    if (IsWorkday(s, c.Date1904(), holidays, weekend)) left -= step;
  }
  return Value::Num(double(s));
}

Operand NetworkDays(CallContext& c) { return NetworkDaysOf(c, kSaturdaySunday, 2); }
Operand WorkDay(CallContext& c) { return WorkDayOf(c, kSaturdaySunday, 2); }

Operand NetworkDaysIntl(CallContext& c) {
  ErrorCode e = ErrorCode::Value;
  const auto weekend = WeekendArgument(c, 2, e);
  return weekend ? NetworkDaysOf(c, *weekend, 3) : Err(e);
}

// A week without a working day would never reach the count.
Operand WorkDayIntl(CallContext& c) {
  ErrorCode e = ErrorCode::Value;
  const auto weekend = WeekendArgument(c, 2, e);
  if (!weekend) return Err(e);
  if (*weekend == kEveryDay) return Err(ErrorCode::Value);
  return WorkDayOf(c, *weekend, 3);
}

// DATEDIF(start, end, unit): whole years "Y", months "M" or days "D" from start to end; "MD" the
// days, "YM" the months and "YD" the days as if both dates were in one year (the start's month and
// day moved to the last year at or before the end). A start after the end is #NUM!, an unknown
// unit #NUM!.
Operand DateDif(CallContext& c) {
  auto sa = Day(c, 0), sb = Day(c, 1);
  if (!sa || !sb || *sa > *sb) return Err(ErrorCode::Num);
  auto a = DateOfSerial(*sa, c.Date1904()), b = DateOfSerial(*sb, c.Date1904());
  if (!a || !b) return Err(ErrorCode::Num);
  std::wstring unit = c.Text(2);
  for (wchar_t& ch : unit) ch = wchar_t(std::towupper(ch));
  int64_t months = (int64_t(b->year) - a->year) * 12 + (int64_t(b->month) - a->month);
  if (b->day < a->day) --months;
  if (unit == L"Y") return Value::Num(double(months / 12));
  if (unit == L"M") return Value::Num(double(months));
  if (unit == L"D") return Value::Num(double(*sb - *sa));
  if (unit == L"YM") return Value::Num(double(months % 12));
  if (unit == L"MD") {
    if (b->day >= a->day) return Value::Num(double(b->day - a->day));
    // Borrowed from the month before the end's.
    const int prevMonth = b->month == 1 ? 12 : b->month - 1;
    const int prevYear = b->month == 1 ? b->year - 1 : b->year;
    return Value::Num(double(b->day - a->day + DaysInMonth(prevYear, prevMonth)));
  }
  if (unit == L"YD") {
    const bool sameYear = b->month > a->month || (b->month == a->month && b->day >= a->day);
    auto from = SerialOfDate(sameYear ? b->year : b->year - 1, a->month, a->day, c.Date1904());
    if (!from) return Err(ErrorCode::Num);
    return Value::Num(double(*sb - *from));
  }
  return Err(ErrorCode::Num);
}

Operand YearFrac(CallContext& c) {
  auto sa = Day(c, 0), sb = Day(c, 1);
  const double basis = c.IsMissing(2) ? 0 : std::trunc(c.Number(2));
  if (!sa || !sb || !IsDayBasis(basis)) return Err(ErrorCode::Num);
  auto f = YearFraction(*sa, *sb, int(basis), c.Date1904());
  return f ? Num(*f) : Err(ErrorCode::Num);
}

}  // namespace

std::span<const BuiltinDef> DateFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"DATE", 3, 3, {K::Number}, false, DateFn},
      {L"DATEDIF", 3, 3, {K::Number, K::Number, K::Text}, false, DateDif},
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
      {L"NETWORKDAYS", 2, 3, {K::Number, K::Number, K::Raw}, false, NetworkDays},
      {L"NETWORKDAYS.INTL", 2, 4, {K::Number, K::Number, K::Scalar, K::Raw}, false, NetworkDaysIntl},
      {L"NOW", 0, 0, {}, true, Now},
      {L"SECOND", 1, 1, {K::Number}, false, Second},
      {L"TIME", 3, 3, {K::Number}, false, TimeFn},
      {L"TIMEVALUE", 1, 1, {K::Text}, false, TimeValue},
      {L"TODAY", 0, 0, {}, true, Today},
      {L"WEEKDAY", 1, 2, {K::Number, K::Number}, false, Weekday},
      {L"WEEKNUM", 1, 2, {K::Number, K::Number}, false, WeekNum},
      {L"WORKDAY", 2, 3, {K::Number, K::Number, K::Raw}, false, WorkDay},
      {L"WORKDAY.INTL", 2, 4, {K::Number, K::Number, K::Scalar, K::Raw}, false, WorkDayIntl},
      {L"YEAR", 1, 1, {K::Number}, false, Year},
      {L"YEARFRAC", 2, 3, {K::Number, K::Number, K::Number}, false, YearFrac},
  };
  return table;
}

}  // namespace sheet::builtin
