// The C API functions an add-in calls, through the entry it finds, with records in and out:
// services (xlCoerce, xlSet, sheet ids and names, xlAbort), names (EVALUATE, GET.NAME, GET.DEF,
// DEFINE.NAME), cells and texts, the workspace, the three entry roads and malformed calls.
#include "capi_client.h"

#include <cwchar>
#include <string>

#include "sheet/locale_data.h"

#include "sheet/capi/dispatcher.h"
#include "sheet/capi/entry_roads.h"
#include "sheet/capi/records.h"
#include "sheet/iteration.h"
#include "win32/api.h"

using namespace sheet;
using namespace xlmtest;
using sheet::capi::MacroContextScope;

namespace {

// These tests call the C API with records and check the return code, the record that comes back
// and the state of the workbook. Two kinds of failure are kept apart: a malformed or disallowed
// call gives a return code other than xlretSuccess, while a call that works but has no good value
// succeeds with an error record. Commands and xlSet need a MacroContextScope, which holds until
// the end of its block. Record positions count from 0, while the texts and GET.DOCUMENT numbers
// count from 1. The last tests repeat two calls over each entry road.
class CApiFunctions : public HostTest {};

// The cases cover a number, a numeric text, a blank cell, a logical and a text that is no number.
// Row 2 is left unwritten and reads as 0; TRUE becomes the integer 1; 2.5 becomes 2. The text
// "abc" gives a #VALUE! record although the call itself succeeds.
TEST_F(CApiFunctions, CoerceReadsCellsAsTheAskedType) {
  sheet1->SetValue(0, 0, Value::Num(2.5));
  sheet1->SetValue(1, 0, Value::Str(L"7"));
  sheet1->SetValue(3, 0, Value::Bool(true));
  sheet1->SetValue(4, 0, Value::Str(L"abc"));
  const IDSHEET id = Id(*sheet1);
  struct Case {
    int row;
    int type;
    DWORD wantType;
    double wantNumber;
  } cases[] = {
      {0, xltypeNum, xltypeNum, 2.5}, {1, xltypeNum, xltypeNum, 7},  {2, xltypeNum, xltypeNum, 0},
      {3, xltypeInt, xltypeInt, 1},   {0, xltypeInt, xltypeInt, 2},  {4, xltypeNum, xltypeErr, xlerrValue},
  };
  for (const Case& c : cases) {
    Answer a = Excel(xlCoerce, Args().ref(id, c.row, 0, c.row, 0).num(c.type));
    ASSERT_EQ(a.code, xlretSuccess) << c.row;
    ASSERT_EQ(a.type(), c.wantType) << c.row;
    // The record is a union, so the type decides which field holds the number; reading num from an
    // integer or error record would give garbage.
    const double got = a.type() == xltypeInt ? a.record.val.w : a.type() == xltypeErr ? a.record.val.err : a.num();
    EXPECT_EQ(got, c.wantNumber) << c.row;
  }
  // An sref carries no sheet id, so the cell is read on the active sheet, here Sheet1.
  Answer text = Excel(xlCoerce, Args().sref(0, 0, 0, 0).num(xltypeStr));
  ASSERT_EQ(text.type(), static_cast<DWORD>(xltypeStr));
  EXPECT_EQ(text.text(), L"2.5");
  Answer multi = Excel(xlCoerce, Args().ref(id, 0, 0, 1, 0).num(xltypeMulti));
  ASSERT_EQ(multi.type(), static_cast<DWORD>(xltypeMulti));
  ASSERT_EQ(multi.record.val.array.rows, 2);
  // Elements lie row by row; with one column, element 0 is A1 and element 1 is A2, each keeping
  // its own type.
  EXPECT_EQ(multi.record.val.array.lparray[0].val.num, 2.5);
  EXPECT_EQ(capi::Text(multi.record.val.array.lparray[1]), L"7");
  // A reference is no type to coerce to.
  EXPECT_EQ(Excel(xlCoerce, Args().num(1).num(xltypeRef)).code, xlretInvXloper);
}

TEST_F(CApiFunctions, CoerceOfARangeGivesEachCellsRecordAcrossStorageBlocks) {
  // Rows 30 to 33 of columns A to C cross a block boundary of the cell store; every kind of cell.
  sheet1->SetValue(30, 0, Value::Num(-1.5));
  sheet1->SetValue(30, 1, Value::Str(L"text"));
  sheet1->SetValue(30, 2, Value::Bool(true));
  sheet1->SetValue(31, 0, Value::Err(ErrorCode::Div0));
  sheet1->SetComment(31, 1, L"a blank cell with a note");  // stored, but blank
  sheet1->SetValue(31, 2, Value::Str(std::wstring(40000, L'x')));  // longer than a record's text
  // A31 is row 30 here and holds -1.5, so the formula gives -3; the one beside it gives the text
  // ab.
  ASSERT_TRUE(sheet1->SetFormula(32, 0, L"=A31*2"));
  ASSERT_TRUE(sheet1->SetFormula(32, 1, L"=\"a\"&\"b\""));
  sheet1->SetValue(33, 2, Value::Num(1e300));
  const IDSHEET id = Id(*sheet1);
  struct Want {
    DWORD type;
    double number;        // xltypeNum, xltypeBool, xltypeErr
    const wchar_t* text;  // xltypeStr
  };
  // Three entries for each row from 30 to 33, so the index is (row - 30) * 3 + column. The
  // overlong text in row 31, column 2 is entry 5 and comes back as #VALUE!; the blank cell with a
  // note is entry 4 and comes back as nil.
  const Want want[] = {
      {xltypeNum, -1.5, nullptr}, {xltypeStr, 0, L"text"},   {xltypeBool, 1, nullptr},
      {xltypeErr, xlerrDiv0, nullptr}, {xltypeNil, 0, nullptr},  {xltypeErr, xlerrValue, nullptr},
      {xltypeNum, -3, nullptr},   {xltypeStr, 0, L"ab"},     {xltypeNil, 0, nullptr},
      {xltypeNil, 0, nullptr},    {xltypeNil, 0, nullptr},   {xltypeNum, 1e300, nullptr},
  };
  // As an array, with no type (the value of the reference), and among other types.
  for (int mask : {int(xltypeMulti), 0, int(xltypeMulti | xltypeNum)}) {
    SCOPED_TRACE(mask);
    Args args;
    args.ref(id, 30, 0, 33, 2);
    // Mask 0 stands for leaving the type argument out, not for passing a zero.
    if (mask != 0) args.num(mask);
    Answer a = Excel(xlCoerce, args);
    ASSERT_EQ(a.code, xlretSuccess);
    ASSERT_EQ(a.type(), static_cast<DWORD>(xltypeMulti));
    ASSERT_EQ(a.record.val.array.rows, 4);
    ASSERT_EQ(a.record.val.array.columns, 3);
    for (size_t i = 0; i < std::size(want); ++i) {
      const XLOPER12& e = a.record.val.array.lparray[i];
      // The mask drops the flag bits that mark who frees a record, which share the field with the
      // type.
      ASSERT_EQ(e.xltype & 0xFFF, want[i].type) << i;
      switch (want[i].type) {
        case xltypeNum: EXPECT_EQ(e.val.num, want[i].number) << i; break;
        case xltypeBool: EXPECT_EQ(e.val.xbool, want[i].number) << i; break;
        case xltypeErr: EXPECT_EQ(e.val.err, want[i].number) << i; break;
        case xltypeStr: EXPECT_EQ(capi::Text(e), want[i].text) << i; break;
        default: break;
      }
    }
  }
  // One cell is a value, not an array, unless only an array is asked for.
  EXPECT_EQ(Excel(xlCoerce, Args().ref(id, 30, 0, 30, 0)).type(), static_cast<DWORD>(xltypeNum));
  // Asking for an array alone turns the single cell into an array of one element.
  Answer one = Excel(xlCoerce, Args().ref(id, 30, 0, 30, 0).num(xltypeMulti));
  ASSERT_EQ(one.type(), static_cast<DWORD>(xltypeMulti));
  EXPECT_EQ(one.record.val.array.lparray[0].val.num, -1.5);
  // A range asked for as a number gives its first cell's.
  Answer first = Excel(xlCoerce, Args().ref(id, 30, 0, 33, 2).num(xltypeNum));
  ASSERT_EQ(first.type(), static_cast<DWORD>(xltypeNum));
  EXPECT_EQ(first.num(), -1.5);
}

TEST_F(CApiFunctions, SetWritesOnlyInsideAMacro) {
  const IDSHEET id = Id(*sheet1);
  // Outside a macro the call is refused and A1 stays blank, so nothing was written before the
  // refusal.
  EXPECT_EQ(Excel(xlSet, Args().ref(id, 0, 0, 0, 0).num(4)).code, xlretFailed);
  EXPECT_TRUE(sheet1->GetValue(0, 0).IsBlank());
  // From here to the end of the test, calls count as made from a running macro.
  MacroContextScope macro;
  ASSERT_EQ(Excel(xlSet, Args().ref(id, 0, 0, 0, 0).num(4)).code, xlretSuccess);
  EXPECT_EQ(sheet1->GetValue(0, 0).number(), 4);
  // Two rows by one column, the same shape as the target B2:B3. The record is handed to Args
  // below, which releases it.
  XLOPER12 values = capi::MakeMulti(2, 1);
  capi::Elements(values)[0] = capi::MakeNum(1);
  capi::Elements(values)[1] = capi::MakeNum(2);
  ASSERT_EQ(Excel(xlSet, Args().ref(id, 1, 1, 2, 1).record(values)).code, xlretSuccess);
  // Row 2, column 1 is B3, the second element's place.
  EXPECT_EQ(sheet1->GetValue(2, 1).number(), 2);
  // The target has to be a reference; a number in its place is a bad argument even inside a macro.
  EXPECT_EQ(Excel(xlSet, Args().num(1).num(2)).code, xlretInvXloper);
}

TEST_F(CApiFunctions, SheetIdsAndNames) {
  // Without an argument the answer is the active sheet, as a reference record whose sheet id is
  // the part that counts.
  Answer active = Excel(xlSheetId);
  ASSERT_EQ(active.code, xlretSuccess);
  ASSERT_EQ(active.type(), static_cast<DWORD>(xltypeRef));
  EXPECT_EQ(active.record.val.mref.idSheet, Id(*sheet1));
  Answer other = Excel(xlSheetId, Args().str(L"[Book1]Sheet2"));
  ASSERT_EQ(other.code, xlretSuccess);
  EXPECT_EQ(other.record.val.mref.idSheet, Id(*sheet2));
  Answer name = Excel(xlSheetNm, Args().ref(Id(*sheet2), 0, 0, 0, 0));
  EXPECT_EQ(name.text(), L"[Book1]Sheet2");
  // A number names no sheet, and neither does a text that matches none: both are refused by return
  // code, not by an error record.
  EXPECT_EQ(Excel(xlSheetNm, Args().num(3)).code, xlretInvXloper);
  EXPECT_EQ(Excel(xlSheetId, Args().str(L"NoSuchSheet")).code, xlretInvXloper);
}

// The answer tells whether a break was pending when the call came. Only an argument of FALSE
// clears it, and that call still answers TRUE; the next one shows the clearing.
TEST_F(CApiFunctions, AbortKeepsOrClearsTheBreak) {
  EXPECT_FALSE(Excel(xlAbort).record.val.xbool);
  capi::PressBreakKey(app);
  EXPECT_TRUE(Excel(xlAbort).record.val.xbool);                          // kept
  EXPECT_TRUE(Excel(xlAbort, Args().boolean(true)).record.val.xbool);    // kept
  EXPECT_TRUE(Excel(xlAbort, Args().boolean(false)).record.val.xbool);   // cleared now
  EXPECT_FALSE(Excel(xlAbort).record.val.xbool);
}

TEST_F(CApiFunctions, EvaluateReadsSheetNamesAndFormulas) {
  // The names belong to Sheet1 and are hidden, which must not keep EVALUATE from reading them.
  ASSERT_TRUE(book->DefineName(L"solver_adj", L"=Sheet1!$B$2:$B$3", sheet1, true));
  ASSERT_TRUE(book->DefineName(L"solver_tim", L"=100.7", sheet1, true));
  sheet1->SetValue(0, 0, Value::Num(3));
  Answer adj = Excel(xlfEvaluate, Args().str(L"!solver_adj"));
  ASSERT_EQ(adj.code, xlretSuccess);
  ASSERT_EQ(adj.type(), static_cast<DWORD>(xltypeRef));
  EXPECT_EQ(adj.record.val.mref.idSheet, Id(*sheet1));
  const XLREF12 area = capi::Areas(adj.record)[0];
  // $B$2:$B$3 counted from 0: rows 1 to 2 of column 1.
  EXPECT_EQ(area.rwFirst, 1);
  EXPECT_EQ(area.rwLast, 2);
  EXPECT_EQ(area.colFirst, 1);
  EXPECT_EQ(Excel(xlfEvaluate, Args().str(L"!solver_tim")).num(), 100.7);
  EXPECT_EQ(Excel(xlfEvaluate, Args().str(L"'Sheet1'!solver_tim")).num(), 100.7);
  // Without a sheet name, A1 is the active sheet's cell: 2 * 3 + 1 = 7.
  EXPECT_EQ(Excel(xlfEvaluate, Args().str(L"=2*A1+1")).num(), 7);
  Answer missing = Excel(xlfEvaluate, Args().str(L"!solver_opt"));
  EXPECT_EQ(missing.type(), static_cast<DWORD>(xltypeErr));
  // On another active sheet the name is not there.
  book->Activate(*sheet2);
  // "!" follows the active sheet, and Sheet2 has no solver_tim, nor has the workbook.
  EXPECT_EQ(Excel(xlfEvaluate, Args().str(L"!solver_tim")).type(), static_cast<DWORD>(xltypeErr));
}

// "!name" reads the active sheet's name, else its workbook's: the same as the text qualified with
// the sheet's name, whatever is defined where (a name no one defines is #NAME? by either road).
TEST_F(CApiFunctions, EvaluateOfABangNameAgreesWithTheSheetQualifiedText) {
  ASSERT_TRUE(book->DefineName(L"solver_tim", L"=100.7", sheet1, true));
  ASSERT_TRUE(book->DefineName(L"book_only", L"=5", nullptr, false));
  // The same name exists for the workbook as 6 and for Sheet1 as 7; the sheet's own one wins, so
  // the table expects 7.
  ASSERT_TRUE(book->DefineName(L"both_levels", L"=6", nullptr, false));
  ASSERT_TRUE(book->DefineName(L"both_levels", L"=7", sheet1, true));
  // Defined on Sheet2 only, so from Sheet1 it is as unknown as a name that was never defined.
  ASSERT_TRUE(book->DefineName(L"other_sheet", L"=3", sheet2, true));
  // This name is found but its definition is an error, so the answer is #REF! and not #NAME?.
  ASSERT_TRUE(book->DefineName(L"bad_ref", L"=#REF!", sheet1, true));
  const struct {
    const wchar_t* name;
    DWORD type;
    double value;  // the number, or the error code
  } cases[] = {{L"solver_tim", xltypeNum, 100.7}, {L"book_only", xltypeNum, 5},   {L"both_levels", xltypeNum, 7},
               {L"other_sheet", xltypeErr, xlerrName}, {L"never_defined", xltypeErr, xlerrName},
               {L"Solver_Opt.v2", xltypeErr, xlerrName}, {L"bad_ref", xltypeErr, xlerrRef}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + std::wcslen(c.name)));
    Answer bang = Excel(xlfEvaluate, Args().str(std::wstring(L"!") + c.name));
    Answer qualified = Excel(xlfEvaluate, Args().str(std::wstring(L"'Sheet1'!") + c.name));
    // The loop goes over pointers because an Answer cannot be copied.
    for (const Answer* a : {&bang, &qualified}) {
      ASSERT_EQ(a->code, xlretSuccess);
      ASSERT_EQ(a->type(), c.type);
      // Numbers and error codes sit in different fields of the record; the table keeps both as a
      // double.
      EXPECT_EQ(c.type == xltypeNum ? a->num() : a->record.val.err, c.value);
    }
  }
}

