// Error values, the error record, diagnostics and the significance-loss check.
#include <gtest/gtest.h>

#include <cmath>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

using namespace interp;

namespace {

// Each number is 0xE0040000 plus a small offset, read as a signed 32-bit integer: 0xE0040000 is
// -536608768, and offset 15 gives -536608753. The tests use exact equality, so a sign slip or a
// rounded constant fails here.
TEST(ErrorValues, HoldTheSpreadsheetsErrorNumbersAsSigned32BitReals) {
  EXPECT_EQ(kErrorValue, -536608753.0);
  EXPECT_EQ(kErrorDiv0, -536608761.0);
  EXPECT_EQ(kErrorNull, -536608768.0);
  EXPECT_EQ(kErrorNA, -536608726.0);
  EXPECT_EQ(kErrorPending, -536608724.0);
  EXPECT_EQ(ErrorValueText(kErrorNum), L"#NUM!");
  // The pending value is an error code without a text, so an empty result does not prove that a
  // number is an ordinary value.
  EXPECT_EQ(ErrorValueText(kErrorPending), L"");
  EXPECT_EQ(ErrorValueText(1.0), L"");
}

// Variant errors keep their distance from 0x800A07D0: 0x800A07DF lies 15 above it and becomes
// 0xE004000F. A number that is not in the table comes back unchanged, even one that lies between
// two known errors.
TEST(ErrorValues, MapVariantErrorsAndKernelStatuses) {
  EXPECT_EQ(MapExcelErrorToCode(0x800A07DFu), 0xE004000Fu);  // #VALUE!
  EXPECT_EQ(MapExcelErrorToCode(0x800A07D0u), 0xE0040000u);  // #NULL!
  EXPECT_EQ(MapExcelErrorToCode(0x800A07FAu), 0xE004002Au);  // #N/A
  EXPECT_EQ(MapExcelErrorToCode(0x800A07D1u), 0x800A07D1u);  // no error of the table
  EXPECT_EQ(MapExcelErrorToCode(0u), 0u);
  EXPECT_EQ(MapStatusToNumError(0), 0);
  // The three statuses -1 to -3 collapse into one error number, offset 0x24; the values just
  // outside that range, 0 and -4, pass through.
  EXPECT_EQ(MapStatusToNumError(-1), static_cast<int32_t>(0xE0040024u));
  EXPECT_EQ(MapStatusToNumError(-2), static_cast<int32_t>(0xE0040024u));
  EXPECT_EQ(MapStatusToNumError(-3), static_cast<int32_t>(0xE0040024u));
  EXPECT_EQ(MapStatusToNumError(-4), -4);
  EXPECT_EQ(MapStatusToNumError(5), 5);
}

TEST(ErrorRecord, KeepsTheFirstCodeAndCellAndCountsTheRest) {
  InterpreterContext context;
  const CellRef first{0, 2, 7, 3}, second{1, 1, 1, 1};
  RecordError(&context, kInterpDivisionByZero, L"first", &first);
  RecordError(&context, kInterpTypeMismatch, {}, &second);
  // The cell is passed here as loose numbers with the first CellRef field last, unlike the braces
  // used above.
  RecordErrorAtCell(&context, kInterpNoMemory, {}, 4, 4, 4, 0);
  EXPECT_EQ(context.errorCount, 3);
  EXPECT_EQ(context.firstErrorCode, kInterpDivisionByZero);
  EXPECT_EQ(context.firstErrorCell, first);
  // Without this reset the next error would only raise the count, because the first code and cell
  // are kept until they are cleared.
  ResetFirstError(&context);
  EXPECT_EQ(context.errorCount, 0);
  EXPECT_EQ(context.firstErrorCode, 0);
  EXPECT_EQ(context.firstErrorCell, CellRef{});
  // The arguments 3, 10, 2, 1 are stored as {1, 3, 10, 2}: the last argument moves to the front.
  RecordErrorAtCell(&context, kInterpInvalidOperation, {}, 3, 10, 2, 1);
  EXPECT_EQ(context.firstErrorCell, (CellRef{1, 3, 10, 2}));
}

TEST(ErrorRecord, SetFirstErrorCellCompletesOnlyAnIncompleteCell) {
  InterpreterContext context;
  const CellRef a{0, 1, 5, 2}, b{0, 3, 9, 9};
  SetFirstErrorCell(&context, &a);  // no error yet: nothing
  EXPECT_EQ(context.firstErrorCell, CellRef{});
  // An error recorded with a null cell leaves the cell empty, which is the state a later
  // SetFirstErrorCell may fill.
  RecordError(&context, kInterpUnknownFunction, {}, nullptr);
  SetFirstErrorCell(&context, nullptr);
  EXPECT_EQ(context.firstErrorCell, CellRef{});
  SetFirstErrorCell(&context, &a);
  EXPECT_EQ(context.firstErrorCell, a);
  SetFirstErrorCell(&context, &b);
  EXPECT_EQ(context.firstErrorCell, a);
  // A cell stored without its sheet is incomplete and gets completed.
  ResetFirstError(&context);
  // The zero in the second field marks the cell as incomplete; a zero in the first field does not,
  // as cell a above shows. The whole cell is then replaced by b, not merged with it.
  const CellRef partial{0, 0, 4, 4};
  RecordError(&context, kInterpUnknownFunction, {}, &partial);
  SetFirstErrorCell(&context, &b);
  EXPECT_EQ(context.firstErrorCell, b);
}

TEST(Diagnostics, CountPerTypeAndKeepTheFirst) {
  InterpreterContext context;
  const CellRef cell{0, 1, 2, 3};
  RecordDiagnostic(&context, kDiagUnknownFunction, {}, &cell);
  RecordDiagnostic(&context, kDiagNonsmooth, {}, nullptr);
  RecordDiagnostic(&context, 8, {}, nullptr);  // outside the table: the total only
  // Type 0 would index perType at -1, so it must be kept out of the table just like 8. The total
  // reaches 4 while the per-type sum stays at 2.
  RecordDiagnostic(&context, 0, {}, nullptr);
  EXPECT_EQ(context.diagnostics.count, 4);
  EXPECT_EQ(context.diagnostics.firstType, kDiagUnknownFunction);
  EXPECT_EQ(context.diagnostics.firstCell, cell);
  int sum = 0;
  for (int32_t n : context.diagnostics.perType) sum += n;
  EXPECT_EQ(sum, 2);
  EXPECT_EQ(context.diagnostics.perType[kDiagUnknownFunction - 1], 1);
}

TEST(Diagnostics, SignificanceLossAboveTwoToTheTwentyFourth) {
  InterpreterContext context;
  ModelDiagnosis diagnosis(context);
  EXPECT_EQ(diagnosis.threshold(), 24);
  const CellRef cell{0, 1, 4, 4};
  // The check compares binary exponents: 1000 has 10 and 1 has 1, and the gap of 9 is below the
  // threshold.
  diagnosis.CheckSignificanceLoss(1000.0, 1.0, cell);
  EXPECT_EQ(context.diagnostics.count, 0);
  diagnosis.CheckSignificanceLoss(1.0e10, 1.0, cell);  // exponents 34 and 1
  EXPECT_EQ(context.diagnostics.count, 1);
  EXPECT_EQ(context.diagnostics.perType[kDiagSignificanceLoss - 1], 1);
  // 2^24 has the exponent 25 against 0's 0; just below it, 24.
  diagnosis.CheckSignificanceLoss(std::ldexp(1.0, 24), 0.0, cell);
  // A gap of exactly 24 is not reported, so the comparison is strict.
  diagnosis.CheckSignificanceLoss(std::ldexp(1.0, 24) - 1, 0.0, cell);
  EXPECT_EQ(context.diagnostics.count, 2);
  // Both reports name the same cell and both are stored; duplicates are not merged.
  ASSERT_EQ(diagnosis.SignificanceCells().size(), 2u);
  EXPECT_EQ(diagnosis.SignificanceCells()[0], cell);
  diagnosis.ClearCells();
  EXPECT_TRUE(diagnosis.SignificanceCells().empty());
}

TEST(ErrorTexts, UserTextsWithinTheTableAndTheInterpretersOwnBeyond) {
  EXPECT_EQ(InterpreterMessage(0), L"OK");
  EXPECT_EQ(InterpreterMessage(30), L"Division by zero !");
  EXPECT_EQ(InterpreterMessage(49), L"Non-smooth function !");
  EXPECT_EQ(InterpreterMessage(55), L"Circular reference can not converge !");
  EXPECT_EQ(InterpreterMessage(56), L"");
  EXPECT_EQ(InterpreterMessage(-1), L"");
  EXPECT_EQ(DiagnosticMessage(3), L"Lost of significance !");
  EXPECT_EQ(DiagnosticMessage(8), L"");
  EXPECT_EQ(UserErrorText(1), L"Solver stopped at user's request");
  EXPECT_EQ(UserErrorText(24), L"External name");
  EXPECT_EQ(UserErrorText(41), L"Nonsmooth special function");
  // Codes past the user texts take the interpreter's message of the same code.
  EXPECT_EQ(UserErrorText(42), L"Unsupported Vector operation !");
  EXPECT_EQ(UserErrorText(47), L"Multi-random generators per formula not supported !");
  // The fallback stops earlier than the interpreter's table: InterpreterMessage(49) has a text,
  // yet the user lookup of 49 is empty.
  EXPECT_EQ(UserErrorText(49), L"");
  EXPECT_EQ(UserErrorText(-3), L"");
}

}  // namespace
