// Ambrel32.xll in the stand-in spreadsheet: loading and unloading, the twelve worksheet functions
// in cells (Excel 2007 and Excel 4 roads), the COM add-in's connection with its Tools menu item and
// click, the splash window with its picture and timer, the companion macro workbook, the help
// actions, and registration in the registry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "addin/web_address.h"

#include "sheet/object_model.h"
#include "sheet/workbook.h"
#include "sheet/xll.h"
#include "sheet/xlm.h"
#include "support/live_excel.h"
#include "win32/testing.h"
#include "win32/user.h"
#include "windows.h"

namespace {

// Clicks the add-in's menu item; the titles of the dialogs it opened (each ends with nothing to do).
template <class Host>
std::vector<std::wstring> DialogsOpenedByTheMenuItem(Host& excel) {
  std::vector<std::wstring> opened;
  win32::DialogWatcher previous = win32::SetDialogWatcher([&](HWND dialog, bool opening) {
    wchar_t title[64] = {};
    if (opening) GetWindowTextW(dialog, title, 64), opened.push_back(title);
  });
  const bool clicked = excel.Model().ClickControl(L"Ambre&lite...");
  win32::SetDialogWatcher(previous);
  if (!clicked) opened.push_back(L"(the menu item was not found)");
  return opened;
}

// A member of an object by DISPID, with arguments in their natural order; the result (VT_EMPTY on
// failure).
VARIANT InvokeMember(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> args = {}) {
  std::vector<VARIANT> wire(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{wire.empty() ? nullptr : wire.data(), nullptr, static_cast<UINT>(wire.size()), 0};
  if (flags == DISPATCH_PROPERTYPUT) params.rgdispidNamedArgs = &put, params.cNamedArgs = 1;
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(object->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, nullptr), S_OK) << id;
  for (VARIANT& arg : args) VariantClear(&arg);
  return result;
}

VARIANT Number(int n) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

// Adds an item with the add-in's caption to the Tools menu, as a run that ended without taking
// its item away leaves it.
void AddLeftOverMenuItem(IDispatch* application) {
  VARIANT name;
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(L"Worksheet Menu Bar");
  CComPtr<IDispatch> bars, bar;
  bars.Attach(InvokeMember(application, 0x59F, DISPATCH_PROPERTYGET).pdispVal);
  bar.Attach(InvokeMember(bars, 0, DISPATCH_PROPERTYGET, {name}).pdispVal);
  CComPtr<IDispatch> controls;
  controls.Attach(InvokeMember(bar, 0x60040003, DISPATCH_PROPERTYGET).pdispVal);
  const int count = InvokeMember(controls, 0x60030001, DISPATCH_PROPERTYGET).lVal;
  for (int k = 1; k <= count; ++k) {
    CComPtr<IDispatch> control;
    control.Attach(InvokeMember(controls, 0, DISPATCH_PROPERTYGET, {Number(k)}).pdispVal);
    if (InvokeMember(control, 0x60040013, DISPATCH_PROPERTYGET).lVal != 30007) continue;
    CComPtr<IDispatch> tools, item;
    tools.Attach(InvokeMember(control, 0x60050001, DISPATCH_PROPERTYGET).pdispVal);
    item.Attach(InvokeMember(tools, 0x60030000, DISPATCH_METHOD).pdispVal);
    VARIANT caption;
    caption.vt = VT_BSTR;
    caption.bstrVal = SysAllocString(L"Ambre&lite...");
    InvokeMember(item, 0x60040003, DISPATCH_PROPERTYPUT, {caption});
    return;
  }
  ADD_FAILURE() << "no Tools menu";
}

const std::wstring kModulePath = [] {
  std::string narrow = AMBREL32_XLL_PATH;
  return std::wstring(narrow.begin(), narrow.end());
}();

using sheet::ErrorCode;
using sheet::Value;

// Collects message boxes and answers OK.
struct MessageBoxes {
  std::vector<win32::MessageBoxRequest> shown;
  win32::MessageBoxHook previous;
  MessageBoxes() {
    previous = win32::SetMessageBoxHook([this](const win32::MessageBoxRequest& request) {
      shown.push_back(request);
      return IDOK;
    });
  }
  ~MessageBoxes() { win32::SetMessageBoxHook(previous); }
};

class AddinSheet : public ::testing::Test {
 protected:
  explicit AddinSheet(sheet::capi::EntryRoad road = sheet::capi::EntryRoad::host,
                      std::wstring modulePath = kModulePath)
      : modulePath_(std::move(modulePath)), excel_(road) {}
  void SetUp() override {
    std::wstring error;
    ASSERT_TRUE(sheet::LoadXll(excel_.App(), modulePath_, &error)) << std::string(error.begin(), error.end());
  }
  void TearDown() override {
    if (connected_) excel_.Model().ShutDown();
    sheet::UnloadXll(excel_.App(), modulePath_);
    // COM keeps a server module loaded until asked whether it may go (DllCanUnloadNow).
    CoFreeUnusedLibraries();
    // A CALL from macro text keeps its own registration until the spreadsheet goes.
    if (!calledFromMacro_) {
      EXPECT_EQ(GetModuleHandleW(modulePath_.c_str()), nullptr) << "the module stays loaded";
    }
  }
  sheet::Sheet& Sheet1() { return excel_.CoreSheet(L"Sheet1"); }
  void Number(int row, int col, double value) { Sheet1().SetValue(row, col, Value::Num(value)); }
  void Column(int col, const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) Number(static_cast<int>(i), col, values[i]);
  }
  // The value of a formula entered in Z1 of Sheet1.
  Value Eval(const std::wstring& formula) {
    Sheet1().SetFormula(0, 25, formula);
    excel_.App().Calculate();
    return Sheet1().GetValue(0, 25);
  }
  // Registers the COM server and connects the add-in as from the COM Add-ins list.
  void Connect() {
    HMODULE module = GetModuleHandleW(modulePath_.c_str());
    ASSERT_NE(module, nullptr);
    auto reg =
        reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
    ASSERT_EQ(reg(), S_OK);
    ASSERT_EQ(excel_.Model().ConnectComAddIn(L"Ambrelite.Addin"), S_OK);
    connected_ = true;
    BringBookToFront();
  }
  // Opening the companion workbook makes it the active workbook of the stand-in (the spreadsheet
  // keeps add-in workbooks in the background); the user's workbook comes back to the front.
  void BringBookToFront() { excel_.App().Activate(excel_.Book()); }
  // Registers the COM server so that start-up connects the add-in (mode 1).
  void RegisterServer() {
    HMODULE module = GetModuleHandleW(modulePath_.c_str());
    auto reg =
        reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
    ASSERT_EQ(reg(), S_OK);
  }
  void StartUp() {
    ASSERT_NO_FATAL_FAILURE(RegisterServer());
    excel_.Model().StartUp();
    connected_ = true;
    BringBookToFront();
  }
  // One of the help actions the module exports by ordinal.
  void RunHelpAction(int ordinal, HWND owner = nullptr) {
    auto action = reinterpret_cast<void(WINAPI*)(HWND)>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(kModulePath.c_str()), MAKEINTRESOURCEA(ordinal))));
    ASSERT_NE(action, nullptr) << ordinal;
    action(owner);
  }
  std::wstring modulePath_;
  testsupport::LiveExcel excel_;
  MessageBoxes boxes_;
  bool connected_ = false;
  bool calledFromMacro_ = false;
};

