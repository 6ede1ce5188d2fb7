// VARIANT conversions by OLE Automation's rules: a table of cases with hand-computed answers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ole/atl.h"
#include "win32/testing.h"

namespace {

CComVariant Text(const wchar_t* text) { return CComVariant(text); }
CComVariant Bool(bool b) { return CComVariant(b); }
// Only the type tag matters for a null; there is no payload to fill in.
CComVariant Null() {
  CComVariant v;
  v.vt = VT_NULL;
  return v;
}
// Currency is a 64-bit integer counting ten-thousandths, so 25000 stands for 2.5 and 12345 for
// 1.2345.
CComVariant Cy(int64_t scaled) {
  CComVariant v;
  v.vt = VT_CY;
  v.cyVal.int64 = scaled;
  return v;
}

// Restores English separators after a test that switches them.
struct LocaleGuard {
  // The member saved has its initializer run before this body although it is declared last, so it
  // holds the settings from before the switch. Only the two separators change in the copy.
  explicit LocaleGuard(wchar_t decimal, wchar_t thousand) {
    win32::LocaleSettings s = saved;
    s.decimalSeparator = decimal;
    s.thousandSeparator = thousand;
    win32::SetLocaleSettings(s);
  }
  // Running in the destructor, the restore also happens when a failed ASSERT leaves the test
  // early; later tests rely on the earlier separators.
  ~LocaleGuard() { win32::SetLocaleSettings(saved); }
  win32::LocaleSettings saved = win32::GetLocaleSettings();
};

struct IntCase {
  const char* what;
  CComVariant in;
  VARTYPE to;
  HRESULT hr;
  // Wide enough for the VT_I8 case; it is not looked at when hr is a failure.
  long long value;
};

// The range is checked after rounding: 2147483647.5 goes to the even neighbour 2147483648, which
// no longer fits VT_I4. Only exact halves go to even, so currency 2.5001 becomes 3.
TEST(VariantChangeType, IntegerTargetsRoundHalfToEvenAndRefuseOverflow) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so that case fails if 64-bit
  // integers pass through floating point. True is -1, all bits set, and gives 255 as a byte,
  // whereas the integer -1 is refused for the same target.
  const IntCase cases[] = {
      {"2.5 -> 2", CComVariant(2.5), VT_I4, S_OK, 2},
      {"3.5 -> 4", CComVariant(3.5), VT_I4, S_OK, 4},
      {"-2.5 -> -2", CComVariant(-2.5), VT_I4, S_OK, -2},
      {"-3.5 -> -4", CComVariant(-3.5), VT_I4, S_OK, -4},
      {"2.4999 -> 2", CComVariant(2.4999), VT_I4, S_OK, 2},
      {"0.5 -> 0", CComVariant(0.5), VT_I2, S_OK, 0},
      {"1.5 -> 2", CComVariant(1.5), VT_UI1, S_OK, 2},
      {"I4 max", CComVariant(2147483647.0), VT_I4, S_OK, 2147483647},
      {"I4 max + 0.5 rounds to even, beyond", CComVariant(2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
      {"I4 min", CComVariant(-2147483648.0), VT_I4, S_OK, -2147483648LL},
      {"I4 min - 1", CComVariant(-2147483649.0), VT_I4, DISP_E_OVERFLOW, 0},
      {"I2 overflow", CComVariant(32768), VT_I2, DISP_E_OVERFLOW, 0},
      {"UI1 negative", CComVariant(-1), VT_UI1, DISP_E_OVERFLOW, 0},
      {"UI1 255", CComVariant(255), VT_UI1, S_OK, 255},
      {"NaN", CComVariant(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
      {"infinity", CComVariant(HUGE_VAL), VT_I4, DISP_E_OVERFLOW, 0},
      {"I8 exact", CComVariant(9007199254740993LL), VT_I8, S_OK, 9007199254740993LL},
      {"text 2.5 -> 2", Text(L"2.5"), VT_I4, S_OK, 2},
      {"text with spaces", Text(L"  42  "), VT_I4, S_OK, 42},
      {"text with thousands", Text(L"1,234"), VT_I4, S_OK, 1234},
      {"text exponent", Text(L"1.5E3"), VT_I4, S_OK, 1500},
      {"text hex", Text(L"&H1F"), VT_I4, S_OK, 31},
      {"text not a number", Text(L"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"empty text", Text(L""), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"text too large", Text(L"3000000000"), VT_I4, DISP_E_OVERFLOW, 0},
      {"true -> -1", Bool(true), VT_I4, S_OK, -1},
      {"false -> 0", Bool(false), VT_I4, S_OK, 0},
      {"true -> UI1 all bits", Bool(true), VT_UI1, S_OK, 255},
      {"empty -> 0", CComVariant(), VT_I4, S_OK, 0},
      {"null refused", Null(), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"error refused", CComVariant(static_cast<int>(DISP_E_PARAMNOTFOUND), VT_ERROR), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"currency 2.5 -> 2", Cy(25000), VT_I4, S_OK, 2},
      {"currency 3.5 -> 4", Cy(35000), VT_I4, S_OK, 4},
      {"currency 2.5001 -> 3", Cy(25001), VT_I4, S_OK, 3},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new target for each case starts as VT_EMPTY, which lets the failure branch prove that a
    // refused conversion stored nothing.
    CComVariant out;
    HRESULT hr = VariantChangeType(&out, &c.in, 0, c.to);
    EXPECT_EQ(hr, c.hr);
    if (FAILED(hr)) {
      EXPECT_EQ(out.vt, VT_EMPTY);
      continue;
    }
    ASSERT_EQ(out.vt, c.to);
    // Each target type lives in its own member of the union, and bVal is unsigned, so 255 stays
    // 255. The last branch serves VT_I4; another target type in the table needs its own branch.
    long long got = c.to == VT_I8 ? out.llVal : c.to == VT_I2 ? out.iVal : c.to == VT_UI1 ? out.bVal : out.lVal;
    EXPECT_EQ(got, c.value);
  }
}

struct TextCase {
  const char* what;
  CComVariant in;
  const wchar_t* text;
};

// A double is written with the fewest digits that read back as the same value, so 0.1 stays "0.1"
// while a third needs sixteen digits. Negative zero loses its sign. A date shows its time only
// when it has a fraction: 0.75 of a day is 6:00:00 PM.
TEST(VariantChangeType, ValuesToTextUseShortestRoundTripForm) {
  const TextCase cases[] = {
      {"integer", CComVariant(42), L"42"},
      {"negative", CComVariant(-7), L"-7"},
      {"one tenth", CComVariant(0.1), L"0.1"},
      {"third", CComVariant(1.0 / 3.0), L"0.3333333333333333"},
      {"million stays fixed", CComVariant(1e6), L"1000000"},
      {"large goes exponent", CComVariant(1e20), L"1E+20"},
      {"small fixed", CComVariant(0.0001), L"0.0001"},
      {"smaller exponent", CComVariant(1.5e-7), L"1.5E-07"},
      {"negative zero", CComVariant(-0.0), L"0"},
      {"true", Bool(true), L"True"},
      {"false", Bool(false), L"False"},
      {"empty", CComVariant(), L""},
      {"currency", Cy(12345), L"1.2345"},
      {"currency whole", Cy(20000), L"2"},
      {"date", CComVariant(45306.0, VT_DATE), L"1/15/2024"},
      {"date and time", CComVariant(45306.75, VT_DATE), L"1/15/2024 6:00:00 PM"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    CComVariant out;
    ASSERT_EQ(VariantChangeType(&out, &c.in, 0, VT_BSTR), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    // The length comes from the BSTR itself and not from a terminator, so stray characters after
    // an embedded null would also fail the comparison.
    EXPECT_EQ(std::wstring(out.bstrVal, SysStringLen(out.bstrVal)), c.text);
  }
  CComVariant out;
  CComVariant null = Null();
  // Null has no text form, unlike an empty value, which becomes "".
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeType, UserDecimalSeparatorReadsAndWritesTexts) {
  // The comma becomes the decimal separator and the dot the thousands separator until the test
  // ends, so "1.234,5" reads as 1234.5.
  LocaleGuard comma(L',', L'.');
  CComVariant out;
  CComVariant text = Text(L"1.234,5");
  ASSERT_EQ(VariantChangeType(&out, &text, 0, VT_R8), S_OK);
  EXPECT_EQ(out.dblVal, 1234.5);
  CComVariant half(2.5);
  ASSERT_EQ(VariantChangeType(&out, &half, 0, VT_BSTR), S_OK);
  EXPECT_STREQ(out.bstrVal, L"2,5");
  // English explicitly: "." is the decimal separator whatever the user's settings.
  CComVariant dotted = Text(L"2.5");
  ASSERT_EQ(VariantChangeTypeEx(&out, &dotted, 0x0409, 0, VT_R8), S_OK);
  EXPECT_EQ(out.dblVal, 2.5);
  // The same 2.5 that gave "2,5" above now gives "2.5"; only the locale argument differs.
  ASSERT_EQ(VariantChangeTypeEx(&out, &half, 0x0409, 0, VT_BSTR), S_OK);
  EXPECT_STREQ(out.bstrVal, L"2.5");
  // The user's locale: "2,5" is 2.5 and rounds to 2 as an integer.
  CComVariant commaText = Text(L"2,5");
  ASSERT_EQ(VariantChangeType(&out, &commaText, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 2);
  double r = 0;
  // The direct conversion function follows the same user settings when given LOCALE_USER_DEFAULT.
  EXPECT_EQ(VarR8FromStr(L"3,25", LOCALE_USER_DEFAULT, 0, &r), S_OK);
  EXPECT_EQ(r, 3.25);
}

// A text counts as a Boolean if it is true or false in any letter case, spaces around it ignored,
// or if it reads as a number. Numbers are compared with zero without rounding first: 0.25 is true,
// though it would round to 0.
TEST(VariantChangeType, BooleansFromTextAndNumbers) {
  struct Case {
    const char* what;
    CComVariant in;
    HRESULT hr;
    VARIANT_BOOL value;
  } cases[] = {
      {"True", Text(L"True"), S_OK, VARIANT_TRUE},
      {"false any case", Text(L" fAlSe "), S_OK, VARIANT_FALSE},
      {"numeric text", Text(L"0"), S_OK, VARIANT_FALSE},
      {"numeric text nonzero", Text(L"-3"), S_OK, VARIANT_TRUE},
      {"word", Text(L"yes"), DISP_E_TYPEMISMATCH, 0},
      {"number", CComVariant(0.25), S_OK, VARIANT_TRUE},
      {"zero", CComVariant(0), S_OK, VARIANT_FALSE},
      {"empty", CComVariant(), S_OK, VARIANT_FALSE},
      {"null", Null(), DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CComVariant out;
    EXPECT_EQ(VariantChangeType(&out, &c.in, 0, VT_BOOL), c.hr);
    // Refused cases carry a filler 0, which equals VARIANT_FALSE, so the value is compared only
    // after success.
    if (c.hr == S_OK) {
      EXPECT_EQ(out.boolVal, c.value);
    }
  }
}

// The whole part counts days and the fraction is the time of day, so a time alone falls on day 0.
// Before day 0 the fraction still runs forward from midnight but is written away from zero: 06:00
// on day -1 is -1.25, not -0.75.
TEST(VariantChangeType, DatesAreDaysSince18991230) {
  struct Case {
    const wchar_t* text;
    HRESULT hr;
    double date;
  } cases[] = {
      {L"1899-12-30", S_OK, 0},
      {L"1900-01-01", S_OK, 2},
      {L"2024-01-15", S_OK, 45306},
      {L"1/15/2024", S_OK, 45306},
      {L"2024-01-15 18:00", S_OK, 45306.75},
      {L"6:00 PM", S_OK, 0.75},
      {L"1899-12-29 06:00", S_OK, -1.25},
      {L"2023-02-29", DISP_E_TYPEMISMATCH, 0},
      {L"tomorrow", DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    // Narrowing character by character works because the texts in the table are plain ASCII.
    SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
    CComVariant out;
    CComVariant in = Text(c.text);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_DATE), c.hr);
    if (c.hr == S_OK) {
      EXPECT_DOUBLE_EQ(out.date, c.date);
    }
  }
  CComVariant out;
  // The last date that fits, 9999-12-31, is day 2958465, so 3000000 lies beyond it.
  CComVariant tooLate(3e6);
  EXPECT_EQ(VariantChangeType(&out, &tooLate, 0, VT_DATE), DISP_E_OVERFLOW);
  CComVariant date(45306.5, VT_DATE);
  // In the other direction the day number comes out unchanged, time fraction included.
  ASSERT_EQ(VariantChangeType(&out, &date, 0, VT_R8), S_OK);
  EXPECT_EQ(out.dblVal, 45306.5);
}

// Empty and null differ: empty converts to a zero value, while null converts only to VT_NULL, and
// an ordinary value cannot be turned into null.
TEST(VariantChangeType, NullAndEmpty) {
  CComVariant out;
  CComVariant empty;
  ASSERT_EQ(VariantChangeType(&out, &empty, 0, VT_R8), S_OK);
  EXPECT_EQ(out.dblVal, 0.0);
  CComVariant null = Null();
  ASSERT_EQ(VariantChangeType(&out, &null, 0, VT_NULL), S_OK);
  EXPECT_EQ(out.vt, VT_NULL);
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_R8), DISP_E_TYPEMISMATCH);
  CComVariant one(1);
  EXPECT_EQ(VariantChangeType(&out, &one, 0, VT_NULL), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeType, ByReferenceSourcesAreFollowedAndInPlaceWorks) {
  double d = 7.5;
  // A plain VARIANT fits here because it only borrows d and has nothing to release. The value 7.5
  // becomes 8, the even neighbour.
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_R8;
  ref.pdblVal = &d;
  CComVariant out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 8);
  CComVariant inner(L"12");
  VARIANT varRef;
  VariantInit(&varRef);
  varRef.vt = VT_BYREF | VT_VARIANT;
  // Two steps are needed here: follow the reference to inner, then convert the text it holds.
  varRef.pvarVal = &inner;
  ASSERT_EQ(VariantChangeType(&out, &varRef, 0, VT_I2), S_OK);
  EXPECT_EQ(out.iVal, 12);
  CComVariant copy;
  // Copying through the reference drops VT_BYREF, so copy owns its content and does not depend on
  // inner.
  ASSERT_EQ(VariantCopyInd(&copy, &varRef), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, inner.bstrVal);  // a new text
  CComVariant self(L"3.5");
  // Source and target are the same VARIANT, so the text has to be read before the result replaces
  // it.
  ASSERT_EQ(VariantChangeType(&self, &self, 0, VT_R8), S_OK);
  EXPECT_EQ(self.dblVal, 3.5);
  VARIANT nullRef;
  VariantInit(&nullRef);
  nullRef.vt = VT_BYREF | VT_I4;
  EXPECT_EQ(VariantChangeType(&out, &nullRef, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeType, BadInputGivesErrorCodes) {
  CComVariant out, in(1);
  EXPECT_EQ(VariantChangeType(nullptr, &in, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(VariantChangeType(&out, nullptr, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(VariantChangeType(&out, &in, 0, 15), DISP_E_BADVARTYPE);
  // Nothing stands behind this tag, so the refused VariantClear below leaves nothing allocated.
  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x0FFF;
  EXPECT_EQ(VariantChangeType(&out, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(VariantChangeType, CurrencyAndDecimal) {
  CComVariant out;
  CComVariant value(1.23456);
  ASSERT_EQ(VariantChangeType(&out, &value, 0, VT_CY), S_OK);
  // 1.23456 * 10000 is 12345.6, which rounds to 12346; truncation would give 12345.
  EXPECT_EQ(out.cyVal.int64, 12346);
  CComVariant tenth(0.1);
  ASSERT_EQ(VariantChangeType(&out, &tenth, 0, VT_DECIMAL), S_OK);
  // A decimal is an integer divided by a power of ten, here 1 / 10^1. The double's binary
  // approximation of 0.1 must not leak in as extra digits.
  EXPECT_EQ(out.decVal.scale, 1);
  EXPECT_EQ(out.decVal.Lo64, 1u);
  CComVariant back;
  ASSERT_EQ(VariantChangeType(&back, &out, 0, VT_BSTR), S_OK);
  EXPECT_STREQ(back.bstrVal, L"0.1");
}

}  // namespace
