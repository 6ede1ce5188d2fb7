// Every member the add-in's wrappers call, in the exact calling form of its wrapper: DISPID,
// invoke flags and argument types (VT_INT indexes, VT_BSTR texts, VT_DISPATCH ranges, missing
// arguments), with the results the spreadsheet gives.
#include "om_support.h"

using namespace omtest;

namespace {

class MemberTable : public OmTest {};

TEST_F(MemberTable, ApplicationSwitchesReadAndWrite) {
  // ScreenUpdating 0x17E, EnableEvents 0x4BC with *long*; DisplayAlerts 0x157 with VT_BOOL.
  Put(App(), 0x17E, Var::Long(0));
  EXPECT_FALSE(app.screenUpdating);
  EXPECT_EQ(Get(App(), 0x17E).AsDouble(), 0);
  Put(App(), 0x17E, Var::Long(1));
  EXPECT_TRUE(app.screenUpdating);
  Put(App(), 0x4BC, Var::Long(0));
  EXPECT_FALSE(app.enableEvents);
  Put(App(), 0x4BC, Var::Long(1));
  Put(App(), 0x157, Var::Bool(false));
  EXPECT_FALSE(app.displayAlerts);
  EXPECT_EQ(Get(App(), 0x157).boolVal, VARIANT_FALSE);
  // Calculation 0x13C: -4135 manual, -4105 automatic.
  Put(App(), 0x13C, Var::Long(-4135));
  EXPECT_EQ(app.calculation(), sheet::CalculationMode::Manual);
  EXPECT_EQ(Get(App(), 0x13C).AsDouble(), -4135);
  Sheet1().SetFormula(0, 1, L"=A1*2");
  Sheet1().SetValue(0, 0, sheet::Value::Num(4));
  EXPECT_NE(Sheet1().GetValue(0, 1), sheet::Value::Num(8));  // manual: not yet
  Call(App(), 0x117);                                        // Calculate
  EXPECT_EQ(Sheet1().GetValue(0, 1), sheet::Value::Num(8));
  Put(App(), 0x13C, Var::Long(-4105));
  EXPECT_EQ(app.calculation(), sheet::CalculationMode::Automatic);
}

TEST_F(MemberTable, ApplicationReadOnlyMembers) {
  EXPECT_EQ(Get(App(), 0x188).AsText(), L"12.0");            // Version
  EXPECT_EQ(Get(App(), 0x17C).AsDouble(), 1);                // ReferenceStyle A1
  app.international.referenceStyle = sheet::RefStyle::R1C1;
  EXPECT_EQ(Get(App(), 0x17C).AsDouble(), -4150);
  EXPECT_EQ(Get(App(), 0x16A, {Var::Long(3)}).AsText(), L".");  // International(3), decimal
  EXPECT_EQ(Get(App(), 0x16A, {Var::Long(5)}).AsText(), L",");  // International(5), list
  app.international.decimalSeparator = L',';
  app.international.listSeparator = L';';
  EXPECT_EQ(Get(App(), 0x16A, {Var::Long(3)}).AsText(), L",");
  EXPECT_EQ(Get(App(), 0x16A, {Var::Long(5)}).AsText(), L";");
  CComPtr<IDispatch> wb = GetObj(App(), 0x134);  // ActiveWorkbook
  EXPECT_EQ(Get(wb, 0x6E).AsText(), L"Book1");
  CComPtr<IDispatch> ws = GetObj(App(), 0x133);  // ActiveSheet
  EXPECT_EQ(Get(ws, 0x6E).AsText(), L"Sheet1");
  CComPtr<IDispatch> cell = GetObj(App(), 0x131);  // ActiveCell
  EXPECT_EQ(Address(cell), L"$A$1");
  CComPtr<IDispatch> sel = GetObj(App(), 0x93);  // Selection
  EXPECT_EQ(Address(sel), L"$A$1");
  CComPtr<IDispatch> window = GetObj(App(), 0x2F7);  // ActiveWindow
  EXPECT_EQ(Get(window, 0x8B).AsText(), L"Book1");  // Caption
  Put(window, 0x285, Var::Bool(false));             // DisplayGridlines, plain VT_BOOL
  EXPECT_EQ(Get(window, 0x285).boolVal, VARIANT_FALSE);
  CComPtr<IDispatch> languages = GetObj(App(), 0x709);
  DISPID languageId = IdOf(languages, L"LanguageID");
  EXPECT_EQ(Get(languages, languageId, {Var::Int(2)}).AsDouble(), 1033);
}

TEST_F(MemberTable, StatusBarTakesTextAndFalse) {
  Put(App(), 0x182, Var::Text(L"Solving..."));
  EXPECT_EQ(app.statusBar, L"Solving...");
  Put(App(), 0x182, Var::Bool(false));
  EXPECT_EQ(app.statusBar, L"");
}

TEST_F(MemberTable, RecordMacroIsLogged) {
  Call(App(), 0x305, {Var::Text(L"SolverOk SetCell:=\"$A$1\"")});
  ASSERT_EQ(model.RecordedMacros().size(), 1u);
  EXPECT_EQ(model.RecordedMacros()[0], L"SolverOk SetCell:=\"$A$1\"");
}

TEST_F(MemberTable, ConvertFormulaBothWaysAndErrorValue) {
  // ConvertFormula(text, from, to, 1) with plain *long* arguments.
  Var a1 = Call(App(), 0x145, {Var::Text(L"=Sheet2!R1C1:R2C2"), Var::Long(-4150), Var::Long(1), Var::Long(1)});
  EXPECT_EQ(a1.AsText(), L"=Sheet2!$A$1:$B$2");
  Var abs = Call(App(), 0x145, {Var::Text(L"A1:B2"), Var::Long(1), Var::Long(1), Var::Long(1)});
  EXPECT_EQ(abs.AsText(), L"$A$1:$B$2");
  Var r1c1 = Call(App(), 0x145, {Var::Text(L"=$B$3"), Var::Long(1), Var::Long(-4150), Var::Long(1)});
  EXPECT_EQ(r1c1.AsText(), L"=R3C2");
  // A text that is no formula gives an error value, not a failure.
  Var bad = Call(App(), 0x145, {Var::Text(L"=\"abc"), Var::Long(-4150), Var::Long(1), Var::Long(1)});
  EXPECT_EQ(bad.vt, VT_ERROR);
}

TEST_F(MemberTable, RangeByTextCellsAndUnionOf30) {
  // Range(text) with A1, R1C1 and a leading "=".
  EXPECT_EQ(Address(Range(L"Sheet2!$A$1:$B$2"), true), L"[Book1]Sheet2!$A$1:$B$2");
  EXPECT_EQ(Address(Range(L"=Sheet1!B3")), L"$B$3");
  EXPECT_EQ(Address(Range(L"Sheet1!R2C3")), L"$C$2");
  // Range(cell, cell) with two *range* arguments.
  CComPtr<IDispatch> a = Range(L"Sheet1!A1");
  CComPtr<IDispatch> b = Range(L"Sheet1!C4");
  CComPtr<IDispatch> box = GetObj(App(), 0xC5, {Var::Object(a), Var::Object(b)});
  EXPECT_EQ(Address(box), L"$A$1:$C$4");
  // Union: two ranges and 28 missing arguments.
  std::vector<Var> args{Var::Object(a), Var::Object(b)};
  for (int i = 0; i < 28; ++i) args.push_back(Var::Missing());
  CComPtr<IDispatch> u = Obj(Call(App(), 0x30B, args));
  EXPECT_EQ(Address(u), L"$A$1,$C$4");
  CComPtr<IDispatch> areas = GetObj(u, 0x238);
  EXPECT_EQ(Get(areas, 0x76).AsDouble(), 2);
  CComPtr<IDispatch> second = GetObj(areas, 0xAA, {Var::Int(2)});
  EXPECT_EQ(Address(second), L"$C$4");
}

TEST_F(MemberTable, EvaluateRunsFormulasAndNames) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(3));
  EXPECT_EQ(Call(App(), 1, {Var::Text(L"=2*Sheet1!A1+1")}).AsDouble(), 7);
  book.DefineName(L"rate", L"=0.25");
  EXPECT_EQ(Call(App(), 1, {Var::Text(L"rate")}).AsDouble(), 0.25);
}