TEST_F(CApiFunctions, DefineNameHiddenReplacesWhatEvaluateReads) {
  // The name exists beforehand with one element, so the command below has to replace a definition
  // and not only create one.
  ASSERT_TRUE(book->DefineName(L"scen_value1", L"={5}", sheet1, true));
  XLOPER12 values = capi::MakeMulti(1, 2);
  capi::Elements(values)[0] = capi::MakeNum(1);
  capi::Elements(values)[1] = capi::MakeNum(2.5);
  Args define;
  // The fifth argument is the hidden flag; the two before it are left out but must be held as
  // missing, or the flag would land in the wrong place.
  define.str(L"scen_value1").record(values).missing().missing().boolean(true);
  EXPECT_EQ(Excel(xlcDefineName, define).code, xlretFailed);  // a command, outside a macro
  MacroContextScope macro;
  // The same records serve a second time: the refused call left them with define, which still owns
  // them.
  ASSERT_EQ(Excel(xlcDefineName, define).code, xlretSuccess);
  DefinedName* name = book->FindName(L"scen_value1", sheet1);
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->hidden());
  // The name stays with the sheet; no second one has appeared at workbook level.
  EXPECT_EQ(book->FindName(L"scen_value1", nullptr), nullptr);
  Answer read = Excel(xlfEvaluate, Args().str(L"!scen_value1"));
  ASSERT_EQ(read.type(), static_cast<DWORD>(xltypeMulti));
  EXPECT_EQ(read.record.val.array.lparray[1].val.num, 2.5);
  EXPECT_EQ(Excel(xlfGetName, Args().str(L"!scen_value1")).text(), L"={1,2.5}");
  // With 2 as its second argument GET.NAME answers whether the name is hidden, not its text.
  EXPECT_TRUE(Excel(xlfGetName, Args().str(L"!scen_value1").num(2)).record.val.xbool);
  // A new name with a quote in its text: the quote is doubled in the definition, never spliced.
  ASSERT_EQ(Excel(xlcDefineName, Args().str(L"!note").str(L"say \"hi\"").missing().missing().boolean(true)).code,
            xlretSuccess);
  EXPECT_EQ(Excel(xlfEvaluate, Args().str(L"!note")).text(), L"say \"hi\"");
  // A formula definition in R1C1, and a reference.
  ASSERT_EQ(Excel(xlcDefineName, Args().str(L"!twice").str(L"=2*Sheet1!R1C1")).code, xlretSuccess);
  sheet1->SetValue(0, 0, Value::Num(4));
  // R1C1 in the text means row 1, column 1 of Sheet1, so the result is 2 * 4 = 8.
  EXPECT_EQ(Excel(xlfEvaluate, Args().str(L"!twice")).num(), 8);
  ASSERT_EQ(Excel(xlcDefineName, Args().str(L"area").ref(Id(*sheet2), 0, 0, 1, 1)).code, xlretSuccess);
  // A reference passed as the definition is kept as one, and its text comes back in R1C1 with
  // counts from 1.
  EXPECT_EQ(Excel(xlfGetName, Args().str(L"area")).text(), L"=Sheet2!R1C1:R2C2");
  // A name cannot start with a digit, so the command fails even inside a macro.
  EXPECT_EQ(Excel(xlcDefineName, Args().str(L"1bad").num(1)).code, xlretFailed);
}

