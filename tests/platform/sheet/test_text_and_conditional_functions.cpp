// The text functions (case mapping beyond ASCII, TRIM, PROPER, REPT, SUBSTITUTE, FIND, SEARCH,
// EXACT, CHAR, CODE), the information functions (ISNA, ISERR, ISLOGICAL, ISNONTEXT, N, T), the
// rounding and counting functions (CEILING, FLOOR, FACT, COMBIN, EVEN, ODD) and the conditional
// aggregates (SUMIF, COUNTIF, AVERAGEIF). Expected values are worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/locale_data.h"
#include "sheet/workbook.h"
#include "platform/sheet/value_shorthand.h"

using namespace sheet;

namespace {

// Used as a table row: aggregate initialisation takes the formula literal first and the expected
// value second.
struct Case {
  const wchar_t* formula;
  Value expected;
};

// Renders a value for a failure message. Text is quoted and numbers are tagged, so a text "3" and
// a number 3 can be told apart where the bare rendering would look alike.
std::wstring Show(const Value& v) {
  if (v.IsText()) return L"\"" + v.text() + L"\"";
  return ValueToText(v) + (v.IsNumber() ? L" (number)" : L"");
}

// Sheet1: A1:A6 = 1, "apple", 3, TRUE, (blank), "Apricot"; B1:B6 = 10, 20, 30, 40, 50, 60;
// C1 = #N/A, C2 = #DIV/0!, C3 = "x".
class TextAndConditionalFunctions : public ::testing::Test {
 protected:
  // Row and column indexes are zero-based, so (5, 0) is A6. Index (4, 0) is skipped on purpose: A5
  // has to stay truly blank, because the ISNONTEXT, COUNTIF and SUMIF cases depend on it.
  void SetUp() override {
    wb = &app.AddWorkbook(L"Book1");
    s1 = &wb->sheet(0);
    s1->SetValue(0, 0, N(1));
    s1->SetValue(1, 0, S(L"apple"));
    s1->SetValue(2, 0, N(3));
    s1->SetValue(3, 0, B(true));
    s1->SetValue(5, 0, S(L"Apricot"));
    for (int r = 0; r < 6; ++r) s1->SetValue(r, 1, N(10.0 * (r + 1)));
    // Two different errors are needed: ISNA and ISERR must disagree on them, and a conditional sum
    // must report the error of the row it matched.
    s1->SetValue(0, 2, E(ErrorCode::NA));
    s1->SetValue(1, 2, E(ErrorCode::Div0));
    s1->SetValue(2, 2, S(L"x"));
  }

  // Enters each formula in J10, overwriting the one before, and reads the result back. J10 lies
  // outside the fixture's data and outside the ranges the cases read, so no formula refers to its
  // own cell.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EditResult r = s1->SetFormula(9, 9, c.formula);
      // A failed ASSERT returns from this helper only: the remaining cases of the table are
      // skipped.
      ASSERT_TRUE(r.ok) << c.formula;
      const Value got = s1->GetValue(9, 9);
      // Numbers are compared within an absolute 1e-12, since results such as 24 * 0.01 may differ
      // from the literal 0.24 in the last bits. If only one side is a number, the check falls
      // through to the equality test.
      if (c.expected.IsNumber() && got.IsNumber()) {
        EXPECT_NEAR(got.number(), c.expected.number(), 1e-12) << c.formula;
      } else {
        EXPECT_TRUE(got == c.expected) << c.formula << L": " << Show(got) << L", expected " << Show(c.expected);
      }
    }
  }

  Application app;
  Workbook* wb = nullptr;
  Sheet* s1 = nullptr;
};