TEST_F(MemberTable, WorkbooksWorksheetsAndSheetMembers) {
  CComPtr<IDispatch> books = GetObj(App(), 0x23C);
  CComPtr<IDispatch> wb = GetObj(books, 0xAA, {Var::Text(L"Book1")});
  EXPECT_EQ(Get(wb, 0x491).boolVal, VARIANT_FALSE);  // MultiUserEditing
  CComPtr<IDispatch> sheets = GetObj(wb, 0x1EE);
  EXPECT_EQ(Get(sheets, 0x76).AsDouble(), 2);
  CComPtr<IDispatch> s2 = GetObj(sheets, 0xAA, {Var::Int(2)});
  EXPECT_EQ(Get(s2, 0x6E).AsText(), L"Sheet2");
  CComPtr<IDispatch> s1 = GetObj(sheets, 0xAA, {Var::Text(L"Sheet1")});
  EXPECT_EQ(Get(s1, 0x1E6).AsDouble(), 1);      // Index
  EXPECT_EQ(Get(s1, 0x6C).AsDouble(), -4167);   // Type
  EXPECT_EQ(Get(s1, 0x124).boolVal, VARIANT_FALSE);  // ProtectContents
  CComPtr<IDispatch> parent = GetObj(s1, 0x96);
  EXPECT_EQ(Get(parent, 0x6E).AsText(), L"Book1");
  // Name put with a plain BSTR.
  Put(s2, 0x6E, Var::Text(L"Data"));
  EXPECT_EQ(Sheet2().name(), L"Data");
  // Activate, then Add puts the new sheet before the active one.
  Call(s2, 0x130);
  EXPECT_EQ(app.activeSheet(), &Sheet2());
  CComPtr<IDispatch> added = Obj(Call(sheets, 0xB5, {Var::Missing(), Var::Missing(), Var::Missing(), Var::Missing()}));
  EXPECT_EQ(Get(added, 0x1E6).AsDouble(), 2);
  EXPECT_EQ(book.SheetCount(), 3u);
  // Rows and Columns, Range from cells on a sheet.
  CComPtr<IDispatch> rows = GetObj(s1, 0x102);
  EXPECT_NE(rows.p, nullptr);
  CComPtr<IDispatch> r = GetObj(s1, 0xC5, {Var::Text(L"B2:C3")});
  EXPECT_EQ(Address(r, true), L"[Book1]Sheet1!$B$2:$C$3");
}

