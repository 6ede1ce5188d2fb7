// Dates as text: "M/D/YYYY h:mm:ss AM" out (the English short forms); in, ISO "YYYY-MM-DD[ hh:mm[:ss]]",
// "M/D/YYYY" and "D.M.YYYY" with an optional time, or a time alone.
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <vector>

#include "number_text.h"

namespace ole {

namespace {

// Converts between date text and DATE serials. ParseDate splits the text into tokens, recognises
// the layout by token position, checks the fields and joins the day number with the fraction of
// the day; FormatDate takes a serial apart again. Both go through day counts from 1970-01-01,
// shifted by kEpochOffset to the 1899-12-30 base.
constexpr double kMinDate = -657434.0;           // 0100-01-01
constexpr double kMaxDate = 2958465.99999999;    // 9999-12-31 23:59:59

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before. For 1970-01-01 that gives y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}
constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 as a date serial

bool ValidDay(int y, int m, int d) {
  // Rejects the month before it is used as an index into kDays.
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Splits into runs of digits and single separators; letters form words (AM/PM).
struct Token {
  std::wstring text;
  bool number;
};
std::vector<Token> Tokens(std::wstring_view text) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < text.size();) {
    wchar_t c = text[i];
    if (std::iswspace(c)) {
      ++i;
      // A run of white space becomes one " " token and leading space none, so ParseDate can rely
      // on fixed positions. "3/4/2024  5:06 pm" gives 3 / 4 / 2024, a space, 5 : 06, a space and
      // PM.
      if (!tokens.empty() && tokens.back().text != L" ") tokens.push_back({L" ", false});
    } else if (std::iswdigit(c)) {
      size_t j = i;
      while (j < text.size() && std::iswdigit(text[j])) ++j;
      tokens.push_back({std::wstring(text.substr(i, j - i)), true});
      i = j;
    } else if (std::iswalpha(c)) {
      size_t j = i;
      while (j < text.size() && std::iswalpha(text[j])) ++j;
      std::wstring word(text.substr(i, j - i));
      for (auto& ch : word) ch = static_cast<wchar_t>(std::towupper(ch));
      tokens.push_back({word, false});
      i = j;
    } else {
      tokens.push_back({std::wstring(1, c), false});
      ++i;
    }
  }
  while (!tokens.empty() && tokens.back().text == L" ") tokens.pop_back();
  return tokens;
}

}  // namespace

// NaN fails both comparisons and so counts as out of range.
bool DateInRange(double value) { return value >= kMinDate && value <= kMaxDate; }

std::optional<DATE> ParseDate(std::wstring_view text) {
  std::vector<Token> t = Tokens(text);
  size_t i = 0;
  auto num = [&](size_t k) { return k < t.size() && t[k].number; };
  auto sep = [&](size_t k, const wchar_t* s) { return k < t.size() && t[k].text == s; };
  // More than six digits give -1, which keeps std::stoi from overflowing and then fails the range
  // checks.
  auto value = [&](size_t k) { return t[k].text.size() > 6 ? -1 : std::stoi(t[k].text); };
  bool haveDate = false;
  // Without a date the day stays 1899-12-30, serial 0, so "6:00 PM" gives 0.75.
  int y = 1899, m = 12, d = 30;
  if (num(0) && num(2) && num(4) && ((sep(1, L"-") && sep(3, L"-")) || (sep(1, L"/") && sep(3, L"/")) ||
                                     (sep(1, L".") && sep(3, L"."))) &&
      !sep(5, L":")) {
    int a = value(0), b = value(2), c = value(4);
    if (t[1].text == L"-")
      y = a, m = b, d = c;  // ISO
    else if (t[1].text == L"/")
      m = a, d = b, y = c;  // English
    else
      d = a, m = b, y = c;  // day first
    // One or two digits mean a short year: 29 becomes 2029 and 30 becomes 1930. ISO years are
    // taken literally, so "24-01-05" is year 24 and fails ValidDay.
    if (t[4].text.size() <= 2 && t[1].text != L"-") y += y < 30 ? 2000 : 1900;
    if (!ValidDay(y, m, d)) return std::nullopt;
    haveDate = true;
    i = 5;
    if (sep(i, L" ") || sep(i, L"T")) ++i;
  }
  double time = 0;
  if (i < t.size()) {
    if (!num(i) || !sep(i + 1, L":") || !num(i + 2)) return std::nullopt;
    int hh = value(i), mm = value(i + 2), ss = 0;
    i += 3;
    if (sep(i, L":") && num(i + 1)) {
      ss = value(i + 1);
      i += 2;
    }
    if (sep(i, L" ")) ++i;
    if (sep(i, L"AM") || sep(i, L"PM")) {
      if (hh < 1 || hh > 12) return std::nullopt;
      // 12 AM becomes 0 and 12 PM stays 12.
      hh = (hh % 12) + (t[i].text == L"PM" ? 12 : 0);
      ++i;
    }
    // Tokens left over after the time make the whole text invalid.
    if (i != t.size() || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return std::nullopt;
    time = (hh * 3600 + mm * 60 + ss) / 86400.0;
  } else if (!haveDate) {
    return std::nullopt;
  }
  double day = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + kEpochOffset);
  // Before the base date the fraction still counts forward through the day but is written away
  // from zero: 6:00 on 1899-12-29 is -1.25, not -0.75.
  return day < 0 ? day - time : day + time;
}

std::wstring FormatDate(DATE value) {
  // Truncating towards zero and taking the absolute fraction undoes that form: -1.25 gives day -1
  // and 21600 seconds.
  double whole = std::trunc(value);
  double fraction = std::fabs(value - whole);
  long seconds = std::lround(fraction * 86400.0);
  if (seconds >= 86400) {  // rounds up to the next day
    seconds = 0;
    whole += value < 0 ? -1 : 1;
  }
  int y;
  unsigned m, d;
  CivilFromDays(static_cast<int64_t>(whole) - kEpochOffset, y, m, d);
  char buffer[64];
  std::string out;
  // Serial 0 with a time prints the time alone, and midnight prints the date alone; 0 itself gives
  // "12/30/1899", so the result is never empty.
  if (whole != 0 || seconds == 0) {
    std::snprintf(buffer, sizeof buffer, "%u/%u/%d", m, d, y);
    out = buffer;
  }
  if (seconds != 0) {
    long hh = seconds / 3600, mm = (seconds / 60) % 60, ss = seconds % 60;
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld %s", hh % 12 == 0 ? 12 : hh % 12, mm, ss, hh < 12 ? "AM" : "PM");
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return std::wstring(out.begin(), out.end());
}

}  // namespace ole
