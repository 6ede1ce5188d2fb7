// VARIANT, SAFEARRAY and text helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>

#include <win32/testing.h>

#include "hostbridge/safe_array.h"
#include "hostbridge/text_helpers.h"

namespace {

// Formatting, VARIANT arithmetic and comparison, SAFEARRAY views, number parsing and text
// conversion are exercised at their limits: short buffers, overflow, mismatched shapes and null
// input. The tests share no state. MakeR8Array builds the arrays for several of them, and whoever
// receives such a VARIANT has to clear it, after releasing any CSafeArray view made on it.
TEST(FormatString, NeverWritesPastTheBuffer) {
  wchar_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  // CALL(12) needs eight characters and a terminator. With a size of 5, the result is -1 and the
  // terminator goes into the last permitted place, index 4.
  EXPECT_EQ(FormatString(buffer, 5, L"%s(%d)", L"CALL", 12), -1);
  EXPECT_EQ(buffer[4], 0);
  EXPECT_EQ(buffer[5], L'#') << "nothing beyond the given size is touched";
  wchar_t big[64];
  const int n = FormatString(big, L"%s(\"%s\"%s %d)", L"AUFRUFEN", L"C:\\x.xll", L";", -7);
  EXPECT_STREQ(big, L"AUFRUFEN(\"C:\\x.xll\"; -7)");
  EXPECT_EQ(n, static_cast<int>(std::wcslen(big)));
}

TEST(FormatString, NumbersUseThePointWhateverTheUsersLocale) {
  wchar_t out[32];
  FormatString(out, L"%g", 0.5);
  EXPECT_STREQ(out, L"0.5");
}

// Values are copied in storage order with lower bounds of 0. The product of dims must equal the
// number of values, since nothing here compares them. The returned VARIANT owns the array.
VARIANT MakeR8Array(std::initializer_list<double> values, std::initializer_list<ULONG> dims) {
  std::vector<SAFEARRAYBOUND> bounds;
  for (ULONG d : dims) bounds.push_back({d, 0});
  SAFEARRAY* sa = SafeArrayCreate(VT_R8, static_cast<UINT>(bounds.size()), bounds.data());
  double* data = nullptr;
  SafeArrayAccessData(sa, reinterpret_cast<void**>(&data));
  std::copy(values.begin(), values.end(), data);
  // The lock must be given back, because VariantClear cannot destroy a locked array.
  SafeArrayUnaccessData(sa);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_R8;
  v.parray = sa;
  return v;
}

TEST(VariantEquals, ArraysCompareByShapeCountsAndElements) {
  VARIANT a = MakeR8Array({1, 2, 3, 4, 5, 6}, {2, 3});
  VARIANT b = MakeR8Array({1, 2, 3, 4, 5, 6}, {3, 2});
  VARIANT c = MakeR8Array({1, 2, 3, 4, 5, 6}, {6});
  VARIANT d = MakeR8Array({1, 2, 3, 4, 5, 7}, {2, 3});
  // 2 by 3 equals 3 by 2: the number of dimensions, the total count and the elements in storage
  // order agree. With the same six values in one dimension, c differs from a.
  EXPECT_TRUE(VariantEquals(a, b));
  EXPECT_FALSE(VariantEquals(a, c));
  EXPECT_FALSE(VariantEquals(a, d));
  for (VARIANT* v : {&a, &b, &c, &d}) VariantClear(v);
}

TEST(VariantEquals, ComparesValuesOfBoolDateCurrencyAndError) {
  auto make = [](VARTYPE vt, long long bits) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    // Fills the whole 8-byte payload, so no stray bits take part in a comparison and only the
    // member set afterwards differs.
    v.llVal = bits;
    return v;
  };
  VARIANT t1 = make(VT_BOOL, 0), t2 = make(VT_BOOL, 0);
  t1.boolVal = VARIANT_TRUE;
  EXPECT_FALSE(VariantEquals(t1, t2));
  VARIANT d1 = make(VT_DATE, 0), d2 = make(VT_DATE, 0);
  d1.date = 45000.5;
  d2.date = 45000.25;
  EXPECT_FALSE(VariantEquals(d1, d2));
  EXPECT_FALSE(VariantEquals(make(VT_CY, 10000), make(VT_CY, 20000)));
  EXPECT_FALSE(VariantEquals(make(VT_ERROR, 7), make(VT_ERROR, 8)));
  EXPECT_TRUE(VariantEquals(make(VT_ERROR, 8), make(VT_ERROR, 8)));
  // Equal payload bits do not make values of different types equal.
  EXPECT_FALSE(VariantEquals(make(VT_I4, 1), make(VT_R8, 1)));
}

