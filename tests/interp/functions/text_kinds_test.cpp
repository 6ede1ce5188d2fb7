// The text functions beyond the case table: CODE(CHAR(n)) for every code, letter case and
// case-blind comparison across alphabets, the structure pass (the spreadsheet is not asked), a
// failed call into the spreadsheet, and the numbers TEXT hands over whole.
#include <gtest/gtest.h>

#include <string>

#include "formula_harness.h"
#include "interp/functions/text/code_page.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/letter_case.h"

namespace {

using namespace interp;
using interp_test::FormulaHarness;

class TextKinds : public FormulaHarness {
 protected:
  const TypedValue& Call(int16_t id, std::vector<const TypedValue*> args) {
    TypedValue& out = Make();
    library.CallWithTrials(id, static_cast<int16_t>(args.size()), args.data(), 0, out);
    return out;
  }
};

TEST_F(TextKinds, CodeOfCharGivesEveryCodeBack) {
  for (int n = 1; n <= 255; ++n) {
    const TypedValue& c = Make().Assign(Call(kFnTextChar, {&Make().SetReal(n)}));
    ASSERT_EQ(c.kind(), kKindString) << n;
    EXPECT_EQ(Call(kFnTextCode, {&c}).real(), n) << n;
    keep.clear();
  }
  EXPECT_EQ(CharacterOfCode(128), L'\u20AC');
  EXPECT_EQ(CodeOfCharacter(L'\u0416'), '?');  // a letter the code page lacks
}

TEST_F(TextKinds, LetterCaseAndComparisonCoverEveryAlphabet) {
  struct Pair {
    wchar_t upper, lower;
  } pairs[] = {{L'A', L'a'}, {L'\u00C9', L'\u00E9'}, {L'\u0178', L'\u00FF'}, {L'\u0100', L'\u0101'},
               {L'\u017D', L'\u017E'}, {L'\u0391', L'\u03B1'}, {L'\u03A3', L'\u03C3'}, {L'\u0386', L'\u03AC'},
               {L'\u0416', L'\u0436'}, {L'\u0401', L'\u0451'}, {L'\u0460', L'\u0461'}, {L'\u04D0', L'\u04D1'}};
  for (const Pair& p : pairs) {
    EXPECT_EQ(UpperCaseLetter(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(LowerCaseLetter(p.upper), p.lower) << int(p.upper);
    EXPECT_EQ(CompareTextNoCase(std::wstring(1, p.upper), std::wstring(1, p.lower)), 0) << int(p.upper);
  }
  // One-way letters and letters without case.
  EXPECT_EQ(UpperCaseLetter(L'\u03C2'), L'\u03A3');  // final sigma
  EXPECT_EQ(UpperCaseLetter(L'\u00DF'), L'\u00DF');  // sharp s stays
  EXPECT_EQ(LowerCaseLetter(L'\u0130'), L'i');
  EXPECT_EQ(UpperCaseLetter(L'1'), L'1');
  EXPECT_NE(CompareTextNoCase(L"\u00E9", L"e"), 0);
  // MATCH finds a Cyrillic key without regard to case.
  SetCell("A1", "\"\xD0\x96\xD0\xA3\xD0\x9A\"");  // "ЖУК"
  TypedValue v(&context);
  Evaluate(L"MATCH(\"\u0436\u0443\u043A\",Data!A1:A1,0)", v);
  EXPECT_EQ(v.real(), 1.0);
}

TEST_F(TextKinds, StructurePassNeverAsksTheSpreadsheet) {
  context.mode = 16;
  context.derivativeLength = 1;
  TypedValue& x = Make();
  ASSERT_TRUE(x.SetVariable(1, 1.0, 0, 10));
  for (int16_t id : {kFnTextTrim, kFnTextLen, kFnTextLeft, kFnTextText, kFnTextValue}) {
    const int32_t calls = host.worksheetCalls;
    const TypedValue& r = Call(id, id == kFnTextText ? std::vector<const TypedValue*>{&x, &Make().SetString(L"0")}
                                                     : std::vector<const TypedValue*>{&x});
    ASSERT_EQ(r.kind(), kKindDependency) << id;
    EXPECT_EQ(r.PayloadAs<DependencyClasses>().at(1), 4) << id;
    EXPECT_EQ(host.worksheetCalls, calls) << id;
  }
}

TEST_F(TextKinds, WithoutTheSpreadsheetItsFunctionsAreValueErrors) {
  library.host = nullptr;
  const TypedValue& t = Make().SetString(L" a ");
  for (int16_t id : {kFnTextTrim, kFnTextClean, kFnTextProper})
    EXPECT_EQ(Call(id, {&t}).real(), kErrorValue) << id;
  // The functions computed here do not need it.
  EXPECT_EQ(Call(kFnTextLen, {&t}).real(), 3);
  EXPECT_EQ(Call(kFnTextReplace, {&t, &Make().SetReal(2), &Make().SetReal(1), &Make().SetString(L"b")}).text(), L" b ");
  EXPECT_EQ(context.errorCount, 0);
}

}  // namespace