void ExpectNumber(const Value& value, double expected) {
  ASSERT_TRUE(value.IsNumber()) << "type " << static_cast<int>(value.type());
  EXPECT_NEAR(value.number(), expected, 1e-12);
}

void ExpectError(const Value& value, ErrorCode code) {
  ASSERT_TRUE(value.IsError()) << "type " << static_cast<int>(value.type());
  EXPECT_EQ(value.error(), code);
}

// The folder of the module file, where its companion workbook lies.
std::wstring ModuleFolder() {
  return kModulePath.substr(0, kModulePath.find_last_of(L'/'));
}

// A per-user setting of the add-in (section "7.0" of its profile) for the life of the object.
class ProfileSetting {
 public:
  ProfileSetting(const wchar_t* name, DWORD value) : name_(name) {
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSection, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key_, name_, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  }
  ~ProfileSetting() {
    RegDeleteValueW(key_, name_);
    RegCloseKey(key_);
  }
  ProfileSetting(const ProfileSetting&) = delete;
  ProfileSetting& operator=(const ProfileSetting&) = delete;

 private:
  static constexpr const wchar_t* kSection = L"Software\\VelmoraSystems\\Ambrel\\7.0";
  const wchar_t* name_;
  HKEY key_ = nullptr;
};

// The open workbooks of that name (the spreadsheet keys them by name, so at most one).
std::vector<sheet::Workbook*> WorkbooksNamed(sheet::Application& app, const std::wstring& name) {
  std::vector<sheet::Workbook*> found;
  for (size_t i = 0; i < app.WorkbookCount(); ++i)
    if (app.workbook(i).name() == name) found.push_back(&app.workbook(i));
  return found;
}

TEST(AddinModule, LoadsWithItsExportsAndUnloads) {
  HMODULE module = LoadLibraryW(kModulePath.c_str());
  ASSERT_NE(module, nullptr);
  for (const char* name : {"Solve", "SolveX", "xlAutoOpen", "DotProduct12", "ZymCon4", "DllGetClassObject",
                           "DllCanUnloadNow", "Internal_UpdateNames", "SolvExternalHelp"}) {
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  }
  for (int ordinal : {1, 2, 11, 53, 200, 215, 532, 562, 10000, 10003, 10004, 10010, 10011, 10012}) {
    EXPECT_NE(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
  }
  auto canUnload =
      reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllCanUnloadNow")));
  EXPECT_EQ(canUnload(), S_OK);
  wchar_t text[64] = {};
  EXPECT_GT(LoadStringW(module, 2001, text, 64), 0);
  EXPECT_EQ(std::wstring(text), L"Ambrel V7.0");
  EXPECT_TRUE(FreeLibrary(module));
}

// Bitmap 161 is stored as a resource compiler stores one: the 40-byte info header, the palette,
// then the rows, each padded to 4 bytes; every size must agree with the data.
TEST(AddinModule, SplashPictureIsAPackedBitmap) {
  HMODULE module = LoadLibraryW(kModulePath.c_str());
  ASSERT_NE(module, nullptr);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(161), RT_BITMAP);
  ASSERT_NE(resource, nullptr);
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, resource)));
  const DWORD size = SizeofResource(module, resource);
  ASSERT_NE(data, nullptr);
  ASSERT_GE(size, 40u);
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, data + at, 2);
    return v;
  };
  const uint32_t width = u32(4), height = u32(8), bits = u16(14), colours = u32(32);
  EXPECT_EQ(u32(0), 40u);
  EXPECT_EQ(u16(12), 1u);  // planes
  EXPECT_EQ(bits, 4u);
  EXPECT_EQ(u32(16), 0u);  // no compression
  ASSERT_GE(colours, 2u);
  ASSERT_LE(colours, 16u);
  EXPECT_GT(width, 0u);
  EXPECT_LE(width, 4096u);
  EXPECT_GT(height, 0u);
  EXPECT_LE(height, 4096u);
  const uint32_t stride = (width * bits + 31) / 32 * 4;
  EXPECT_EQ(u32(20), stride * height);
  ASSERT_EQ(size, 40 + 4 * colours + stride * height);
  // A picture, not a blank: more than one palette entry is used, and every pixel names an entry.
  std::set<int> used;
  const unsigned char* pixels = data + 40 + 4 * colours;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char pair = pixels[y * stride + x / 2];
      used.insert(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
    }
  EXPECT_GE(used.size(), 2u);
  EXPECT_LT(*used.rbegin(), static_cast<int>(colours));
  FreeLibrary(module);
}

TEST(AddinModule, ScalarFunctionsByHand) {
  HMODULE module = LoadLibraryW(kModulePath.c_str());
  ASSERT_NE(module, nullptr);
  auto lx = reinterpret_cast<double (*)(double)>(reinterpret_cast<void (*)()>(GetProcAddress(module, "lx")));
  auto gexp = reinterpret_cast<double (*)(double, double, double, double)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "gexp")));
  auto poly3 = reinterpret_cast<double (*)(double, double, double, double, double)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "poly3")));
  EXPECT_EQ(lx(0.5), 0.0);
  EXPECT_NEAR(lx(0.75), std::log(3.0), 1e-15);
  EXPECT_TRUE(std::isinf(lx(1.0)));
  EXPECT_EQ(gexp(0, 1, 1, 2), 4.0);
  EXPECT_EQ(poly3(2, 1, 1, 1, 1), 15.0);
  EXPECT_EQ(poly3(-1, 0.5, 2, 3, 4), 0.5 - 2 + 3 - 4);
  FreeLibrary(module);
}