TEST_F(CApiFunctions, GetNameAndValueFollowTheLanguage) {
  ASSERT_TRUE(book->DefineName(L"solver_rhs1", L"=2*Sheet1!$A$1+1.5", sheet1, true));
  ASSERT_TRUE(book->DefineName(L"solver_rhs2", L"=2.5", sheet1, true));
  // The xlIntl bit asks for the English form whatever the application's settings; at this point it
  // is compared before the language changes.
  EXPECT_EQ(Excel(xlfGetName | xlIntl, Args().str(L"!solver_rhs1")).text(), L"=2*Sheet1!R1C1+1.5");
  app.international.language = kLanguageGerman;
  app.international.listSeparator = L';';
  app.international.decimalSeparator = L',';
  app.international.thousandsSeparator = L'.';
  // German writes rows and columns as Z and S and uses the decimal comma, so the same definition
  // reads differently without xlIntl.
  EXPECT_EQ(Excel(xlfGetName, Args().str(L"!solver_rhs1")).text(), L"=2*Sheet1!Z1S1+1,5");
  EXPECT_EQ(Excel(xlfGetName | xlIntl, Args().str(L"!solver_rhs1")).text(), L"=2*Sheet1!R1C1+1.5");
  Answer local = Excel(xlfGetName, Args().str(L"!solver_rhs2"));
  EXPECT_EQ(local.text(), L"=2,5");
  // The leading "=" is cut off and the local text 2,5 is read back: text given out and text taken
  // in follow the same separators.
  EXPECT_EQ(Excel(xlfValue, Args().str(local.text().substr(1))).num(), 2.5);
  // With xlIntl the point is the decimal sign, although the application now uses it for thousands.
  EXPECT_EQ(Excel(xlfValue | xlIntl, Args().str(L"2.5")).num(), 2.5);
  EXPECT_EQ(Excel(xlfValue, Args().str(L"abc")).type(), static_cast<DWORD>(xltypeErr));
  EXPECT_EQ(Excel(xlfGetName, Args().str(L"!nothing")).type(), static_cast<DWORD>(xltypeErr));
}