TEST_F(MemberTable, TransitionExpEvalReadsWritesAndRecalculates) {
  // TransitionExpEval 0x191, by name as a late-bound client finds it; a put takes anything that
  // converts to a Boolean and recomputes the sheet's formulas.
  CComPtr<IDispatch> s1 = GetObj(GetObj(GetObj(App(), 0x134), 0x1EE), 0xAA, {Var::Int(1)});
  EXPECT_EQ(IdOf(s1, L"transitionexpeval"), 0x191);
  Sheet1().SetValue(0, 0, sheet::Value::Str(L"7"));
  Sheet1().SetFormula(0, 1, L"=2*A1+1");
  EXPECT_EQ(Get(s1, 0x191).boolVal, VARIANT_FALSE);
  EXPECT_EQ(Sheet1().GetValue(0, 1), sheet::Value::Num(15));
  Put(s1, 0x191, Var::Bool(true));
  EXPECT_TRUE(Sheet1().transitionEvaluation());
  EXPECT_FALSE(Sheet2().transitionEvaluation());
  EXPECT_EQ(Get(s1, 0x191).boolVal, VARIANT_TRUE);
  EXPECT_EQ(Sheet1().GetValue(0, 1), sheet::Value::Num(1));
  Put(s1, 0x191, Var::Long(0));
  EXPECT_EQ(Sheet1().GetValue(0, 1), sheet::Value::Num(15));
  EXPECT_EQ(Invoke(s1, 0x191, DISPATCH_PROPERTYPUT, {Var::Text(L"perhaps")}).hr, DISP_E_TYPEMISMATCH);
  EXPECT_FALSE(Sheet1().transitionEvaluation());
  // A chart sheet has no such setting.
  book.Activate(book.AddSheet(L"Chart1", sheet::SheetType::Chart));
  EXPECT_EQ(Invoke(GetObj(App(), 0x133), 0x191, DISPATCH_PROPERTYGET).hr, DISP_E_EXCEPTION);
}