TEST_F(AddinSheet, DotProductOverRangesAndShapes) {
  Column(0, {1, 2, 3});
  Column(1, {4, 5, 6, 7, 8, 9});
  Number(0, 2, 2);  // C1:E1 = 2, 2, 2
  Number(0, 3, 2);
  Number(0, 4, 2);
  ExpectNumber(Eval(L"=DOTPRODUCT(A1:A3,B1:B3)"), 32);
  ExpectNumber(Eval(L"=DOTPRODUCT(C1:E1,A1:A3)"), 12);  // only the flattened order counts
  ExpectNumber(Eval(L"=INDEX(DOTPRODUCT(A1:A3,B1:B6),2)"), 1 * 7 + 2 * 8 + 3 * 9);
  ExpectNumber(Eval(L"=INDEX(DOTPRODUCT(B1:B6,A1:A3),1)"), 32);
  ExpectError(Eval(L"=DOTPRODUCT(A1:A3,B1:B5)"), ErrorCode::Value);
  ExpectError(Eval(L"=DOTPRODUCT(A1:A4,B1:B4)"), ErrorCode::Value);  // A4 is blank
  ExpectError(Eval(L"=DOTPRODUCT({1,2},A1:A2)"), ErrorCode::Value);
  ExpectError(Eval(L"=DOTPRODUCT(3,A1)"), ErrorCode::Value);
}

TEST_F(AddinSheet, DotProductOverAreasAndTheResultLimit) {
  Column(0, {1, 2});
  Column(2, {3, 4});
  Column(1, {10, 100, 1000, 10000});
  ExpectNumber(Eval(L"=DOTPRODUCT((A1:A2,C1:C2),B1:B4)"), 10 + 200 + 3000 + 40000);
  for (int i = 0; i < 513; ++i) Number(i, 6, 1);
  Number(0, 7, 2);
  ExpectNumber(Eval(L"=ROWS(DOTPRODUCT(H1,G1:G512))"), 512);
  ExpectError(Eval(L"=DOTPRODUCT(H1,G1:G513)"), ErrorCode::Value);
}

TEST_F(AddinSheet, DotProductReadsLongColumnsInRuns) {
  for (int i = 0; i < 20000; ++i) Number(i, 0, 1);
  for (int i = 0; i < 20000; ++i) Number(i, 1, (i % 7) + 1);
  double expected = 0;
  for (int i = 0; i < 20000; ++i) expected += (i % 7) + 1;
  ExpectNumber(Eval(L"=DOTPRODUCT(A1:A20000,B1:B20000)"), expected);
}

TEST_F(AddinSheet, QuadProductAndQuadTerm) {
  Column(0, {1, 2});        // x
  Column(1, {3, 4});        // c
  Column(2, {1, 2, 3, 4});  // Q as a column: [[1,2],[3,4]]
  Column(3, {5, 6});        // y
  // x'Qx = 1*1*1 + 2*1*2 + 3*2*1 + 4*2*2 = 1 + 4 + 6 + 16
  ExpectNumber(Eval(L"=QUADPRODUCT(A1:A2,B1:B2)"), 11);
  ExpectNumber(Eval(L"=QUADPRODUCT(A1:A2,,C1:C4)"), 27);
  ExpectNumber(Eval(L"=QUADPRODUCT(A1:A2,B1:B2,C1:C4)"), 38);
  ExpectNumber(Eval(L"=QUADPRODUCT(A1:A2)"), 0);
  ExpectError(Eval(L"=QUADPRODUCT(A1:A2,B1:B2,C1:C3)"), ErrorCode::Value);
  // x'Qy = 1*1*5 + 2*1*6 + 3*2*5 + 4*2*6
  ExpectNumber(Eval(L"=QUADTERM(A1:A2,D1:D2,C1:C4)"), 5 + 12 + 30 + 48);
  ExpectNumber(Eval(L"=QUADTERM(A1:A2,,C1:C4)"), 0);
  ExpectNumber(Eval(L"=QUADTERM(A1:A2,D1:D2)"), 0);
  ExpectError(Eval(L"=QUADTERM(A1:A2,D1:D3,C1:C4)"), ErrorCode::Value);
}

TEST_F(AddinSheet, AddInManagerName) {
  EXPECT_EQ(sheet::XllDisplayName(excel_.App(), kModulePath).value_or(L"<none>"), L"Ambrelite Functions");
}

TEST_F(AddinSheet, CellValuesAreEvaluatedInTheCellsOwnSheet) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  sheet::Sheet& other = excel_.Book().AddSheet(L"Sheet2");
  other.SetValue(0, 1, Value::Num(42));  // Sheet2!B1
  other.SetFormula(0, 0, L"=B1");        // Sheet2!A1
  Number(0, 1, 7);                       // Sheet1!B1
  excel_.Book().Activate(Sheet1());
  ExpectNumber(Eval(L"=ZymObj(Sheet2!A1)"), 42);
  ExpectNumber(Eval(L"=ZymModel(\"x\",Sheet2!A1)"), 42);
}

// A model function recalculated in a workbook that is not the active one reads its cells in their
// own sheet without activating it: neither the active workbook nor that workbook's active sheet moves.
TEST_F(AddinSheet, ModelFunctionsInAnotherWorkbookActivateNoSheet) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  sheet::Workbook& other = excel_.App().AddWorkbook(L"Other", 2);
  sheet::Sheet& first = *other.activeSheet();
  sheet::Sheet& second = *other.FindSheet(L"Sheet2");
  second.SetValue(0, 0, Value::Num(42));
  second.SetFormula(1, 0, L"=A1*2");
  excel_.App().Activate(excel_.Book());
  excel_.Book().Activate(Sheet1());
  first.SetFormula(0, 1, L"=ZymObj(Sheet2!A1)+ZymObj(Sheet2!A2)");
  excel_.App().Calculate();
  ExpectNumber(first.GetValue(0, 1), 126);
  EXPECT_EQ(excel_.App().activeWorkbook(), &excel_.Book());
  EXPECT_EQ(excel_.Book().activeSheet(), &Sheet1());
  EXPECT_EQ(other.activeSheet(), &first) << "the other workbook's active sheet moved";
}

TEST_F(AddinSheet, ScalarFunctionsInCells) {
  ExpectNumber(Eval(L"=LX(0.5)"), 0);
  ExpectNumber(Eval(L"=POLY3(2,1,1,1,1)"), 15);
  ExpectNumber(Eval(L"=GEXP(0,1,1,2)"), 4);
}

TEST_F(AddinSheet, ModelFunctionsWithoutTheComAddinGiveValueErrors) {
  Column(0, {1, 2, 3});
  for (const wchar_t* formula :
       {L"=ZymVar(A1:A3)", L"=ZymObj(A1)", L"=ZymCon(A1:A3,\"<=\",10)", L"=ZymEngine(\"Standard GRG Nonlinear\")",
        L"=ZymOption(\"x\",1)", L"=ZymModel(\"x\",1)"}) {
    SCOPED_TRACE(std::string(formula, formula + wcslen(formula)));
    ExpectError(Eval(formula), ErrorCode::Value);
  }
}