TEST_F(CApiFunctions, CellsFormulasAndReferenceTexts) {
  sheet1->SetValue(0, 0, Value::Num(12.5));
  ASSERT_TRUE(sheet1->SetFormula(0, 1, L"=SUM(A1:A2)"));
  // The format lets the next calls tell GET.CELL's two answers apart: 7 gives the format text, 5
  // the cell's value, 12.5 + blank = 12.5.
  sheet1->SetNumberFormat(Area::Cell(0, 1), L"0.00");
  const IDSHEET id = Id(*sheet1);
  EXPECT_EQ(Excel(xlfGetCell | xlIntl, Args().num(7).ref(id, 0, 1, 0, 1)).text(), L"0.00");
  EXPECT_EQ(Excel(xlfGetCell, Args().num(5).ref(id, 0, 1, 0, 1)).num(), 12.5);
  // The formula stands in B1, so A1 is one column to the left in the same row, RC[-1], and A2 is
  // one row further down, R[1]C[-1].
  EXPECT_EQ(Excel(xlfGetFormula | xlIntl, Args().ref(id, 0, 1, 0, 1)).text(), L"=SUM(RC[-1]:R[1]C[-1])");
  EXPECT_EQ(Excel(xlfText, Args().num(12.5).str(L"0.00")).text(), L"12.50");
  EXPECT_TRUE(Excel(xlfIsblank, Args().ref(id, 5, 5, 5, 5)).record.val.xbool);
  EXPECT_FALSE(Excel(xlfIsblank, Args().ref(id, 0, 0, 0, 0)).record.val.xbool);
  // TRUE asks for A1 style, and row 2, column 1 is $B$3. The call below leaves the argument out
  // and gets R1C1 style.
  EXPECT_EQ(Excel(xlfReftext, Args().ref(id, 2, 1, 2, 1).boolean(true)).text(), L"[Book1]Sheet1!$B$3");
  EXPECT_EQ(Excel(xlfReftext | xlIntl, Args().ref(id, 2, 1, 3, 2)).text(), L"[Book1]Sheet1!R3C2:R4C3");
  Answer ref = Excel(xlfTextref, Args().str(L"Sheet2!R3C2"));
  ASSERT_EQ(ref.type(), static_cast<DWORD>(xltypeRef));
  EXPECT_EQ(ref.record.val.mref.idSheet, Id(*sheet2));
  // R3 in the text counts from 1, so the record holds row 2.
  EXPECT_EQ(capi::Areas(ref.record)[0].rwFirst, 2);
  // The text is read as A1 style and written as R1C1. The last argument makes every reference
  // absolute, so the relative A1 turns into R1C1 as well.
  EXPECT_EQ(Excel(xlfFormulaConvert | xlIntl, Args().str(L"=A1+$B$2").boolean(true).boolean(false).num(1)).text(),
            L"=R1C1+R2C2");
  // A formula that cannot be parsed is an error record in the answer.
  EXPECT_EQ(Excel(xlfFormulaConvert, Args().str(L"=(").boolean(true)).type(), static_cast<DWORD>(xltypeErr));
  app.international.language = kLanguageGerman;
  app.international.listSeparator = L';';
  // Only the first seven characters are compared, which is just the translated function name and
  // its bracket.
  EXPECT_EQ(Excel(xlfGetFormula, Args().ref(id, 0, 1, 0, 1)).text().substr(0, 7), L"=SUMME(");
}

