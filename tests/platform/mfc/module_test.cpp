// Modules built on the class library: the application object initialises when the module is
// attached and exits when it is detached (counted in its profile, which outlives the module);
// two modules each have their own application object, handles, names and string table; a module
// whose InitInstance fails does not load, and exits all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin.h"
#include "test_module_api.h"
#include "win32/testing.h"

namespace {

std::wstring ModulePath(const char* name) {
  const std::string path = std::string(MFC_TEST_MODULE_DIR) + "/" + name + ".so";
  return std::wstring(path.begin(), path.end());
}

// One reference to a module, released at the end of the scope unless released before.
class Loaded {
 public:
  explicit Loaded(const char* name) : module_(LoadLibraryW(ModulePath(name).c_str())) {}
  ~Loaded() { Free(); }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  HMODULE get() const { return module_; }
  bool Free() {
    const bool ok = module_ && FreeLibrary(module_);
    module_ = nullptr;
    return ok;
  }

 private:
  HMODULE module_;
};

template <typename Proc>
Proc Export(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win32::SetRegistryFile(L""));
    win32::ClearRegistry();
  }
  void TearDown() override { win32::ClearRegistry(); }

  // A count the module's application object keeps in its profile; -1 when it was never written.
  static int Count(LPCWSTR profilePath, LPCWSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, profilePath, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, type = 0, size = sizeof(value);
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD ? static_cast<int>(value) : -1;
  }

  static TestAppState State(HMODULE module) {
    TestAppState state{};
    auto get = Export<TestApp_GetStateProc>(module, "TestApp_GetState");
    EXPECT_NE(get, nullptr);
    if (get) get(&state);
    return state;
  }

  static std::wstring LoadText(HMODULE module, UINT id) {
    auto load = Export<TestApp_LoadStringProc>(module, "TestApp_LoadString");
    if (!load) return L"<no export>";
    std::vector<wchar_t> buffer(2048);
    const int n = load(id, buffer.data(), static_cast<int>(buffer.size()));
    return n < 0 ? L"<missing>" : std::wstring(buffer.data());
  }
};

constexpr LPCWSTR kLifecycleA = L"Software\\TestVendorA\\ModuleA\\Lifecycle";
constexpr LPCWSTR kLifecycleB = L"Software\\TestVendorB\\Title of B\\Lifecycle";

TEST_F(ModuleTest, InitInstanceOnAttachExitInstanceOnDetach) {
  Loaded first("mfc_app_module_a");
  const HMODULE module = first.get();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Count(kLifecycleA, L"InitCount"), 1);
  EXPECT_EQ(Count(kLifecycleA, L"ExitCount"), -1);

  const TestAppState state = State(module);
  EXPECT_NE(state.app, nullptr);
  EXPECT_EQ(state.app, state.self);
  EXPECT_EQ(state.instance, module);
  EXPECT_EQ(state.resource, module);
  EXPECT_EQ(state.appInstance, module);
  EXPECT_STREQ(state.appName, L"ModuleA");
  EXPECT_STREQ(state.registryKey, L"TestVendorA");
  EXPECT_STREQ(state.profileName, L"ModuleA");
  EXPECT_STREQ(state.exeName, L"mfc_app_module_a");

  // A second reference neither initialises again nor exits on its release.
  Loaded second("mfc_app_module_a");
  ASSERT_EQ(second.get(), module);
  EXPECT_EQ(Count(kLifecycleA, L"InitCount"), 1);
  EXPECT_TRUE(second.Free());
  EXPECT_EQ(Count(kLifecycleA, L"ExitCount"), -1);
  EXPECT_TRUE(first.Free());
  EXPECT_EQ(Count(kLifecycleA, L"ExitCount"), 1);

  // Loaded again, the module starts afresh and counts on in the same profile.
  Loaded again("mfc_app_module_a");
  ASSERT_NE(again.get(), nullptr);
  EXPECT_EQ(Count(kLifecycleA, L"InitCount"), 2);
  EXPECT_TRUE(again.Free());
  EXPECT_EQ(Count(kLifecycleA, L"ExitCount"), 2);
}

