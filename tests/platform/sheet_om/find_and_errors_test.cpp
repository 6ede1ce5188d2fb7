// Find over formulas with the remembered settings, and the dispatch conventions and failures:
// coercion of arguments, defaults, properties as methods, unknown members, type mismatches with the
// argument's index, and the spreadsheet's exceptions.
#include "om_support.h"

using namespace omtest;

namespace {

class FindAndErrors : public OmTest {};

TEST_F(FindAndErrors, FindOverFormulasWithWhatAndAfterOnly) {
  Sheet1().SetFormula(1, 1, L"=ZYM(1)");   // B2 (an unknown function still keeps its text)
  Sheet1().SetFormula(3, 0, L"=ZYM(2)");   // A4
  Sheet1().SetValue(5, 5, sheet::Value::Str(L"Zymurgy"));  // F6: a constant, not a formula
  CComPtr<IDispatch> cells = GetObj(GetObj(App(), 0x133), 0xEE);
  CComPtr<IDispatch> first = GetObj(cells, 0xAA, {Var::Int(1), Var::Int(1)});
  // The remembered settings: formulas, whole cell "=Zym*" patterns.
  CComPtr<IDispatch> hit = Obj(Call(cells, 0x18E, {Var::Text(L"=Zym*"), Var::Object(first)}));
  ASSERT_NE(hit.p, nullptr);
  EXPECT_EQ(Address(hit), L"$B$2");
  CComPtr<IDispatch> next = Obj(Call(cells, 0x18F, {Var::Object(hit)}));
  EXPECT_EQ(Address(next), L"$A$4");
  CComPtr<IDispatch> wrap = Obj(Call(cells, 0x18F, {Var::Object(next)}));
  EXPECT_EQ(Address(wrap), L"$B$2");
  // Nothing found: Nothing.
  Var none = Call(cells, 0x18E, {Var::Text(L"=Nothing*"), Var::Object(first)});
  EXPECT_EQ(none.vt, VT_DISPATCH);
  EXPECT_EQ(none.pdispVal, nullptr);
}

TEST_F(FindAndErrors, UnknownMembersAndNames) {
  EXPECT_EQ(Invoke(App(), 0x7777, DISPATCH_METHOD).hr, DISP_E_MEMBERNOTFOUND);
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  DISPID id = 0;
  EXPECT_EQ(App()->GetIDsOfNames(IID_NULL, names, 1, 0x0400, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // Names compare without case.
  EXPECT_EQ(IdOf(App(), L"screenupdating"), 0x17E);
  // Version is read-only: a put is not a member.
  EXPECT_EQ(Invoke(App(), 0x188, DISPATCH_PROPERTYPUT, {Var::Text(L"9")}).hr, DISP_E_MEMBERNOTFOUND);
}

TEST_F(FindAndErrors, PropertyAsMethodAndMethodAsProperty) {
  EXPECT_EQ(Invoke(App(), 0x188, DISPATCH_METHOD).value.AsText(), L"12.0");
  EXPECT_EQ(Invoke(App(), 0x188, DISPATCH_METHOD | DISPATCH_PROPERTYGET).value.AsText(), L"12.0");
  EXPECT_EQ(Invoke(App(), 0x117, DISPATCH_PROPERTYGET).hr, S_OK);  // Calculate as a get
}

TEST_F(FindAndErrors, ArgumentsAreCoercedBeforeRefused) {
  CComPtr<IDispatch> r = Range(L"Sheet1!A1:C3");
  // Text numbers and by-reference values.
  EXPECT_EQ(Address(GetObj(r, 0xAA, {Var::Text(L"2"), Var::Int(3)})), L"$C$2");
  LONG row = 3;
  Var byRef;
  byRef.vt = VT_I4 | VT_BYREF;
  byRef.plVal = &row;
  Var col = Var::Long(1);
  EXPECT_EQ(Address(GetObj(r, 0xAA, {byRef, col})), L"$A$3");
  byRef.vt = VT_EMPTY;  // not ours to clear
  // A null BSTR is the empty text.
  Var nullText;
  nullText.vt = VT_BSTR;
  nullText.bstrVal = nullptr;
  Put(App(), 0x182, nullText);
  EXPECT_EQ(app.statusBar, L"");
  // VT_NULL and missing both take the default: Address(Null, Null, 1, Missing, Null).
  EXPECT_EQ(Get(r, 0xEC, {Var::Null(), Var::Null(), Var::Long(1), Var::Missing(), Var::Null()}).AsText(), L"$A$1:$C$3");
  EXPECT_EQ(Get(r, 0xEC, {Var::Bool(false), Var::Bool(false)}).AsText(), L"A1:C3");
  EXPECT_EQ(Get(r, 0xEC, {Var::Null(), Var::Null(), Var::Long(-4150)}).AsText(), L"R1C1:R3C3");
}

TEST_F(FindAndErrors, TypeMismatchGivesTheArgumentIndex) {
  CComPtr<IDispatch> r = Range(L"Sheet1!A1:C3");
  Outcome o = Invoke(r, 0xAA, DISPATCH_PROPERTYGET, {Var::Int(1), Var::Text(L"abc")});
  EXPECT_EQ(o.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(o.argErr, 0u);  // the second parameter is rgvarg[0]
  Outcome first = Invoke(r, 0xAA, DISPATCH_PROPERTYGET, {Var::Text(L"abc"), Var::Int(1)});
  EXPECT_EQ(first.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(first.argErr, 1u);
  // A non-range object where a range is expected.
  CComPtr<IDispatch> books = GetObj(App(), 0x23C);
  std::vector<Var> args{Var::Object(r), Var::Object(books)};
  Outcome u = Invoke(App(), 0x30B, DISPATCH_METHOD, args);
  EXPECT_EQ(u.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(u.argErr, 0u);
  // A missing required argument.
  EXPECT_EQ(Invoke(App(), 0x15E, DISPATCH_METHOD).hr, DISP_E_PARAMNOTOPTIONAL);
}

TEST_F(FindAndErrors, SpreadsheetFailuresAreExceptions) {
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    std::vector<Var> args;
  };
  std::vector<Case> cases;
  cases.push_back({"Range of no reference", 0xC5, DISPATCH_PROPERTYGET, {Var::Text(L"not a ref")}});
  cases.push_back({"bad calculation mode", 0x13C, DISPATCH_PROPERTYPUT, {Var::Long(77)}});
  cases.push_back({"unknown macro", 0x103, DISPATCH_METHOD, {Var::Text(L"Book1!Nope")}});
  cases.push_back({"union of one range", 0x30B, DISPATCH_METHOD, {Var::Object(Range(L"Sheet1!A1"))}});
  for (Case& c : cases) {
    Outcome o = Invoke(App(), c.id, c.flags, c.args);
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << c.what;
    EXPECT_EQ(o.scode, static_cast<SCODE>(0x800A03EC)) << c.what;
    EXPECT_EQ(o.wCode, 0) << c.what;
    EXPECT_FALSE(o.description.empty()) << c.what;
  }
  // A range on a deleted sheet fails cleanly.
  CComPtr<IDispatch> onSheet2 = Range(L"Sheet2!A1");
  book.DeleteSheet(Sheet2());
  EXPECT_EQ(Invoke(onSheet2, 0x56C, DISPATCH_PROPERTYGET).hr, DISP_E_EXCEPTION);
}

TEST_F(FindAndErrors, SelectionIsNothingWithoutWorksheet) {
  // Intersect of disjoint ranges is Nothing.
  Var none = Call(App(), 0x2FE, {Var::Object(Range(L"Sheet1!A1")), Var::Object(Range(L"Sheet1!B2"))});
  EXPECT_EQ(none.pdispVal, nullptr);
  Var both = Call(App(), 0x2FE, {Var::Object(Range(L"Sheet1!A1:C3")), Var::Object(Range(L"Sheet1!B2:D4"))});
  EXPECT_EQ(Address(Obj(both)), L"$B$2:$C$3");
}

}  // namespace
