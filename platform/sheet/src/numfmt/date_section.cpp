// Rendering of date and time sections. Serial 1 is 1900-01-01; serial 60 is the 29 February
// 1900 that the spreadsheet counts although the year had none, so serials from 61 on are one
// day ahead of the plain count and serial 0 shows as 1900-01-00.
#include <array>
#include <cmath>
#include <cstdint>

#include "numfmt/civil_calendar.h"
#include "numfmt/render.h"

namespace sheet::numfmt {
namespace {

// Turns a serial into date and time text by walking the tokens of a parsed section twice. The
// first pass collects what affects the section as a whole: the finest fraction shown, a
// twelve-hour clock and elapsed units. The serial is then rounded once to a whole count of units,
// and date, clock and elapsed values are all derived from that count, so a carry reaches each of
// them. The second pass appends the text of each token. A serial outside the calendar gives an
// empty result instead of text.
constexpr double kLastSerial = 2958466.0;  // the day after 9999-12-31

constexpr std::array<std::wstring_view, 12> kMonths = {L"January", L"February", L"March",     L"April",
                                                       L"May",     L"June",     L"July",      L"August",
                                                       L"September", L"October", L"November", L"December"};
constexpr std::array<std::wstring_view, 7> kWeekdays = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                                        L"Thursday", L"Friday", L"Saturday"};

struct CivilDate {
  int year;
  int month;
  int day;
  int weekday;  // 0 Sunday
};

// The weekday follows the spreadsheet's own day count: serial 1 gives 7 % 7 = 0, Sunday, and
// serial 61 gives 67 % 7 = 4, the true Thursday of 1900-03-01. It is set first because the two
// special cases below copy it into the date they assign.
CivilDate DateOfSerialDay(int64_t serialDay) {
  CivilDate date{};
  date.weekday = static_cast<int>((serialDay + 6) % 7);
  if (serialDay == 0) {
    date = {1900, 1, 0, date.weekday};
  } else if (serialDay == 60) {
    date = {1900, 2, 29, date.weekday};
  } else {
    constexpr int64_t kUnixDayOfSerialZero = -25568;  // 1899-12-31
    // Serial 59 maps to day -25509, 1900-02-28. Serial 61 loses one day for the counted 29
    // February and maps to -25508, 1900-03-01.
    const CivilDay day = CivilFromDays(kUnixDayOfSerialZero + serialDay - (serialDay > 60 ? 1 : 0));
    date.year = day.year;
    date.month = day.month;
    date.day = day.day;
  }
  return date;
}

// The width is a minimum: 7 at width 2 gives 07, while 136 elapsed hours stay 136. Numbers must
// not be negative, since the zeros would go in front of the sign.
std::wstring Padded(int64_t number, int width) {
  std::wstring text = std::to_wstring(number);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), L'0');
  return text;
}

}  // namespace

