// Serials of the 1900 and 1904 date systems, and the reading of date and time texts.
#include "functions/date_serial.h"

#include <array>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

#include "win32/api.h"

namespace sheet {

namespace {

// Converts between calendar dates and day serials in the 1900 and 1904 systems, and reads typed
// dates and times into serials. The 1900 system counts a 29 February 1900 that the real calendar
// lacks, so serials past 60 are one ahead of the true day count, and both directions of the
// conversion must allow for it. Text goes through TokenizeDate, then ParseTime and a list of date
// patterns, and the date found is turned into a serial by SerialOfDate, with the time added as a
// fraction of a day.
const int64_t kDay1899_12_31 = DaysFromCivil(1899, 12, 31);
const int64_t kDay1904_01_01 = DaysFromCivil(1904, 1, 1);

}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the array directly. February 1900 has 28 days here;
// callers that accept the extra day test for it themselves.
int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[size_t(month - 1)];
}

// Both numbers stand for 31 December 9999; they differ by 1462 because the 1904 system starts that
// much later.
double LastSerial(bool date1904) { return date1904 ? 2957003 : 2958465; }

// Month and day may run past their ranges and carry over: month 14 of 2023 is February 2024, and
// day 0 is the last day of the month before.
std::optional<int64_t> SerialOfDate(int64_t year, int64_t month, int64_t day, bool date1904) {
  if (year < 0 || year > 9999 || std::llabs(month) > 1200000 || std::llabs(day) > 100000000) return std::nullopt;
  // Years below 1900 count from 1900, as the spreadsheet reads two- and three-digit years.
  if (year < 1900) year += 1900;
  // Zero-based month, split into years and a remainder of 0 to 11 by division that rounds down.
  // Month 0 gives m0 = -1, which takes one year off and leaves 11, December. Plain division would
  // round -1/12 to 0 and leave a negative month.
  int64_t m0 = month - 1;
  year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
  m0 -= (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12)) * 12;
  int64_t serial;
  if (date1904) {
    serial = DaysFromCivil(year, m0 + 1, 1) - kDay1904_01_01 + day - 1;
  } else {
    // The first of the month; from March 1900 on one more for the counted 29 February.
    int64_t first = DaysFromCivil(year, m0 + 1, 1) - kDay1899_12_31;
    // 1 March 1900 is 60 real days after 31 December 1899 and becomes 61. February starts at 32
    // and is not shifted, so its day 29 gets serial 60.
    if (first >= 60) ++first;
    serial = first + day - 1;
  }
  if (serial < 0 || double(serial) > LastSerial(date1904)) return std::nullopt;
  return serial;
}

std::optional<CivilDay> DateOfSerial(int64_t serial, bool date1904) {
  if (serial < 0 || double(serial) > LastSerial(date1904)) return std::nullopt;
  if (date1904) return CivilFromDays(kDay1904_01_01 + serial);
  // Serial 0 is the day before 1 January 1900 and is shown as day 0 of January, not as 31 December
  // 1899.
  if (serial == 0) return CivilDay{1900, 1, 0};
  if (serial == 60) return CivilDay{1900, 2, 29};
  return CivilFromDays(kDay1899_12_31 + serial - (serial > 60 ? 1 : 0));
}

// The result runs from 0 for Sunday to 6 for Saturday.
int WeekdayOfSerial(int64_t serial, bool date1904) {
  // 1900-01-01 (serial 1) is a Sunday in the spreadsheet's calendar; 1904-01-01 was a Friday.
  const int64_t s = date1904 ? serial + 5 : serial + 6;
  // The second modulo keeps the result in 0 to 6 for negative serials too, where % gives a
  // negative remainder.
  return int(((s % 7) + 7) % 7);
}

// Local time, with the time of day as a fraction: noon adds 0.5. Date and time come from a single
// clock reading, so they cannot fall on different sides of midnight.
double NowSerial(bool date1904) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  const double day = double(SerialOfDate(t.wYear, t.wMonth, t.wDay, date1904).value_or(0));
  return day + (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0) / 86400.0;
}

int CurrentYear() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return t.wYear;
}

