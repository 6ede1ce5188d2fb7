// Built-in number format ids: their codes, the way back from a code to its id, and how a few
// of them show a value (hand-computed).
#include <gtest/gtest.h>

#include "sheet/numfmt.h"

namespace {

TEST(BuiltinFormats, StandardIdsHaveTheirCodes) {
  struct Row {
    int id;
    const wchar_t* code;
  } rows[] = {
      {0, L"General"},      {1, L"0"},         {2, L"0.00"},          {3, L"#,##0"},
      {4, L"#,##0.00"},     {9, L"0%"},        {10, L"0.00%"},        {11, L"0.00E+00"},
      {12, L"# ?/?"},       {13, L"# ?\?/?\?"}, {14, L"m/d/yyyy"},     {15, L"d-mmm-yy"},
      {16, L"d-mmm"},       {17, L"mmm-yy"},   {18, L"h:mm AM/PM"},   {19, L"h:mm:ss AM/PM"},
      {20, L"h:mm"},        {21, L"h:mm:ss"},  {22, L"m/d/yyyy h:mm"}, {45, L"mm:ss"},
      {46, L"[h]:mm:ss"},   {47, L"mm:ss.0"},  {48, L"##0.0E+0"},     {49, L"@"},
  };
  for (const Row& row : rows) EXPECT_EQ(sheet::BuiltinFormatCode(row.id), row.code) << row.id;
}

TEST(BuiltinFormats, UnknownIdsAreEmpty) {
  // Ids 23, 30 and 36 sit in a gap between known ids; the others lie outside 0 to 49.
  for (int id : {-1, 23, 30, 36, 50, 163, 164, 1000}) EXPECT_TRUE(sheet::BuiltinFormatCode(id).empty()) << id;
}

// The round trip holds only while no two ids share a code, since the way back gives a single id.
TEST(BuiltinFormats, EveryCodeParsesAndFindsItsIdAgain) {
  int known = 0;
  for (int id = 0; id <= 49; ++id) {
    const std::wstring_view code = sheet::BuiltinFormatCode(id);
    if (code.empty()) continue;
    ++known;
    EXPECT_TRUE(sheet::IsValidFormatCode(code)) << id;
    EXPECT_EQ(sheet::BuiltinFormatId(code), id);
  }
  // The loop skips empty codes, so without this floor a table that lost entries would still pass.
  // Of the fifty ids tried, 36 remain if 23 to 36 are empty.
  EXPECT_GE(known, 36);
  EXPECT_EQ(sheet::BuiltinFormatId(L"general"), 0);
  EXPECT_EQ(sheet::BuiltinFormatId(L"0.000"), -1);
}

// 2.5 and -0.125 are exact in binary, so ids 1 and 2 meet true ties and pin rounding away from
// zero. Times are fractions of a day: 0.75 is 18 hours, 61.5 / 86400 is 1 minute 1.5 seconds.
TEST(BuiltinFormats, ShowValuesAsAnEnglishInstallationDoes) {
  struct Row {
    int id;
    double value;
    const wchar_t* expected;
  } rows[] = {
      {1, 2.5, L"3"},
      {2, -0.125, L"-0.13"},
      {3, 1234567.5, L"1,234,568"},
      {4, 1234.5, L"1,234.50"},
      {5, -1234.4, L"($1,234)"},
      {7, 1234.5, L"$1,234.50 "},
      {9, 0.125, L"13%"},
      {10, 0.1234, L"12.34%"},
      {11, 12345, L"1.23E+04"},
      {12, 1.5, L"1 1/2"},
      {14, 45000, L"3/15/2023"},
      {15, 45000, L"15-Mar-23"},
      {18, 0.75, L"6:00 PM"},
      {22, 45000.25, L"3/15/2023 6:00"},
      {37, -1234, L"(1,234)"},
      {38, 1234, L"1,234 "},
      {41, -1234, L" (1,234)"},
      {41, 0, L" - "},
      {43, 1234.5, L" 1,234.50 "},
      {44, 0, L" $-   "},
      {46, 1.5, L"36:00:00"},
      {47, 61.5 / 86400, L"01:01.5"},
      {48, 12345, L"12.3E+3"},
      {49, 1.5, L"1.5"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(sheet::FormatNumber(row.value, sheet::BuiltinFormatCode(row.id)), row.expected) << row.id;
  }
  EXPECT_EQ(sheet::FormatText(L"abc", sheet::BuiltinFormatCode(41)), L" abc ");
}

}  // namespace
