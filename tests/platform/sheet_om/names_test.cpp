// Names at workbook and sheet level: added hidden, read back through RefersTo and RefersToLocal
// (with "," decimals), looked up with Item, renamed, redefined, deleted.
#include "om_support.h"

using namespace omtest;

namespace {

class Names : public OmTest {
 protected:
  CComPtr<IDispatch> SheetNames() { return GetObj(GetObj(App(), 0x133), 0x1BA); }
  CComPtr<IDispatch> BookNames() { return GetObj(GetObj(App(), 0x134), 0x1BA); }
};

TEST_F(Names, AddTextHiddenAndReadBackLocal) {
  CComPtr<IDispatch> names = SheetNames();
  // AddDouble: *text* name, VT_R8 refers-to, *BOOL* visible false.
  CComPtr<IDispatch> n = Obj(Call(names, 0xB5, {Var::Text(L"solver_tol"), Var::Double(0.05), Var::Bool(false)}));
  sheet::DefinedName* def = book.FindName(L"solver_tol", &Sheet1());
  ASSERT_NE(def, nullptr);
  EXPECT_TRUE(def->hidden());
  EXPECT_EQ(Get(n, 0x3AA).AsText(), L"=0.05");
  app.international.decimalSeparator = L',';
  app.international.listSeparator = L';';
  EXPECT_EQ(Get(n, 0x3AB).AsText(), L"=0,05");
  // RefersToLocal put with "," decimals.
  Put(n, 0x3AB, Var::Text(L"=0,5"));
  EXPECT_EQ(Get(n, 0x3AA).AsText(), L"=0.5");
  EXPECT_EQ(Get(n, 0x3AB).AsText(), L"=0,5");
}

TEST_F(Names, AddKindsOfDefinitions) {
  CComPtr<IDispatch> names = SheetNames();
  struct Case {
    const wchar_t* name;
    Var refersTo;
    const wchar_t* expected;
  };
  std::vector<Case> cases;
  cases.push_back({L"solver_num", Var::Int(3), L"=3"});               // AddLong: VT_INT
  cases.push_back({L"solver_txt", Var::Text(L" "), L"=\" \""});       // AddText with an empty text sent as " "
  cases.push_back({L"solver_frm", Var::Text(L"=Sheet1!$A$1+1"), L"=Sheet1!$A$1+1"});
  cases.push_back({L"solver_adj", Var::Object(Range(L"Sheet1!B2:B4")), L"=Sheet1!$B$2:$B$4"});  // AddRange
  for (Case& c : cases) {
    CComPtr<IDispatch> n = Obj(Call(names, 0xB5, {Var::Text(c.name), c.refersTo, Var::Bool(false)}));
    EXPECT_EQ(Get(n, 0x3AA).AsText(), c.expected) << std::wstring(c.name).size();
    EXPECT_EQ(Get(n, 6).AsText(), c.expected);  // Value
  }
  // Adding again replaces the definition.
  Call(names, 0xB5, {Var::Text(L"solver_num"), Var::Int(4), Var::Bool(false)});
  EXPECT_EQ(Get(Obj(Call(names, 0xAA, {Var::Text(L"solver_num")})), 0x3AA).AsText(), L"=4");
}

TEST_F(Names, SheetAndWorkbookLevelsAreSeparate) {
  Call(SheetNames(), 0xB5, {Var::Text(L"solver_opt"), Var::Text(L"=Sheet1!$A$1"), Var::Bool(false)});
  Call(BookNames(), 0xB5, {Var::Text(L"solver_dns"), Var::Int(0), Var::Bool(false)});
  EXPECT_NE(book.FindName(L"solver_opt", &Sheet1()), nullptr);
  EXPECT_NE(book.FindName(L"solver_dns", nullptr), nullptr);
  // The sheet's Names do not see the workbook-level name.
  Outcome missing = Invoke(SheetNames(), 0xAA, DISPATCH_METHOD, {Var::Text(L"solver_dns")});
  EXPECT_EQ(missing.hr, DISP_E_EXCEPTION);
  // The workbook's Names list both, the sheet-level one as Sheet1!name.
  CComPtr<IDispatch> viaBook = Obj(Call(BookNames(), 0xAA, {Var::Text(L"Sheet1!solver_opt")}));
  EXPECT_EQ(Get(viaBook, 0x6E).AsText(), L"Sheet1!solver_opt");
  EXPECT_EQ(Get(BookNames(), 0x76).AsDouble(), 2);
  EXPECT_EQ(Get(SheetNames(), 0x76).AsDouble(), 1);
}

TEST_F(Names, RenameDeleteAndVisible) {
  CComPtr<IDispatch> n = Obj(Call(SheetNames(), 0xB5, {Var::Text(L"solver_lhs1"), Var::Text(L"=Sheet1!$A$1"), Var::Bool(false)}));
  Put(n, 0x6E, Var::Text(L"solver_lhs2"));
  EXPECT_EQ(book.FindName(L"solver_lhs1", &Sheet1()), nullptr);
  ASSERT_NE(book.FindName(L"solver_lhs2", &Sheet1()), nullptr);
  EXPECT_TRUE(book.FindName(L"solver_lhs2", &Sheet1())->hidden());
  Put(n, 0x22E, Var::Bool(true));
  EXPECT_FALSE(book.FindName(L"solver_lhs2", &Sheet1())->hidden());
  Call(n, 0x75);
  EXPECT_EQ(book.FindName(L"solver_lhs2", &Sheet1()), nullptr);
  EXPECT_EQ(Invoke(n, 0x3AA, DISPATCH_PROPERTYGET).hr, DISP_E_EXCEPTION);
}

TEST_F(Names, InvalidNameIsRefused) {
  Outcome o = Invoke(SheetNames(), 0xB5, DISPATCH_METHOD, {Var::Text(L"1 bad"), Var::Int(1), Var::Bool(false)});
  EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(o.scode, static_cast<SCODE>(0x800A03EC));
  EXPECT_EQ(o.wCode, 0);
  EXPECT_FALSE(o.description.empty());
}

}  // namespace