namespace {

constexpr std::array<std::wstring_view, 12> kMonths = {L"january", L"february", L"march",     L"april",
                                                       L"may",     L"june",     L"july",      L"august",
                                                       L"september", L"october", L"november", L"december"};

// Month 1-12 from a name or its first three letters (and "sept").
int MonthOfName(std::wstring_view w) {
  // Returns 0 for no month. The word must already be in lower case, as TokenizeDate leaves it.
  if (w.size() < 3) return 0;
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (w == kMonths[i] || w == kMonths[i].substr(0, 3) || (i == 8 && w == L"sept")) return int(i) + 1;
  }
  return 0;
}

struct Token {
  enum Kind { Number, Word, Sep } kind;
  std::wstring text;
  int64_t value = 0;
  int digits = 0;
};

// Splits into numbers, words and the separators "/", "-", ":", ".", ","; blanks only separate.
bool TokenizeDate(std::wstring_view s, std::vector<Token>& out) {
  size_t i = 0;
  while (i < s.size()) {
    wchar_t c = s[i];
    if (c == L' ' || c == L'\t') { ++i; continue; }
    if (c >= L'0' && c <= L'9') {
      Token t{Token::Number, {}, 0, 0};
      while (i < s.size() && s[i] >= L'0' && s[i] <= L'9') {
        // Stops adding after 12 digits so that a long run cannot overflow the value; digits still
        // counts the whole run, leading zeros included, which the year and fraction rules depend
        // on.
        if (t.digits < 12) t.value = t.value * 10 + (s[i] - L'0');
        t.text += s[i];
        ++t.digits;
        ++i;
      }
      out.push_back(std::move(t));
    } else if (std::iswalpha(wint_t(c))) {
      Token t{Token::Word, {}, 0, 0};
      while (i < s.size() && std::iswalpha(wint_t(s[i]))) t.text += wchar_t(std::towlower(wint_t(s[i++])));
      out.push_back(std::move(t));
    } else if (c == L'/' || c == L'-' || c == L':' || c == L'.' || c == L',') {
      out.push_back({Token::Sep, std::wstring(1, c), 0, 0});
      ++i;
    } else {
      // One character outside the known set makes the whole text unreadable as a date.
      return false;
    }
  }
  return true;
}

// The time part from token `i` on: h:mm[:ss[.fff]] [am|pm], or h am|pm. Sets `frac`.
bool ParseTime(const std::vector<Token>& t, size_t i, double& frac) {
  if (i >= t.size() || t[i].kind != Token::Number) return false;
  double h = double(t[i].value), m = 0, s = 0;
  size_t k = i + 1;
  bool colon = false;
  if (k + 1 < t.size() && t[k].text == L":" && t[k + 1].kind == Token::Number) {
    colon = true;
    m = double(t[k + 1].value);
    k += 2;
    if (k + 1 < t.size() && t[k].text == L":" && t[k + 1].kind == Token::Number) {
      s = double(t[k + 1].value);
      k += 2;
      // The digit count sets the scale, so ".05" is 5 / 100 and not 5 / 10.
      if (k + 1 < t.size() && t[k].text == L"." && t[k + 1].kind == Token::Number)
        s += double(t[k + 1].value) / std::pow(10.0, t[k + 1].digits), k += 2;
    }
  }
  bool pm = false, ampm = false;
  if (k < t.size() && t[k].kind == Token::Word && (t[k].text == L"am" || t[k].text == L"pm" ||
                                                   t[k].text == L"a" || t[k].text == L"p")) {
    ampm = true;
    pm = t[k].text[0] == L'p';
    ++k;
  }
  // Every token must be used up, and a bare number is no time without a colon or an am/pm word.
  if (k != t.size() || (!colon && !ampm)) return false;
  if (ampm) {
    if (h < 1 || h > 12) return false;
    // 12 am becomes hour 0 and 12 pm becomes 12, while 3 pm becomes 15.
    if (h == 12) h = 0;
    if (pm) h += 12;
  }
  // Hours without am/pm have no upper limit: "27:00" gives 1.125 days.
  if (m >= 60 || s >= 60) return false;
  frac = (h * 3600 + m * 60 + s) / 86400;
  return true;
}

}  // namespace

