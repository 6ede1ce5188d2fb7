/*
 * Evaluates date and time functions by turning arguments into serial numbers, working on whole
 * days or seconds, and writing the answer to the context's result slot. Functions with arguments
 * first run the structure pass, which may already settle the answer, then convert through
 * DateNumber or a helper built on it. Those helpers return 0 or an error number, which Fail stores
 * in the slot. Calendar arithmetic is left to the date_serial functions, while DAYS360 and WEEKDAY
 * only prepare arguments for the spreadsheet host. NOW and TODAY skip all of this and read the
 * local clock.
 */
#include "interp/functions/date/date_functions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "interp/functions/date/date_serial.h"
#include "interp/functions/finance/day_count.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "win32/api.h"

namespace interp {

namespace {

const TypedValue& Fail(const FunctionCall& call, int32_t error) { return call.context->Result().SetError(error); }

// A serial argument: a date function's number, truncated down, within 0..kLastSerial.
int32_t SerialArgument(const TypedValue& v, bool allowBoolean, int64_t& serial, double* raw = nullptr) {
  double x = 0;
  if (const int32_t e = DateNumber(v, allowBoolean, x)) return e;
  // The upper bound is exclusive at kLastSerial + 1, so 2958465.75, a time on the last day, still
  // passes and floors to that day.
  if (x < 0 || x >= static_cast<double>(kLastSerial + 1)) return kSheetErrorNum;
  serial = static_cast<int64_t>(std::floor(x));
  if (raw) *raw = x;
  return 0;
}

// A whole-number argument truncated toward zero, within +-limit.
int32_t WholeArgument(const TypedValue& v, bool allowBoolean, double limit, int64_t& n) {
  double x = 0;
  if (const int32_t e = DateNumber(v, allowBoolean, x)) return e;
  // The limit is tested before the cast, so the conversion to an integer cannot overflow and later
  // sums and products stay well inside 64 bits.
  if (std::fabs(x) > limit) return kSheetErrorNum;
  n = static_cast<int64_t>(std::trunc(x));
  return 0;
}

const TypedValue& SerialResult(const FunctionCall& call, int64_t serial) {
  // DateToSerial does not check its result, so the calendar's limits are enforced here; they also
  // make the narrowing to 32 bits lossless.
  if (serial < 0 || serial > kLastSerial) return Fail(call, kSheetErrorNum);
  return call.context->Result().SetInteger(static_cast<int32_t>(serial));
}

// DAY, MONTH and YEAR.
const TypedValue& DatePart(const FunctionCall& call, int part) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  int64_t s = 0;
  if (const int32_t e = SerialArgument(call.arg(0), true, s)) return Fail(call, e);
  const CalendarDate d = SerialToDate(s);
  // Serial 0 is 1900-01-00, so its day is 0, with month 1 and year 1900. Any part code other than
  // 1 or 2 means the day.
  return call.context->Result().SetInteger(part == 1 ? d.year : part == 2 ? d.month : d.day);
}

// HOUR, MINUTE and SECOND split the time of day rounded to the whole second, so that the parts of
// TIME(h, m, s) come back as h, m and s.
const TypedValue& TimePart(const FunctionCall& call, int part) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  double x = 0;
  if (const int32_t e = DateNumber(call.arg(0), true, x)) return Fail(call, e);
  if (x < 0 || x >= static_cast<double>(kLastSerial + 1)) return Fail(call, kSheetErrorNum);
  // Rounding can reach a full day: 0.999999 gives 86399.9136 seconds, which rounds to 86400, and
  // the remainder brings it back to 0 rather than hour 24.
  const int64_t s = static_cast<int64_t>(std::floor((x - std::floor(x)) * 86400 + 0.5)) % 86400;
  // With s = 45296 the parts are 12, 34 and 56.
  const int64_t v = part == 1 ? s / 3600 : part == 2 ? s / 60 % 60 : s % 60;
  return call.context->Result().SetInteger(static_cast<int32_t>(v));
}

// The local clock as a serial with its time of day.
double ClockSerial() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // The whole part is today's serial and the fraction is the elapsed share of 86400 seconds,
  // milliseconds included.
  return static_cast<double>(DateToSerial(t.wYear, t.wMonth, t.wDay)) +
         (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0) / 86400.0;
}