TEST_F(CApiFunctions, WorkspaceCalculationEchoAndStatusBar) {
  // Item 14 is the calculation mode, 1 for automatic; after the command below it reads 3 for
  // manual.
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(14)).num(), 1);
  EXPECT_EQ(Excel(xlcCalculation, Args().num(3)).code, xlretFailed);  // outside a macro
  MacroContextScope macro;
  ASSERT_EQ(Excel(xlcCalculation, Args().num(3)).code, xlretSuccess);
  EXPECT_EQ(app.calculation(), CalculationMode::Manual);
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(14)).num(), 3);
  ASSERT_TRUE(sheet1->SetFormula(0, 1, L"=A1*2"));
  // Under manual calculation this change alone need not reach B1; the CALCULATE.NOW command brings
  // it to 2 * 21 = 42.
  sheet1->SetValue(0, 0, Value::Num(21));
  ASSERT_EQ(Excel(xlcCalculateNow).code, xlretSuccess);
  EXPECT_EQ(sheet1->GetValue(0, 1).number(), 42);
  // The used range's first and last rows and columns, 1-based: A1:C5 (A1, B1 and C5 filled).
  sheet1->SetValue(4, 2, Value::Num(1));
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(9)).num(), 1);
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(10)).num(), 5);
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(11)).num(), 1);
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(12)).num(), 3);
  ASSERT_EQ(Excel(xlcEcho, Args().boolean(false)).code, xlretSuccess);
  EXPECT_FALSE(app.screenUpdating);
  // Item 40 reports the screen updating that ECHO has just switched off.
  EXPECT_FALSE(Excel(xlfGetWorkspace, Args().num(40)).record.val.xbool);
  EXPECT_EQ(Excel(xlfGetWorkspace, Args().num(6)).type(), static_cast<DWORD>(xltypeBool));
  EXPECT_TRUE(Excel(xlfGetWorkspace, Args().num(6)).record.val.xbool) << "the status bar is displayed";
  // The setting is changed on the application itself, so the next answer must be read live and not
  // remembered.
  app.displayStatusBar = false;
  EXPECT_FALSE(Excel(xlfGetWorkspace, Args().num(6)).record.val.xbool);
  ASSERT_EQ(Excel(xlcMessage, Args().boolean(true).str(L"Setting Up Problem...")).code, xlretSuccess);
  EXPECT_EQ(app.statusBar, L"Setting Up Problem...");
  // FALSE takes the message away again, which leaves the status bar text empty.
  ASSERT_EQ(Excel(xlcMessage, Args().boolean(false)).code, xlretSuccess);
  EXPECT_TRUE(app.statusBar.empty());
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(88)).text(), L"Book1");
  // The iteration settings: on, most passes, largest change.
  EXPECT_FALSE(Excel(xlfGetDocument, Args().num(33)).record.val.xbool);
  // The settings are changed behind the API's back; items 33, 34 and 35 must then report them, the
  // switch as a logical and the two limits as numbers.
  Iteration(app).on = true;
  Iteration(app).maxIterations = 250;
  Iteration(app).maxChange = 1e-6;
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(33)).type(), static_cast<DWORD>(xltypeBool));
  EXPECT_TRUE(Excel(xlfGetDocument, Args().num(33)).record.val.xbool);
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(34)).num(), 250);
  EXPECT_EQ(Excel(xlfGetDocument, Args().num(35)).num(), 1e-6);
}