TEST_F(ModuleTest, ProfileOfAModuleIsItsOwnArea) {
  Loaded loaded("mfc_app_module_a");
  const HMODULE module = loaded.get();
  ASSERT_NE(module, nullptr);
  auto write = Export<TestApp_WriteSettingProc>(module, "TestApp_WriteSetting");
  auto read = Export<TestApp_ReadSettingProc>(module, "TestApp_ReadSetting");
  ASSERT_NE(write, nullptr);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(write(L"7.0", L"Greeting", L"hello"));

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TestVendorA\\ModuleA\\7.0", 0, KEY_READ | KEY_WRITE, &key),
            ERROR_SUCCESS);
  wchar_t text[32] = {};
  DWORD type = 0, size = sizeof(text);
  EXPECT_EQ(RegQueryValueExW(key, L"Greeting", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(text, L"hello");
  // A value put there from outside is what the module reads.
  const std::wstring outside = L"from outside";
  ASSERT_EQ(RegSetValueExW(key, L"Other", 0, REG_SZ, reinterpret_cast<const BYTE*>(outside.c_str()),
                           static_cast<DWORD>((outside.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
  wchar_t buffer[64];
  EXPECT_EQ(read(L"7.0", L"Other", buffer, 64), 12);
  EXPECT_STREQ(buffer, L"from outside");
  read(L"7.0", L"Missing", buffer, 64);
  EXPECT_STREQ(buffer, L"<default>");
}

TEST_F(ModuleTest, TwoModulesHaveTheirOwnApplicationObjects) {
  Loaded loadedA("mfc_app_module_a");
  Loaded loadedB("mfc_app_module_b");
  const HMODULE a = loadedA.get();
  const HMODULE b = loadedB.get();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  const TestAppState sa = State(a);
  const TestAppState sb = State(b);
  EXPECT_NE(sa.app, sb.app);
  EXPECT_EQ(sb.app, sb.self);
  EXPECT_EQ(sa.instance, a);
  EXPECT_EQ(sb.instance, b);
  EXPECT_EQ(sb.resource, b);
  EXPECT_STREQ(sb.appName, L"Title of B");  // named by its AFX_IDS_APP_TITLE string
  EXPECT_STREQ(sb.exeName, L"mfc_app_module_b");
  EXPECT_EQ(AfxGetApp(), nullptr);  // and this program has none of its own
  EXPECT_EQ(Count(kLifecycleA, L"InitCount"), 1);
  EXPECT_EQ(Count(kLifecycleB, L"InitCount"), 1);

  // Each loads strings from its own table.
  EXPECT_EQ(LoadText(a, 1), L"Module A says hello");
  EXPECT_EQ(LoadText(b, 1), L"Module B says hello");
  EXPECT_EQ(LoadText(a, 999), L"<missing>");
  const std::wstring longText = LoadText(b, 3);
  EXPECT_EQ(longText.size(), 600u);
  EXPECT_EQ(longText.substr(590), L"0123456789");
  auto format = Export<TestApp_FormatResourceProc>(a, "TestApp_FormatResource");
  ASSERT_NE(format, nullptr);
  wchar_t buffer[64];
  format(buffer, 64);
  EXPECT_STREQ(buffer, L"Item 7 of seven (A)");

  // Unloading one leaves the other running.
  EXPECT_TRUE(loadedA.Free());
  EXPECT_EQ(Count(kLifecycleA, L"ExitCount"), 1);
  EXPECT_EQ(Count(kLifecycleB, L"ExitCount"), -1);
  EXPECT_EQ(LoadText(b, 1), L"Module B says hello");
  EXPECT_TRUE(loadedB.Free());
  EXPECT_EQ(Count(kLifecycleB, L"ExitCount"), 1);
}

TEST_F(ModuleTest, MessageBoxOfAModuleCarriesItsName) {
  std::vector<win32::MessageBoxRequest> shown;
  auto previous = win32::SetMessageBoxHook([&](const win32::MessageBoxRequest& r) {
    shown.push_back(r);
    return IDOK;
  });
  {
    Loaded b("mfc_app_module_b");
    auto box = Export<TestApp_MessageBoxProc>(b.get(), "TestApp_MessageBox");
    EXPECT_NE(box, nullptr);
    if (box) {
      EXPECT_EQ(box(L"Hi"), IDOK);
    }
  }
  win32::SetMessageBoxHook(previous);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, L"Title of B");
  EXPECT_EQ(shown[0].text, L"Hi");
  EXPECT_EQ(shown[0].type, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(ModuleTest, TheResourceHandleDecidesWhereStringsComeFrom) {
  Loaded a("mfc_app_module_a");
  Loaded b("mfc_app_module_b");
  ASSERT_NE(a.get(), nullptr);
  ASSERT_NE(b.get(), nullptr);
  const HINSTANCE own = AfxGetResourceHandle();
  AfxSetResourceHandle(b.get());
  EXPECT_EQ(AfxGetResourceHandle(), b.get());
  CString text;
  EXPECT_TRUE(text.LoadString(1));
  EXPECT_EQ(text, L"Module B says hello");
  EXPECT_EQ(CString(MAKEINTRESOURCEW(1)), L"Module B says hello");  // MFC's implicit load
  EXPECT_EQ(CString(MAKEINTRESOURCEA(1)), L"Module B says hello");
  CString formatted;
  formatted.Format(2u, 3, CString(L"four"));
  EXPECT_EQ(formatted, L"Item 3 of four (B)");
  EXPECT_TRUE(text.LoadString(a.get(), 1));  // an explicit module wins
  EXPECT_EQ(text, L"Module A says hello");

  std::vector<win32::MessageBoxRequest> shown;
  auto previous = win32::SetMessageBoxHook([&](const win32::MessageBoxRequest& r) {
    shown.push_back(r);
    return IDCANCEL;
  });
  EXPECT_EQ(AfxMessageBox(1u, MB_OKCANCEL), IDCANCEL);
  win32::SetMessageBoxHook(previous);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, L"Module B says hello");
  AfxSetResourceHandle(own);
}

TEST_F(ModuleTest, FailedInitInstanceFailsTheLoadAndStillExits) {
  Loaded failed("mfc_app_module_fail");
  EXPECT_EQ(failed.get(), nullptr);
  // Named after its file, since it has neither a name nor a title string.
  constexpr LPCWSTR kLifecycle = L"Software\\TestVendorFail\\mfc_app_module_fail\\Lifecycle";
  EXPECT_EQ(Count(kLifecycle, L"InitCount"), 1);
  EXPECT_EQ(Count(kLifecycle, L"ExitCount"), 1);  // once, though the failed load also detaches
}

}  // namespace