struct ConCase {
  std::vector<double> cells;  // A1:A3
  const wchar_t* formula;
  int expected;  // 1 TRUE, 0 FALSE, -1 #VALUE!
};

TEST_F(AddinSheet, ModelFunctionsInTheConnectedAddin) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Column(0, {1, 2, 3});
  Column(1, {1, 2, 3});
  Number(0, 2, 7);
  Sheet1().SetValue(1, 2, Value::Str(L"text"));
  ExpectNumber(Eval(L"=ZymVar(A1:C3)"), 9);
  ExpectNumber(Eval(L"=ZymVar(\"A1:A4\")"), 4);
  ExpectError(Eval(L"=ZymVar(5)"), ErrorCode::Value);
  ExpectNumber(Eval(L"=ZymObj(C1)"), 7);
  ExpectError(Eval(L"=ZymObj(A1:A2)"), ErrorCode::Value);
  ExpectError(Eval(L"=ZymObj(C2)"), ErrorCode::Num);
  ExpectNumber(Eval(L"=ZymOption(\"x\",TRUE)"), -1);
  ExpectNumber(Eval(L"=ZymOption(\"x\",\"2*3\")"), 6);
  ExpectNumber(Eval(L"=ZymModel(\"x\",C1)"), 7);
  ExpectError(Eval(L"=ZymOption(\"x\",C2)"), ErrorCode::Num);
  calledFromMacro_ = true;  // building the engine list runs Solve's engine table through CALL
  EXPECT_TRUE(Eval(L"=ZymEngine(\"  standard grg NONLINEAR \")").boolean());
  EXPECT_TRUE(Eval(L"=ZymEngine(\"Standard Evolutionary\")").boolean());
  EXPECT_FALSE(Eval(L"=ZymEngine(\"Simulated Annealing\")").boolean());

  const std::vector<ConCase> cases = {
      {{9, 10.0000005, 10}, L"=ZymCon(A1:A3,\" <= \",10)", 1},
      {{9, 10.00001, 10}, L"=ZymCon(A1:A3,\"<=\",10)", 0},
      {{3, 1, 2}, L"=ZymCon(A1:A3,\"dif\")", 1},
      {{1, 1, 2}, L"=ZymCon(A1:A3,\"dif\")", 0},
      {{0, 1, 2}, L"=ZymCon(A1:A3,\"dif\")", 0},
      {{1, 2, 4}, L"=ZymCon(A1:A3,\"DIF\")", 0},
      {{1, 2, 2.5}, L"=ZymCon(A1:A3,\"int\")", 0},
      {{2.5, 2, 1}, L"=ZymCon(A1:A3,\"int\")", 0},
      {{1, 2.0000004, 3}, L"=ZymCon(A1:A3,\"int\")", 1},
      {{5, 3, 4}, L"=ZymCon(A1:A3,\"soc\")", 0},
      {{5.1, 3, 4}, L"=ZymCon(A1:A3,\"soc\")", 1},
      {{4, 3, 4}, L"=ZymCon(A1:A3,\"src\")", 1},  // 16 + 1e-6 <= 2*4*3
      {{4, 2, 4}, L"=ZymCon(A1:A3,\"src\")", 0},  // on the surface: fails by the tolerance
      {{1, 0, 1}, L"=ZymCon(A1:A3,\"bin\")", 1},
      {{1, 0, 2}, L"=ZymCon(A1:A3,\"bin\")", 0},
      {{1, 2, 3}, L"=ZymCon(A1:A2,\"<=\",B1:B3)", -1},
      {{1, 2, 3}, L"=ZymCon(A1:A3,\"=\",B1:B3)", 1},
      {{1, 2, 3}, L"=ZymCon(A1,\"<=\",B1:B3)", 1},
      {{1, 2, 3}, L"=ZymCon(A1:A3,\">=\",B1)", 1},
      {{1, 2, 3}, L"=ZymCon(0.5,\"<=\",A1:A3)", 1},
      {{1, 2, 3}, L"=ZymCon(1,\"<=\",2)", -1},
      {{1, 2, 3}, L"=ZymCon(A1:A3,\"<\",5)", -1},
      {{1, 2, 3}, L"=ZymCon(A1:A1,\"soc\")", -1},
      // Several areas: their cells in order, A2 outside the constraint.
      {{1, 11, 3}, L"=ZymCon((A1,A3),\"<=\",10)", 1},
      {{1, 11, 3}, L"=ZymCon((A1,A2),\"<=\",10)", 0},
      {{2, 2.5, 1}, L"=ZymCon((A1,A3),\"dif\")", 1},
  };
  for (const ConCase& c : cases) {
    SCOPED_TRACE(std::string(c.formula, c.formula + wcslen(c.formula)));
    Column(0, c.cells);
    const Value value = Eval(c.formula);
    if (c.expected < 0) {
      ExpectError(value, ErrorCode::Value);
    } else {
      ASSERT_TRUE(value.IsBoolean());
      EXPECT_EQ(value.boolean(), c.expected == 1);
    }
  }
  Column(0, {1, 0, 0});
  Sheet1().SetValue(1, 0, Value());  // A2 blank
  ExpectError(Eval(L"=ZymCon(A1:A3,\"bin\")"), ErrorCode::Value);
}

TEST_F(AddinSheet, ConnectionAddsExactlyOneToolsItemAndTheClickChecksTheDocument) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  auto captions = excel_.Model().MenuCaptions(L"Worksheet Menu Bar", 30007);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), L"Ambre&lite..."), 1);

  sheet::Sheet& chart = excel_.Book().AddSheet(L"Chart1", sheet::SheetType::Chart);
  excel_.Book().Activate(chart);
  boxes_.shown.clear();
  ASSERT_TRUE(excel_.Model().ClickControl(L"Ambre&lite..."));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, L"Active document is not a worksheet, is protected or is in shared mode.");
  EXPECT_EQ(boxes_.shown[0].caption, L"Ambrel");

  // On a worksheet the click opens the Solver Parameters dialog (which ends with nothing to do).
  excel_.Book().Activate(Sheet1());
  calledFromMacro_ = true;  // the click has Solve run through CALL
  EXPECT_EQ(DialogsOpenedByTheMenuItem(excel_), std::vector<std::wstring>{L"Solver Parameters V7.0"});

  excel_.Model().ShutDown();
  connected_ = false;
  captions = excel_.Model().MenuCaptions(L"Worksheet Menu Bar", 30007);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), L"Ambre&lite..."), 0);
}

