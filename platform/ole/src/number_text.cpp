// Text forms of numbers and booleans under a locale's separators.
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>

#include "win32/testing.h"

namespace ole {

namespace {

// Languages whose numbers use a decimal comma (by primary language id), with their group separator.
struct LanguageSeparators {
  WORD primaryLanguage;
  wchar_t decimal;
  wchar_t thousand;
};
constexpr LanguageSeparators kCommaLanguages[] = {
    {0x07, L',', L'.'},     // German
    {0x0C, L',', L'\xA0'},  // French
    {0x10, L',', L'.'},     // Italian
    {0x0A, L',', L'.'},     // Spanish
    {0x13, L',', L'.'},     // Dutch
    {0x16, L',', L'.'},     // Portuguese
    {0x15, L',', L'\xA0'},  // Polish
    {0x19, L',', L'\xA0'},  // Russian
    {0x1D, L',', L'\xA0'},  // Swedish
    {0x06, L',', L'.'},     // Danish
    {0x14, L',', L'\xA0'},  // Norwegian
    {0x0B, L',', L'\xA0'},  // Finnish
    {0x05, L',', L'\xA0'},  // Czech
    {0x1F, L',', L'.'},     // Turkish
};

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

NumberFormat FormatFor(LCID lcid) {
  win32::LocaleSettings user = win32::GetLocaleSettings();
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == 0)
    return {user.decimalSeparator, user.thousandSeparator};
  // The low ten bits hold the primary language, so 0x0407 and 0x0807 both reduce to 0x07 and get
  // the same separators.
  WORD primary = static_cast<WORD>(lcid & 0x3FF);
  for (const LanguageSeparators& entry : kCommaLanguages)
    if (entry.primaryLanguage == primary) return {entry.decimal, entry.thousand};
  return {L'.', L','};
}

std::optional<ParsedNumber> ParseNumber(std::wstring_view text, const NumberFormat& format) {
  text = Trim(text);
  ParsedNumber result;
  if (text.size() > 2 && text[0] == L'&') {  // &H1F, &O17
    int base = (text[1] == L'H' || text[1] == L'h') ? 16 : (text[1] == L'O' || text[1] == L'o') ? 8 : 0;
    if (!base) return std::nullopt;
    uint64_t value = 0;
    for (wchar_t c : text.substr(2)) {
      int digit = std::iswdigit(c) ? c - L'0' : (std::iswxdigit(c) ? (std::towupper(c) - L'A' + 10) : 99);
      // The value 99 fails for either base. The limit is checked before multiplying, so value * 16
      // + 15 still fits 64 bits.
      if (digit >= base || value > (UINT64_MAX >> 4)) return std::nullopt;
      value = value * base + static_cast<uint64_t>(digit);
    }
    result.isInteger = true;
    result.magnitude = value;
    result.real = static_cast<double>(value);
    return result;
  }
  std::string ascii;  // the number rewritten for from_chars
  size_t i = 0;
  // The sign is kept apart because from_chars rejects a leading plus and the magnitude is
  // unsigned.
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
    result.negative = text[i] == L'-';
    ++i;
  }
  bool digits = false, fraction = false, exponent = false;
  // If both separators are the same character, it is read as the decimal one.
  bool useThousand = format.thousand != format.decimal;
  for (; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') {
      ascii += static_cast<char>(c);
      digits = true;
    } else if (useThousand && c == format.thousand && !fraction && digits) {
      // Group sizes aren't checked: with a comma as separator, "1,2,34" reads as 1234. A separator
      // before the first digit or after the decimal one ends the number.
      continue;
    } else if (c == format.decimal && !fraction) {
      ascii += '.';
      fraction = true;
    } else {
      break;
    }
  }
  // Rejects text such as "-" or a lone decimal separator.
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == L'E' || text[i] == L'e' || text[i] == L'D' || text[i] == L'd')) {
    std::string exp = "e";
    size_t j = i + 1;
    // A D exponent is rewritten with e, the form from_chars knows: "1.5D+3" becomes "1.5e+3".
    if (j < text.size() && (text[j] == L'+' || text[j] == L'-')) exp += static_cast<char>(text[j++]);
    size_t start = j;
    while (j < text.size() && text[j] >= L'0' && text[j] <= L'9') exp += static_cast<char>(text[j++]);
    // An exponent letter must be followed by digits, so "1E" and "1E+" are not numbers.
    if (j == start) return std::nullopt;
    ascii += exp;
    exponent = true;
    i = j;
  }
  // Leftover characters, such as a second decimal separator, make the whole text invalid instead
  // of being ignored.
  if (i != text.size()) return std::nullopt;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result.real);
  if (ec == std::errc::result_out_of_range) {
    result.real = HUGE_VAL;  // only the overflow of a huge exponent; tiny values read as 0 below
    // from_chars gives the same error for overflow and underflow and leaves the value unset, so
    // the exponent's sign decides: 1E400 becomes HUGE_VAL, 1E-400 becomes 0.
    if (ascii.find("e-") != std::string::npos) result.real = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  if (!fraction && !exponent) {
    uint64_t magnitude = 0;
    auto [e2, ec2] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), magnitude);
    // 18446744073709551615 is still exact here; one more doesn't fit, and the result stays a real
    // with isInteger false.
    if (ec2 == std::errc()) {
      result.isInteger = true;
      result.magnitude = magnitude;
    }
  }
  // Only the real value takes the sign; users of magnitude must read negative as well.
  if (result.negative) result.real = -result.real;
  return result;
}