TEST_F(CApiFunctions, SelectAndSelectSpecial) {
  sheet1->SetValue(0, 0, Value::Num(1));
  sheet1->SetValue(0, 1, Value::Num(2));
  // C1 depends on A1 and B1, and C3 on C1, which gives both a direct dependent and one at second
  // hand.
  ASSERT_TRUE(sheet1->SetFormula(0, 2, L"=A1+B1"));
  ASSERT_TRUE(sheet1->SetFormula(2, 2, L"=C1*2"));
  const IDSHEET id = Id(*sheet1);
  MacroContextScope macro;
  ASSERT_TRUE(Excel(xlcSelect, Args().ref(id, 0, 2, 0, 2)).record.val.xbool);
  // Type 9 selects precedents of the selected C1. Its A1 and B1 lie side by side, so they come
  // back as one area, columns 0 to 1.
  ASSERT_TRUE(Excel(xlcSelectSpecial, Args().num(9).num(1).num(2)).record.val.xbool);
  Answer selection = Excel(xlfSelection);
  ASSERT_EQ(selection.type(), static_cast<DWORD>(xltypeRef));
  ASSERT_EQ(capi::Areas(selection.record).size(), 1u);
  const XLREF12 precedents = capi::Areas(selection.record)[0];
  EXPECT_EQ(precedents.colFirst, 0);
  EXPECT_EQ(precedents.colLast, 1);
  ASSERT_TRUE(Excel(xlcSelect, Args().ref(id, 0, 0, 0, 0)).record.val.xbool);
  // Type 10 selects dependents, from A1. C1 uses it directly and C3 through C1; the cells do not
  // touch, so the selection has two areas.
  ASSERT_TRUE(Excel(xlcSelectSpecial, Args().num(10).num(1).num(2)).record.val.xbool);
  EXPECT_EQ(sheet1->selection().size(), 2u);  // C1 and C3
  // The array formula fills A5:A6. Only A6 is selected next, and type 6 must widen that to the
  // whole array.
  ASSERT_TRUE(sheet1->SetArrayFormula(Area{4, 0, 5, 0}, L"=A1:A2*2"));
  ASSERT_TRUE(Excel(xlcSelect, Args().ref(id, 5, 0, 5, 0)).record.val.xbool);
  ASSERT_TRUE(Excel(xlcSelectSpecial, Args().num(6)).record.val.xbool);
  EXPECT_EQ(sheet1->selection().front(), (Area{4, 0, 5, 0}));
  // A sheet that is not active cannot be selected.
  EXPECT_FALSE(Excel(xlcSelect, Args().ref(Id(*sheet2), 0, 0, 0, 0)).record.val.xbool);
}