TEST_F(MemberTable, ChartSheetAnswersTypeAndProtectContents) {
  sheet::Sheet& chart = book.AddSheet(L"Chart1", sheet::SheetType::Chart);
  book.Activate(chart);
  CComPtr<IDispatch> active = GetObj(App(), 0x133);
  EXPECT_EQ(Get(active, 0x6C).AsDouble(), -4109);
  EXPECT_EQ(Get(active, 0x124).boolVal, VARIANT_FALSE);
  model.SetSheetProtected(chart, true);
  EXPECT_EQ(Get(active, 0x124).boolVal, VARIANT_TRUE);
  // A chart sheet is not among the Worksheets.
  CComPtr<IDispatch> ws = GetObj(GetObj(App(), 0x134), 0x1EE);
  EXPECT_EQ(Get(ws, 0x76).AsDouble(), 2);
  // No selection on a chart sheet: Nothing.
  Var sel = Get(App(), 0x93);
  EXPECT_EQ(sel.vt, VT_DISPATCH);
  EXPECT_EQ(sel.pdispVal, nullptr);
}

TEST_F(MemberTable, RangeValuesFormulasAndCells) {
  CComPtr<IDispatch> r = Range(L"Sheet1!A1:B2");
  // Value2 put of a scalar fills every cell; get gives a 1-based 2-D array.
  Put(r, 0x56C, Var::Double(1.5));
  Var v = Get(r, 0x56C);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
  LONG lb = 0, ub = 0;
  SafeArrayGetLBound(v.parray, 1, &lb);
  SafeArrayGetUBound(v.parray, 2, &ub);
  EXPECT_EQ(lb, 1);
  EXPECT_EQ(ub, 2);
  // Item with two *int*, Formula put as text, HasFormula, GetFormula.
  CComPtr<IDispatch> b2 = GetObj(r, 0xAA, {Var::Int(2), Var::Int(2)});
  Put(b2, 0x105, Var::Text(L"=sum(A1:B1)"));
  EXPECT_EQ(Get(b2, 0x105).AsText(), L"=SUM(A1:B1)");
  EXPECT_EQ(Get(b2, 0x10B).boolVal, VARIANT_TRUE);
  EXPECT_EQ(Get(b2, 0x56C).AsDouble(), 3);
  EXPECT_EQ(Get(b2, 0x101).AsDouble(), 2);  // Row
  EXPECT_EQ(Get(b2, 0xF0).AsDouble(), 2);   // Column
  // Item(n) counts row by row.
  EXPECT_EQ(Address(GetObj(r, 0xAA, {Var::Int(3)})), L"$A$2");
  // Cells, then Item.
  CComPtr<IDispatch> cells = GetObj(r, 0xEE);
  EXPECT_EQ(Address(cells), L"$A$1:$B$2");
  // Formula over several cells moves relative references.
  CComPtr<IDispatch> col = Range(L"Sheet1!D1:D3");
  Put(col, 0x105, Var::Text(L"=A1+1"));
  EXPECT_EQ(Sheet1().GetFormula(2, 3), L"=A3+1");
  // FormulaArray.
  CComPtr<IDispatch> arr = Range(L"Sheet1!F1:F2");
  Put(arr, 0x24A, Var::Text(L"=TRANSPOSE({1,2})"));
  EXPECT_EQ(Sheet1().GetValue(1, 5), sheet::Value::Num(2));
  // Worksheet of a range is the sheet (a bare IDispatch).
  CComPtr<IDispatch> ws = GetObj(r, 0x15C);
  EXPECT_EQ(Get(ws, 0x6E).AsText(), L"Sheet1");
  // NumberFormat get/put.
  Put(b2, 0xC1, Var::Text(L"0.00"));
  EXPECT_EQ(Get(b2, 0xC1).AsText(), L"0.00");
  // Select the range on the active sheet.
  Call(r, 0xEB);
  EXPECT_EQ(Sheet1().selection().size(), 1u);
}

TEST_F(MemberTable, CommentsAddReadClear) {
  CComPtr<IDispatch> c3 = Range(L"Sheet1!C3");
  CComPtr<IDispatch> comment = Obj(Call(c3, 0x56D, {Var::Text(L"note")}));
  EXPECT_EQ(Call(comment, 0x8A).AsText(), L"note");
  CComPtr<IDispatch> again = GetObj(c3, 0x38E);
  EXPECT_EQ(Call(again, 0x8A).AsText(), L"note");
  Call(Range(L"Sheet1!A1:D4"), 0x56E);  // ClearComments
  EXPECT_EQ(Sheet1().Comment(2, 2), L"");
  Var none = Get(c3, 0x38E);
  EXPECT_EQ(none.pdispVal, nullptr);
}