// WEEKDAY's and WEEKNUM's return types: the weekday index that counts as day 1 and the number of
// that day; false for an unknown type.
bool WeekBase(int64_t type, int32_t& firstIndex, int32_t& firstNumber) {
  firstNumber = 1;
  // The indexes are those of WeekdayIndex, where Saturday is 0. For types 11 to 17 the formula
  // gives 2 for 11, 0 for 16 and 1 for 17.
  if (type == 1) firstIndex = 1;                      // Sunday
  else if (type == 2) firstIndex = 2;                 // Monday
  else if (type == 3) firstIndex = 2, firstNumber = 0;
  else if (type >= 11 && type <= 17) firstIndex = static_cast<int32_t>((type - 9) % 7);  // 11 Monday ... 17 Sunday
  else return false;
  return true;
}

// A function the spreadsheet computes: DAYS360 and WEEKDAY. A failed call is #NUM!.
const TypedValue& AskSpreadsheet(const FunctionCall& call, std::wstring_view name, std::vector<SheetArgument> args) {
  TypedValue& slot = call.context->Result();
  TypedValue answer(call.context);
  // A library without a host counts as a failed call. The host fills a local value, which reaches
  // the result slot only on success.
  if (!call.library.host || !call.library.host->CallWorksheetFunction(name, args, answer)) return Fail(call, kSheetErrorNum);
  return slot.Assign(answer);
}

}  // namespace

// Converts in two steps: the kind decides whether and how a number is read, then one final test
// rejects anything not finite. x may already have been written when an error is returned, so
// callers must check the answer before using it.
int32_t DateNumber(const TypedValue& v, bool allowBoolean, double& x) {
  switch (v.kind()) {
    case kKindEmpty:
    case kKindInteger:
    case kKindReal:
      x = v.real();
      break;
    case kKindOmitted:
    case kKindBoolean:
      // Omitted arguments follow the same switch as Booleans, so a caller that refuses one refuses
      // both.
      if (!allowBoolean) return kSheetErrorValue;
      x = v.real();
      break;
    case kKindString: {
      TypedValue number(v.context());
      if (!ConvertText(v, number)) return kSheetErrorValue;
      x = number.real();
      break;
    }
    default:
      return kSheetErrorValue;
  }
  // Callers depend on this test: a NaN would slip through their checks of the form x < 0 || x >=
  // limit, since both comparisons are false, and would then be cast to an integer.
  return std::isfinite(x) ? 0 : kSheetErrorNum;
}

const TypedValue& EvalDate(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  int64_t y = 0, m = 0, d = 0;
  for (int32_t i = 0; i < 3; ++i) {
    int64_t& out = i == 0 ? y : i == 1 ? m : d;
    if (const int32_t e = WholeArgument(call.arg(i), true, 1e9, out)) return Fail(call, e);
  }
  // Years 0 to 1899 count from 1900; negative years and years from 10000 have no date.
  if (y < 0 || y >= 10000) return Fail(call, kSheetErrorNum);
  // Year 99 becomes 1999 and year 1899 becomes 3799.
  if (y < 1900) y += 1900;
  // Month and day may lie outside their usual ranges and roll over: 2023, 14, 1 is 1 February
  // 2024. Rolling can also leave the calendar, as 1900, 1, -5 does with serial -5, which
  // SerialResult turns into #NUM!.
  return SerialResult(call, DateToSerial(y, m, d));
}

// DATEVALUE and TIMEVALUE: a text only, read as a date serial within the calendar.
bool TextSerial(const FunctionCall& call, double& serial) {
  const TypedValue& v = call.arg(0);
  // A number is refused even if it would be a valid serial; both callers report false as #VALUE!.
  if (v.kind() != kKindString) return false;
  TypedValue number(call.context);
  if (!ConvertText(v, number) || number.real() < 0 || number.real() >= kLastSerial + 1) return false;
  serial = number.real();
  return true;
}

const TypedValue& EvalDateValue(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  double serial = 0;
  if (!TextSerial(call, serial)) return Fail(call, kSheetErrorValue);
  // DATEVALUE keeps the whole days and drops any time in the text; TIMEVALUE below keeps just the
  // fraction.
  return call.context->Result().SetInteger(static_cast<int32_t>(std::floor(serial)));
}