TEST_F(CApiFunctions, GetDefFindsTheNameOfAnArea) {
  ASSERT_TRUE(book->DefineName(L"Profit", L"=Sheet1!$B$2:$C$3"));
  ASSERT_TRUE(book->DefineName(L"solver_opt", L"=Sheet1!$D$4", sheet1, true));
  // The area is given as R1C1 text without a sheet, and the second argument names the sheet it
  // lies on.
  EXPECT_EQ(Excel(xlfGetDef, Args().str(L"R2C2:R3C3").str(L"Sheet1")).text(), L"Profit");
  EXPECT_EQ(Excel(xlfGetDef, Args().str(L"R4C4").str(L"Sheet1")).type(), static_cast<DWORD>(xltypeErr));  // hidden
  // A third argument of 3 takes in hidden names, so the same area now finds its name.
  EXPECT_EQ(Excel(xlfGetDef, Args().str(L"R4C4").str(L"Sheet1").num(3)).text(), L"solver_opt");
  EXPECT_EQ(Excel(xlfGetDef, Args().str(L"R9C9").str(L"Sheet1")).type(), static_cast<DWORD>(xltypeErr));
}

TEST_F(CApiFunctions, BadCallsGiveTheirCodes) {
  // A number that is no function has a return code of its own, apart from wrong counts and wrong
  // records.
  EXPECT_EQ(Excel(12345).code, xlretInvXlfn);
  // The function exists but needs a reference, so calling it with nothing is a wrong count.
  EXPECT_EQ(Excel(xlSheetNm).code, xlretInvCount);
  XLOPER12 broken{};
  broken.xltype = 0x0200;  // no type of the C API
  std::vector<XLOPER12*> pointers{&broken};
  // The broken record goes to the entry directly, without the helper records, and the result
  // pointer is null because no answer is wanted.
  EXPECT_EQ(capi::CallEntry12(xlfEvaluate, 1, pointers.data(), nullptr), xlretInvXloper);
  EXPECT_EQ(Excel(xlfGetName, Args().num(5)).code, xlretInvXloper);
  EXPECT_EQ(Excel(xlGetName).code, xlretFailed);  // not called from an add-in
}

