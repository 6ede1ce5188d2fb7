// CString::Format: the printf conversions with Windows' wide-format rules, texts of either width
// and string objects as arguments, and formats or arguments that do not fit each other.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <string>

#include "afx.h"

namespace {

template <typename... Args>
CString F(LPCWSTR format, const Args&... args) {
  CString s;
  s.Format(format, args...);
  return s;
}

CString FV(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  CString s;
  s.FormatV(format, args);
  va_end(args);
  return s;
}

struct Case {
  CString actual;
  LPCWSTR expected;
};

void Check(std::initializer_list<Case> cases) {
  size_t i = 0;
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << "case " << i++;
}

TEST(FormatTest, TextsOfBothWidthsAndStringObjects) {
  const CString name(L"W\u00F6rld");
  const std::wstring stdText = L"std";
  Check({
      {F(L"%s", L"wide"), L"wide"},
      {F(L"%s", "narrow"), L"narrow"},                 // %s takes whatever text it is given
      {F(L"%S|%hs|%ls", "a", "b", L"c"), L"a|b|c"},
      {F(L"%s", "caf\xC3\xA9"), L"caf\u00E9"},          // narrow texts are UTF-8
      {F(L"Hello %s!", name), L"Hello W\u00F6rld!"},   // a CString passes as its text
      {F(L"%s", CStringA("x")), L"x"},
      {F(L"%s", stdText), L"std"},
      {F(L"[%6s][%-6s][%.2s]", L"ab", L"ab", L"abcdef"), L"[    ab][ab    ][ab]"},
      {F(L"%s", static_cast<LPCWSTR>(nullptr)), L"(null)"},
      {F(L"%s", nullptr), L"(null)"},
      {F(L"%c%c%C", L'\u00E9', 'x', 'y'), L"\u00E9xy"},
      {F(L"[%3c]", L'z'), L"[  z]"},
      {F(L"100%%"), L"100%"},
      {F(L"no conversions"), L"no conversions"},
  });
}

TEST(FormatTest, Numbers) {
  Check({
      {F(L"%d", 42), L"42"},
      {F(L"%d", -42), L"-42"},
      {F(L"%5d|%-5d|%05d|%+d", 42, 42, 42, 42), L"   42|42   |00042|+42"},
      {F(L"%u", 4000000000u), L"4000000000"},
      {F(L"%x %X %#x %o", 255, 255, 255, 8), L"ff FF 0xff 10"},
      {F(L"%x", -1), L"ffffffff"},                     // 32 bits, as the runtime reads an int
      {F(L"%d", 5000000000LL), L"705032704"},          // an int keeps 32 bits ...
      {F(L"%I64d %lld", 5000000000LL, -5000000000LL), L"5000000000 -5000000000"},  // ... these 64
      {F(L"%ld %lu", 7, 4000000000u), L"7 4000000000"},  // `l` is 32 bits as on Windows
      {F(L"%hd %hhu", 70000, 300), L"4464 44"},
      {F(L"%g", 0.5), L"0.5"},
      {F(L"%g", 1e20), L"1e+20"},
      {F(L"%g", 123456789.0), L"1.23457e+08"},
      {F(L"%.2f", 3.14159), L"3.14"},
      {F(L"%.2f", 2.675), L"2.67"},                    // the double just below 2.675
      {F(L"%8.3f|%-8.1f|", -1.5, 2.25), L"  -1.500|2.2     |"},
      {F(L"%e", 12345.678), L"1.234568e+04"},
      {F(L"%.0f", 0.5), L"0"},
      {F(L"%f", 1e300).Left(4), L"1000"},
      {F(L"%.3g", 2.0 / 3.0), L"0.667"},
      {F(L"%*d|%-*d|%.*f", 4, 7, 3, 7, 1, 2.25), L"   7|7  |2.2"},
      {F(L"%*d", -4, 7), L"7   "},                      // a negative width left-aligns
      {F(L"%d%s%g", 1, L"-", 2.5), L"1-2.5"},
  });
}

TEST(FormatTest, ArgumentsConvertToWhatTheConversionAsks) {
  Check({
      {F(L"%d", 2.9), L"2"},
      {F(L"%f", 3), L"3.000000"},
      {F(L"%d", true), L"1"},
      {F(L"%d", 1e300), L"-1"},  // saturated to 64 bits, then the int's 32
  });
}

TEST(FormatTest, MissingOrMismatchedArgumentsShowTheConversion) {
  Check({
      {F(L"%d and %d", 1), L"1 and %d"},
      {F(L"%s"), L"%s"},
      {F(L"%d", L"text"), L"%d"},
      {F(L"%s", 5), L"%s"},
      {F(L"%5.1f", L"x"), L"%5.1f"},
      {F(L"%c", L"x"), L"%c"},
      {F(L"%", 1), L"%"},
      {F(L"abc%"), L"abc%"},
      {F(L"%k", 1), L"%k"},
      {F(L"%99999999d", 1), L"%99999999d"},  // an absurd width is not a field
      {F(L"%d", 1, 2, 3), L"1"},              // extra arguments are ignored
      {F(L"%n|%d", nullptr, 5), L"|5"},       // %n stores nothing
  });
  CString s;
  s.Format(static_cast<LPCWSTR>(nullptr), 1);
  EXPECT_EQ(s, L"");
}

TEST(FormatTest, PointersPrintAsHexDigits) {
  EXPECT_EQ(F(L"%p", reinterpret_cast<void*>(0xABCD)), L"000000000000ABCD");
}

TEST(FormatTest, AppendFormatAndFormatV) {
  CString s(L"x=");
  s.AppendFormat(L"%d", 5);
  s.AppendFormat(L", y=%s", L"ok");
  EXPECT_EQ(s, L"x=5, y=ok");
  Check({
      {FV(L"%d %s %S %.1f %c", 3, L"wide", "narrow", 2.25, L'!'), L"3 wide narrow 2.2 !"},
      {FV(L"%I64d|%lld|%ld", 5000000000LL, -1LL, 9), L"5000000000|-1|9"},
      {FV(L"%hs|%ls|%ws", "a", L"b", L"c"), L"a|b|c"},
      {FV(L"[%*d]", 3, 1), L"[  1]"},
      {FV(L"%s", static_cast<LPCWSTR>(nullptr)), L"(null)"},
  });
}

TEST(FormatTest, NarrowStrings) {
  CStringA a;
  a.Format("%s=%d %S", "k", 4, L"\u00E9");
  EXPECT_EQ(a, "k=4 \xC3\xA9");
}

}  // namespace
