// The date serial system over its whole range, the time parts of every second of a day, the clock
// functions against the stand-in on a driven clock, refused arguments (NaN, infinities, dates
// beyond 9999), and the database functions on per-trial values, long criteria and the variance
// of large numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "formula_harness.h"
#include "interp/functions/date/date_serial.h"
#include "interp/values/error_codes.h"
#include "interp/values/trial_vector.h"
#include "win32/testing.h"

namespace {

using namespace interp;
using interp_test::FormulaHarness;

// Exercises the date serial conversions, the date and time functions and the database functions.
// Most checks call a function by id with prepared values; the clock and long-criteria tests
// evaluate formula text instead. Both ways share the harness's context, whose error count must
// stay zero where functions refuse their input with an error value. Loops that create many values
// empty the keep list as they go, and nothing made before a clear is used after it.
class DateKinds : public FormulaHarness {
 protected:
  // Goes through the trial-aware wrapper rather than the plain call, which is what lets the
  // per-trial tests below pass trial vectors.
  const TypedValue& Call(int16_t id, std::initializer_list<const TypedValue*> arguments) {
    TypedValue& out = Make();
    std::vector<const TypedValue*> args(arguments);
    library.CallWithTrials(id, static_cast<int16_t>(args.size()), args.data(), 0, out);
    return out;
  }
  TypedValue& Real(double x) { return Make().SetReal(x); }
  double Number(const std::wstring& formula) {
    TypedValue v(&context);
    Evaluate(formula, v);
    // An error value also has a real part, its code, so the kind is checked before the number is
    // used.
    EXPECT_TRUE(v.kind() >= kKindBoolean && v.kind() <= kKindReal) << interp_test::Narrow(formula) << " " << interp_test::ShowValue(v);
    return v.real();
  }
};

// Serial 60 is 29 February 1900, a day the real calendar lacks but spreadsheets count, and serial
// 0 is day 0 of January 1900. Both have to survive the round trip.
TEST(DateSerial, TheWholeRangeMapsToOneDateAndBack) {
  struct Known {
    int32_t y, m, d;
    int64_t serial;
  } known[] = {{1900, 1, 1, 1}, {1900, 2, 28, 59}, {1900, 2, 29, 60}, {1900, 3, 1, 61}, {1900, 1, 0, 0},
               {2000, 1, 1, 36526}, {2007, 1, 1, 39083}, {9999, 12, 31, 2958465}};
  for (const Known& k : known) {
    EXPECT_EQ(DateToSerial(k.y, k.m, k.d), k.serial) << k.y << "-" << k.m << "-" << k.d;
    const CalendarDate back = SerialToDate(k.serial);
    // Packs each date into one number, so 2007-01-01 compares as 20070101.
    EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day, k.y * 10000 + k.m * 100 + k.d) << k.serial;
  }
  // Months and days roll over.
  EXPECT_EQ(DateToSerial(2007, 14, 1), DateToSerial(2008, 2, 1));
  EXPECT_EQ(DateToSerial(2007, 0, 1), DateToSerial(2006, 12, 1));
  // Month 1 is January 2007, 0 is December 2006 and -11 is January 2006, so -13 is November 2005.
  EXPECT_EQ(DateToSerial(2007, -13, 1), DateToSerial(2005, 11, 1));
  EXPECT_EQ(DateToSerial(2007, 1, 0), DateToSerial(2006, 12, 31));
  // Every serial is one date, the next serial the next day of the calendar.
  CalendarDate previous = SerialToDate(0);
  for (int64_t s = 1; s <= kLastSerial; ++s) {
    const CalendarDate d = SerialToDate(s);
    const bool nextDay = d.year == previous.year && d.month == previous.month && d.day == previous.day + 1;
    // A new month may start only after the last day of the previous one, so DaysInMonth must also
    // give 29 for February 1900.
    const bool nextMonth = d.day == 1 && previous.day == DaysInMonth(previous.year, previous.month) &&
                           ((d.year == previous.year && d.month == previous.month + 1) ||
                            (d.year == previous.year + 1 && d.month == 1 && previous.month == 12));
    ASSERT_TRUE(nextDay || nextMonth) << s;
    ASSERT_EQ(DateToSerial(d.year, d.month, d.day), s) << s;
    previous = d;
  }
  // 1900 counts as a leap year to match serial 60; the other century years follow the rule of 400.
  for (int32_t y : {1900, 2000, 2400, 2004}) EXPECT_TRUE(IsLeapYear(y)) << y;
  for (int32_t y : {2100, 2200, 2300, 3800, 3900, 2007}) EXPECT_FALSE(IsLeapYear(y)) << y;
  // The index runs from 0 for Saturday to 6 for Friday, so working days are 2 and up. Serial
  // 39083, a Monday, leaves remainder 2 when divided by 7.
  EXPECT_EQ(WeekdayIndex(1), 1);
  EXPECT_EQ(WeekdayIndex(7), 0);
  EXPECT_EQ(WeekdayIndex(39083), 2);
}