const TypedValue& EvalTimeValue(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  double serial = 0;
  if (!TextSerial(call, serial)) return Fail(call, kSheetErrorValue);
  return call.context->Result().SetReal(serial - std::floor(serial));
}

const TypedValue& EvalDay(const FunctionCall& call) { return DatePart(call, 3); }
const TypedValue& EvalMonth(const FunctionCall& call) { return DatePart(call, 2); }
const TypedValue& EvalYear(const FunctionCall& call) { return DatePart(call, 1); }
const TypedValue& EvalHour(const FunctionCall& call) { return TimePart(call, 1); }
const TypedValue& EvalMinute(const FunctionCall& call) { return TimePart(call, 2); }
const TypedValue& EvalSecond(const FunctionCall& call) { return TimePart(call, 3); }

const TypedValue& EvalTime(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  int64_t part[3] = {0, 0, 0};
  for (int32_t i = 0; i < 3; ++i)
    if (const int32_t e = WholeArgument(call.arg(i), true, 1e9, part[i])) return Fail(call, e);
  // Each part has its own upper limit, but only the total must not be negative: 1 hour and -30
  // minutes is accepted as 1800 seconds.
  if (part[0] > 32767 || part[1] > 32767 || part[2] > 32767) return Fail(call, kSheetErrorNum);
  const int64_t total = part[0] * 3600 + part[1] * 60 + part[2];
  if (total < 0) return Fail(call, kSheetErrorNum);
  // Whole days are discarded, so 25 hours is 90000 seconds, leaves 3600 and gives 1/24.
  return call.context->Result().SetReal(static_cast<double>(total % 86400) / 86400);
}

const TypedValue& EvalNow(const FunctionCall& call) { return call.context->Result().SetReal(ClockSerial()); }
const TypedValue& EvalToday(const FunctionCall& call) {
  // Flooring the same clock value removes the time of day, leaving the serial that NOW has as its
  // whole part.
  return call.context->Result().SetInteger(static_cast<int32_t>(std::floor(ClockSerial())));
}

const TypedValue& EvalEDate(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  int64_t start = 0, months = 0;
  if (const int32_t e = SerialArgument(call.arg(0), false, start)) return Fail(call, e);
  if (const int32_t e = WholeArgument(call.arg(1), false, 1e9, months)) return Fail(call, e);
  const CalendarDate d = SerialToDate(start);
  // Months are counted from 0 here so that division by 12 yields the year carry.
  const int64_t total = d.month - 1 + months;
  // The carry rounds down for negative totals, where plain integer division would round toward
  // zero. One month before January 2024 has total -1, hence carry -1, year 2023 and month 12.
  const int64_t carry = total >= 0 ? total / 12 : -((-total + 11) / 12);
  const int64_t y = d.year + carry, m = total - carry * 12 + 1;
  // The year is checked before DaysInMonth sees it, because IsLeapYear reads years below 1900 as
  // offsets from 1900.
  if (y < 1900 || y > 9999) return Fail(call, kSheetErrorNum);
  // A day the month lacks becomes the month's last day.
  const int64_t day = d.day == 0 ? 0 : std::min<int64_t>(d.day, DaysInMonth(static_cast<int32_t>(y), static_cast<int32_t>(m)));
  // 31 January 2023 plus one month gives 28 February. Day 0, from serial 0, stays 0 and so lands
  // on the last day of the preceding month: one month later is serial 31.
  return SerialResult(call, DateToSerial(y, m, day));
}

const TypedValue& EvalEOMonth(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  int64_t start = 0, months = 0;
  if (const int32_t e = SerialArgument(call.arg(0), false, start)) return Fail(call, e);
  if (const int32_t e = WholeArgument(call.arg(1), false, 1e9, months)) return Fail(call, e);
  const CalendarDate d = SerialToDate(start);
  // Day 0 of the month after the target is the target's last day. From January 2024 with one month
  // added, this asks for month 3, day 0, which is 29 February. Months past 12 or below 1 roll over
  // in DateToSerial.
  return SerialResult(call, DateToSerial(d.year, d.month + months + 1, 0));
}

