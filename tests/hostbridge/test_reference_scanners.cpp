// Scanners of reference texts that skip quoted sheet names.
#include <gtest/gtest.h>

#include "hostbridge/reference_text.h"

namespace {

// Checks the scanners that find a separator in a reference text but pass over quoted sheet names,
// where the same character is part of the name.
TEST(FindUnquotedChar, SkipsQuotedSheetNames) {
  struct Case {
    const wchar_t* text;
    wchar_t ch;
    std::optional<size_t> at;
  } cases[] = {
      {L"Sheet1!A1", L'!', 6},
      {L"'a!b'!A1", L'!', 5},
      {L"'it''s'!A1", L'!', 7},
      {L"'a,b'!A1", L',', std::nullopt},
      {L"A1,B2", L',', 2},
      {L"'unterminated,A1", L',', std::nullopt},
      {L"", L',', std::nullopt},
  };
  // A doubled quote keeps the name open, and an unterminated one hides the rest of the text.
  for (const Case& c : cases) EXPECT_EQ(FindUnquotedChar(c.text, c.ch), c.at) << c.text;
}

TEST(FindUnquotedText, MatchesOutsideQuotesOnly) {
  EXPECT_EQ(FindUnquotedText(L"A1;B2", L";"), 2u);
  EXPECT_EQ(FindUnquotedText(L"'x;y'!A1;B2", L";"), 8u);
  EXPECT_EQ(FindUnquotedText(L"'a,b'!A1", L","), std::nullopt) << "one area: the separator is quoted";
  // An empty search text matches nowhere, not at 0.
  EXPECT_EQ(FindUnquotedText(L"abc", L""), std::nullopt);
  EXPECT_EQ(FindUnquotedText(L"A1 , B2", L" , "), 2u);
}

TEST(DoubleQuotes, DoublesEveryDoubleQuote) {
  EXPECT_EQ(DoubleQuotes(L"C:\\a\"b\\x.xll"), CString(L"C:\\a\"\"b\\x.xll"));
  EXPECT_EQ(DoubleQuotes(nullptr), CString());
}

}  // namespace