TEST_F(DateKinds, TimePartsOfEverySecondComeBack) {
  for (int32_t h = 0; h < 24; ++h) {
    for (int32_t m = 0; m < 60; ++m) {
      for (int32_t s = 0; s < 60; ++s) {
        TypedValue& t = Make().Assign(Call(kFnTime, {&Real(h), &Real(m), &Real(s)}));
        // A date in front must not change the parts.
        TypedValue& dated = Make().SetReal(39083 + t.real());
        // Most times are not exact binary fractions, and adding 39083 costs further digits. Plain
        // truncation could then turn 01:00:00 into 00:59:59.
        ASSERT_EQ(Call(kFnHour, {&dated}).real(), h) << h << ":" << m << ":" << s;
        ASSERT_EQ(Call(kFnMinute, {&t}).real(), m) << h << ":" << m << ":" << s;
        ASSERT_EQ(Call(kFnSecond, {&dated}).real(), s) << h << ":" << m << ":" << s;
      }
      // Emptied once a minute, so the values of 60 seconds at most pile up instead of those of
      // 86,400.
      keep.clear();
    }
  }
}

TEST_F(DateKinds, NowAndTodayReadTheClock) {
  // With a driven clock, NOW and TODAY read the same instant in separate evaluations, so they can
  // be compared without a tick or midnight falling between them.
  win32::UseDrivenClock(0, 1'700'000'000'000LL);  // 2023-11-14 22:13:20 UTC
  const double now = Number(L"NOW()");
  EXPECT_NEAR(now, StandIn(L"NOW()").number(), 1e-9);
  EXPECT_EQ(Number(L"TODAY()"), std::floor(now));
  EXPECT_EQ(Number(L"TODAY()"), StandIn(L"TODAY()").number());
  win32::AdvanceClock(3600 * 1000);
  // An hour is 1/24 of a day, the unit of serials.
  EXPECT_NEAR(Number(L"NOW()") - now, 1.0 / 24, 1e-9);
  // Puts the real clock back so that later tests do not run on the driven one.
  win32::UseRealClock();
}

