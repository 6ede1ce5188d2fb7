// The wrappers call the published DISPIDs with the right flags and argument types; a table of
// members run against a recording dispatch.
#include <gtest/gtest.h>

#include <functional>

#include "hostbridge/excel_application.h"
#include "support/recording_dispatch.h"

namespace {

using namespace Excel;
using testsupport::Answer;
using testsupport::RecordedCall;
using testsupport::RecordingDispatch;
using testsupport::Var;

// A table drives one parameterised test: each row makes a single wrapper call on a recording
// object, and the test compares the recorded member number, invoke flags and argument types with
// the row. The same object usually serves as wrapper target, argument and answer, so one reference
// count reveals an unbalanced AddRef or Release on any of these paths. The separate tests after it
// cover what types alone cannot show: argument values, answers of the wrong kind, empty wrappers,
// and ranges made of several areas. The last of them attaches the global g_excelApp and must
// detach it again.
enum class Reply { object, text, number, nothing };

// One wrapper call and what it must look like on the wire. A row that leaves out reply gets an
// object as its answer, which suits members that return another wrapper as well as those whose
// result is ignored.
struct MemberCase {
  // Used in failure messages and, with dots replaced, as the name of the generated test, so two
  // rows must not share it.
  const char* member;
  // Receives the recording object and makes the one call under test. It must release whatever it
  // is handed: rows that get a raw VARIANT clear it, and the Range.GetWorksheet row releases the
  // plain pointer. Otherwise the reference count check at the end of the test fails.
  std::function<void(IDispatch*)> call;
  // The scripted answer is registered under this number alone, and the recorded calls are looked
  // up by it, so a wrapper using a different number leaves no call to find.
  DISPID id;
  WORD flags;
  // Types in the order of the member's parameters, first to last. Their number must match too, so
  // an optional argument that the wrapper sends explicitly needs an entry, VT_ERROR where it is
  // marked as omitted.
  std::vector<VARTYPE> argTypes;
  // The kind of answer must suit the wrapper, since a wrapper that expects an object or text
  // throws on an answer of the wrong type.
  Reply reply = Reply::object;
};

// The recorded flags are compared for equality, so a wrapper that combined two of these, such as
// property get with method, would fail its row.
constexpr WORD G = DISPATCH_PROPERTYGET, P = DISPATCH_PROPERTYPUT, M = DISPATCH_METHOD;

// The table is built on first use inside the function. The suite registration further down asks
// for its size while static objects are still being initialised, and a namespace-level table would
// depend on initialisation order there. The reference stays valid until the program ends.
const std::vector<MemberCase>& Cases() {
  // In the Application.Union row the type list starts with the two ranges and is then resized to
  // 30 entries, the 28 added ones being VT_ERROR, because the wrapper sends the omitted optional
  // ranges explicitly. Range.Find does the same for two arguments in the middle, so that the last
  // one keeps its position. The address rows expect VT_NULL for the arguments without a value.
  // Rows for members that accept several kinds of index, such as CommandBars.GetItem with a number
  // and CommandBarControls.GetItem with text, fix the type that reaches the object.
  static const std::vector<MemberCase> cases = {
      {"Application.ExecuteExcel4Macro", [](IDispatch* d) { VARIANT v = CExcelApplication(d, FALSE).ExecuteExcel4Macro(L"CALL()"); VariantClear(&v); }, 0x15E, M, {VT_BSTR}, Reply::number},
      {"Application.ConvertFormula", [](IDispatch* d) { VARIANT v = CExcelApplication(d, FALSE).ConvertFormula(L"R1C1", xlR1C1, xlA1); VariantClear(&v); }, 0x145, M, {VT_BSTR, VT_I4, VT_I4, VT_I4}, Reply::text},
      {"Application.GetActiveWorkbook", [](IDispatch* d) { CExcelApplication(d, FALSE).GetActiveWorkbook(); }, 0x134, G, {}},
      {"Application.GetActiveSheet", [](IDispatch* d) { CExcelApplication(d, FALSE).GetActiveSheet(); }, 0x133, G, {}},
      {"Application.GetWorkbooks", [](IDispatch* d) { CExcelApplication(d, FALSE).GetWorkbooks(); }, 0x23C, G, {}},
      {"Application.PutEnableEvents", [](IDispatch* d) { CExcelApplication(d, FALSE).PutEnableEvents(0); }, 0x4BC, P, {VT_I4}},
      {"Application.Calculate", [](IDispatch* d) { CExcelApplication(d, FALSE).Calculate(); }, 0x117, M, {}},
      {"Application.PutScreenUpdating", [](IDispatch* d) { CExcelApplication(d, FALSE).PutScreenUpdating(0); }, 0x17E, P, {VT_I4}},
      {"Application.GetActiveCell", [](IDispatch* d) { CExcelApplication(d, FALSE).GetActiveCell(); }, 0x131, G, {}},
      {"Application.GetReferenceStyle", [](IDispatch* d) { CExcelApplication(d, FALSE).GetReferenceStyle(); }, 0x17C, G, {}, Reply::number},
      {"Application.PutCalculation", [](IDispatch* d) { CExcelApplication(d, FALSE).PutCalculation(xlCalculationManual); }, 0x13C, P, {VT_I4}},
      {"Application.RecordMacro", [](IDispatch* d) { CExcelApplication(d, FALSE).RecordMacro(L"SolverOk"); }, 0x305, M, {VT_BSTR}},
      {"Application.GetInternational", [](IDispatch* d) { VARIANT v = CExcelApplication(d, FALSE).GetInternational(5); VariantClear(&v); }, 0x16A, G, {VT_I4}, Reply::text},
      {"Application.GetSelection", [](IDispatch* d) { CExcelApplication(d, FALSE).GetSelection(); }, 0x93, G, {}},
      {"Application.GetActiveWindow", [](IDispatch* d) { CExcelApplication(d, FALSE).GetActiveWindow(); }, 0x2F7, G, {}},
      {"Application.PutDisplayAlerts", [](IDispatch* d) { CExcelApplication(d, FALSE).PutDisplayAlerts(FALSE); }, 0x157, P, {VT_BOOL}},
      {"Application.GetAddIns", [](IDispatch* d) { CExcelApplication(d, FALSE).GetAddIns(); }, 0x225, G, {}},
      {"Application.GetCommandBars", [](IDispatch* d) { CExcelApplication(d, FALSE).GetCommandBars(); }, 0x59F, G, {}},
      {"Application.GetLanguageSettings", [](IDispatch* d) { CExcelApplication(d, FALSE).GetLanguageSettings(); }, 0x709, G, {}},
      {"Application.GetVersion", [](IDispatch* d) { CExcelApplication(d, FALSE).GetVersion(); }, 0x188, G, {}, Reply::text},
      {"Application.Union", [](IDispatch* d) { CExcelApplication(d, FALSE).Union(CExcelRange(d, FALSE), CExcelRange(d, FALSE)); }, 0x30B, M,
       [] { std::vector<VARTYPE> t{VT_DISPATCH, VT_DISPATCH}; t.resize(30, VT_ERROR); return t; }()},
      {"AddIn.PutInstalled", [](IDispatch* d) { CExcelAddIn(d, FALSE).PutInstalled(TRUE); }, 0x226, P, {VT_BOOL}},
      {"AddIns.GetItem", [](IDispatch* d) { CExcelAddIns(d, FALSE).GetItem(L"Ambrel"); }, 0xAA, G, {VT_BSTR}},
      {"CommandBar.GetControls", [](IDispatch* d) { CExcelCommandBar(d, FALSE).GetControls(); }, 0x60040003, G, {}},
      {"CommandBarControl.GetId", [](IDispatch* d) { CExcelCommandBarControl(d, FALSE).GetId(); }, 0x60040013, G, {}, Reply::number},
      {"CommandBarControl.Delete", [](IDispatch* d) { CExcelCommandBarControl(d, FALSE).Delete(); }, 0x60040007, M, {}},
      {"CommandBarControl.PutCaption", [](IDispatch* d) { CExcelCommandBarControl(d, FALSE).PutCaption(L"&Solver"); }, 0x60040003, P, {VT_BSTR}},
      {"CommandBarPopup.GetControls", [](IDispatch* d) { CExcelCommandBarPopup(CExcelCommandBarControl(d, FALSE)).GetControls(); }, 0x60050001, G, {}},
      {"CommandBars.GetItem", [](IDispatch* d) { CExcelCommandBars(d, FALSE).GetItem(1); }, 0, G, {VT_INT}},
      {"CommandBarControls.Add", [](IDispatch* d) { CExcelCommandBarControls(d, FALSE).Add(); }, 0x60030000, M, {}},
      {"CommandBarControls.GetItem", [](IDispatch* d) { CExcelCommandBarControls(d, FALSE).GetItem(L"Tools"); }, 0, G, {VT_BSTR}},
      {"Comment.GetText", [](IDispatch* d) { CExcelComment(d, FALSE).GetText(); }, 0x8A, M, {}, Reply::text},
      {"Font.PutBold", [](IDispatch* d) { CExcelFont(d, FALSE).PutBold(TRUE); }, 0x60, P, {VT_BOOL}},
      {"Font.PutColorIndex", [](IDispatch* d) { CExcelFont(d, FALSE).PutColorIndex(3); }, 0x61, P, {VT_I4}},
      {"Hyperlinks.Add", [](IDispatch* d) { CExcelHyperlinks(d, FALSE).Add(d, "http://x", ""); }, 0xB5, M, {VT_DISPATCH, VT_BSTR, VT_BSTR}},
      {"Name.Delete", [](IDispatch* d) { CExcelName(d, FALSE).Delete(); }, 0x75, M, {}},
      {"Name.PutName", [](IDispatch* d) { CExcelName(d, FALSE).PutName(L"solver_x"); }, 0x6E, P, {VT_BSTR}},
      {"Name.PutRefersToLocal", [](IDispatch* d) { CExcelName(d, FALSE).PutRefersToLocal(L"=1"); }, 0x3AB, P, {VT_BSTR}},
      {"Name.GetRefersTo", [](IDispatch* d) { CExcelName(d, FALSE).GetRefersTo(); }, 0x3AA, G, {}, Reply::text},
      {"Name.GetValue", [](IDispatch* d) { CExcelName(d, FALSE).GetValue(); }, 6, G, {}, Reply::text},
      {"Names.AddText", [](IDispatch* d) { CExcelNameCollection(d, FALSE).AddText(L"n", L"", FALSE); }, 0xB5, M, {VT_BSTR, VT_BSTR, VT_BOOL}},
      {"Names.AddLong", [](IDispatch* d) { CExcelNameCollection(d, FALSE).AddLong(L"n", 3, FALSE); }, 0xB5, M, {VT_BSTR, VT_INT, VT_BOOL}},
      {"Names.AddDouble", [](IDispatch* d) { CExcelNameCollection(d, FALSE).AddDouble(L"n", 0.5, FALSE); }, 0xB5, M, {VT_BSTR, VT_R8, VT_BOOL}},
      {"Names.AddRange", [](IDispatch* d) { CExcelNameCollection(d, FALSE).AddRange(L"n", CExcelRange(d, FALSE), FALSE); }, 0xB5, M, {VT_BSTR, VT_DISPATCH, VT_BOOL}},
      {"Names.GetItem", [](IDispatch* d) { CExcelNameCollection(d, FALSE).GetItem(L"n"); }, 0xAA, M, {VT_BSTR}},
      {"Outline.ShowLevels", [](IDispatch* d) { VARIANT l; VariantInit(&l); l.vt = VT_I4; l.lVal = 1; VARIANT v = CExcelOutline(d, FALSE).ShowLevels(l); VariantClear(&v); }, 0x3C0, M, {VT_I4}},
      {"Range.GetItem", [](IDispatch* d) { CExcelRange(d, FALSE).GetItem(2); }, 0xAA, G, {VT_INT}},
      {"Range.GetItemRC", [](IDispatch* d) { CExcelRange(d, FALSE).GetItemRC(2, 3); }, 0xAA, G, {VT_INT, VT_INT}},
      {"Range.PutFormulaA", [](IDispatch* d) { CExcelRange(d, FALSE).PutFormulaA("=1+1"); }, 0x105, P, {VT_BSTR}},
      {"Range.GetFormula", [](IDispatch* d) { CExcelRange(d, FALSE).GetFormula(); }, 0x105, G, {}, Reply::text},
      {"Range.GetRow", [](IDispatch* d) { CExcelRange(d, FALSE).GetRow(); }, 0x101, G, {}, Reply::number},
      {"Range.GetColumn", [](IDispatch* d) { CExcelRange(d, FALSE).GetColumn(); }, 0xF0, G, {}, Reply::number},
      {"Range.GetAreas", [](IDispatch* d) { CExcelRange(d, FALSE).GetAreas(); }, 0x238, G, {}},
      {"Range.PutColumnWidth", [](IDispatch* d) { CExcelRange(d, FALSE).PutColumnWidth(12.5); }, 0xF2, P, {VT_R8}},
      {"Range.GetFont", [](IDispatch* d) { CExcelRange(d, FALSE).GetFont(); }, 0x92, G, {}},
      {"Range.GetValue2", [](IDispatch* d) { VARIANT v = CExcelRange(d, FALSE).GetValue2(); VariantClear(&v); }, 0x56C, G, {}, Reply::number},
      {"Range.Insert", [](IDispatch* d) { VARIANT v = CExcelRange(d, FALSE).Insert(-4121); VariantClear(&v); }, 0xFC, M, {VT_I4}, Reply::number},
      {"Range.GetWorksheet", [](IDispatch* d) { CExcelRange(d, FALSE).GetWorksheet()->Release(); }, 0x15C, G, {}},
      {"Range.ClearComments", [](IDispatch* d) { CExcelRange(d, FALSE).ClearComments(); }, 0x56E, M, {}},
      {"Range.AddComment", [](IDispatch* d) { CExcelRange(d, FALSE).AddComment(L"note"); }, 0x56D, M, {VT_BSTR}},
      {"Range.GetComment", [](IDispatch* d) { CExcelRange(d, FALSE).GetComment(); }, 0x38E, G, {}, Reply::nothing},
      {"Range.Find", [](IDispatch* d) { CExcelRange(d, FALSE).Find(L"Zym*", CExcelRange(d, FALSE), xlFormulas, xlPart); }, 0x18E, M,
       {VT_BSTR, VT_DISPATCH, VT_I4, VT_I4, VT_ERROR, VT_ERROR, VT_BOOL}, Reply::nothing},
      {"Range.FindNext", [](IDispatch* d) { CExcelRange(d, FALSE).FindNext(CExcelRange(d, FALSE)); }, 0x18F, M, {VT_DISPATCH}},
      {"Range.GetHasFormula", [](IDispatch* d) { CExcelRange(d, FALSE).GetHasFormula(); }, 0x10B, G, {}, Reply::number},
      {"Range.GetAddressR1C1", [](IDispatch* d) { CExcelRange(d, FALSE).GetAddressR1C1(); }, 0xEC, G, {VT_NULL, VT_NULL, VT_I4, VT_BOOL, VT_NULL}, Reply::text},
      {"Range.GetAddressLocalR1C1", [](IDispatch* d) { CExcelRange(d, FALSE).GetAddressLocalR1C1(); }, 0x1B5, G, {VT_NULL, VT_NULL, VT_I4, VT_BOOL, VT_NULL}, Reply::text},
      {"Range.GetExternalAddressLocalR1C1", [](IDispatch* d) { CExcelRange(d, FALSE).GetExternalAddressLocalR1C1(); }, 0x1B5, G, {VT_NULL, VT_NULL, VT_I4, VT_BOOL, VT_NULL}, Reply::text},
      {"Scenarios.Add", [](IDispatch* d) { CExcelScenarios(d, FALSE).Add(L"s", CExcelRange(d, FALSE)); }, 0xB5, M, {VT_BSTR, VT_DISPATCH}},
      {"Style.GetName", [](IDispatch* d) { CExcelStyle(d, FALSE).GetName(); }, 0x6E, G, {}, Reply::text},
      {"Window.PutDisplayGridlines", [](IDispatch* d) { CExcelWindow(d, FALSE).PutDisplayGridlines(FALSE); }, 0x285, P, {VT_BOOL}},
      {"Window.GetCaption", [](IDispatch* d) { CExcelWindow(d, FALSE).GetCaption(); }, 0x8B, G, {}, Reply::text},
      {"Workbook.Close", [](IDispatch* d) { CExcelWorkbook(d, FALSE).Close(FALSE); }, 0x115, M, {VT_BOOL}},
      {"Workbook.GetWorksheets", [](IDispatch* d) { CExcelWorkbook(d, FALSE).GetWorksheets(); }, 0x1EE, G, {}},
      {"Workbook.GetNames", [](IDispatch* d) { CExcelWorkbook(d, FALSE).GetNames(); }, 0x1BA, G, {}},
      {"Workbook.FollowHyperlink", [](IDispatch* d) { CExcelWorkbook(d, FALSE).FollowHyperlink(L"x.htm", TRUE); }, 0x5BE, M, {VT_BSTR, VT_BSTR, VT_BOOL}},
      {"Workbook.GetMultiUserEditing", [](IDispatch* d) { CExcelWorkbook(d, FALSE).GetMultiUserEditing(); }, 0x491, G, {}, Reply::number},
      {"Workbooks.GetItem", [](IDispatch* d) { CExcelWorkbookCollection(d, FALSE).GetItem(L"Book1"); }, 0xAA, G, {VT_BSTR}},
      {"Worksheet.PutName", [](IDispatch* d) { CExcelWorksheet(d, FALSE).PutName(L"Model"); }, 0x6E, P, {VT_BSTR}},
      {"Worksheet.GetRange", [](IDispatch* d) { CExcelWorksheet(d, FALSE).GetRange(L"A1"); }, 0xC5, G, {VT_BSTR}},
      {"Worksheet.GetRangeFromCells", [](IDispatch* d) { CExcelWorksheet(d, FALSE).GetRangeFromCells(CExcelRange(d, FALSE), CExcelRange(d, FALSE)); }, 0xC5, G, {VT_DISPATCH, VT_DISPATCH}},
      {"Worksheet.GetIndex", [](IDispatch* d) { CExcelWorksheet(d, FALSE).GetIndex(); }, 0x1E6, G, {}, Reply::number},
      {"Worksheet.GetType", [](IDispatch* d) { CExcelWorksheet(d, FALSE).GetType(); }, 0x6C, G, {}, Reply::number},
      {"Worksheet.Activate", [](IDispatch* d) { CExcelWorksheet(d, FALSE).Activate(); }, 0x130, M, {}},
      {"Worksheet.GetOutline", [](IDispatch* d) { CExcelWorksheet(d, FALSE).GetOutline(); }, 0x66, G, {}},
      {"Worksheet.GetHyperlinks", [](IDispatch* d) { CExcelWorksheet(d, FALSE).GetHyperlinks(); }, 0x571, G, {}},
      {"Worksheet.GetScenarios", [](IDispatch* d) { CExcelWorksheet(d, FALSE).GetScenarios(); }, 0x38C, M, {}},
      {"Worksheet.GetProtectContents", [](IDispatch* d) { CExcelWorksheet(d, FALSE).GetProtectContents(); }, 0x124, G, {}, Reply::number},
      {"Worksheets.GetCount", [](IDispatch* d) { CExcelWorksheetCollection(d, FALSE).GetCount(); }, 0x76, G, {}, Reply::number},
      {"Worksheets.GetItemByIndex", [](IDispatch* d) { CExcelWorksheetCollection(d, FALSE).GetItemByIndex(1); }, 0xAA, G, {VT_INT}},
      {"Worksheets.Add", [](IDispatch* d) { CExcelWorksheetCollection(d, FALSE).Add(); }, 0xB5, M, {}},
  };
  return cases;
}

// The parameter is an index into Cases(), so the row is looked up when the test runs.
class WrapperMembers : public ::testing::TestWithParam<size_t> {};

// Runs one row from start to end: script the answer, note the reference count, make the call, then
// compare what was recorded. Values of arguments are not compared here, just their number and
// types.
TEST_P(WrapperMembers, CallTheirDispidWithFlagsAndArgumentTypes) {
  const MemberCase& c = Cases()[GetParam()];
  auto obj = RecordingDispatch::Create(L"object");
  // The raw pointer lets the handler answer with the object itself without holding an additional
  // reference to it.
  IDispatch* self = obj;
  // Captures by reference, which is sound because the row lives in the static table and the
  // recorded call is made within this test.
  obj->On(c.id, [&](const RecordedCall&) {
    switch (c.reply) {
      case Reply::object: return Answer::Value(Var::Object(self));
      case Reply::text: return Answer::Value(Var::Text(L"$A$1"));
      case Reply::number: return Answer::Value(Var::Long(1));
      // Reply::nothing ends up here and is answered with an empty value, as the Range.Find and
      // Range.GetComment rows require.
      default: return Answer::Value(Var());
    }
  });
  // Taken after the handler is registered, so that whatever the set-up holds is already part of
  // the baseline.
  const LONG refsBefore = obj->RefCount();
  ASSERT_NO_THROW(c.call(obj)) << c.member;
  // Exactly one call is required, which also rules out a wrapper that asks twice. The assertion is
  // fatal because the next line reads element 0.
  ASSERT_EQ(obj->CallsOf(c.id).size(), 1u) << c.member;
  const RecordedCall call = obj->CallsOf(c.id)[0];
  EXPECT_EQ(call.flags, c.flags) << c.member;
  // Fatal as well, since the loop below indexes the recorded arguments by the length of the
  // expected list.
  ASSERT_EQ(call.args.size(), c.argTypes.size()) << c.member;
  for (size_t i = 0; i < c.argTypes.size(); ++i) EXPECT_EQ(call.args[i].v.vt, c.argTypes[i]) << c.member << " arg " << i;
  // Rows such as Range.FindNext pass the object as an argument, and the record may still refer to
  // it. The record is therefore emptied before the counts are compared.
  obj->ClearCalls();
  EXPECT_EQ(obj->RefCount(), refsBefore) << c.member << " leaks or over-releases a reference";
}

// The range runs to Cases().size(), so a row added to the table becomes a test without a change
// here.
INSTANTIATE_TEST_SUITE_P(Table, WrapperMembers, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) {
                           std::string name = Cases()[info.param].member;
                           // Test names may contain only letters, digits and underscores, so
                           // Range.Find becomes Range_Find.
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

// Checks the values that the table leaves open, using the same two members with text that is null
// and a search that finds nothing.
TEST(Wrappers, EmptyTextIsSentAsOneBlankAndFindPassesMatchCaseFalse) {
  auto obj = RecordingDispatch::Create();
  IDispatch* self = obj;
  obj->On(0xB5, [&](const RecordedCall&) { return Answer::Value(Var::Object(self)); });
  obj->On(0x18E, [](const RecordedCall&) { return Answer::Value(Var()); });
  // A null text is passed on purpose. The object must receive a BSTR holding one blank, neither a
  // null string nor a missing argument.
  CExcelNameCollection(obj, FALSE).AddText(L"solver_x", nullptr, FALSE);
  EXPECT_EQ(obj->CallsOf(0xB5)[0].args[1].AsText(), L" ");
  EXPECT_EQ(obj->CallsOf(0xB5)[0].args[2].v.boolVal, VARIANT_FALSE);
  // The scripted answer for this member is an empty value, which the wrapper has to turn into an
  // empty range.
  CExcelRange found = CExcelRange(obj, FALSE).Find(L"WB*", CExcelRange(obj, FALSE), xlFormulas, xlPart);
  EXPECT_EQ(found.GetIDispatch(), nullptr) << "nothing found is an empty wrapper, not an error";
  const RecordedCall find = obj->CallsOf(0x18E)[0];
  EXPECT_EQ(find.args[2].v.lVal, xlFormulas);
  EXPECT_EQ(find.args[3].v.lVal, xlPart);
  // Index 6 is the seventh parameter. The two before it are sent as omitted, so a wrapper that
  // dropped them would put this value in the wrong place.
  EXPECT_EQ(find.args[6].v.boolVal, VARIANT_FALSE);
}

// Each member is given an answer of a kind it cannot use, and the code carried by the exception is
// compared. The calls themselves succeed, so the wrappers must examine the type of the result as
// well as the outcome of the call.
TEST(Wrappers, BadAnswersBecomeComExceptions) {
  auto obj = RecordingDispatch::Create();
  obj->Property(0x133, Var());                       // ActiveSheet: Nothing
  obj->Property(0x93, Var());                        // Selection: Nothing
  obj->Property(0x188, Var::Error(0x800A07E7));      // Version: an error value
  obj->Property(0x23C, Var::Long(4));                // Workbooks: not an object
  CExcelApplication app(obj, FALSE);
  // Runs a call and returns the code of the CComException it throws, or S_OK if it throws nothing;
  // another kind of exception would pass through and fail the test. Both return statements need
  // the same type, HRESULT, for the lambda's return type to be deduced.
  auto codeOf = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const CComException& e) {
      return e.code;
    }
    return S_OK;
  };
  // The same empty answer leads to different codes: E_POINTER for the active sheet and
  // E_NOINTERFACE for the selection. Callers that tell the two apart depend on this.
  EXPECT_EQ(codeOf([&] { app.GetActiveSheet(); }), E_POINTER);
  EXPECT_EQ(codeOf([&] { app.GetSelection(); }), E_NOINTERFACE);
  // An error value is refused rather than turned into text, and in the next check a number is
  // refused where an object is expected.
  EXPECT_EQ(codeOf([&] { app.GetVersion(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(codeOf([&] { app.GetWorkbooks(); }), DISP_E_TYPEMISMATCH);
}

// A wrapper without an object answers with the neutral value of the return type: 0, another empty
// wrapper or empty text. Chained calls therefore pass through quietly, and a caller that must
// notice the absence has to look at GetIDispatch.
TEST(Wrappers, EmptyWrappersCallNothingAndThrowNothing) {
  CExcelApplication empty;
  EXPECT_NO_THROW(empty.PutScreenUpdating(0));
  EXPECT_EQ(empty.GetCalculation(), 0);
  EXPECT_EQ(empty.GetActiveSheet().GetIDispatch(), nullptr);
  EXPECT_TRUE(empty.GetVersion().IsEmpty());
}

// Builds a range of two areas by hand, joins their addresses, then shows that a range marked as a
// single area, and its copy, give their own address without asking for areas.
TEST(Wrappers, CopiedRangeKeepsItsSingleAreaFlagAndAreasAreJoined) {
  auto range = RecordingDispatch::Create(L"range");
  auto areas = RecordingDispatch::Create(L"areas");
  auto area1 = RecordingDispatch::Create(L"a1");
  auto area2 = RecordingDispatch::Create(L"a2");
  auto app = RecordingDispatch::Create(L"app");
  // Only this object knows the list separator, so the joined text shows that it was requested
  // through g_excelApp and not through the range.
  app->On(0x16A, [](const RecordedCall&) { return Answer::Value(Var::Text(L";")); });
  range->Property(0x238, Var::Object(areas));
  areas->Property(0x76, Var::Long(2));
  areas->On(0xAA, [&](const RecordedCall& c) {
    // Areas are numbered from 1, and an index other than 1 gives the second. The explicit
    // operator-> yields plain pointers, so both branches of the conditional have the same type.
    return Answer::Value(Var::Object(c.args[0].v.intVal == 1 ? area1.operator->() : area2.operator->()));
  });
  area1->Property(0xEC, Var::Text(L"[Book1]Sheet1!$A$1"));
  area2->Property(0xEC, Var::Text(L"[Book1]Sheet1!$C$3:$D$4"));
  // Must come before the address is read, because joining the areas asks the global application
  // for the separator.
  g_excelApp.AttachDispatch(app, FALSE);
  CExcelRange r(range, FALSE);
  // Each area contributes its complete external address, book and sheet included, so the prefix is
  // repeated after the separator.
  EXPECT_EQ(r.GetExternalAddress(), CString(L"[Book1]Sheet1!$A$1;[Book1]Sheet1!$C$3:$D$4"));
  const RecordedCall call = area1->CallsOf(0xEC)[0];
  // Argument 2 is the reference style and argument 3 the external flag, the same positions as in
  // the address rows of the table.
  EXPECT_EQ(call.args[2].v.lVal, xlA1);
  EXPECT_EQ(call.args[3].v.boolVal, VARIANT_TRUE);
  CExcelRange single(area1, FALSE);
  // area1 is scripted with neither an areas collection nor a count, so its address can be had only
  // if the flag makes the wrapper skip that question.
  single.SetSingleArea(true);
  CExcelRange copy(single);
  EXPECT_TRUE(copy.IsSingleArea());
  // The copy behaves as the original does, so the flag is carried over along with the pointer.
  EXPECT_EQ(copy.GetExternalAddress(), CString(L"[Book1]Sheet1!$A$1"));
  // g_excelApp outlives the local objects, so it is detached before they are destroyed. The checks
  // above are non-fatal, and a failed one does not skip this line.
  g_excelApp.AttachDispatch(nullptr, FALSE);
}

}  // namespace