// Items an earlier run left in the Tools menu go: after the connection there is one.
TEST_F(AddinSheet, ConnectionLeavesOneToolsItemWhateverAnEarlierRunLeft) {
  AddLeftOverMenuItem(excel_.Model().Dispatch());
  AddLeftOverMenuItem(excel_.Model().Dispatch());
  auto captions = excel_.Model().MenuCaptions(L"Worksheet Menu Bar", 30007);
  ASSERT_EQ(std::count(captions.begin(), captions.end(), L"Ambre&lite..."), 2);
  ASSERT_NO_FATAL_FAILURE(Connect());
  captions = excel_.Model().MenuCaptions(L"Worksheet Menu Bar", 30007);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), L"Ambre&lite..."), 1);
  EXPECT_EQ(DialogsOpenedByTheMenuItem(excel_), std::vector<std::wstring>{L"Solver Parameters V7.0"});
  calledFromMacro_ = true;  // the click has Solve run through CALL
}

TEST_F(AddinSheet, RegistrationWritesComOfficeAndOpenEntriesOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  HMODULE module = GetModuleHandleW(kModulePath.c_str());
  auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
  auto unreg =
      reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllUnregisterServer")));
  HKEY options = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\12.0\\Excel\\Options", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &options, nullptr),
            ERROR_SUCCESS);
  HKEY letters = nullptr;  // a version key with a letter is no version
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\Common\\Excel\\Options", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &letters, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(reg(), S_OK);
  ASSERT_EQ(reg(), S_OK);  // twice: still one entry
  auto read = [&](const wchar_t* name) -> std::wstring {
    wchar_t buffer[600] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(options, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
      return L"<none>";
    }
    return buffer;
  };
  EXPECT_NE(read(L"OPEN").find(L"Ambrel32.xll"), std::wstring::npos);
  EXPECT_EQ(read(L"OPEN1"), L"<none>");
  DWORD size = 0;
  EXPECT_NE(RegQueryValueExW(letters, L"OPEN", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(letters);
  auto write = [&](const wchar_t* name, const std::wstring& text) {
    RegSetValueExW(options, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  };
  // OPEN another, OPEN1 this (from another folder), OPEN2 this again, OPEN3 a third.
  write(L"OPEN", L"/R \"C:\\other\\Other.xll\"");
  write(L"OPEN1", L"/R \"D:\\old\\AMBREL32.XLL\"");
  write(L"OPEN2", L"/R \"D:\\older\\Ambrel32.xll\"");
  write(L"OPEN3", L"/R \"C:\\third\\Third.xll\"");
  write(L"OPEN4", L"/R \"C:\\third\\NotAmbrel32.xll\"");
  ASSERT_EQ(unreg(), S_OK);
  EXPECT_EQ(read(L"OPEN"), L"/R \"C:\\other\\Other.xll\"");
  EXPECT_EQ(read(L"OPEN1"), L"/R \"C:\\third\\Third.xll\"");
  EXPECT_EQ(read(L"OPEN2"), L"/R \"C:\\third\\NotAmbrel32.xll\"");
  EXPECT_EQ(read(L"OPEN3"), L"<none>");
  RegCloseKey(options);
  HKEY addin = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\Excel\\Addins\\Ambrelite.Addin", 0,
                          KEY_READ, &addin),
            ERROR_SUCCESS);
  HKEY clsid = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Ambrelite.Addin", 0, KEY_READ, &clsid), ERROR_SUCCESS);
}

TEST_F(AddinSheet, ACorruptOpenValueIsNoFreeSlot) {
  HKEY options = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\11.0\\Excel\\Options", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &options, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 5;
  RegSetValueExW(options, L"OPEN", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  const wchar_t unterminated[] = {L'/', L'R', L' ', L'x'};  // no terminating zero
  RegSetValueExW(options, L"OPEN1", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), sizeof(unterminated));
  HMODULE module = GetModuleHandleW(kModulePath.c_str());
  auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
  ASSERT_EQ(reg(), S_OK);
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  ASSERT_EQ(RegQueryValueExW(options, L"OPEN", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 5u);
  wchar_t text[600] = {};
  size = sizeof(text) - sizeof(wchar_t);
  ASSERT_EQ(RegQueryValueExW(options, L"OPEN2", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(text), L"/R \"" + kModulePath + L"\"");
  RegCloseKey(options);
  auto unreg =
      reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllUnregisterServer")));
  EXPECT_EQ(unreg(), S_OK);
}

TEST_F(AddinSheet, HelpOpensTheFileAnEngineNamesByItsPathOrByItsName) {
  HMODULE module = GetModuleHandleW(kModulePath.c_str());
  using Help = int32_t (*)(VARIANT, VARIANT, VARIANT, VARIANT);
  auto help = reinterpret_cast<Help>(reinterpret_cast<void (*)()>(GetProcAddress(module, "SolvExternalHelp")));
  auto text = [](const wchar_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
  };
  VARIANT id;
  VariantInit(&id);
  id.vt = VT_I4;
  id.lVal = 540;
  VARIANT none;
  VariantInit(&none);
  VARIANT good = text(L"Ambrel.hlp");
  VARIANT path = text(L"C:\\Eng\\eng.hlp");
  VARIANT bad = text(L"not a number");
  EXPECT_EQ(help(good, id, id, none), 0);
  // Neither folder beside the add-in holds it: the viewer gets the path as the engine gave it.
  EXPECT_EQ(help(path, id, id, none), 0);
  ASSERT_NE(win32::LastHelpRequest(), nullptr);
  EXPECT_EQ(win32::LastHelpRequest()->file, L"C:\\Eng\\eng.hlp");
  EXPECT_EQ(win32::LastHelpRequest()->command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(win32::LastHelpRequest()->data, 540u);
  EXPECT_EQ(help(good, bad, id, none), -1);
  VariantClear(&good);
  VariantClear(&path);
  VariantClear(&bad);
}

// Drives the clock for the life of a test.
struct DrivenClock {
  DrivenClock() { win32::UseDrivenClock(); }
  ~DrivenClock() { win32::UseRealClock(); }
};

TEST_F(AddinSheet, SplashWindowAtStartUpShowsItsPictureAndClosesAfterTwoSeconds) {
  DrivenClock clock;
  ASSERT_NO_FATAL_FAILURE(StartUp());  // connects with mode 1: the splash window shows
  HWND splash = FindWindowW(L"Ambrel32SplashWindow", nullptr);
  ASSERT_NE(splash, nullptr);
  auto picture = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(splash, GWLP_USERDATA));
  win32::BitmapInfo info{};
  ASSERT_TRUE(win32::DescribeBitmap(picture, &info));
  EXPECT_EQ(info.id, 161u);
  EXPECT_EQ(info.module, GetModuleHandleW(kModulePath.c_str()));
  auto captions = excel_.Model().MenuCaptions(L"Worksheet Menu Bar", 30007);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), L"Ambre&lite..."), 1);
  win32::AdvanceClock(1999);
  sheet::ObjectModel::PumpIdle();
  EXPECT_TRUE(IsWindow(splash));
  win32::AdvanceClock(1);
  sheet::ObjectModel::PumpIdle();
  EXPECT_FALSE(IsWindow(splash));
  EXPECT_EQ(FindWindowW(L"Ambrel32SplashWindow", nullptr), nullptr);
  EXPECT_FALSE(win32::DescribeBitmap(picture, &info));  // the picture went with the window
  // So did its window class, whose procedure lies in the module.
  EXPECT_FALSE(UnregisterClassW(L"Ambrel32SplashWindow", GetModuleHandleW(kModulePath.c_str())));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(AddinSheet, SplashWindowStaysHiddenWhenTheSettingIsOff) {
  DrivenClock clock;
  ProfileSetting off(L"ShowSplashScreen", 0);
  ASSERT_NO_FATAL_FAILURE(StartUp());
  EXPECT_EQ(FindWindowW(L"Ambrel32SplashWindow", nullptr), nullptr);
  auto captions = excel_.Model().MenuCaptions(L"Worksheet Menu Bar", 30007);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), L"Ambre&lite..."), 1);  // start-up went on
}