TEST_F(DateKinds, NonFiniteAndOutOfRangeArgumentsAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const TypedValue& one = Real(1);
  // 1e300 is finite yet far past the last serial, so a check for NaN and infinity alone would let
  // it through.
  for (double bad : {nan, inf, -inf, 1e300}) {
    const TypedValue& x = Real(bad);
    for (int16_t id : {kFnDay, kFnMonth, kFnYear, kFnHour, kFnMinute, kFnSecond})
      EXPECT_EQ(Call(id, {&x}).real(), kErrorNum) << id << " " << bad;
    EXPECT_EQ(Call(kFnDate, {&x, &one, &one}).real(), kErrorNum) << bad;
    EXPECT_EQ(Call(kFnDate, {&Real(2000), &one, &x}).real(), kErrorNum) << bad;
    EXPECT_EQ(Call(kFnTime, {&one, &x, &one}).real(), kErrorNum) << bad;
    EXPECT_EQ(Call(kFnEDate, {&Real(39083), &x}).real(), kErrorNum) << bad;
    EXPECT_EQ(Call(kFnWorkDay, {&Real(39083), &x}).real(), kErrorNum) << bad;
    EXPECT_EQ(Call(kFnNetworkDays, {&Real(39083), &x}).real(), kErrorNum) << bad;
    EXPECT_EQ(Call(kFnYearFrac, {&Real(39083), &x}).real(), kErrorNum) << bad;
  }
  // Beyond 9999-12-31.
  EXPECT_EQ(Call(kFnDate, {&Real(9999), &Real(12), &Real(32)}).real(), kErrorNum);
  // The last serial is itself valid; one month, one working day or one day further is refused.
  EXPECT_EQ(Call(kFnEDate, {&Real(kLastSerial), &one}).real(), kErrorNum);
  EXPECT_EQ(Call(kFnWorkDay, {&Real(kLastSerial), &one}).real(), kErrorNum);
  EXPECT_EQ(Call(kFnYear, {&Real(kLastSerial + 1)}).real(), kErrorNum);
  // A refusal is an ordinary result and leaves no interpreter error behind.
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(DateKinds, WorkingDaysOverAYearAgreeWithCounting) {
  // Every start in 2008 and every span up to 40 days: NETWORKDAYS equals a count of the weekdays
  // that are no holiday, and WORKDAY of that count less one lands on the last such day.
  SetCell("A1", std::to_string(DateToSerial(2008, 5, 26)));
  // 26 May 2008 is a Monday and 4 July 2008 a Friday, so both holidays really reduce the count.
  SetCell("A2", std::to_string(DateToSerial(2008, 7, 4)));
  TypedValue holidays(&context);
  Evaluate(L"Data!A1:A2", holidays);
  const int64_t first = DateToSerial(2008, 1, 1), last = DateToSerial(2008, 12, 31);
  // Starts advance by 3 days; as 3 and 7 share no factor, each weekday turns up as a start.
  for (int64_t a = first; a <= last; a += 3) {
    int64_t count = 0, lastWorkday = 0;
    for (int64_t b = a; b <= a + 40; ++b) {
      const bool holiday = b == DateToSerial(2008, 5, 26) || b == DateToSerial(2008, 7, 4);
      // Independent tally for the span from a to b, both ends included, the way NETWORKDAYS
      // counts.
      if (WeekdayIndex(b) >= 2 && !holiday) ++count, lastWorkday = b;
      const TypedValue& n = Call(kFnNetworkDays, {&Real(a), &Real(b), &holidays});
      ASSERT_EQ(n.real(), count) << a << " " << b;
    }
    // WORKDAY does not count its start day and NETWORKDAYS does, hence count - 1: Monday to Friday
    // counts 5, and Monday plus 4 is Friday. On a start that is no working day the two would not
    // line up.
    if (WeekdayIndex(a) >= 2 && a != DateToSerial(2008, 5, 26) && a != DateToSerial(2008, 7, 4)) {
      const TypedValue& w = Call(kFnWorkDay, {&Real(a), &Real(count - 1), &holidays});
      ASSERT_EQ(w.real(), lastWorkday) << a;
    }
    // The holidays value is a local, so it outlives this clear.
    keep.clear();
  }
}

// Adds nothing to the fixture; the separate name groups the database tests.
class DatabaseKinds : public DateKinds {};

TEST_F(DatabaseKinds, PerTrialValuesAreAggregatedTrialByTrial) {
  context.mode = 5;
  // Matches the two trials each record is given below.
  context.trialCount = 2;
  // A database of one column Pay with two records holding per-trial values.
  TypedValue& db = Make();
  ASSERT_TRUE(db.ResizeRange(3, 1));
  db.Element(0, 0).SetString(L"Pay");
  for (int32_t r = 1; r <= 2; ++r) {
    TypedValue& v = db.Element(r, 0);
    ASSERT_TRUE(v.ChangeKind(kKindTrialVector));
    auto& t = v.PayloadAs<TrialVector>();
    ASSERT_TRUE(t.Resize(2, &context));
    // Trial 1 sees the records 1 and 2, trial 2 sees 10 and 20.
    t.at(1) = r;
    t.at(2) = 10 * r;
  }
  TypedValue& criteria = Make();
  ASSERT_TRUE(criteria.ResizeRange(2, 1));
  // The row under this heading stays unset, which sets no condition, so both records match.
  criteria.Element(0, 0).SetString(L"Pay");
  // Lower case on purpose: the field must match the heading Pay regardless of case.
  const TypedValue& field = Make().SetString(L"pay");
  auto trials = [](const TypedValue& v) {
    std::vector<double> out;
    // A result of another kind yields an empty vector, so the comparison fails without reading a
    // payload that is not there.
    if (v.kind() != kKindTrialVector) return out;
    for (int32_t i = 1; i <= v.PayloadAs<TrialVector>().count(); ++i) out.push_back(v.PayloadAs<TrialVector>().at(i));
    return out;
  };
  // The call wrapper runs the database functions trial by trial on plain values.
  EXPECT_EQ(trials(Call(kFnDSum, {&db, &field, &criteria})), (std::vector<double>{3, 30}));
  EXPECT_EQ(trials(Call(kFnDMax, {&db, &field, &criteria})), (std::vector<double>{2, 20}));
  // Trial 1 has mean 1.5 and squared deviations of 0.25, trial 2 mean 15 and squared deviations of
  // 25.
  EXPECT_EQ(trials(Call(kFnDVarP, {&db, &field, &criteria})), (std::vector<double>{0.25, 25}));
  EXPECT_EQ(trials(Call(kFnDCount, {&db, &field, &criteria})), (std::vector<double>{2, 2}));
}

TEST_F(DatabaseKinds, LongCriteriaAndLargeNumbers) {
  SetCell("A1", "\"Big\"");
  SetCell("A2", "1000000001");
  SetCell("A3", "1000000002");
  SetCell("A4", "1000000003");
  SetCell("B1", "\"Big\"");
  // The comparison sign plus 255 digits makes 256 characters; C2 uses 254 zeros for 255 and reads
  // as greater than 0, which all three records meet.
  SetCell("B2", "\">" + std::string(255, '1') + "\"");
  SetCell("C1", "\"Big\"");
  SetCell("C2", "\">" + std::string(254, '0') + "\"");
  // A criterion of 256 characters is refused, one of 255 is read.
  TypedValue v(&context);
  Evaluate(L"DSUM(Data!A1:A4,1,Data!B1:B2)", v);
  EXPECT_EQ(v.real(), kErrorValue);
  Evaluate(L"DSUM(Data!A1:A4,1,Data!C1:C2)", v);
  EXPECT_EQ(v.real(), 3000000006.0);
  // Two passes keep the variance of large numbers exact.
  Evaluate(L"DVAR(Data!A1:A4,1,Data!C1:C2)", v);
  // The deviations from 1000000002 are -1, 0 and 1, so 2 / (3 - 1) = 1. Squares near 1e18 exceed
  // the whole numbers a double holds exactly, so subtracting sums of squares could lose this.
  EXPECT_EQ(v.real(), 1.0);
  Evaluate(L"DSTDEVP(Data!A1:A4,1,Data!C1:C2)", v);
  // The population form divides the same 2 by 3.
  EXPECT_NEAR(v.real(), std::sqrt(2.0 / 3), 1e-15);
  EXPECT_EQ(context.errorCount, 0);
}

}  // namespace