// Each road reaches the same dispatcher: an add-in's evaluation and sheet name through each.
class EntryRoads : public HostTest, public ::testing::WithParamInterface<capi::EntryRoad> {};

// SetUp has already offered the host road; this test offers the one under test in its place and
// asks for the same two answers. The oldest road takes XLOPER records, which the client helpers
// cannot build, so it is called by hand.
TEST_P(EntryRoads, EvaluateAndSheetNameThroughTheRoad) {
  Offer(GetParam());
  sheet1->SetValue(0, 0, Value::Num(20));
  if (GetParam() == capi::EntryRoad::excel4v) {
    HMODULE library = LoadLibraryW(L"XLCall32.dll");
    ASSERT_NE(library, nullptr);
    // On this road the library has no Excel12v, so an add-in looking for it has to fall back to
    // Excel4v.
    EXPECT_EQ(GetProcAddress(library, "Excel12v"), nullptr);
    auto excel4v = reinterpret_cast<EXCEL4V_PROC>(reinterpret_cast<void (*)()>(GetProcAddress(library, "Excel4v")));
    ASSERT_NE(excel4v, nullptr);
    capi::Record4 text(capi::MakeStr4("=A1+1"));
    LPXLOPER args[] = {text.ptr()};
    // A number carries no payload, so this result needs no release, unlike the text in name below.
    XLOPER result{};
    ASSERT_EQ(excel4v(xlfEvaluate, &result, 1, args), xlretSuccess);
    EXPECT_EQ(result.val.num, 21);
    // The older reference record also counts from 0, so this is A1 of the active sheet.
    capi::Record4 ref(capi::MakeSRef4(XLREF{0, 0, 0, 0}));
    LPXLOPER refArgs[] = {ref.ptr()};
    XLOPER name{};
    ASSERT_EQ(excel4v(xlSheetNm, &name, 1, refArgs), xlretSuccess);
    EXPECT_EQ(capi::Text(name), "[Book1]Sheet1");
    LPXLOPER freeArgs[] = {&name};
    // The text belongs to the spreadsheet and goes back through the same entry. No Answer holds
    // it, so nothing else would release it.
    EXPECT_EQ(excel4v(xlFree, nullptr, 1, freeArgs), xlretSuccess);
    FreeLibrary(library);
    return;
  }
  // For the other two roads the client finds the entry by itself, the program's export or the
  // library's Excel12v: 20 + 1 = 21 either way.
  EXPECT_EQ(Excel(xlfEvaluate, Args().str(L"=A1+1")).num(), 21);
  EXPECT_EQ(Excel(xlSheetNm, Args().sref(0, 0, 0, 0)).text(), L"[Book1]Sheet1");
}

// The test runs once for each road, each time with a fresh fixture.
INSTANTIATE_TEST_SUITE_P(All, EntryRoads,
                         ::testing::Values(capi::EntryRoad::host, capi::EntryRoad::excel12v, capi::EntryRoad::excel4v));

}  // namespace