TEST_F(MemberTable, ScenariosAdd) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(5));
  CComPtr<IDispatch> ws = GetObj(App(), 0x133);
  CComPtr<IDispatch> scenarios = Obj(Call(ws, 0x38C));
  CComPtr<IDispatch> sc = Obj(Call(scenarios, 0xB5, {Var::Text(L"Best"), Var::Object(Range(L"Sheet1!A1"))}));
  EXPECT_EQ(Get(sc, 0x6E).AsText(), L"Best");
  ASSERT_EQ(Sheet1().scenarios().size(), 1u);
  EXPECT_EQ(Sheet1().scenarios()[0].values[0], sheet::Value::Num(5));
}

TEST_F(MemberTable, FormattingMembersAreAcceptedAndRecorded) {
  CComPtr<IDispatch> r = Range(L"Sheet1!A1:B1");
  CComPtr<IDispatch> font = GetObj(r, 0x92);
  Put(font, 0x60, Var::Bool(true));   // Bold, plain VT_BOOL
  Put(font, 0x61, Var::Long(3));      // ColorIndex
  Put(r, 0xF2, Var::Double(12.5));    // ColumnWidth
  Put(r, 0x88, Var::Long(-4108));     // HorizontalAlignment
  Call(r, 0xED);                      // AutoFit
  Call(r, 0x2E);                      // Group
  std::vector<Var> fmt(7);
  for (Var& v : fmt) v = Var::Missing();
  fmt[0] = Var::Long(1);
  Call(r, 0x72, fmt);  // AutoFormat with 7 VARIANTs
  EXPECT_EQ(Get(GetObj(r, 0x104), 0x6E).AsText(), L"Normal");  // Style.Name
  CComPtr<IDispatch> ws = GetObj(App(), 0x133);
  Call(GetObj(ws, 0x66), 0x3C0, {Var::Long(1)});  // Outline.ShowLevels
  CComPtr<IDispatch> links = GetObj(ws, 0x571);
  Obj(Call(links, 0xB5, {Var::Object(r), Var::Text(L""), Var::Text(L"Sheet2!A1")}));
  Call(GetObj(App(), 0x134), 0x5BE, {Var::Text(L"http://example.org"), Var::Text(L""), Var::Bool(true)});
  EXPECT_GE(model.FormatLog().size(), 9u);
  EXPECT_EQ(model.FormatLog()[0], L"Font.Bold [Book1]Sheet1!$A$1:$B$1 True");
}

TEST_F(MemberTable, WorkbookOpenByNameAndClose) {
  CComPtr<IDispatch> books = GetObj(App(), 0x23C);
  DISPID open = IdOf(books, L"Open");
  EXPECT_EQ(open, 0x783);
  Outcome missing = Invoke(books, open, DISPATCH_METHOD, {Var::Text(L"C:\\nowhere\\none.xlsx")});
  EXPECT_EQ(missing.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(missing.scode, static_cast<SCODE>(0x800A03EC));
  CComPtr<IDispatch> added = Obj(Call(books, 0xB5));
  std::wstring name = Get(added, 0x6E).AsText();
  EXPECT_EQ(app.WorkbookCount(), 2u);
  Call(added, 0x115, {Var::Bool(false)});
  EXPECT_EQ(app.WorkbookCount(), 1u);
  // The closed workbook's object fails cleanly.
  EXPECT_EQ(Invoke(added, 0x6E, DISPATCH_PROPERTYGET).hr, DISP_E_EXCEPTION);
}

TEST_F(MemberTable, WorksheetFunctionByName) {
  CComPtr<IDispatch> wf = GetObj(App(), 0x5A0);
  DISPID sum = IdOf(wf, L"Sum");
  Sheet1().SetValue(0, 0, sheet::Value::Num(2));
  Sheet1().SetValue(1, 0, sheet::Value::Num(5));
  EXPECT_EQ(Call(wf, sum, {Var::Object(Range(L"Sheet1!A1:A2")), Var::Double(1)}).AsDouble(), 8);
  DISPID sqrt = IdOf(wf, L"SQRT");
  Outcome bad = Invoke(wf, sqrt, DISPATCH_METHOD, {Var::Double(-1)});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
}

}  // namespace