std::optional<std::wstring> RenderDateSection(const Section& section, double serial, const FormatSymbols& symbols) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(serial >= 0) || serial >= kLastSerial) return std::nullopt;
  // The time is rounded to the finest unit the section shows (seconds, or their fractions).
  int subSecondDigits = 0;
  bool twelveHour = false;
  // With an elapsed unit in the section, its plain tokens count the whole time too: the "h" of
  // "[h] \"or\" h" shows the same hours.
  bool elapsedHours = false, elapsedMinutes = false, elapsedSeconds = false;
  for (const Token& token : section.tokens) {
    if (token.kind == TokenKind::SubSecond && token.count > subSecondDigits) subSecondDigits = token.count;
    if (token.kind == TokenKind::AmPm) twelveHour = true;
    elapsedHours |= token.kind == TokenKind::ElapsedHours;
    elapsedMinutes |= token.kind == TokenKind::ElapsedMinutes;
    elapsedSeconds |= token.kind == TokenKind::ElapsedSeconds;
  }
  int64_t unitsPerSecond = 1;
  for (int i = 0; i < subSecondDigits; ++i) unitsPerSecond *= 10;
  const int64_t unitsPerDay = 86400 * unitsPerSecond;
  // With no fraction shown, 0.999999 is 86399.9 seconds and rounds to 86400, which is day 1 at
  // 0:00:00 and never a 60th second. With the parser's limit of three fraction digits the count
  // stays below 2^53, so a double holds it exactly.
  const int64_t totalUnits = static_cast<int64_t>(std::floor(serial * static_cast<double>(unitsPerDay) + 0.5));
  const int64_t serialDay = totalUnits / unitsPerDay;
  // Rounding can carry the last moment of 9999-12-31 into the next day, so the limit is checked
  // again.
  if (static_cast<double>(serialDay) >= kLastSerial) return std::nullopt;
  const int64_t unitsOfDay = totalUnits % unitsPerDay;
  const int64_t secondsOfDay = unitsOfDay / unitsPerSecond;
  const int64_t subSecond = unitsOfDay % unitsPerSecond;
  // Counted from serial 0, not from midnight: 1.5 gives 129600 seconds, which [h] shows as 36.
  const int64_t totalSeconds = totalUnits / unitsPerSecond;
  const int hour = static_cast<int>(secondsOfDay / 3600);
  const int minute = static_cast<int>(secondsOfDay / 60 % 60);
  const int second = static_cast<int>(secondsOfDay % 60);
  // In the 1904 system serial 0 is the 1900 system's serial 1462; elapsed times do not move.
  const CivilDate date = DateOfSerialDay(serialDay + (symbols.date1904 ? 1462 : 0));

  std::wstring text;
  for (const Token& token : section.tokens) {
    switch (token.kind) {
      case TokenKind::Literal: text += token.text; break;
      case TokenKind::Point: text += symbols.decimal; break;
      case TokenKind::Year:
        text += token.count <= 2 ? Padded(date.year % 100, 2) : Padded(date.year, 4);
        break;
      // Three letters give the short name, four the full name, and five or more just the first
      // letter. The month is at least 1 even for serial 0, so the index stays in range.
      case TokenKind::Month:
        if (token.count <= 2) text += Padded(date.month, token.count);
        else if (token.count == 3) text += kMonths[static_cast<size_t>(date.month - 1)].substr(0, 3);
        else if (token.count == 4) text += kMonths[static_cast<size_t>(date.month - 1)];
        else text += kMonths[static_cast<size_t>(date.month - 1)].substr(0, 1);
        break;
      case TokenKind::Day:
        if (token.count <= 2) text += Padded(date.day, token.count);
        else if (token.count == 3) text += kWeekdays[static_cast<size_t>(date.weekday)].substr(0, 3);
        else text += kWeekdays[static_cast<size_t>(date.weekday)];
        break;
      case TokenKind::Hour: {
        if (elapsedHours) {
          text += Padded(totalSeconds / 3600, token.count >= 2 ? 2 : 1);
          break;
        }
        int shown = hour;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (twelveHour) shown = hour % 12 == 0 ? 12 : hour % 12;
        text += Padded(shown, token.count >= 2 ? 2 : 1);
        break;
      }
      case TokenKind::Minute:
        text += Padded(elapsedMinutes ? totalSeconds / 60 : minute, token.count >= 2 ? 2 : 1);
        break;
      case TokenKind::Second:
        text += Padded(elapsedSeconds ? totalSeconds : second, token.count >= 2 ? 2 : 1);
        break;
      case TokenKind::ElapsedHours: text += Padded(totalSeconds / 3600, token.count); break;
      case TokenKind::ElapsedMinutes: text += Padded(totalSeconds / 60, token.count); break;
      case TokenKind::ElapsedSeconds: text += Padded(totalSeconds, token.count); break;
      case TokenKind::SubSecond: {
        // Padding to the widest fraction comes first so that leading zeros survive: 45 thousandths
        // become 045. A narrower token in the same section then cuts this text to 04 without
        // rounding again.
        const std::wstring digits = Padded(subSecond, subSecondDigits);
        text += symbols.decimal;
        text += digits.substr(0, static_cast<size_t>(token.count));
        break;
      }
      case TokenKind::AmPm: {
        const bool pm = hour >= 12;
        // The length tells AM/PM from A/P. The long form shows in capitals however it was written;
        // the short form takes its letter from the code, so a/p shows a or p.
        if (token.text.size() == 5) {
          text += pm ? L"PM" : L"AM";
        } else {
          text += pm ? token.text[2] : token.text[0];
        }
        break;
      }
      default: break;  // fills, @ and General show nothing in a date
    }
  }
  return text;
}

}  // namespace sheet::numfmt