// Tables and names share one space: Names.Add and a rename refuse a table's name, whatever its
// case and the name's level, with the spreadsheet's error; the table keeps the name.
TEST_F(Names, ATablesNameIsRefused) {
  ASSERT_TRUE(book.AddTable({L"Sales", &Sheet1(), sheet::Area{0, 0, 2, 1}, 1, 0, {L"Region", L"Amount"}}));
  struct Case {
    CComPtr<IDispatch> names;
    const wchar_t* name;
  } cases[] = {{BookNames(), L"Sales"}, {BookNames(), L"SALES"}, {SheetNames(), L"sales"}};
  for (Case& c : cases) {
    Outcome o = Invoke(c.names, 0xB5, DISPATCH_METHOD, {Var::Text(c.name), Var::Text(L"=Sheet1!$H$1")});
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(o.scode, static_cast<SCODE>(0x800A03EC));
    EXPECT_EQ(o.description, std::wstring(L"The name that you entered is not valid: \"") + c.name + L"\".");
  }
  EXPECT_TRUE(book.Names().empty());
  CComPtr<IDispatch> n = Obj(Call(BookNames(), 0xB5, {Var::Text(L"Other"), Var::Text(L"=Sheet1!$H$1")}));
  Outcome renamed = Invoke(n, 0x6E, DISPATCH_PROPERTYPUT, {Var::Text(L"sALES")});
  EXPECT_EQ(renamed.scode, static_cast<SCODE>(0x800A03EC));
  EXPECT_NE(book.FindName(L"Other"), nullptr);
  EXPECT_EQ(book.FindName(L"sALES"), nullptr);
  EXPECT_NE(book.FindTable(L"Sales"), nullptr);
}