TEST_F(AddinSheet, SplashWindowEndsAtTheFirstClick) {
  DrivenClock clock;
  ASSERT_NO_FATAL_FAILURE(StartUp());
  HWND splash = FindWindowW(L"Ambrel32SplashWindow", nullptr);
  ASSERT_NE(splash, nullptr);
  win32::AdvanceClock(500);
  sheet::ObjectModel::PumpIdle();
  sheet::Sheet& chart = excel_.Book().AddSheet(L"Chart1", sheet::SheetType::Chart);
  excel_.Book().Activate(chart);  // the click then stops at its check of the document
  ASSERT_TRUE(excel_.Model().ClickControl(L"Ambre&lite..."));
  EXPECT_FALSE(IsWindow(splash));
  win32::AdvanceClock(2000);
  EXPECT_EQ(sheet::ObjectModel::PumpIdle(), 0);  // its timer went with it
}

TEST_F(AddinSheet, SplashWindowEndsWhenTheSpreadsheetShutsDownFirst) {
  DrivenClock clock;
  ASSERT_NO_FATAL_FAILURE(StartUp());
  HWND splash = FindWindowW(L"Ambrel32SplashWindow", nullptr);
  ASSERT_NE(splash, nullptr);
  excel_.Model().ShutDown();
  connected_ = false;
  EXPECT_FALSE(IsWindow(splash));
  win32::AdvanceClock(2000);
  EXPECT_EQ(sheet::ObjectModel::PumpIdle(), 0);
}

// The companion workbook is opened from the module's folder when the add-in connects; a copy of
// that name already open (from another folder) is closed first, without saving.
TEST_F(AddinSheet, CompanionWorkbookIsReopenedBesideTheModule) {
  sheet::Workbook& stale = excel_.App().AddWorkbook(L"Ambrel.xla");
  stale.path = L"/elsewhere/old";
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::vector<sheet::Workbook*> open = WorkbooksNamed(excel_.App(), L"Ambrel.xla");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->path, ModuleFolder());
  for (const std::wstring& entry : excel_.Model().FormatLog())
    EXPECT_EQ(entry.find(L"SaveChanges"), std::wstring::npos) << std::string(entry.begin(), entry.end());
  // Its procedures reach the module's exports.
  const sheet::MacroProcedure* solve = excel_.Model().runner().Find(L"Ambrel.xla!Solve");
  ASSERT_NE(solve, nullptr);
  EXPECT_EQ(solve->exportName, L"Solve");
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(AddinSheet, CompanionWorkbookIsLeftAloneWhenTheSettingIsOff) {
  ProfileSetting off(L"LoadVBAMacros", 0);
  sheet::Workbook& stale = excel_.App().AddWorkbook(L"Ambrel.xla");
  stale.path = L"/elsewhere/old";
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::vector<sheet::Workbook*> open = WorkbooksNamed(excel_.App(), L"Ambrel.xla");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0], &stale);  // neither closed nor opened
  EXPECT_EQ(open[0]->path, L"/elsewhere/old");
}

// The example workbook lies in the folder "Examples" beside the module's folder; when it is not
// there the spreadsheet's own error text is shown.
TEST_F(AddinSheet, ExampleWorkbookOpensOrTheSpreadsheetSaysWhyNot) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(Connect());
  const fs::path examples = fs::path(std::string(AMBREL32_XLL_PATH)).parent_path().parent_path() / "Examples";
  const fs::path file = examples / "Examples.xls";
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    RunHelpAction(10010);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].text.find(L"Examples.xls"), std::wstring::npos);
    EXPECT_NE(boxes_.shown[0].text.find(L"could not be found"), std::wstring::npos);
    EXPECT_EQ(boxes_.shown[0].caption, L"Ambrel V7.0");
    EXPECT_EQ(boxes_.shown[0].type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(WorkbooksNamed(excel_.App(), L"Examples.xls").empty());
    boxes_.shown.clear();
  }
  // Placed there for this test (a workbook of macro procedures, which the stand-in opens as such),
  // and removed again unless it was there before.
  const bool created = !fs::exists(file, ec);
  const bool folderCreated = !fs::exists(examples, ec);
  if (created) {
    fs::create_directories(examples, ec);
    std::ofstream(file) << "library \"Ambrel32.xll\"\nprocedure Solve Solve JE Action\n";
  }
  RunHelpAction(10010);
  if (created) fs::remove(file, ec);
  if (folderCreated) fs::remove(examples, ec);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(WorkbooksNamed(excel_.App(), L"Examples.xls").size(), 1u);
}

// Both web pages are followed through the active workbook in a new window; the stand-in records
// the request and starts nothing.
TEST_F(AddinSheet, OnlineHelpFollowsTheAddressesOfTheStringTable) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  RunHelpAction(10011);
  RunHelpAction(10012);
  EXPECT_TRUE(boxes_.shown.empty());
  std::vector<std::wstring> followed;
  for (const std::wstring& entry : excel_.Model().FormatLog())
    if (entry.rfind(L"Workbook.FollowHyperlink ", 0) == 0) followed.push_back(entry);
  EXPECT_EQ(followed, (std::vector<std::wstring>{
                          L"Workbook.FollowHyperlink https://www.velmora-systems.example/examples  True",
                          L"Workbook.FollowHyperlink https://www.velmora-systems.example/tutorial  True"}));
}

