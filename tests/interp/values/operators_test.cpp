// Operator rules beyond the table: result kinds, the mixed value-and-real forms, text conversion
// through the converter and on transition sheets, error order, division by zero, the length limit
// of joined texts, numbers joined as text, the significance check and results that alias the slot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/scalar_helpers.h"
#include "interp/values/value_text.h"
#include "values_fixture.h"

using namespace interp;
using interp_test::IsError;

namespace {

class Operators : public interp_test::ValuesFixture {};

// Both comparisons are exact, so an expected number must be one the operator reaches without
// rounding differences, such as 3.5 for 7/2, and a NaN could never match. Booleans are checked
// through their number: 1 for TRUE, 0 for FALSE.
void ExpectValue(const TypedValue& v, int32_t kind, double real) {
  EXPECT_EQ(v.kind(), kind);
  EXPECT_EQ(v.real(), real);
}

TEST_F(Operators, ResultKinds) {
  // Arithmetic never yields a Boolean: TRUE+TRUE is the number 2, so that (A>B)*(C>D)=1 compares numbers.
  ExpectValue(AddValueValue(Bool(true), Bool(true)), kKindInteger, 2);
  // TRUE counts as 1, so 1*3 keeps the Integer kind of the other operand.
  ExpectValue(MulValueValue(Bool(true), Int(3)), kKindInteger, 3);
  // Division gives a Real even when the quotient is whole: 6/3 further down is the Real 2, not the
  // Integer 2.
  ExpectValue(DivValueValue(Int(7), Int(2)), kKindReal, 3.5);
  ExpectValue(SubValueValue(Int(2), Bool(true)), kKindInteger, 1);
  ExpectValue(AddValueValue(Bool(true), Real(2.5)), kKindReal, 3.5);
  // Two empty operands are the one sum here that keeps the Empty kind; its number still reads as
  // 0.
  ExpectValue(AddValueValue(Empty(), Empty()), kKindEmpty, 0);
  ExpectValue(DivValueValue(Int(6), Int(3)), kKindReal, 2);
  // The mixed forms always give a Real.
  ExpectValue(AddValueReal(Bool(true), 1.0), kKindReal, 2);
  // The real is the left operand in this form, so the result is 1-4 = -3; swapping the arguments
  // would change the sign.
  ExpectValue(SubRealValue(1.0, Int(4)), kKindReal, -3);
  ExpectValue(MulValueReal(Empty(), 3.0), kKindReal, 0);
  ExpectValue(DivRealValue(1.0, Int(4)), kKindReal, 0.25);
}

// An omitted argument must give what an empty cell gives in every operator family: 0 beside a
// number, an empty text beside a text, and a zero divisor in a division.
TEST_F(Operators, AnOmittedArgumentActsAsEmpty) {
  ExpectValue(AddValueValue(Omitted(), Int(3)), kKindInteger, 3);
  ExpectValue(AddValueValue(Omitted(), Omitted()), kKindEmpty, 0);
  ExpectValue(CompareEqual(Omitted(), Int(0)), kKindBoolean, 1);
  ExpectValue(CompareEqual(Omitted(), Text(L"")), kKindBoolean, 1);
  EXPECT_EQ(ConcatValues(Omitted(), Text(L"a")).text(), L"a");
  EXPECT_TRUE(IsError(DivValueValue(Int(1), Omitted()), kSheetErrorDiv0));
}

TEST_F(Operators, TextOperandsConvertThroughTheConverter) {
  // The converter hands back a whole number as an Integer, so the sum of "3" and 4 is an Integer
  // too.
  ExpectValue(AddValueValue(Text(L"3"), Int(4)), kKindInteger, 7);
  // The kind follows the operands and not the result: 2.5*2 is exactly 5 but stays a Real, because
  // 2.5 was read as one.
  ExpectValue(MulValueValue(Text(L"2.5"), Int(2)), kKindReal, 5);
  ExpectValue(AddValueReal(Text(L"3"), 0.5), kKindReal, 3.5);
  ExpectValue(DivRealValue(6.0, Text(L"3")), kKindReal, 2);
  EXPECT_TRUE(IsError(AddValueValue(Text(L"abc"), Int(1)), kSheetErrorValue));
  EXPECT_TRUE(IsError(SubValueReal(Text(L"abc"), 1.0), kSheetErrorValue));
  // A date text is its serial.
  ExpectValue(AddValueValue(Text(L"2020-01-02"), Int(1)), kKindInteger, 43833);
  // Texts met at run time follow the International settings.
  converter.decimal = L',';
  // Both characters are swapped together, since "1.000" has to read as one thousand for the sum
  // 1001, while "2,5" reads as two and a half. The converter looks at them on each call, so the
  // change applies at once.
  converter.thousands = L'.';
  ExpectValue(MulValueValue(Text(L"2,5"), Int(2)), kKindReal, 5);
  ExpectValue(AddValueValue(Text(L"1.000"), Int(1)), kKindInteger, 1001);
  // Without a converter no text converts.
  context.textConverter = nullptr;
  EXPECT_TRUE(IsError(AddValueValue(Text(L"3"), Int(1)), kSheetErrorValue));
  // A text that cannot be read is an ordinary sheet error carried by the result. It does not count
  // as an interpreter error, so the counter stays at 0.
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(Operators, TransitionSheets) {
  // Book 0 and sheet 2 must agree with the sheet marked below, because the converter looks up that
  // pair. The context keeps a pointer to this local, so it has to outlive the operator calls.
  const CellRef cell{0, 2, 1, 1};
  context.currentCell = &cell;
  converter.MarkTransitionSheet(0, 2);
  // On a marked sheet any text reads as 0, so "abc"+1 is 1 where an ordinary sheet gives #VALUE!.
  ExpectValue(AddValueValue(Text(L"abc"), Int(1)), kKindInteger, 1);
  // Joining is stricter here than elsewhere: both operands must be texts, so "a"&1 fails although
  // an ordinary sheet gives "a1".
  EXPECT_TRUE(IsError(ConcatValues(Text(L"a"), Int(1)), kSheetErrorValue));
  EXPECT_EQ(ConcatValues(Text(L"a"), Text(L"b")).text(), L"ab");
  // Comparisons also take the text as 0, which makes the next three hold: 0=0, 0>-1 and -1<0. By
  // order of kinds, the first would be false.
  ExpectValue(CompareEqual(Text(L"x"), Int(0)), kKindBoolean, 1);
  ExpectValue(CompareGreater(Text(L"x"), Int(-1)), kKindBoolean, 1);
  ExpectValue(CompareLess(Int(-1), Text(L"x")), kKindBoolean, 1);
  // Booleans compare as numbers there.
  ExpectValue(CompareEqual(Bool(true), Int(1)), kKindBoolean, 1);
  // TRUE counts as 1 and 1>5 is false. On an ordinary sheet the same comparison is true, because
  // Booleans rank above all numbers.
  ExpectValue(CompareGreater(Bool(true), Int(5)), kKindBoolean, 0);
  EXPECT_EQ(context.errorCount, 0);
}

// Different kinds are ranked before their contents matter: numbers below texts, texts below
// Booleans. An empty operand has no rank of its own and takes on the neutral value of the other
// side: 0, an empty text or FALSE.
TEST_F(Operators, SpreadsheetOrderOfKinds) {
  // TRUE equals 1 in arithmetic but not in a comparison, where the kinds already differ.
  ExpectValue(CompareEqual(Bool(true), Int(1)), kKindBoolean, 0);
  ExpectValue(CompareGreater(Bool(true), Int(5)), kKindBoolean, 1);
  ExpectValue(CompareGreater(Bool(false), Text(L"zzz")), kKindBoolean, 1);
  ExpectValue(CompareLess(Int(5), Text(L"a")), kKindBoolean, 1);
  ExpectValue(CompareLess(Text(L"a"), Int(5)), kKindBoolean, 0);
  // Texts compare without regard to case, so "a" also sorts before "B", although the code of the
  // capital letter is the smaller one.
  ExpectValue(CompareEqual(Text(L"abc"), Text(L"ABC")), kKindBoolean, 1);
  ExpectValue(CompareLess(Text(L"a"), Text(L"B")), kKindBoolean, 1);
  ExpectValue(CompareEqual(Text(L"\u00e9t\u00e9"), Text(L"\u00c9T\u00c9")), kKindBoolean, 1);
  // Latin Extended-A, Greek and Cyrillic letters fold one for one; Y with diaeresis is its own capital.
  ExpectValue(CompareEqual(Text(L"\u0142\u00ff\u017e"), Text(L"\u0141\u0178\u017d")), kKindBoolean, 1);
  // U+0177 has its capital at U+0176. Pairing neighbours by a fixed offset of one would wrongly
  // match it with U+0178.
  ExpectValue(CompareEqual(Text(L"\u0178"), Text(L"\u0177")), kKindBoolean, 0);
  // The final sigma U+03C2 and the ordinary sigma U+03C3 share the capital U+03A3, so two
  // different small letters fold to the same one.
  ExpectValue(CompareEqual(Text(L"\u03c3\u03c2\u03ca"), Text(L"\u03a3\u03a3\u03aa")), kKindBoolean, 1);
  ExpectValue(CompareEqual(Text(L"\u0434\u0451"), Text(L"\u0414\u0401")), kKindBoolean, 1);
  ExpectValue(CompareEqual(Text(L""), Empty()), kKindBoolean, 1);
  ExpectValue(CompareLess(Text(L""), Empty()), kKindBoolean, 0);
  ExpectValue(CompareEqual(Empty(), Empty()), kKindBoolean, 1);
  ExpectValue(CompareEqual(Empty(), Bool(false)), kKindBoolean, 1);
  ExpectValue(CompareLess(Empty(), Text(L"a")), kKindBoolean, 1);
  // A NaN is unequal even to itself, as in IEEE comparisons, so an ordering that reported "equal"
  // whenever neither side is smaller would fail here.
  ExpectValue(CompareNotEqual(Real(kNotANumber), Real(kNotANumber)), kKindBoolean, 1);
  ExpectValue(CompareEqual(Real(kNotANumber), Real(kNotANumber)), kKindBoolean, 0);
}

TEST_F(Operators, ErrorOrder) {
  // With an error on both sides the left one is returned; the comparison below follows the same
  // rule.
  EXPECT_TRUE(IsError(AddValueValue(Err(kSheetErrorNA), Err(kSheetErrorDiv0)), kSheetErrorNA));
  EXPECT_TRUE(IsError(CompareLess(Err(kSheetErrorRef), Err(kSheetErrorNA)), kSheetErrorRef));
  EXPECT_TRUE(IsError(ConcatValues(Text(L"a"), Err(kSheetErrorNum)), kSheetErrorNum));
  EXPECT_TRUE(IsError(MulRealValue(2.0, Err(kSheetErrorName)), kSheetErrorName));
  // The left operand is read first: a text that is no number fails before the right error.
  EXPECT_TRUE(IsError(AddValueValue(Text(L"abc"), Err(kSheetErrorNA)), kSheetErrorValue));
  // "3" converts without trouble, so reading goes on to the right operand and its error decides
  // the result.
  EXPECT_TRUE(IsError(AddValueValue(Text(L"3"), Err(kSheetErrorNA)), kSheetErrorNA));
  // A range of 1 by 2 cells is no single value and gives #VALUE! as an operand. It takes its turn
  // from left to right: on the left it wins over #N/A and over the zero divisor, on the right it
  // loses to the error before it.
  TypedValue& range = Make();
  ASSERT_TRUE(range.ResizeRange(1, 2));
  EXPECT_TRUE(IsError(CompareEqual(range, Err(kSheetErrorNA)), kSheetErrorValue));
  EXPECT_TRUE(IsError(AddValueValue(Err(kSheetErrorNA), range), kSheetErrorNA));
  EXPECT_TRUE(IsError(DivValueValue(range, Int(0)), kSheetErrorValue));
  EXPECT_EQ(context.errorCount, 0);
}

// What matters is the number the divisor reads as, so 0, FALSE, an empty value and the text "0"
// all end in #DIV/0!, in the plain form and in both mixed ones.
TEST_F(Operators, DivisionByZero) {
  EXPECT_TRUE(IsError(DivValueValue(Int(5), Int(0)), kSheetErrorDiv0));
  EXPECT_TRUE(IsError(DivValueValue(Int(5), Bool(false)), kSheetErrorDiv0));
  EXPECT_TRUE(IsError(DivValueValue(Int(5), Empty()), kSheetErrorDiv0));
  EXPECT_TRUE(IsError(DivValueValue(Int(5), Text(L"0")), kSheetErrorDiv0));
  EXPECT_TRUE(IsError(DivValueReal(Int(5), 0.0), kSheetErrorDiv0));
  EXPECT_TRUE(IsError(DivRealValue(5.0, Bool(false)), kSheetErrorDiv0));
  // Only the divisor is special: an empty dividend is 0, and 0/5 is the Real 0.
  ExpectValue(DivValueValue(Empty(), Int(5)), kKindReal, 0);
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(Operators, JoinedTextsUpToTheSpreadsheetsLimit) {
  const std::wstring half(16384, L'a');
  // The lengths add up to 16384+16383 = 32767, exactly the limit. The reference is a view of the
  // result slot, so it has to be checked before the next operator call overwrites it.
  const TypedValue& ok = ConcatValues(Text(half), Text(std::wstring(16383, L'b')));
  ASSERT_EQ(ok.kind(), kKindString);
  EXPECT_EQ(ok.text().size(), kMaxTextLength);
  // One character more, 32768 in all, is refused with an error; the text is not cut to fit.
  EXPECT_TRUE(IsError(ConcatValues(Text(half), Text(half)), kSheetErrorValue));
  // The limit holds for the result even when one operand adds nothing, so an overlong text cannot
  // pass through by being joined with an empty value.
  EXPECT_TRUE(IsError(ConcatValues(Text(std::wstring(32768, L'c')), Empty()), kSheetErrorValue));
  EXPECT_EQ(context.errorCount, 0);
}

TEST_F(Operators, NumbersJoinedAsTheGeneralFormatWritesThem) {
  // The cases sit on both sides of the change of notation: 15 digits before the point are still
  // written out but 1e15 is not, and 1e-9 is written out but 1.5e-10 is not. 0.1+0.2 shows the
  // rounding to 15 digits that hides its binary tail, and negative zero loses its sign.
  const struct {
    double x;
    const wchar_t* text;
  } cases[] = {
      {1234567.5, L"1234567.5"},  {3000000000.0, L"3000000000"},     {0.1 + 0.2, L"0.3"},
      {1e20, L"1E+20"},           {-1234.5, L"-1234.5"},             {1.0 / 3.0, L"0.333333333333333"},
      {123456789012345.0, L"123456789012345"}, {1e15, L"1E+15"},    {123456789012345678.0, L"1.23456789012346E+17"},
      {1e-9, L"0.000000001"},     {1.5e-10, L"1.5E-10"},             {-0.0, L"0"},
      {2.0 / 3.0 * 1e-5, L"0.00000666666666666667"}, {1e300, L"1E+300"}, {9.99999999999999999e14, L"1E+15"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralNumberText(c.x), c.text) << c.x;
  // An Integer beyond 32 bits keeps its digits; a Real keeps 15 significant digits.
  EXPECT_EQ(ConcatValues(Int(3000000000.0), Empty()).text(), L"3000000000");
  EXPECT_EQ(ConcatValues(Real(1234567.5), Text(L"")).text(), L"1234567.5");
  EXPECT_EQ(ConcatValues(Real(1.5), Bool(true)).text(), L"1.5TRUE");
  EXPECT_EQ(ConcatValues(Text(L"a"), Int(1)).text(), L"a1");
  EXPECT_EQ(ValueToText(Bool(false)).text(), L"FALSE");
  // An infinite number has no digits to write, so its text is that of the number error.
  EXPECT_EQ(ValueToText(Real(kPlusInfinity)).text(), L"#NUM!");
}

TEST_F(Operators, SignificanceCheckDuringTheCheckEvaluation) {
  const CellRef cell{0, 1, 3, 3};
  context.currentCell = &cell;
  // Findings need both this object and the flag set below; the first sum, made before the flag,
  // leaves the count at 0.
  context.diagnosis = std::make_unique<ModelDiagnosis>(context);
  AddValueValue(Real(1e10), Real(1.0));
  EXPECT_EQ(context.diagnostics.count, 0);  // only during the check evaluation
  context.checkEvaluation = 1;
  // The check only observes: the sum is reported, yet its value and kind are those of a normal
  // addition.
  ExpectValue(AddValueValue(Real(1e10), Real(1.0)), kKindReal, 1e10 + 1);
  SubRealValue(1e10, Int(1));
  // The operands differ by a factor of 1000 here, which is not enough for a finding, against 1e10
  // in the sums above.
  AddValueValue(Real(1000.0), Real(1.0));
  MulValueValue(Real(1e10), Real(1.0));  // not a sum
  EXPECT_EQ(context.diagnostics.count, 2);
  EXPECT_EQ(context.diagnostics.firstCell, cell);
  // Both findings come from the same current cell and are listed separately, so the list has two
  // entries, one for the sum and one for the difference.
  EXPECT_EQ(context.diagnosis->SignificanceCells().size(), 2u);
}

// Results live in one slot of the context, so an operand may be the very object being written.
// Each operator must take what it needs from both operands before it stores anything.
TEST_F(Operators, OperandsMayBeTheResultSlotItself) {
  const TypedValue& sum = AddValueValue(Int(2), Int(3));
  // The slot holds 5 and is both factors: 5*5 = 25. The next line reads that 25 as its right
  // operand, giving 26.
  ExpectValue(MulValueValue(sum, sum), kKindInteger, 25);
  ExpectValue(AddValueValue(Text(L"1"), context.Result()), kKindInteger, 26);
  ExpectValue(context.Result().Negate(), kKindInteger, -26);
  const TypedValue& t = ConcatValues(Text(L"x"), Int(1));
  // The slot holds "x1" on both sides. Clearing or extending it before both copies are taken would
  // lose or double part of the text.
  EXPECT_EQ(ConcatValues(t, t).text(), L"x1x1");
  EXPECT_TRUE(IsError(DivValueValue(Int(1), Int(0)), kSheetErrorDiv0));
  // The slot still holds #DIV/0! from the line above, and as a left operand that error passes on
  // unchanged.
  EXPECT_TRUE(IsError(AddValueValue(context.Result(), Int(1)), kSheetErrorDiv0));
}

// A value made without a context is a caller's fault; the operators still answer without a crash.
TEST_F(Operators, ValuesWithoutAContextStillCompute) {
  // Both values are built directly and not through the fixture's makers, which is what leaves them
  // without a context.
  TypedValue a, b;
  a.SetScalar(kKindInteger, 2);
  b.SetString(L"x");
  ExpectValue(AddValueValue(a, a), kKindInteger, 4);
  ExpectValue(MulValueReal(a, 3.0), kKindReal, 6);
  EXPECT_TRUE(IsError(AddValueValue(a, b), kSheetErrorValue));  // no converter to read the text
  EXPECT_EQ(ConcatValues(b, a).text(), L"x2");
  ExpectValue(CompareLess(a, b), kKindBoolean, 1);
  ExpectValue(a.Negate(), kKindInteger, -2);
  // The operand still reads 2 after the negation above, so Negate delivers -2 separately and
  // leaves its own value alone.
  EXPECT_EQ(ValueToText(a).text(), L"2");
}

TEST_F(Operators, MakeConstantLike) {
  // The slot is preset to 9 so that a refusal can be seen to leave it untouched.
  context.Result().SetInteger(9);
  EXPECT_FALSE(MakeConstantLike(Bool(true), 1.0, true));
  ExpectValue(context.Result(), kKindInteger, 9);
  EXPECT_FALSE(MakeConstantLike(Text(L"a"), 1.0, false));
  ExpectValue(context.Result(), kKindInteger, 9);
  // The same Boolean pattern was refused with the flag set and is accepted without it. The
  // constant comes out as a Real, whatever the kind of the pattern.
  ASSERT_TRUE(MakeConstantLike(Bool(true), 2.0, false));
  ExpectValue(context.Result(), kKindReal, 2);
  ASSERT_TRUE(MakeConstantLike(Int(3), -1.0, true));
  ExpectValue(context.Result(), kKindReal, -1);
}

}  // namespace