const TypedValue& EvalDays360(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  double start = 0, end = 0;
  if (const int32_t e = DateNumber(call.arg(0), true, start)) return Fail(call, e);
  if (const int32_t e = DateNumber(call.arg(1), true, end)) return Fail(call, e);
  // Both dates go to the host with their fractions and without a range check, so limits on them
  // are the host's to apply.
  std::vector<SheetArgument> args{{SheetArgument::Type::Number, start, {}}, {SheetArgument::Type::Number, end, {}}};
  // The method is sent only when given, leaving the default to the host; any nonzero number counts
  // as true.
  if (ArgumentGiven(call, 2)) {
    double method = 0;
    if (const int32_t e = DateNumber(call.arg(2), true, method)) return Fail(call, e);
    args.push_back({SheetArgument::Type::Boolean, method != 0 ? 1.0 : 0.0, {}});
  }
  return AskSpreadsheet(call, L"days360", std::move(args));
}

const TypedValue& EvalWeekday(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  double serial = 0;
  if (const int32_t e = DateNumber(call.arg(0), true, serial)) return Fail(call, e);
  std::vector<SheetArgument> args{{SheetArgument::Type::Number, serial, {}}};
  // An absent type is left out of the call, and a given one is passed on without checking whether
  // it is a known code.
  if (ArgumentGiven(call, 1)) {
    double type = 0;
    if (const int32_t e = DateNumber(call.arg(1), true, type)) return Fail(call, e);
    args.push_back({SheetArgument::Type::Number, type, {}});
  }
  return AskSpreadsheet(call, L"weekday", std::move(args));
}

const TypedValue& EvalWeekNum(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  int64_t s = 0, type = 1;
  if (const int32_t e = SerialArgument(call.arg(0), false, s)) return Fail(call, e);
  if (ArgumentGiven(call, 1))
    if (const int32_t e = WholeArgument(call.arg(1), false, 1e9, type)) return Fail(call, e);
  const CalendarDate d = SerialToDate(s);
  if (type == 21) {
    // The ISO week: the week of the day's Thursday, counted from that year's first Thursday.
    const int64_t mondayBased = (WeekdayIndex(s) + 5) % 7;  // Monday 0
    const int64_t thursday = std::max<int64_t>(s - mondayBased + 3, 1);
    // The Thursday decides the year, which may differ from the day's own. Friday 1 January 2021 is
    // serial 44197 and its Thursday is 44196, in 2020; counting from 43831 gives 365 / 7 + 1 = 53.
    const int64_t jan1 = DateToSerial(SerialToDate(thursday).year, 1, 1);
    return call.context->Result().SetInteger(static_cast<int32_t>((thursday - jan1) / 7 + 1));
  }
  int32_t firstIndex = 0, firstNumber = 1;
  // WeekBase knows type 3, but WEEKNUM does not accept it, so it is excluded first.
  if (type == 3 || !WeekBase(type, firstIndex, firstNumber)) return Fail(call, kSheetErrorNum);
  // Week 1 holds the first of January; each week begins on the type's first day.
  const int64_t jan1 = DateToSerial(d.year, 1, 1);
  // The offset is the number of days of week 1 that fall before 1 January. In 2024 that day is a
  // Monday, so type 1 gives 1: Saturday the 6th is (5 + 1) / 7 + 1 = 1 and Sunday the 7th is week
  // 2.
  const int64_t offset = (WeekdayIndex(jan1) - firstIndex + 7) % 7;
  return call.context->Result().SetInteger(static_cast<int32_t>((s - jan1 + offset) / 7 + 1));
}

const TypedValue& EvalYearFrac(const FunctionCall& call) {
  if (MergeStructureOrTakeError(call)) return call.context->Result();
  int64_t sa = 0, sb = 0, basis = 0;
  if (const int32_t e = SerialArgument(call.arg(0), false, sa)) return Fail(call, e);
  if (const int32_t e = SerialArgument(call.arg(1), false, sb)) return Fail(call, e);
  if (ArgumentGiven(call, 2))
    if (const int32_t e = WholeArgument(call.arg(2), false, 1e9, basis)) return Fail(call, e);
  // The basis was truncated first, so 4.9 passes as 4.
  if (basis < 0 || basis > 4) return Fail(call, kSheetErrorNum);
  // The dates are put in ascending order, so swapping the two arguments does not change the
  // answer.
  return call.context->Result().SetReal(YearFraction(std::min(sa, sb), std::max(sa, sb), static_cast<int32_t>(basis)));
}

}  // namespace interp