// Loaded only as an XLL there is no Application object to work through: each action says so in
// its message box and nothing else happens.
TEST_F(AddinSheet, HelpActionsWithoutTheComAddinSayWhyNot) {
  RunHelpAction(10011);
  RunHelpAction(10012);
  ASSERT_EQ(boxes_.shown.size(), 2u);
  for (const win32::MessageBoxRequest& box : boxes_.shown) {
    EXPECT_EQ(box.text, L"Unable to open Browser. Please visit https://www.velmora-systems.example/examples.");
    EXPECT_EQ(box.caption, L"Ambrel V7.0");
  }
  boxes_.shown.clear();
  RunHelpAction(10010);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, L"Ambrel V7.0");
  EXPECT_TRUE(excel_.Model().FormatLog().empty());
}

TEST(WebAddress, OnlyPlainWebAddressesPass) {
  struct Case {
    const wchar_t* address;
    bool accepted;
  };
  const Case cases[] = {
      {L"https://www.velmora-systems.example/examples", true},
      {L"HTTP://host", true},
      {L"https://host:8080/a?b=c&d=e#f", true},
      {L"https://", false},
      {L"https:///path", false},
      {L"https://.host", false},
      {L"ftp://host/file", false},
      {L"file:///etc/passwd", false},
      {L"javascript:alert(1)", false},
      {L"host/page", false},
      {L"", false},
      {L"https://host/a b", false},
      {L"https://host/\"; rm -rf ~", false},
      {L"https://host/'x'", false},
      {L"https://host/`id`", false},
      {L"https://host/<script>", false},
      {L"https://host\\share", false},
      {L"https://host/\n", false},
      {L"https://host/\x7f", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsWebAddress(c.address), c.accepted) << std::string(c.address, c.address + std::wcslen(c.address));
}

TEST_F(AddinSheet, RemovingTheAddinKeepsTheModuleUntilTheUninstallHasRun) {
  DrivenClock clock;
  ASSERT_NO_FATAL_FAILURE(Connect());
  HMODULE module = GetModuleHandleW(kModulePath.c_str());
  auto canUnload =
      reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllCanUnloadNow")));
  EXPECT_EQ(canUnload(), S_FALSE);  // the add-in object is alive
  ASSERT_EQ(excel_.Model().DisconnectComAddIn(L"Ambrelite.Addin"), S_OK);
  connected_ = false;
  auto captions = excel_.Model().MenuCaptions(L"Worksheet Menu Bar", 30007);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), L"Ambre&lite..."), 0);
  EXPECT_EQ(canUnload(), S_FALSE);  // the uninstall is pending
  win32::AdvanceClock(300);
  sheet::ObjectModel::PumpIdle();
  EXPECT_EQ(canUnload(), S_OK);
  ExpectError(Eval(L"=ZymVar(A1:A3)"), ErrorCode::Value);  // no add-in object any more
}

class AddinSheetExcel4 : public AddinSheet {
 protected:
  AddinSheetExcel4() : AddinSheet(sheet::capi::EntryRoad::excel4v) {}
};

TEST_F(AddinSheetExcel4, FunctionsComputeThroughTheExcel4Forms) {
  Column(0, {1, 2, 3});
  Column(1, {4, 5, 6});
  ExpectNumber(Eval(L"=DOTPRODUCT(A1:A3,B1:B3)"), 32);
  ExpectNumber(Eval(L"=QUADPRODUCT(A1:A2,B1:B2)"), 14);
  ExpectError(Eval(L"=DOTPRODUCT(A1:A3,B1:B2)"), ErrorCode::Value);
  ExpectNumber(Eval(L"=POLY3(2,1,1,1,1)"), 15);
  ExpectError(Eval(L"=ZymVar(A1:A3)"), ErrorCode::Value);  // no COM add-in object
}

// ---- the solve road through the module --------------------------------------------------------

// Watches the status bar for the solve's set-up line: counts set-ups, and tells whether one began
// while another was still running (the end of a problem gives the status bar back, an empty text).
class SolveWatch : public sheet::SheetObserver {
 public:
  explicit SolveWatch(sheet::Application& app) : app_(app) { app_.AddObserver(this); }
  ~SolveWatch() override { app_.RemoveObserver(this); }
  SolveWatch(const SolveWatch&) = delete;
  SolveWatch& operator=(const SolveWatch&) = delete;
  void OnStatusBar(const std::wstring& text) override {
    if (text == L"Setting Up Problem...") {
      ++setUps;
      if (++open > 1) nested = true;
    } else if (text.empty() && open > 0) {
      --open;
    }
  }
  int setUps = 0;
  int open = 0;
  bool nested = false;

 private:
  sheet::Application& app_;
};

class AddinSolveRoad : public AddinSheet {
 protected:
  using AddinSheet::AddinSheet;
  // CALL of the module's Solve as the spreadsheet's macro text has it (what xlhost solve runs).
  double Call(int action) {
    calledFromMacro_ = true;
    std::wstring path;
    for (wchar_t c : modulePath_) path += c == L'"' ? std::wstring(L"\"\"") : std::wstring(1, c);
    const Value answer = sheet::ExecuteExcel4Macro(
        excel_.App(), L"CALL(\"" + path + L"\",\"Solve\",\"JE\"," + std::to_wstring(action) + L")");
    EXPECT_TRUE(answer.IsNumber()) << "type " << static_cast<int>(answer.type());
    return answer.IsNumber() ? answer.number() : -999;
  }
  void Name(const std::wstring& name, const std::wstring& refersTo) { excel_.SetName(L"Sheet1", name, refersTo); }
  double At(sheet::Sheet& s, int row, int col) {
    const Value v = s.GetValue(row, col);
    return v.IsNumber() ? v.number() : -999;
  }
  // Objective Sheet1!D1 maximised by the LP engine over non-negative variables, one constraint.
  void MaximiseD1WithTheSimplex() {
    Name(L"solver_opt", L"=Sheet1!$D$1");
    Name(L"solver_typ", L"=1");
    Name(L"solver_eng", L"=2");
    Name(L"solver_lin", L"=1");
    Name(L"solver_neg", L"=1");
    Name(L"solver_num", L"=1");
  }
  // max x (A1) subject to x <= K (E1, a constant on the same sheet), with solver_vol = 1: the sheet
  // solves again whenever K changes.
  void VolatileModel(double k) {
    Number(0, 0, 0);
    Number(0, 4, k);
    Sheet1().SetFormula(0, 3, L"=A1");
    sheet::ObjectModel::PumpIdle();  // the edits' events are handled before the model exists
    Name(L"solver_adj", L"=Sheet1!$A$1");
    MaximiseD1WithTheSimplex();
    Name(L"solver_lhs1", L"=Sheet1!$A$1");
    Name(L"solver_rel1", L"=1");
    Name(L"solver_rhs1", L"=Sheet1!$E$1");
    Name(L"solver_vol", L"=1");
  }
  // The volatile model solved once, then K edited: exactly one more solve, after the edit, none
  // inside another.
  void ExpectOneResolveAfterAnEdit() {
    VolatileModel(5);
    SolveWatch watch(excel_.App());
    EXPECT_EQ(Call(0), 0);
    EXPECT_EQ(Call(1), 1);
    sheet::ObjectModel::PumpIdle();
    EXPECT_EQ(At(Sheet1(), 0, 0), 5);
    EXPECT_EQ(watch.setUps, 1) << "the solve's own changes start no other solve";
    Number(0, 4, 7);  // an edit of the constant the model depends on
    sheet::ObjectModel::PumpIdle();
    EXPECT_EQ(At(Sheet1(), 0, 0), 7) << "solved again after the edit";
    EXPECT_EQ(watch.setUps, 2);
    EXPECT_FALSE(watch.nested) << "a solve began inside a running one";
  }
};

