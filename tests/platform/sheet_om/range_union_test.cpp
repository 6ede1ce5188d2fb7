// Range(text) of a worksheet and of the application over unions: names joined by the list
// separator, names and addresses mixed, and a name whose definition is itself a union, as a model's
// variable cells are kept ("solver_adj" refers to "=Tables,Chairs").
#include "om_support.h"

using namespace omtest;

namespace {

// Resolves union texts through both the worksheet's and the application's Range and checks that
// the two agree. SetUp defines the names before each test; SheetRange and AppRange return the raw
// Outcome, so the same helpers serve accepted and refused texts. Areas then reduces an accepted
// result to its external address and area count.
class RangeUnions : public OmTest {
 protected:
  // A fatal failure here makes gtest skip the test body, so no case runs with a name undefined.
  void SetUp() override {
    ASSERT_TRUE(book.DefineName(L"Tables", L"=Sheet1!$B$2"));
    ASSERT_TRUE(book.DefineName(L"Chairs", L"=Sheet1!$B$3"));
    ASSERT_TRUE(book.DefineName(L"PlantA", L"=Sheet1!$B$5:$C$5"));
    ASSERT_TRUE(book.DefineName(L"PlantB", L"=Sheet1!$B$6:$C$6"));
    ASSERT_TRUE(book.DefineName(L"Plants", L"=PlantA,PlantB"));
    ASSERT_TRUE(book.DefineName(L"Elsewhere", L"=Sheet2!$A$1"));
    ASSERT_TRUE(book.DefineName(L"solver_adj", L"=Tables,Chairs", &Sheet1(), true));
  }
  Outcome SheetRange(const std::wstring& text) {
    CComPtr<IDispatch> sheets = GetObj(App(), 0x1EE);
    // Collection items count from 1, so this is Sheet1, the sheet that book.sheet(0) gives.
    CComPtr<IDispatch> sheet = GetObj(sheets, 0xAA, {Var::Int(1)});
    return Invoke(sheet, 0xC5, DISPATCH_PROPERTYGET, {Var::Text(text)});
  }
  Outcome AppRange(const std::wstring& text) { return Invoke(App(), 0xC5, DISPATCH_PROPERTYGET, {Var::Text(text)}); }
  // The external address of each area and their count.
  std::pair<std::wstring, double> Areas(const Outcome& o) {
    EXPECT_EQ(o.hr, S_OK);
    // Stops before pdispVal is read from a value that holds no object; the empty pair then fails
    // the caller's comparisons.
    if (o.hr != S_OK || o.value.vt != VT_DISPATCH) return {L"", 0};
    IDispatch* range = o.value.pdispVal;
    return {Address(range, true), Get(GetObj(range, 0x238), 0x76).AsDouble()};
  }
};

TEST_F(RangeUnions, NamesAndAreasJoinedByTheListSeparatorAreOneRangeOfTheirAreas) {
  struct Case {
    const wchar_t* text;
    const wchar_t* address;
    double areas;
  };
  // Areas keep the order written and are neither merged nor deduplicated: $B$2:$B$3,Chairs names
  // B3 twice and still has 2 areas. A name that is itself a union is flattened, so Plants,Tables
  // gives 2 + 1 = 3. Areas may lie on different sheets.
  const Case cases[] = {
      {L"Tables,Chairs", L"[Book1]Sheet1!$B$2,[Book1]Sheet1!$B$3", 2},
      {L"=Tables,Chairs", L"[Book1]Sheet1!$B$2,[Book1]Sheet1!$B$3", 2},
      {L"PlantA,PlantB", L"[Book1]Sheet1!$B$5:$C$5,[Book1]Sheet1!$B$6:$C$6", 2},
      {L"Tables,C3:D4", L"[Book1]Sheet1!$B$2,[Book1]Sheet1!$C$3:$D$4", 2},
      {L"$B$2:$B$3,Chairs", L"[Book1]Sheet1!$B$2:$B$3,[Book1]Sheet1!$B$3", 2},
      {L"Tables, Chairs ,PlantA", L"[Book1]Sheet1!$B$2,[Book1]Sheet1!$B$3,[Book1]Sheet1!$B$5:$C$5", 3},
      {L"Plants", L"[Book1]Sheet1!$B$5:$C$5,[Book1]Sheet1!$B$6:$C$6", 2},
      {L"Plants,Tables", L"[Book1]Sheet1!$B$5:$C$5,[Book1]Sheet1!$B$6:$C$6,[Book1]Sheet1!$B$2", 3},
      {L"solver_adj", L"[Book1]Sheet1!$B$2,[Book1]Sheet1!$B$3", 2},
      {L"Tables,Elsewhere", L"[Book1]Sheet1!$B$2,[Book1]Sheet2!$A$1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << L"Range(\"" << std::wstring(c.text) << L"\")");
    for (const Outcome& o : {SheetRange(c.text), AppRange(c.text)}) {
      auto [address, areas] = Areas(o);
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(areas, c.areas);
    }
  }
}

TEST_F(RangeUnions, TheUserListSeparatorJoinsNamesToo) {
  // The comma becomes the decimal separator, so only the semicolon can join the names here. The
  // address read back still uses commas. The fixture is new for each test, so nothing needs
  // restoring.
  app.international.listSeparator = L';';
  app.international.decimalSeparator = L',';
  auto [address, areas] = Areas(SheetRange(L"Tables;Chairs"));
  EXPECT_EQ(address, L"[Book1]Sheet1!$B$2,[Book1]Sheet1!$B$3");
  EXPECT_EQ(areas, 2);
}

TEST_F(RangeUnions, AUnionWithAPieceThatIsNoReferenceIsRefused) {
  // One bad piece refuses the whole text, even beside a valid Tables: an unknown name, a number, a
  // quoted address, a function giving a value, or an empty piece in the middle or at the end.
  for (const wchar_t* text : {L"Tables,Nowhere", L"Tables,5", L"Tables,\"B3\"", L"SUM(Tables,Chairs)", L"Tables,,Chairs",
                              L"Tables,"}) {
    SCOPED_TRACE(::testing::Message() << std::wstring(text));
    const Outcome onSheet = SheetRange(text);
    EXPECT_EQ(onSheet.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(AppRange(text).hr, DISP_E_EXCEPTION);
  }
}

}  // namespace