std::wstring FormatReal(double value, const NumberFormat& format) {
  if (std::isnan(value)) return L"1.#QNAN";
  if (std::isinf(value)) return value < 0 ? L"-1.#INF" : L"1.#INF";
  // Negative zero also compares equal to 0, so "-0" isn't produced.
  if (value == 0) return L"0";
  // Ample room: the longest shortest-form double in scientific notation takes 24 characters.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string sci(buffer, end);  // d[.ddd]e±XX, shortest round-trip digits
  size_t e = sci.find('e');
  int exponent = std::stoi(sci.substr(e + 1));
  std::string mantissa = sci.substr(0, e);
  bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digitsOnly;
  for (char c : mantissa)
    if (c != '.') digitsOnly += c;
  std::string out;
  if (exponent >= -5 && exponent < 15) {
    // 1234.5 arrives as 1.2345e+03, so pointAt is 4 and the digits "12345" split into "1234" and
    // "5".
    int pointAt = exponent + 1;  // digits before the decimal point
    if (pointAt <= 0) {
      // 0.00012 has exponent -4 and pointAt -3, which puts three zeros between the point and "12".
      out = "0." + std::string(static_cast<size_t>(-pointAt), '0') + digitsOnly;
    } else if (static_cast<size_t>(pointAt) >= digitsOnly.size()) {
      // 1200 has the digits "12" and pointAt 4, so two zeros are appended and no decimal separator
      // is written.
      out = digitsOnly + std::string(static_cast<size_t>(pointAt) - digitsOnly.size(), '0');
    } else {
      out = digitsOnly.substr(0, static_cast<size_t>(pointAt)) + "." + digitsOnly.substr(static_cast<size_t>(pointAt));
    }
  } else {
    out = mantissa;
    char exp[16];
    // At least two exponent digits are written: 0.000001 becomes "1E-06".
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
  }
  std::wstring text = negative ? L"-" : L"";
  // The text is built with '.' throughout and the locale's separator goes in here, once for both
  // notations.
  for (char c : out) text += c == '.' ? format.decimal : static_cast<wchar_t>(c);
  return text;
}

std::optional<bool> ParseBoolWord(std::wstring_view text) {
  text = Trim(text);
  auto equalsNoCase = [&](std::wstring_view word) {
    // Equal lengths are required first, which keeps text[i] in range and rejects longer words that
    // merely begin with the right letters.
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::towlower(text[i]) != std::towlower(word[i])) return false;
    return true;
  };
  if (equalsNoCase(L"True")) return true;
  if (equalsNoCase(L"False")) return false;
  return std::nullopt;
}

}  // namespace ole