// Each pair is checked in four directions: folding gives the upper case letter, lowering gives the
// lower case one, and a letter already in the target case is unchanged.
TEST(CaseMapping, LettersOfTheSupportedScriptsMapBothWays) {
  struct Pair {
    wchar_t upper, lower;
  };
  // The distance between the cases varies, so no single offset would pass: 32 for A, 1 for U+0100,
  // 80 for U+0401, 38 for U+0386, and U+0178 has its lower case 121 below it.
  const Pair pairs[] = {
      {L'A', L'a'},       {L'Z', L'z'},       {0xC4, 0xE4} /* Ä ä */, {0xDE, 0xFE} /* Þ þ */,
      {0x178, 0xFF} /* Ÿ ÿ */, {0x100, 0x101} /* Ā ā */, {0x141, 0x142} /* Ł ł */, {0x152, 0x153} /* Œ œ */,
      {0x17D, 0x17E} /* Ž ž */, {0x391, 0x3B1} /* Α α */, {0x3A9, 0x3C9} /* Ω ω */, {0x386, 0x3AC} /* Ά ά */,
      {0x38F, 0x3CE} /* Ώ ώ */, {0x3AA, 0x3CA} /* Ϊ ϊ */, {0x410, 0x430} /* А а */, {0x42F, 0x44F} /* Я я */,
      {0x401, 0x451} /* Ё ё */, {0x40F, 0x45F} /* Џ џ */, {0x490, 0x491} /* Ґ ґ */, {0x4D8, 0x4D9} /* Ә ә */,
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(FoldCase(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(FoldCase(p.upper), p.upper) << int(p.upper);
    EXPECT_EQ(LowerCaseLetter(p.upper), p.lower) << int(p.upper);
    EXPECT_EQ(LowerCaseLetter(p.lower), p.lower) << int(p.lower);
  }
  // Letters without a one-to-one partner, and characters that are no letters.
  EXPECT_EQ(FoldCase(0xDF), wchar_t(0xDF));           // ß stays
  // Folding is not reversible here: U+03C2 folds to U+03A3, which lowers to U+03C3, not back to
  // the final form.
  EXPECT_EQ(FoldCase(0x3C2), wchar_t(0x3A3));         // final ς is Σ
  EXPECT_EQ(LowerCaseLetter(0x3A3), wchar_t(0x3C3));  // Σ is σ
  EXPECT_EQ(FoldCase(0x131), L'I');                   // dotless ı
  EXPECT_EQ(LowerCaseLetter(0x130), L'i');            // dotted İ
  // The signs U+00F7 and U+00D7 sit among the accented letters exactly 32 apart, so plain offset
  // arithmetic would turn one into the other.
  EXPECT_EQ(FoldCase(0xF7), wchar_t(0xF7));           // ÷
  EXPECT_EQ(LowerCaseLetter(0xD7), wchar_t(0xD7));    // ×
  EXPECT_EQ(FoldCase(L'1'), L'1');
}

TEST_F(TextAndConditionalFunctions, CaseAndSpacing) {
  // PROPER capitalises a letter that follows a non-letter and lowers the others, hence "76Budget"
  // and "Don'T". REPT truncates its count, 2.9 to 2, and refuses a result of 40,000 characters.
  // EXACT compares the number 1 as text.
  Check({
      {L"=UPPER(\"Grüße\")", S(L"GRÜßE")},
      {L"=LOWER(\"GRÜSSE ÀÉÎ\")", S(L"grüsse àéî")},
      {L"=UPPER(\"αβγ ъя łódź\")", S(L"ΑΒΓ ЪЯ ŁÓDŹ")},
      {L"=LOWER(\"ΣΟΦΊΑ МОСКВА\")", S(L"σοφία москва")},
      {L"=UPPER(12.5)", S(L"12.5")},
      {L"=LOWER(TRUE)", S(L"true")},
      {L"=UPPER(C1)", E(ErrorCode::NA)},
      {L"=PROPER(\"this is a TITLE\")", S(L"This Is A Title")},
      {L"=PROPER(\"76budGet 2-way don't\")", S(L"76Budget 2-Way Don'T")},
      {L"=PROPER(\"élan ÉTÉ\")", S(L"Élan Été")},
      {L"=TRIM(\"  a   b  c \")", S(L"a b c")},
      {L"=TRIM(\"   \")", S(L"")},
      {L"=REPT(\"ab\",3)", S(L"ababab")},
      {L"=REPT(\"ab\",2.9)", S(L"abab")},
      {L"=REPT(\"ab\",0)", S(L"")},
      {L"=REPT(\"ab\",-1)", E(ErrorCode::Value)},
      {L"=REPT(\"ab\",20000)", E(ErrorCode::Value)},
      {L"=EXACT(\"Word\",\"Word\")", B(true)},
      {L"=EXACT(\"Word\",\"word\")", B(false)},
      {L"=EXACT(1,\"1\")", B(true)},
  });
}

TEST_F(TextAndConditionalFunctions, FindSearchSubstitute) {
  // Positions are 1-based and count from the start of the text even when a start is given:
  // searching "abcabc" from 3 finds b at 5. SEARCH ignores case and takes wildcards, with ~ making
  // the next one literal; a ~ at the end of the pattern stands for itself. SUBSTITUTE scans left
  // to right without overlap, so "aaa" becomes "ba", and an occurrence number past the last match
  // leaves the text unchanged.
  Check({
      {L"=FIND(\"b\",\"abcabc\")", N(2)},
      {L"=FIND(\"b\",\"abcabc\",3)", N(5)},
      {L"=FIND(\"B\",\"abcabc\")", E(ErrorCode::Value)},
      {L"=FIND(\"\",\"abc\")", N(1)},
      {L"=FIND(\"a\",\"abc\",0)", E(ErrorCode::Value)},
      {L"=FIND(\"a\",\"abc\",5)", E(ErrorCode::Value)},
      {L"=FIND(\"*\",\"a*b\")", N(2)},
      {L"=SEARCH(\"B\",\"abcabc\")", N(2)},
      {L"=SEARCH(\"b?a\",\"abcabc\")", N(2)},
      {L"=SEARCH(\"c*c\",\"abcabc\")", N(3)},
      {L"=SEARCH(\"~*\",\"ab*c\")", N(3)},
      {L"=SEARCH(\"Ä\",\"bäd\")", N(2)},
      {L"=SEARCH(\"x\",\"abc\")", E(ErrorCode::Value)},
      {L"=SEARCH(\"a\",\"abcabc\",2)", N(4)},
      {L"=SEARCH(\"c~\",\"abc~\")", N(3)},
      {L"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", S(L"a+b+c")},
      {L"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", S(L"a-b+c")},
      {L"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",3)", S(L"a-b-c")},
      {L"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",0)", E(ErrorCode::Value)},
      {L"=SUBSTITUTE(\"abc\",\"\",\"x\")", S(L"abc")},
      {L"=SUBSTITUTE(\"aaa\",\"aa\",\"b\")", S(L"ba")},
  });
}

TEST_F(TextAndConditionalFunctions, CharactersAndCodes) {
  // Codes follow the Windows-1252 code page, where 128 is the euro sign, U+20AC. A character the
  // page lacks gives 63, the question mark. CHAR truncates 65.9 to 65 and refuses 0 and 256.
  Check({
      {L"=CHAR(65)", S(L"A")},
      {L"=CHAR(65.9)", S(L"A")},
      {L"=CHAR(128)", Value::Str(std::wstring(1, wchar_t(0x20AC)))},  // €
      {L"=CHAR(233)", S(L"é")},
      {L"=CHAR(0)", E(ErrorCode::Value)},
      {L"=CHAR(256)", E(ErrorCode::Value)},
      {L"=CODE(\"Apple\")", N(65)},
      {L"=CODE(\"é\")", N(233)},
      {L"=CODE(\"€\")", N(128)},
      {L"=CODE(\"Ж\")", N(63)},
      {L"=CODE(\"\")", E(ErrorCode::Value)},
  });
}

TEST_F(TextAndConditionalFunctions, Information) {
  // ISERR is true for errors other than #N/A. A blank and an error both count as non-text. N and T
  // pass an error through instead of replacing it with 0 or an empty text.
  Check({
      {L"=ISNA(C1)", B(true)},
      {L"=ISNA(C2)", B(false)},
      {L"=ISERR(C1)", B(false)},
      {L"=ISERR(C2)", B(true)},
      {L"=ISERR(1)", B(false)},
      {L"=ISLOGICAL(A4)", B(true)},
      {L"=ISLOGICAL(A1)", B(false)},
      {L"=ISNONTEXT(A2)", B(false)},
      {L"=ISNONTEXT(A5)", B(true)},
      {L"=ISNONTEXT(C1)", B(true)},
      {L"=N(A1)", N(1)},
      {L"=N(A2)", N(0)},
      {L"=N(A4)", N(1)},
      {L"=N(C2)", E(ErrorCode::Div0)},
      {L"=T(A2)", S(L"apple")},
      {L"=T(A1)", S(L"")},
      {L"=T(C1)", E(ErrorCode::NA)},
  });
}

TEST_F(TextAndConditionalFunctions, RoundingAndCounting) {
  // With a negative number the sign of the step sets the direction: CEILING(-2.5,2) goes up to -2,
  // CEILING(-2.5,-2) away from zero to -4, and FLOOR does the reverse. A positive number with a
  // negative step is #NUM!. A zero step gives 0 in CEILING but #DIV/0! in FLOOR. 171! exceeds the
  // range of a double. EVEN and ODD round away from zero, so ODD(2) is 3.
  Check({
      {L"=CEILING(2.5,1)", N(3)},
      {L"=CEILING(0.234,0.01)", N(0.24)},
      {L"=CEILING(0.3,0.1)", N(0.3)},
      {L"=CEILING(-2.5,2)", N(-2)},
      {L"=CEILING(-2.5,-2)", N(-4)},
      {L"=CEILING(1.5,-1)", E(ErrorCode::Num)},
      {L"=CEILING(5,0)", N(0)},
      {L"=FLOOR(2.5,1)", N(2)},
      {L"=FLOOR(-2.5,2)", N(-4)},
      {L"=FLOOR(-2.5,-2)", N(-2)},
      {L"=FLOOR(1.58,0.1)", N(1.5)},
      {L"=FLOOR(2.5,-2)", E(ErrorCode::Num)},
      {L"=FLOOR(5,0)", E(ErrorCode::Div0)},
      {L"=FACT(5)", N(120)},
      {L"=FACT(0)", N(1)},
      {L"=FACT(4.9)", N(24)},
      {L"=FACT(-1)", E(ErrorCode::Num)},
      {L"=FACT(171)", E(ErrorCode::Num)},
      {L"=COMBIN(8,2)", N(28)},
      {L"=COMBIN(10,0)", N(1)},
      {L"=COMBIN(5,5)", N(1)},
      {L"=COMBIN(2,3)", E(ErrorCode::Num)},
      {L"=EVEN(1.5)", N(2)},
      {L"=EVEN(3)", N(4)},
      {L"=EVEN(2)", N(2)},
      {L"=EVEN(-1)", N(-2)},
      {L"=EVEN(0)", N(0)},
      {L"=ODD(1.5)", N(3)},
      {L"=ODD(3)", N(3)},
      {L"=ODD(2)", N(3)},
      {L"=ODD(-1)", N(-1)},
      {L"=ODD(0)", N(1)},
  });
}

// A1:A6 = 1, "apple", 3, TRUE, (blank), "Apricot"; B1:B6 = 10 ... 60.
TEST_F(TextAndConditionalFunctions, ConditionalAggregates) {
  // Comparisons match only values of the criterion's own type: ">0" counts 1 and 3 but not TRUE,
  // and "<b" counts only the two texts. Errors matter only in matched rows: "apple" selects C2, so
  // the sum is #DIV/0! although C1 holds #N/A. Blank cells below the data count too, so A1:A100
  // has 100 - 5 = 95. AVERAGEIF divides by the matches, (30 + 40 + 50 + 60) / 4 = 45, and gives
  // #DIV/0! when there are none.
  Check({
      {L"=SUMIF(A1:A6,\">1\",B1:B6)", N(30)},
      {L"=SUMIF(A1:A6,\"ap*\",B1:B6)", N(80)},       // apple, Apricot
      {L"=SUMIF(A1:A6,\"<>1\",B1:B6)", N(200)},      // all but the first
      {L"=SUMIF(A1:A6,\"\",B1:B6)", N(50)},          // the blank
      {L"=SUMIF(A1:A6,TRUE,B1:B6)", N(40)},
      {L"=SUMIF(A1:A6,3,B1)", N(30)},                // B1 stretched to B1:B6
      {L"=SUMIF(B1:B6,\">=40\")", N(150)},
      {L"=SUMIF(B1:B6,\"<25\")", N(30)},
      {L"=SUMIF(A1:A3,\"apple\",C1:C3)", E(ErrorCode::Div0)},
      {L"=COUNTIF(A1:A6,\"a*\")", N(2)},
      {L"=COUNTIF(A1:A6,\"?pple\")", N(1)},
      {L"=COUNTIF(A1:A6,\">0\")", N(2)},
      {L"=COUNTIF(A1:A6,\"\")", N(1)},
      {L"=COUNTIF(A1:A6,\"<>\")", N(5)},
      {L"=COUNTIF(A1:A6,\"<b\")", N(2)},
      {L"=COUNTIF(C1:C3,\"#N/A\")", N(1)},
      {L"=COUNTIF(A1:A100,\"\")", N(95)},
      {L"=AVERAGEIF(B1:B6,\">20\")", N(45)},
      {L"=AVERAGEIF(A1:A6,\"a*\",B1:B6)", N(40)},
      {L"=AVERAGEIF(A1:A6,\">100\",B1:B6)", E(ErrorCode::Div0)},
      {L"=COUNTIF(1,1)", E(ErrorCode::Value)},
  });
}

}  // namespace
