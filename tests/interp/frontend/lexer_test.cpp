// The formula lexer: token kinds and lexemes of names, references, constants, numbers, strings,
// arrays and operators; the faults it records; decimal literals read exactly as strtod reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interp/frontend/formula_lexer.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

using namespace interp;

namespace {

// The result of one run of Lex. Kinds and lexemes are parallel, one entry for each token before
// the end token, and error holds the context's first error code, 0 when nothing was recorded.
struct Lexed {
  std::vector<int32_t> kinds;
  std::vector<std::wstring> lexemes;
  int32_t error = 0;
};

// The context and the catalogue are declared before the lexer, which keeps pointers to them, so
// they are built first and destroyed last. Each test gets a fresh set, but the cases inside one
// test share it.
class Lexer : public ::testing::Test {
 protected:
  // Reads the whole text into a Lexed. The first error is reset beforehand because the context
  // outlives the call, and a code left by one case would otherwise show up in the next.
  Lexed Lex(const std::wstring& text) {
    ResetFirstError(&context);
    Lexed out;
    // A text refused at this point yields its error code and no tokens.
    if (!lexer.SetText(text)) {
      out.error = context.firstErrorCode;
      return out;
    }
    // The bound turns a lexer that never reaches the end token into a failed comparison instead of
    // a hang. A recorded fault does not stop the loop by itself.
    for (int guard = 0; guard < 100; ++guard) {
      const FormulaToken& t = lexer.NextToken();
      if (t.kind == kTokenEnd) break;
      out.kinds.push_back(t.kind);
      out.lexemes.push_back(t.lexeme);
    }
    out.error = context.firstErrorCode;
    return out;
  }
  InterpreterContext context;
  UnknownNamesCatalogue catalogue;
  FormulaLexer lexer{&context, &catalogue};
};

TEST_F(Lexer, TokensOfNamesReferencesAndOperators) {
  struct Case {
    std::wstring text;
    std::vector<int32_t> kinds;
    std::vector<std::wstring> lexemes;
  };
  // Lexemes come out in lower case. A blank before "(" is dropped, while one inside "A1 :A3" stays
  // in the reference. What follows can change the kind: TRUE alone is a constant (2) but TRUE()
  // starts with a function (1), and "#div/0!x" is a name (3), not an error constant. A minus sign
  // is a token of its own, so "-5" gives two.
  const std::vector<Case> cases = {
      {L"SUM (A1:A3)", {1, 10, 3, 11}, {L"sum", L"(", L"a1:a3", L")"}},
      {L"A1 :A3", {3}, {L"a1 :a3"}},
      {L"1:3", {3}, {L"1:3"}},
      {L"A:A", {3}, {L"a:a"}},
      {L"$A$1:$B$2", {3}, {L"$a$1:$b$2"}},
      {L"'It''s'!A1", {3}, {L"'it's'!a1"}},
      {L"'My Sheet'!B2+1", {3, 17, 4}, {L"'my sheet'!b2", L"+", L"1"}},
      {L"#DIV/0!", {2}, {L"#div/0!"}},
      {L"Sheet1!#REF!", {2}, {L"sheet1!#ref!"}},
      {L"#div/0!x", {3}, {L"#div/0!x"}},
      {L"TRUE", {2}, {L"true"}},
      {L"TRUE()", {1, 10, 11}, {L"true", L"(", L")"}},
      {L".5", {4}, {L"0.5"}},
      {L"B1*.25", {3, 15, 4}, {L"b1", L"*", L"0.25"}},
      {L"0.5", {4}, {L"0.5"}},
      {L"-5", {18, 4}, {L"-", L"5"}},
      {L"a<=b<>c>=d<e>f=g", {3, 23, 3, 25, 3, 24, 3, 21, 3, 22, 3, 20, 3}, {}},
      {L"1%^2*3/4&\"x\"", {4, 13, 14, 4, 15, 4, 16, 4, 19, 5}, {}},
      {L"T[[#This Row],[Col]]", {3}, {L"t[[#this row],[col]]"}},
      {L"[@Cost]*2", {3, 15, 4}, {L"[@cost]", L"*", L"2"}},
      {L"Items[@Cost]+[@[Unit Price]]", {3, 17, 3}, {L"items[@cost]", L"+", L"[@[unit price]]"}},
      {L"Items[Cost (USD)]-1", {3, 18, 4}, {L"items[cost (usd)]", L"-", L"1"}},
      {L"T[[#Totals], [A]:[C]]/2", {3, 16, 4}, {L"t[[#totals], [a]:[c]]", L"/", L"2"}},
      {L"T['[x']]&\"\"", {3, 19, 5}, {L"t['[x']]", L"&", L""}},
      {L"SUM(T[#All],T[#Headers])", {1, 10, 3, 9, 3, 11}, {L"sum", L"(", L"t[#all]", L",", L"t[#headers]", L")"}},
      {L"A1\n+\r\nB1", {3, 17, 3}, {L"a1", L"+", L"b1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const Lexed got = Lex(c.text);
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(got.kinds, c.kinds);
    // An empty lexeme list means only the kinds are compared, as in the two long operator cases.
    if (!c.lexemes.empty()) {
      EXPECT_EQ(got.lexemes, c.lexemes);
    }
  }
}

// Brackets inside a quoted book or sheet name are its characters: an unbalanced "[" there does
// not open a table reference that would swallow the rest of the formula.
TEST_F(Lexer, BracketsOfAQuotedBookNameEndNoToken) {
  struct Case {
    std::wstring text;
    std::vector<int32_t> kinds;
    std::vector<std::wstring> lexemes;
  };
  // The first text has two "[" and one "]", so counting brackets inside the quotes would never get
  // back to zero and "+2" would be lost. The last text adds a real table reference after the
  // quoted name, where brackets must count again.
  const std::vector<Case> cases = {
      {L"'[Q[1.xlsx]Data'!A1+2", {3, 17, 4}, {L"'[q[1.xlsx]data'!a1", L"+", L"2"}},
      {L"SUM('[Q[1.xlsx]Data'!A1,2)", {1, 10, 3, 9, 4, 11}, {L"sum", L"(", L"'[q[1.xlsx]data'!a1", L",", L"2", L")"}},
      {L"'[a]b[c'!A1*3", {3, 15, 4}, {L"'[a]b[c'!a1", L"*", L"3"}},
      {L"'[Book.xlsx]Data'!A1-1", {3, 18, 4}, {L"'[book.xlsx]data'!a1", L"-", L"1"}},
      {L"'[Q[1.xlsx]Data'!A1+T[@Cost]", {3, 17, 3}, {L"'[q[1.xlsx]data'!a1", L"+", L"t[@cost]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const Lexed got = Lex(c.text);
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(got.kinds, c.kinds);
    EXPECT_EQ(got.lexemes, c.lexemes);
  }
}

TEST_F(Lexer, LiteralsCarryTheirValues) {
  struct Case {
    std::wstring text;
    int32_t kind;
    double real;
  };
  // The largest 32-bit signed integer, 2147483647, stays an integer and the next number becomes a
  // real. A written fraction also makes a real, so 12.0 differs in kind from 12. For an error
  // constant, real() gives its error code.
  const std::vector<Case> cases = {
      {L"2147483647", kKindInteger, 2147483647.0}, {L"2147483648", kKindReal, 2147483648.0},
      {L"12", kKindInteger, 12},                    {L"12.0", kKindReal, 12},
      {L"1e306", kKindReal, 1e306},                 {L"TRUE", kKindBoolean, 1},
      {L"false", kKindBoolean, 0},                  {L"#N/A", kKindError, kErrorNA},
      {L"#NUM!", kKindError, kErrorNum},            {L"#NULL!", kKindError, kErrorNull},
      {L"#VALUE!", kKindError, kErrorValue},        {L"#NAME?", kKindError, kErrorName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    ASSERT_TRUE(lexer.SetText(c.text));
    const FormulaToken& t = lexer.NextToken();
    EXPECT_EQ(t.literal.kind(), c.kind);
    EXPECT_EQ(t.literal.real(), c.real);
    // An error constant is a value, not a fault, so it leaves the count at 0. The count is not
    // reset between these cases.
    EXPECT_EQ(context.errorCount, 0);
  }
}

TEST_F(Lexer, DecimalLiteralsConvertAsStrtodDoes) {
  // These sit where rounding is delicate: the smallest subnormal 4.9e-324, the smallest normal and
  // the largest double, more digits than a double holds, and 9007199254740993, which is 2^53 + 1
  // and has no exact double.
  const std::vector<std::wstring> texts = {
      L"0.3", L"0.1", L"1e-300", L"2.2250738585072014e-308", L"1234567890123456789012",
      L"0.1000000000000000055511", L"123456.789e3", L"4.9e-324", L"1.7976931348623157e308", L"9007199254740993",
      L"0.000001", L"3.14159265358979323846",
  };
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    ResetFirstError(&context);
    ASSERT_TRUE(lexer.SetText(text));
    const FormulaToken& t = lexer.NextToken();
    EXPECT_EQ(t.kind, kTokenNumber);
    EXPECT_EQ(context.errorCount, 0);
    // The comparison is exact, without a tolerance, so a result one unit off in the last place
    // fails.
    EXPECT_EQ(t.literal.real(), std::strtod(std::string(text.begin(), text.end()).c_str(), nullptr));
  }
}

TEST_F(Lexer, RecordedFaults) {
  struct Case {
    std::wstring text;
    int32_t error;
  };
  // The long exponent is worth only 1, so it is refused for its digits and not its size. 1e309 and
  // 1e-400 are faults rather than infinity and zero. Array rows must be equally long, and "{-x}"
  // reports a bad number, not a bad array, because the minus sign has already begun one.
  const std::vector<Case> cases = {
      {L"1.", kInterpInvalidFraction},
      {L"1e", kInterpInvalidExponent},
      {L"1e+", kInterpInvalidExponent},
      {L"1e0000000000000000000001", kInterpTooManyDigits},
      {L"1e309", kInterpRealOutOfRange},
      {L"1e-400", kInterpRealOutOfRange},
      {L"\"abc", kInterpUnexpectedEnd},
      {L"{1,2", kInterpUnexpectedEnd},
      {L"{1,2;3}", kInterpInvalidArray},
      {L"{1;2,3}", kInterpInvalidArray},
      {L"{TRUE}", kInterpInvalidArray},
      {L"{ 1}", kInterpInvalidArray},
      {L"{}", kInterpInvalidArray},
      {L"{1,x}", kInterpInvalidArray},
      {L"{1 2}", kInterpInvalidArray},
      {L"{-x}", kInterpInvalidNumber},
      {L"A1;B1", kInterpInvalidToken},
      {L"@A1", kInterpInvalidToken},
      {L":A1", kInterpInvalidToken},
      {L"A1\x7f", kInterpInvalidToken},
      {L"\"" + std::wstring(256, L'x') + L"\"", kInterpInvalidToken},
      {std::wstring(256, L'a'), kInterpInvalidToken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(Lex(c.text).error, c.error);
  }
}

TEST_F(Lexer, StringsAndArrays) {
  // A doubled quote inside a string stands for one quote, so four quotes in a row give a single
  // quote character. The lexeme leaves out the enclosing quotes.
  const std::vector<std::pair<std::wstring, std::wstring>> strings = {
      {L"\"a\"\"b\"", L"a\"b"}, {L"\"\"\"\"", L"\""}, {L"\"\"", L""}, {L"\"x y\"", L"x y"}};
  for (const auto& [text, expected] : strings) {
    ASSERT_TRUE(lexer.SetText(text));
    const FormulaToken& t = lexer.NextToken();
    EXPECT_EQ(t.kind, kTokenString);
    EXPECT_EQ(t.lexeme, expected);
  }
  // Commas separate columns and semicolons separate rows, which makes this 2 by 2. Element takes a
  // zero-based row and column, so (1, 1) is -4.5.
  ASSERT_TRUE(lexer.SetText(L"{1,2;3,-4.5}"));
  const FormulaToken& a = lexer.NextToken();
  ASSERT_EQ(a.kind, kTokenArray);
  ASSERT_EQ(a.literal.kind(), kKindRange);
  ASSERT_EQ(a.literal.Rows(), 2);
  ASSERT_EQ(a.literal.Columns(), 2);
  EXPECT_EQ(a.literal.Element(0, 1).real(), 2);
  EXPECT_EQ(a.literal.Element(1, 1).kind(), kKindReal);
  EXPECT_EQ(a.literal.Element(1, 1).real(), -4.5);
  // The lexeme runs the elements together without separators, so their boundaries can be read only
  // from the literal.
  EXPECT_EQ(a.lexeme, L"123-4.5");
  // The comma within "a,b" belongs to the text, which leaves three columns and not four.
  ASSERT_TRUE(lexer.SetText(L"{\"1\",\"x\",\"a,b\"}"));
  const FormulaToken& s = lexer.NextToken();
  ASSERT_EQ(s.kind, kTokenArray);
  ASSERT_EQ(s.literal.Columns(), 3);
  EXPECT_EQ(s.literal.Element(0, 0).kind(), kKindString) << "a text stays a text, as in the spreadsheet";
  EXPECT_EQ(s.literal.Element(0, 0).text(), L"1");
  EXPECT_EQ(s.literal.Element(0, 1).text(), L"x");
  EXPECT_EQ(s.literal.Element(0, 2).text(), L"a,b");
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(Lexer, TextLengthLimit) {
  // No token is read here, so only the length matters: 8192 characters are accepted and one more
  // is refused by SetText itself.
  EXPECT_TRUE(lexer.SetText(std::wstring(8192, L'1')));
  EXPECT_EQ(context.errorCount, 0);
  EXPECT_FALSE(lexer.SetText(std::wstring(8193, L'1')));
  EXPECT_EQ(context.firstErrorCode, kInterpExpressionTooLong);
}

TEST_F(Lexer, FunctionNamesBecomeExternalNamesWithoutACatalogueEntry) {
  ASSERT_TRUE(lexer.SetText(L"MyFunc(1)+other(2)+MYFUNC(3)"));
  std::vector<int16_t> ids;
  // A pointer is used because it can be moved to the token of each call, which a reference cannot.
  for (const FormulaToken* t = &lexer.NextToken(); t->kind != kTokenEnd; t = &lexer.NextToken())
    if (t->kind == kTokenFunction) ids.push_back(t->function.id);
  // New names get -1, -2 and so on in order of appearance. MYFUNC matches myfunc regardless of
  // case and gets -1 again, so the list below holds two names for three calls.
  EXPECT_EQ(ids, (std::vector<int16_t>{-1, -2, -1}));
  EXPECT_EQ(catalogue.externalNames(), (std::vector<std::wstring>{L"myfunc", L"other"}));
}

TEST_F(Lexer, CharacterClasses) {
  EXPECT_EQ(GetCharClass(L'a'), 0);
  // Letters beyond ASCII share the class of plain ones.
  EXPECT_EQ(GetCharClass(L'\x00e9'), 0);
  EXPECT_EQ(GetCharClass(L'7'), 1);
  EXPECT_EQ(GetCharClass(L'^'), 2);
  EXPECT_EQ(GetCharClass(L'"'), 3);
  EXPECT_EQ(GetCharClass(L'{'), 4);
  EXPECT_EQ(GetCharClass(L'\t'), 5);
  EXPECT_EQ(GetCharClass(L'\n'), 6);
  EXPECT_EQ(GetCharClass(L'\r'), 7);
  EXPECT_EQ(GetCharClass(L'\x7f'), 8);
  EXPECT_EQ(GetCharClass(L'\0'), 9);
  EXPECT_EQ(GetCharClass(L';'), 10);
  // The closing brace shares class 10 with the semicolon, while the opening brace has class 4 to
  // itself among the characters checked here.
  EXPECT_EQ(GetCharClass(L'}'), 10);
}

}  // namespace
