// CString and CStringA: construction and conversion, extraction and search at the edges,
// tokenizing, trimming, case, replacement and buffer access.
#include <gtest/gtest.h>

#include <cwchar>
#include <sstream>
#include <vector>

#include "afx.h"

namespace {

TEST(CStringTest, ConstructionAndConversion) {
  EXPECT_EQ(CString().GetLength(), 0);
  EXPECT_TRUE(CString(static_cast<LPCWSTR>(nullptr)).IsEmpty());
  EXPECT_TRUE(CString(static_cast<LPCSTR>(nullptr)).IsEmpty());
  EXPECT_EQ(CString(L'x', 3), L"xxx");
  // A negative repeat count gives an empty string, while a negative length for a given text
  // throws; the two constructors look alike but treat bad counts differently.
  EXPECT_EQ(CString(L'x', -2), L"");
  EXPECT_EQ(CString(L"abcdef", 3), L"abc");
  // Narrow text is UTF-8: "é" is two bytes, one wide character; and back.
  const CString wide("caf\xC3\xA9");
  EXPECT_EQ(wide.GetLength(), 4);
  EXPECT_EQ(wide, L"caf\u00E9");
  const CStringA narrow(wide);
  // The narrow length counts bytes, not letters: three for "caf" and two for the accented letter
  // make 5, against 4 in the wide string.
  EXPECT_EQ(narrow.GetLength(), 5);
  EXPECT_STREQ(narrow, "caf\xC3\xA9");
  // The expected text is split before the 1 because a hex escape swallows every hex digit that
  // follows it, so "\xAC1" would be read as one escape. The converter object is a temporary, so
  // its pointer is used within this one expression.
  EXPECT_STREQ(static_cast<LPCSTR>(CW2A(L"\u20AC1")), "\xE2\x82\xAC" "1");
  EXPECT_STREQ(static_cast<LPCWSTR>(CA2W("\xE2\x82\xAC" "1")), L"\u20AC1");
  CString assigned;
  assigned = "ascii";
  EXPECT_EQ(assigned, L"ascii");
  const LPCWSTR raw = wide;  // implicit, as MFC code expects
  EXPECT_STREQ(raw, L"caf\u00E9");
}

TEST(CStringTest, NegativeLengthsThrow) {
  // MFC exceptions are thrown as pointers, hence the asterisk in the expected type; the class
  // itself would not match. A null text is accepted with length 0 but throws with length 2, as
  // there are no characters to take.
  EXPECT_THROW(CString(L"abc", -1), CInvalidArgException*);
  EXPECT_THROW(CString(static_cast<LPCWSTR>(nullptr), 2), CInvalidArgException*);
  EXPECT_EQ(CString(static_cast<LPCWSTR>(nullptr), 0), L"");
}

TEST(CStringTest, ComparisonOperators) {
  const CString a(L"apple"), b(L"banana");
  EXPECT_TRUE(a == L"apple");
  EXPECT_TRUE(L"apple" == a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > L"apple");
  EXPECT_TRUE(a <= L"apple");
  EXPECT_TRUE(CString(L"x") == L'x');
  // A null pointer compares as an empty text: equal to an empty string here, and less than "apple"
  // in the last check of this test.
  EXPECT_TRUE(CString() == static_cast<LPCWSTR>(nullptr));
  EXPECT_EQ(a.Compare(L"apple"), 0);
  EXPECT_LT(a.Compare(L"apples"), 0);
  EXPECT_GT(b.Compare(L"apple"), 0);
  EXPECT_LT(a.Compare(L"b"), 0);
  EXPECT_GT(a.Compare(nullptr), 0);
}

TEST(CStringTest, CompareNoCase) {
  struct Case {
    LPCWSTR a, b;
    int sign;
  };
  const Case cases[] = {
      {L"Hello", L"hELLO", 0},       {L"abc", L"ABD", -1},      {L"ABD", L"abc", 1},
      {L"abc", L"ab", 1},            {L"", L"", 0},             {L"a", nullptr, 1},
      {L"\u00C9t\u00E9", L"\u00E9T\u00C9", 0},  // Latin-1 letters fold as well
      {L"[", L"a", -1},  // '[' lies between the capitals and the small letters: folding to lower case decides
  };
  for (const Case& c : cases) {
    const int r = CString(c.a).CompareNoCase(c.b);
    // Compare functions promise only the sign of their result, so it is reduced to -1, 0 or 1
    // first. A result of -7, for example, gives 0 - 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << CString(c.a) << " vs " << CString(c.b);
  }
}

TEST(CStringTest, MidLeftRightClampAsMfcDoes) {
  const CString s(L"abcdef");
  struct Case {
    CString actual;
    LPCWSTR expected;
  };
  // A negative start is moved to 0 without shortening the count, so Mid(-3, 2) gives "ab" and not
  // an empty text. A count beyond the end is cut: Mid(4, 10) has two characters left. In Mid(3,
  // 0x7fffffff) the sum of start and count does not fit an int, so the clamp must hold without
  // relying on that sum.
  const Case cases[] = {
      {s.Mid(2), L"cdef"},      {s.Mid(2, 3), L"cde"},   {s.Mid(-3, 2), L"ab"},   {s.Mid(4, 10), L"ef"},
      {s.Mid(6), L""},          {s.Mid(60), L""},        {s.Mid(1, -1), L""},     {s.Mid(0, 0), L""},
      {s.Mid(0x7fffffff, 5), L""},  {s.Mid(3, 0x7fffffff), L"def"},
      {s.Left(2), L"ab"},       {s.Left(0), L""},        {s.Left(-1), L""},       {s.Left(99), L"abcdef"},
      {s.Right(2), L"ef"},      {s.Right(-5), L""},      {s.Right(99), L"abcdef"},
      {s.SpanIncluding(L"cba"), L"abc"},  {s.SpanIncluding(L"x"), L""},  {s.SpanExcluding(L"dx"), L"abc"},
      {s.SpanExcluding(nullptr), L"abcdef"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}

TEST(CStringTest, FindAndReverseFind) {
  const CString s(L"a.b.c");
  struct Case {
    int actual, expected;
  };
  // Unlike Mid, Find does not clamp a negative start but reports -1. An empty pattern matches at
  // each position up to and including the length, so on these five characters start 5 gives 5 and
  // start 6 gives -1. FindOneOf gives the earliest position holding one of the characters: for
  // "cb" that is the b at 2, although c is named first.
  const Case cases[] = {
      {s.Find(L'.'), 1},          {s.Find(L'.', 2), 3},        {s.Find(L'.', 4), -1},
      {s.Find(L'.', 5), -1},      {s.Find(L'.', -1), -1},      {s.Find(L'x'), -1},
      {s.Find(L"b.c"), 2},        {s.Find(L"b.c", 3), -1},     {s.Find(L""), 0},
      {s.Find(L"", 5), 5},        {s.Find(L"", 6), -1},        {s.Find(static_cast<LPCWSTR>(nullptr)), -1},
      {s.Find(L"c", -2), -1},     {s.ReverseFind(L'.'), 3},    {s.ReverseFind(L'a'), 0},
      {s.ReverseFind(L'z'), -1},  {CString().ReverseFind(L'a'), -1},  {CString().Find(L'a'), -1},
      {s.FindOneOf(L"cb"), 2},    {s.FindOneOf(L""), -1},      {s.FindOneOf(nullptr), -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}

// Collects the tokens by calling Tokenize until it sets the position to -1. The position is passed
// by reference and carries the progress from one call to the next, so it must start at 0 and be
// left alone between calls.
std::vector<CString> Tokens(const CString& s, LPCWSTR delimiters) {
  std::vector<CString> out;
  int pos = 0;
  // The bound turns a Tokenize that never reaches its end into a failed comparison instead of a
  // hanging test.
  for (int guard = 0; guard < 100; ++guard) {
    CString token = s.Tokenize(delimiters, pos);
    // The end is checked before storing, because the call that sets -1 returns no token. The last
    // real token still comes with another position, which is why "c" of "a,b,,c" is kept.
    if (pos == -1) break;
    out.push_back(token);
  }
  return out;
}

TEST(CStringTest, Tokenize) {
  using V = std::vector<CString>;
  EXPECT_EQ(Tokens(L"a,b,,c", L","), (V{L"a", L"b", L"c"}));
  EXPECT_EQ(Tokens(L",,lead and trail;;", L",;"), (V{L"lead and trail"}));
  EXPECT_EQ(Tokens(L"", L","), V{});
  EXPECT_EQ(Tokens(L",,,", L","), V{});
  EXPECT_EQ(Tokens(L"one", L","), (V{L"one"}));
  // Empty delimiters give the rest of the text once, then the end.
  EXPECT_EQ(Tokens(L"all of it", L""), (V{L"all of it"}));
  EXPECT_EQ(Tokens(L"all of it", nullptr), (V{L"all of it"}));
  int pos = 42;  // past the end
  EXPECT_EQ(CString(L"abc").Tokenize(L",", pos), L"");
  EXPECT_EQ(pos, -1);
  pos = -7;
  EXPECT_EQ(CString(L"abc").Tokenize(L",", pos), L"");
  EXPECT_EQ(pos, -1);
}

TEST(CStringTest, Trim) {
  struct Case {
    // Held by value, because the strings trimmed below are temporaries that are gone once the
    // table is built.
    CString actual;
    LPCWSTR expected;
  };
  // The argument is a set of characters, not a sequence: "-=a=-" loses both signs at both ends
  // although the set is written "=-". A null set trims nothing.
  const Case cases[] = {
      {CString(L"  a b \t\r\n").Trim(), L"a b"},
      {CString(L" \t ").Trim(), L""},
      {CString(L"").Trim(), L""},
      {CString(L"xxaxx").Trim(L'x'), L"a"},
      {CString(L"-=a=-").Trim(L"=-"), L"a"},
      {CString(L"  a  ").TrimLeft(), L"a  "},
      {CString(L"  a  ").TrimRight(), L"  a"},
      {CString(L"abc").TrimLeft(L"ab"), L"c"},
      {CString(L"abc").TrimRight(static_cast<LPCWSTR>(nullptr)), L"abc"},
      {CString(L"\u00A0a\u00A0").Trim(), L"\u00A0a\u00A0"},  // only the ASCII white space
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}

TEST(CStringTest, CaseAndReverse) {
  EXPECT_EQ(CString(L"Hello, W\u00F6rld 1").MakeUpper(), L"HELLO, W\u00D6RLD 1");
  EXPECT_EQ(CString(L"\u0391\u0392\u0414 X").MakeLower(), L"\u03B1\u03B2\u0434 x");
  EXPECT_EQ(CString(L"\u00F7\u00DF").MakeUpper(), L"\u00F7\u00DF");  // no partner: unchanged
  EXPECT_EQ(CStringA("abc\xC3\xA9").MakeUpper(), "ABC\xC3\xA9");    // narrow: ASCII only
  EXPECT_EQ(CString(L"abc").MakeReverse(), L"cba");
}

TEST(CStringTest, Replace) {
  struct Case {
    LPCWSTR text, from, to, expected;
    int count;
  };
  // Searching resumes behind the matched text. In "aaa" the match at 0 covers positions 0 and 1,
  // the single a left at 2 is no match, and the result is "ba" with a count of 1.
  const Case cases[] = {
      {L"aaa", L"aa", L"b", L"ba", 1},          // left to right, no overlap
      {L"aaaa", L"aa", L"a", L"aa", 2},
      {L"abcabc", L"abc", L"", L"", 2},          // empty replacement
      {L"abcabc", L"abc", nullptr, L"", 2},
      {L"abc", L"", L"x", L"abc", 0},             // empty pattern changes nothing
      {L"abc", nullptr, L"x", L"abc", 0},
      {L"abc", L"abcd", L"x", L"abc", 0},
      {L"a.b.c", L".", L"::", L"a::b::c", 2},    // growing
      {L"xyx", L"x", L"xx", L"xxyxx", 2},        // the replacement is not searched again
      {L"", L"a", L"b", L"", 0},
  };
  for (const Case& c : cases) {
    CString s(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count) << CString(c.text);
    EXPECT_EQ(s, c.expected) << CString(c.text);
  }
  CString s(L"banana");
  EXPECT_EQ(s.Replace(L'a', L'o'), 3);
  EXPECT_EQ(s, L"bonono");
  // The character form counts changed characters, not matches, so replacing o by itself reports 0
  // although the text holds three of them.
  EXPECT_EQ(s.Replace(L'o', L'o'), 0);
  EXPECT_EQ(s.Remove(L'o'), 3);
  EXPECT_EQ(s, L"bnn");
}

TEST(CStringTest, InsertDeleteAndAccess) {
  CString s(L"ace");
  EXPECT_EQ(s.Insert(1, L'b'), 4);
  EXPECT_EQ(s.Insert(3, L"d"), 5);
  EXPECT_EQ(s, L"abcde");
  // Insert and Delete return the new length. Insert clamps its position to the text, so -4 puts
  // "<" in front and 99 puts ">" at the end.
  EXPECT_EQ(s.Insert(-4, L"<"), 6);
  EXPECT_EQ(s.Insert(99, L">"), 7);
  EXPECT_EQ(s, L"<abcde>");
  // Starting from "<abcde>", this removes one character by default and leaves "abcde>". Delete(4,
  // 99) then cuts "e>", an index of 99 removes nothing, and -5 counts as 0 and takes the a,
  // leaving "bcd".
  EXPECT_EQ(s.Delete(0), 6);
  EXPECT_EQ(s.Delete(4, 99), 4);
  EXPECT_EQ(s.Delete(99, 1), 4);
  EXPECT_EQ(s.Delete(-5, 1), 3);
  EXPECT_EQ(s, L"bcd");
  EXPECT_EQ(s.GetAt(0), L'b');
  EXPECT_EQ(s[2], L'd');
  EXPECT_EQ(s.GetAt(3), L'\0');  // the terminator may be read, as in MFC
  EXPECT_THROW(s.GetAt(4), CInvalidArgException*);
  EXPECT_THROW(s.GetAt(-1), CInvalidArgException*);
  s.SetAt(0, L'B');
  EXPECT_EQ(s, L"Bcd");
  // Writing is stricter than reading: index 3, the terminator, may be read with GetAt but not set,
  // since overwriting it would leave the text without an end.
  EXPECT_THROW(s.SetAt(3, L'x'), CInvalidArgException*);
  s += L'e';
  s += "f";
  s += CString(L"g");
  EXPECT_EQ(s, L"Bcdefg");
  EXPECT_EQ(L"<" + s + L'>', L"<Bcdefg>");
}

TEST(CStringTest, GetBufferAndReleaseBuffer) {
  CString s(L"abc");
  wchar_t* p = s.GetBuffer(11);  // room for 11 characters and a terminator
  EXPECT_EQ(std::wstring_view(p, 3), L"abc");
  wcscpy(p, L"longer text");
  // The copy went past the string object, which still has to learn the new length. Without an
  // argument ReleaseBuffer finds it by looking for the terminator, so the caller must have written
  // one, as wcscpy does here.
  s.ReleaseBuffer();
  EXPECT_EQ(s, L"longer text");

  CString t;
  p = t.GetBuffer(5);
  p[0] = L'h';
  p[1] = L'i';
  p[2] = L'\0';
  t.ReleaseBuffer();
  EXPECT_EQ(t, L"hi");
  EXPECT_EQ(t.GetLength(), 2);

  p = t.GetBufferSetLength(4);
  p[2] = L'!';
  p[3] = L'?';
  // With an explicit length no terminator is needed. The buffer of four keeps "hi", and the two
  // characters written behind it replace the old terminator.
  t.ReleaseBuffer(4);
  EXPECT_EQ(t, L"hi!?");
  t.GetBuffer();
  t.ReleaseBuffer(99);  // longer than the buffer: clamped to it
  EXPECT_EQ(t, L"hi!?");
  t.GetBuffer();
  t.ReleaseBuffer(1);
  EXPECT_EQ(t, L"h");
  // A negative size throws, whereas a length too large for ReleaseBuffer is clamped.
  EXPECT_THROW(t.GetBuffer(-1), CInvalidArgException*);
}

TEST(CStringTest, AllocSysStringKeepsTheWholeText) {
  // The length must be given, because a constructor without it would stop at the embedded null and
  // keep only "a". For the same reason the way back passes SysStringLen.
  const CString s(L"a\0b", 3);
  BSTR b = s.AllocSysString();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[2], L'b');
  const CString back(b, static_cast<int>(SysStringLen(b)));
  EXPECT_EQ(back.GetLength(), 3);
  // SetSysString takes the address because it replaces the BSTR with one holding the new text. The
  // caller owns whatever b holds afterwards and frees it once.
  CString(L"other").SetSysString(&b);
  EXPECT_STREQ(b, L"other");
  SysFreeString(b);
  BSTR fromNarrow = CStringA("\xC3\xA9").AllocSysString();
  EXPECT_STREQ(fromNarrow, L"\u00E9");
  SysFreeString(fromNarrow);
}

TEST(CStringTest, LoadStringWithoutSuchStringLeavesTheTextAlone) {
  CString s(L"unchanged");
  EXPECT_FALSE(s.LoadString(static_cast<HINSTANCE>(nullptr), 54321));
  EXPECT_EQ(s, L"unchanged");
}

TEST(CStringTest, HashesAndStreams) {
  std::hash<CString> h;
  // Strings that compare equal must hash equally to work as keys, whether they were built from
  // wide or narrow text.
  EXPECT_EQ(h(CString(L"x")), h(CString("x")));
  std::ostringstream os;
  os << CString(L"caf\u00E9");
  EXPECT_EQ(os.str(), "caf\xC3\xA9");
}

}  // namespace