std::optional<double> ParseDateTimeText(std::wstring_view text, bool date1904, int currentYear) {
  std::vector<Token> t;
  if (!TokenizeDate(text, t) || t.empty()) return std::nullopt;
  // Only a time.
  double frac = 0;
  // ParseTime sets frac only when it succeeds, so after a failure here frac is still 0 for a date
  // without a time.
  if (ParseTime(t, 0, frac)) return frac;

  // The date part takes 3 to 5 tokens; the rest, if any, is a time.
  int64_t y = -1, m = 0, d = 0;
  size_t used = 0;
  // These helpers check the index, so the patterns below may ask about tokens past the end.
  auto num = [&](size_t i) { return i < t.size() && t[i].kind == Token::Number; };
  auto sep = [&](size_t i, std::wstring_view s) { return i < t.size() && t[i].kind == Token::Sep && s.find(t[i].text) != std::wstring_view::npos; };
  auto month = [&](size_t i) { return i < t.size() && t[i].kind == Token::Word ? MonthOfName(t[i].text) : 0; };
  // One or two digits below 30 mean 2000 to 2029, the others 1930 to 1999. Lengths other than four
  // give -1, which the range check below rejects.
  auto year = [&](const Token& tok) -> int64_t {
    if (tok.digits <= 2) return tok.value < 30 ? 2000 + tok.value : 1900 + tok.value;
    return tok.digits == 4 ? tok.value : -1;
  };
  // The order of the patterns matters. Year first must precede month first, which would take 2024
  // as a month, and full dates must precede the short forms, or "31-Jan-2024" would match as
  // "31-Jan" and fail on the rest.
  if (num(0) && t[0].digits == 4 && sep(1, L"-/") && num(2) && sep(3, L"-/") && num(4)) {
    y = t[0].value, m = t[2].value, d = t[4].value, used = 5;  // 2024-01-31
  } else if (num(0) && sep(1, L"/-.") && num(2) && sep(3, L"/-.") && num(4)) {
    m = t[0].value, d = t[2].value, y = year(t[4]), used = 5;  // 1/31/2024
  } else if (num(0) && sep(1, L"-/") && month(2) && sep(3, L"-/") && num(4)) {
    d = t[0].value, m = month(2), y = year(t[4]), used = 5;  // 31-Jan-2024
  } else if (num(0) && month(1) && num(2) && (t[2].digits == 4)) {
    d = t[0].value, m = month(1), y = year(t[2]), used = 3;  // 31 Jan 2024
  } else if (month(0) && num(1) && sep(2, L",") && num(3)) {
    m = month(0), d = t[1].value, y = year(t[3]), used = 4;  // January 31, 2024
  } else if (month(0) && num(1) && num(2) && t[2].digits == 4) {
    m = month(0), d = t[1].value, y = year(t[2]), used = 3;  // Jan 31 2024
  } else if (month(0) && sep(1, L"-/") && num(2) && t[2].digits == 4) {
    m = month(0), d = 1, y = t[2].value, used = 3;  // Jan-2024
  } else if (num(0) && sep(1, L"-/") && month(2)) {
    d = t[0].value, m = month(2), y = currentYear, used = 3;  // 31-Jan
  } else if (num(0) && month(1)) {
    d = t[0].value, m = month(1), y = currentYear, used = 2;  // 31 Jan
  } else if (num(0) && sep(1, L"/") && num(2) && t[0].value >= 1 && t[0].value <= 12) {
    m = t[0].value, d = t[2].value, y = currentYear, used = 3;  // 1/31
  } else {
    return std::nullopt;
  }
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(int(y), int(m))) {
    // The 1900 system's extra day is let through here, since DaysInMonth gives 28 for that month.
    if (!(y == 1900 && m == 2 && d == 29 && !date1904)) return std::nullopt;
  }
  // Leftover tokens must form a complete time: "1/2/1900 3:00" is serial 2 plus 0.125.
  if (used < t.size() && !ParseTime(t, used, frac)) return std::nullopt;
  auto serial = SerialOfDate(y, m, d, date1904);
  // A valid date can still lie outside the system, such as one in 1903 under the 1904 system.
  if (!serial) return std::nullopt;
  return double(*serial) + frac;
}

}  // namespace sheet