TEST(AddToVariant, FollowsTheValuesType) {
  VARIANT v;
  VariantInit(&v);
  // An empty VARIANT takes on the addend and becomes a double.
  EXPECT_EQ(AddToVariant(&v, 2.5), S_OK);
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_EQ(v.dblVal, 2.5);
  v.vt = VT_I4;
  v.lVal = 3;
  EXPECT_EQ(AddToVariant(&v, 2.5), S_OK);
  // The integer type is kept and the fraction is lost: 3 and 2.5 give 5.
  EXPECT_EQ(v.lVal, 5);
  v.vt = VT_I2;
  v.iVal = 32767;
  EXPECT_EQ(AddToVariant(&v, 1), S_OK);
  EXPECT_EQ(v.iVal, -32768) << "the sum wraps in the type's width";
  EXPECT_EQ(AddToVariant(&v, 1e6), DISP_E_OVERFLOW) << "an addend the type cannot hold is refused";
  // A refused addend leaves the old value in place.
  EXPECT_EQ(v.iVal, -32768);
  v.vt = VT_I4;
  EXPECT_EQ(AddToVariant(&v, std::nan("")), DISP_E_OVERFLOW);
  VARIANT arr = MakeR8Array({1, 2}, {2});
  EXPECT_EQ(AddToVariant(&arr, 10), S_OK);
  VARIANT expected = MakeR8Array({11, 12}, {2});
  EXPECT_TRUE(VariantEquals(arr, expected));
  VariantClear(&arr);
  VariantClear(&expected);
}

TEST(HasVariantValue, MissingArgumentsHaveNone) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(HasVariantValue(v), 0);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  // This error code is how automation marks an omitted optional argument.
  EXPECT_EQ(HasVariantValue(v), 0);
  v.vt = VT_NULL;
  EXPECT_EQ(HasVariantValue(v), 0);
  v.vt = VT_I4;
  v.lVal = 0;
  // Zero is a value; only the type decides.
  EXPECT_EQ(HasVariantValue(v), 1);
}

TEST(SafeArrayInts, ConvertsTowardZeroAndRefusesWhatDoesNotFit) {
  VARIANT ok = MakeR8Array({1.9, -1.9}, {2});
  CSafeArray viewOk(ok.parray);
  const int* ints = viewOk.GetAsIntArray(2);
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[1], -1);
  EXPECT_EQ(viewOk.GetAsIntArray(3), nullptr) << "another count than expected";

  VARIANT huge = MakeR8Array({1e12}, {1});
  CSafeArray viewHuge(huge.parray);
  // 1e12 exceeds the 32-bit range, so the whole array is refused instead of being clipped.
  EXPECT_EQ(viewHuge.GetAsIntArray(), nullptr);

  VARIANT twoDims = MakeR8Array({1, 2, 3, 4}, {2, 2});
  CSafeArray viewTwo(twoDims.parray);
  EXPECT_EQ(viewTwo.GetAsIntArray(), nullptr);
  // The views let go before VariantClear destroys the arrays they were made on.
  viewOk.ReleaseAll();
  viewHuge.ReleaseAll();
  viewTwo.ReleaseAll();
  for (VARIANT* v : {&ok, &huge, &twoDims}) VariantClear(v);
}

TEST(SafeArrayInts, OwnedIntArrayIsItsOwnView) {
  const int values[] = {4, 5, 6};
  CSafeArray owned(3, values);
  EXPECT_EQ(owned.GetCount(), 3);
  const int* ints = owned.GetAsIntArray(3);
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(ints[2], 6);
  // A null source gives an empty array despite the count of 3.
  CSafeArray none(3, static_cast<const int*>(nullptr));
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(none.GetAsIntArray(), nullptr);
}

TEST(SafeArrayCreate, TakesLowerBoundThenCount) {
  CSafeArray a;
  // Read as lower bound 1 with 3 elements, then lower bound 0 with 2. GetCount numbers the
  // dimensions from 1 and answers -1 beyond the last.
  const LONG pairs[] = {1, 3, 0, 2};
  ASSERT_EQ(a.Create(2, VT_VARIANT, pairs), S_OK);
  EXPECT_EQ(a.GetCount(1), 3);
  EXPECT_EQ(a.GetCount(2), 2);
  EXPECT_EQ(a.GetCount(3), -1);
  const LONG bad[] = {0, -1};
  EXPECT_EQ(a.Create(1, VT_I4, bad), E_FAIL);
}

TEST(LocalNumbers, AreReadWithTheGivenSeparator) {
  struct Case {
    const wchar_t* text;
    wchar_t separator;
    double value;
  } cases[] = {{L"5", L'.', 5},      {L"1E-6", L'.', 1e-6}, {L" 7", L'.', 7},   {L"3abc", L'.', 3},
               {L"0,5", L',', 0.5},  {L"0.5", L',', 0},     {L"-2.25", L'.', -2.25}, {L"abc", L'.', 0},
               {L"Sheet1!$A$1", L'.', 0}, {L"TRUE", L'.', 0},  {L".5", L'.', 0.5},  {L"1e", L'.', 1}};
  // Parsing stops at the first character that does not fit, so 0.5 read with a comma gives 0 and
  // 1e gives 1. Text without a leading number gives 0.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseLocalNumber(c.text, c.separator), c.value) << c.text;
}

TEST(TextWidth, ConversionsAreSizedByTheirResult) {
  EXPECT_EQ(WidenString("Grüße").GetLength(), 5);
  // In UTF-8, ü and ß take two bytes each, so five characters become seven bytes.
  EXPECT_EQ(NarrowString(L"Grüße").GetLength(), 7);
  EXPECT_EQ(WidenString(nullptr).GetLength(), 0);
  CString s;
  BSTR b = SysAllocStringLen(L"a\0b", 3);
  AssignBstr(s, b);
  // The length comes from the BSTR itself, so the embedded zero does not cut the text short.
  EXPECT_EQ(s.GetLength(), 3);
  SysFreeString(b);
}

}  // namespace