TEST_F(AddinSolveRoad, RestoreGivesInterleavedBlocksOnTwoSheetsTheirOwnValues) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  sheet::Sheet& other = excel_.Book().AddSheet(L"Sheet2");
  excel_.Book().Activate(Sheet1());
  // Blocks Sheet1!A1, Sheet2!A1:B1, Sheet1!C1 holding 1, 2, 3, 4.
  Number(0, 0, 1);
  other.SetValue(0, 0, Value::Num(2));
  other.SetValue(0, 1, Value::Num(3));
  Number(0, 2, 4);
  Sheet1().SetFormula(0, 3, L"=A1+2*C1+3*Sheet2!A1+4*Sheet2!B1");
  Sheet1().SetFormula(1, 3, L"=A1+C1+Sheet2!A1+Sheet2!B1");
  Name(L"solver_adj", L"=Sheet1!$A$1");
  Name(L"solver_adj1", L"=Sheet2!$A$1:$B$1");
  Name(L"solver_adj2", L"=Sheet1!$C$1");
  MaximiseD1WithTheSimplex();
  Name(L"solver_lhs1", L"=Sheet1!$D$2");
  Name(L"solver_rel1", L"=1");
  Name(L"solver_rhs1", L"=10");
  EXPECT_EQ(Call(0), 0);
  EXPECT_NEAR(At(other, 0, 1), 10, 1e-9) << "all of the budget on the dearest cell";
  EXPECT_NEAR(At(Sheet1(), 0, 3), 40, 1e-9);
  EXPECT_EQ(Call(2), 1);
  EXPECT_EQ(At(Sheet1(), 0, 0), 1);
  EXPECT_EQ(At(other, 0, 0), 2);
  EXPECT_EQ(At(other, 0, 1), 3);
  EXPECT_EQ(At(Sheet1(), 0, 2), 4);
  EXPECT_EQ(At(Sheet1(), 0, 3), 1 + 8 + 6 + 12) << "recalculated after the restore";
}

TEST_F(AddinSolveRoad, AVolatileModelSolvesAgainOnceAfterAnEditNeverInsideASolve) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ExpectOneResolveAfterAnEdit();
}

TEST_F(AddinSolveRoad, AGermanSpreadsheetRunsTheTranslatedCall) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  VolatileModel(5);
  sheet::ObjectModel::PumpIdle();
  excel_.SetLanguage(1031);
  excel_.SetListSeparator(L';');
  boxes_.shown.clear();
  calledFromMacro_ = true;
  // The click runs the add-in's command through CALL: the Solver Parameters dialog opens.
  EXPECT_EQ(DialogsOpenedByTheMenuItem(excel_), std::vector<std::wstring>{L"Solver Parameters V7.0"});
  EXPECT_TRUE(boxes_.shown.empty());
  // The automatic re-solve takes the same road.
  Number(0, 4, 6);
  sheet::ObjectModel::PumpIdle();
  EXPECT_EQ(At(Sheet1(), 0, 0), 6);
}

// A copy of the module in a folder of its own (the name given), removed afterwards.
std::wstring CopyFolder(const std::string& name) {
  return (std::filesystem::temp_directory_path() / (name + " " + std::to_string(getpid()))).wstring();
}

class CopiedModuleSolveRoad : public AddinSolveRoad {
 protected:
  explicit CopiedModuleSolveRoad(const std::string& folderName)
      : AddinSolveRoad(sheet::capi::EntryRoad::host, PlaceCopy(CopyFolder(folderName))), folder_(CopyFolder(folderName)) {}
  static std::wstring PlaceCopy(const std::wstring& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = std::filesystem::path(folder) / "Ambrel32.xll";
    std::filesystem::copy_file(std::filesystem::path(kModulePath), target,
                               std::filesystem::copy_options::overwrite_existing);
    return target.wstring();
  }
  void TearDown() override {
    AddinSolveRoad::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::wstring folder_;
};

class QuotedPathSolveRoad : public CopiedModuleSolveRoad {
 protected:
  QuotedPathSolveRoad() : CopiedModuleSolveRoad("ambrel \"quoted\"") {}
};

TEST_F(QuotedPathSolveRoad, AModulePathWithAQuoteSolves) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  boxes_.shown.clear();
  calledFromMacro_ = true;
  // The click runs the add-in's command through CALL: the Solver Parameters dialog opens.
  EXPECT_EQ(DialogsOpenedByTheMenuItem(excel_), std::vector<std::wstring>{L"Solver Parameters V7.0"});
  EXPECT_TRUE(boxes_.shown.empty());
  ExpectOneResolveAfterAnEdit();
}

class MovedModuleSolveRoad : public CopiedModuleSolveRoad {
 protected:
  MovedModuleSolveRoad() : CopiedModuleSolveRoad("ambrel moved") {}
};

TEST_F(MovedModuleSolveRoad, TheToolsClickSaysWhenTheAddinCannotRunItsExports) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // The module's file is no longer where the add-in names it: its CALL cannot reach the exports.
  const std::wstring away = folder_ + L" away";
  std::filesystem::rename(folder_, away);
  boxes_.shown.clear();
  calledFromMacro_ = true;
  const bool clicked = excel_.Model().ClickControl(L"Ambre&lite...");
  std::filesystem::rename(away, folder_);
  ASSERT_TRUE(clicked);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text,
            L"Solver cannot start because of unrecognized Language ID = 1033. \r\n\r\nPlease, contact Velmora "
            L"Systems for Technical Assistance.");
  EXPECT_EQ(boxes_.shown[0].caption, L"Ambrel");
}

}  // namespace
