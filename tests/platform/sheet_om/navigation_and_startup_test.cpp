// Members not covered elsewhere, in the calling forms the add-in uses: Resize, Offset, EntireRow,
// EntireColumn, Precedents, Dependents, Sheets.Add with Before and After; the reference-text road
// (Address and Range(text) in A1 and R1C1 with "," and ";" lists); and an XLL opened at start-up
// from an OPEN value that AddIns(...).Installed = False closes.
#include "om_support.h"
#include "sheet/xll.h"
#include "win32/testing.h"
#include "windows.h"

using namespace omtest;

namespace {

constexpr DISPID kAddress = 0xEC, kAddressLocal = 0x1B5, kEntireColumn = 0xF6, kEntireRow = 0xF7, kOffset = 0xFE,
                 kResize = 0x100, kDependents = 0x21F, kPrecedents = 0x220, kConvertFormula = 0x145,
                 kSheets = 0x1E5, kAdd = 0xB5, kItem = 0xAA, kCount = 0x76, kName = 0x6E, kAddIns = 0x225,
                 kInstalled = 0x226, kInternational = 0x16A;
constexpr int32_t kA1 = 1, kR1C1 = -4150;

class Navigation : public OmTest {
 protected:
  std::wstring Addr(IDispatch* r, int32_t style = kA1, DISPID which = kAddress) {
    return Get(r, which, {Var::Null(), Var::Null(), Var::Long(style), Var::Bool(false), Var::Null()}).AsText();
  }
};

TEST_F(Navigation, ResizeOffsetEntireRowAndColumn) {
  CComPtr<IDispatch> b2 = Range(L"B2");
  struct Case {
    DISPID id;
    std::vector<Var> args;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {kResize, {Var::Long(3), Var::Long(2)}, L"$B$2:$C$4"},
      {kResize, {Var::Missing(), Var::Long(4)}, L"$B$2:$E$2"},   // a missing size keeps the old one
      {kResize, {Var::Long(2), Var::Null()}, L"$B$2:$B$3"},
      {kOffset, {Var::Long(1), Var::Long(2)}, L"$D$3"},
      {kOffset, {Var::Long(-1), Var::Missing()}, L"$B$1"},
      {kOffset, {Var::Int(0), Var::Long(-1)}, L"$A$2"},
      {kEntireRow, {}, L"$2:$2"},
      {kEntireColumn, {}, L"$B:$B"},
  };
  for (const Case& k : cases) {
    CComPtr<IDispatch> r = GetObj(b2, k.id, k.args);
    ASSERT_TRUE(r) << k.expected;
    EXPECT_EQ(Addr(r), k.expected);
  }
  // Leaving the grid is the spreadsheet's failure.
  Outcome out = Invoke(b2, kOffset, DISPATCH_PROPERTYGET, {Var::Long(-5), Var::Long(0)});
  EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(out.scode, static_cast<SCODE>(0x800A03EC));
  // An area moves and grows as a whole.
  EXPECT_EQ(Addr(GetObj(GetObj(Range(L"A1:B2"), kOffset, {Var::Long(1), Var::Long(1)}), kResize, {Var::Long(1)})),
            L"$B$2:$C$2");
}

TEST_F(Navigation, RowsAndColumnsCountAndIndexTheirLines) {
  constexpr DISPID kRows = 0x102, kColumns = 0xF1, kCells = 0xEE, kActiveSheet = 0x133;
  CComPtr<IDispatch> block = Range(L"A1:B3");
  EXPECT_EQ(Get(GetObj(block, kRows), kCount).AsDouble(), 3);
  EXPECT_EQ(Get(GetObj(block, kColumns), kCount).AsDouble(), 2);
  EXPECT_EQ(Get(block, kCount).AsDouble(), 6);
  EXPECT_EQ(Get(GetObj(GetObj(block, kRows), kCells), kCount).AsDouble(), 6);  // still the same cells
  EXPECT_EQ(Addr(GetObj(block, kRows, {Var::Long(2)})), L"$A$2:$B$2");
  EXPECT_EQ(Addr(GetObj(block, kColumns, {Var::Long(2)})), L"$B$1:$B$3");
  EXPECT_EQ(Addr(GetObj(GetObj(block, kRows), kItem, {Var::Long(3)})), L"$A$3:$B$3");
  CComPtr<IDispatch> sheet = GetObj(App(), kActiveSheet);
  EXPECT_EQ(Addr(GetObj(sheet, kRows, {Var::Long(5)})), L"$5:$5");
  EXPECT_EQ(Addr(GetObj(sheet, kColumns, {Var::Long(3)})), L"$C:$C");
  EXPECT_EQ(Get(GetObj(sheet, kRows), kCount).AsDouble(), 1048576);
  EXPECT_EQ(Get(GetObj(sheet, kColumns), kCount).AsDouble(), 16384);
}

TEST_F(Navigation, PrecedentsAndDependentsOfAChain) {
  // A1 -> B1 -> C1 -> D1, and E1 reads A1 and C1.
  Sheet1().SetValue(0, 0, sheet::Value::Num(1));
  Sheet1().SetFormula(0, 1, L"=A1*2");
  Sheet1().SetFormula(0, 2, L"=B1+1");
  Sheet1().SetFormula(0, 3, L"=C1");
  Sheet1().SetFormula(0, 4, L"=A1+C1");
  auto cellsOf = [&](IDispatch* r) {
    std::vector<std::wstring> out;
    CComPtr<IDispatch> areas = GetObj(r, 0x238);
    const int n = static_cast<int>(Get(areas, kCount).AsDouble());
    for (int i = 1; i <= n; ++i) {
      CComPtr<IDispatch> area = GetObj(areas, kItem, {Var::Long(i)});
      const int cells = static_cast<int>(Get(area, kCount).AsDouble());
      for (int k = 1; k <= cells; ++k) out.push_back(Addr(GetObj(area, kItem, {Var::Long(k)})));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(cellsOf(GetObj(Range(L"D1"), kPrecedents)), (std::vector<std::wstring>{L"$A$1", L"$B$1", L"$C$1"}));
  EXPECT_EQ(cellsOf(GetObj(Range(L"E1"), kPrecedents)), (std::vector<std::wstring>{L"$A$1", L"$B$1", L"$C$1"}));
  EXPECT_EQ(cellsOf(GetObj(Range(L"B1"), kDependents)), (std::vector<std::wstring>{L"$C$1", L"$D$1", L"$E$1"}));
  // A cell without any is the spreadsheet's "No cells were found." failure.
  EXPECT_EQ(Invoke(Range(L"A1"), kPrecedents, DISPATCH_PROPERTYGET).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Invoke(Range(L"D1"), kDependents, DISPATCH_PROPERTYGET).hr, DISP_E_EXCEPTION);
}

TEST_F(Navigation, SheetsAddBeforeAndAfter) {
  CComPtr<IDispatch> sheets = GetObj(App(), kSheets);
  CComPtr<IDispatch> sheet2 = GetObj(sheets, kItem, {Var::Text(L"Sheet2")});
  CComPtr<IDispatch> before = GetObj(sheets, kAdd, {Var::Object(sheet2)});
  Put(before, kName, Var::Text(L"Before2"));
  CComPtr<IDispatch> after = GetObj(sheets, kAdd, {Var::Missing(), Var::Object(sheet2)});
  Put(after, kName, Var::Text(L"After2"));
  CComPtr<IDispatch> first = GetObj(sheets, kAdd, {Var::Object(GetObj(sheets, kItem, {Var::Long(1)}))});
  Put(first, kName, Var::Text(L"First"));
  std::vector<std::wstring> order;
  for (size_t i = 0; i < book.SheetCount(); ++i) order.push_back(book.sheet(i).name());
  EXPECT_EQ(order, (std::vector<std::wstring>{L"First", L"Sheet1", L"Before2", L"Sheet2", L"After2"}));
  // Before and After together are refused.
  EXPECT_EQ(Invoke(sheets, kAdd, DISPATCH_METHOD, {Var::Object(sheet2), Var::Object(sheet2)}).hr, DISP_E_EXCEPTION);
}

// The road of reference texts: a reference typed in either style reaches Range as an absolute A1
// reference through ConvertFormula, and comes back through Address in English and AddressLocal in
// the user's form, areas joined by the list separator.
TEST_F(Navigation, ReferenceTextsInBothStylesAndBothSeparators) {
  auto toA1 = [&](const std::wstring& text) {
    Var v = Get(App(), kConvertFormula, {Var::Text(text), Var::Long(kR1C1), Var::Long(kA1), Var::Long(1)});
    if (v.vt == VT_ERROR) v = Var::Text(text);
    Var w = Get(App(), kConvertFormula, {v, Var::Long(kA1), Var::Long(kA1), Var::Long(1)});
    return w.vt == VT_ERROR ? v.AsText() : w.AsText();
  };
  struct Case {
    wchar_t list;
    const wchar_t* typed;
    const wchar_t* a1;
    const wchar_t* r1c1;
    const wchar_t* local;
  };
  const Case cases[] = {
      {L',', L"Sheet2!R2C1:R3C2", L"Sheet2!$A$2:$B$3", L"R2C1:R3C2", L"$A$2:$B$3"},
      {L',', L"Sheet1!$B$2:$C$3", L"Sheet1!$B$2:$C$3", L"R2C2:R3C3", L"$B$2:$C$3"},
      {L',', L"Sheet1!$A$1,Sheet1!$C$1:$C$2", L"Sheet1!$A$1,Sheet1!$C$1:$C$2", L"R1C1,R1C3:R2C3", L"$A$1,$C$1:$C$2"},
      {L';', L"Sheet1!$A$1;Sheet1!$C$1:$C$2", L"Sheet1!$A$1,Sheet1!$C$1:$C$2", L"R1C1,R1C3:R2C3", L"$A$1;$C$1:$C$2"},
      {L';', L"Sheet1!R1C1;Sheet1!R1C3:R2C3", L"Sheet1!$A$1,Sheet1!$C$1:$C$2", L"R1C1,R1C3:R2C3", L"$A$1;$C$1:$C$2"},
  };
  for (const Case& k : cases) {
    app.international.listSeparator = k.list;
    if (k.list == L';') app.international.decimalSeparator = L',';
    EXPECT_EQ(Get(App(), kInternational, {Var::Long(5)}).AsText(), std::wstring(1, k.list));
    // A list in the local form is read with the local separator; ConvertFormula works in English.
    std::wstring english = k.typed;
    if (k.list == L';') std::replace(english.begin(), english.end(), L';', L',');
    const std::wstring converted = toA1(english);
    EXPECT_EQ(converted, k.a1) << k.typed;
    CComPtr<IDispatch> r = Range(converted);
    ASSERT_TRUE(r) << k.typed;
    EXPECT_EQ(Addr(r, kR1C1), k.r1c1) << k.typed;
    EXPECT_EQ(Addr(r, kA1, kAddressLocal), k.local) << k.typed;
    app.international = sheet::International{};
  }
}

class XllStartUp : public OmTest {
 protected:
  void SetUp() override { win32::SetRegistryFile(L""); }
  void TearDown() override {
    model.ShutDown();
    win32::ClearRegistry();
  }
  static std::wstring Module() {
    const std::string path = SHEET_OM_TEST_XLL;
    return std::wstring(path.begin(), path.end());
  }
};

TEST_F(XllStartUp, OpenValueLoadsItAndInstalledFalseUnloadsIt) {
  SetText(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\12.0\\Excel\\Options", L"OPEN", L"/R \"" + Module() + L"\"");
  model.StartUp();
  EXPECT_TRUE(model.StartupMessages().empty());
  ASSERT_EQ(sheet::LoadedXlls(app), std::vector<std::wstring>{Module()});
  HMODULE module = GetModuleHandleW(Module().c_str());
  ASSERT_NE(module, nullptr);
  using Count = int32_t (*)();
  auto openCount = reinterpret_cast<Count>(reinterpret_cast<void (*)()>(GetProcAddress(module, "OpenCount")));
  ASSERT_NE(openCount, nullptr);
  EXPECT_EQ(openCount(), 1);  // xlAutoOpen ran once

  CComPtr<IDispatch> addins = GetObj(App(), kAddIns);
  ASSERT_EQ(Get(addins, kCount).AsDouble(), 1);
  CComPtr<IDispatch> addin = GetObj(addins, kItem, {Var::Long(1)});
  EXPECT_NE(Get(addin, kInstalled).boolVal, 0);
  Put(addin, kInstalled, Var::Bool(false));
  EXPECT_TRUE(sheet::LoadedXlls(app).empty());
  EXPECT_EQ(Get(addin, kInstalled).boolVal, 0);  // still listed, as not installed
}

}  // namespace
