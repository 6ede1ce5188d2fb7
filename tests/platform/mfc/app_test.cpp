// The application object inside one program: its registration as AfxGetApp, its profile in the
// (memory-only) registry under Software\<key>\<app>\<section>, and AfxMessageBox's caption and
// icons through the message-box hook.
#include <gtest/gtest.h>

#include <vector>

#include "afxwin.h"
#include "win32/testing.h"

namespace {

// Each test begins and ends with an empty registry, so a value written by one test cannot satisfy
// a read in the next.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT returns from SetUp before the clear below, and gtest then skips the test
    // body, so no test runs on a registry that was not switched over.
    ASSERT_TRUE(win32::SetRegistryFile(L""));
    win32::ClearRegistry();
  }
  void TearDown() override { win32::ClearRegistry(); }

  // A value read straight from the registry, to see where the profile put it.
  static bool ReadDword(LPCWSTR path, LPCWSTR name, DWORD& value) {
    HKEY key = nullptr;
    // RegOpenKeyExW does not create a key, so looking for a missing path leaves the registry as it
    // was.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof(value);
    // size goes in as the room in value, four bytes, so longer data is refused instead of being
    // written past it.
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // The type is compared too, because a binary value of four bytes would also fit.
    return status == ERROR_SUCCESS && type == REG_DWORD;
  }
  // False stands for any failure to open, not just for a missing key. The handle serves as proof
  // only and is closed at once.
  static bool KeyExists(LPCWSTR path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_F(AppTest, TheApplicationObjectRegistersItself) {
  EXPECT_EQ(AfxGetApp(), nullptr);
  {
    // The inner block ends the life of app before the checks below, which expect the registration
    // to be gone.
    CWinApp app(L"InProc");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(AfxGetAppName(), L"InProc");
    EXPECT_STREQ(app.m_pszAppName, L"InProc");
    EXPECT_EQ(app.m_pszRegistryKey, nullptr);
    EXPECT_TRUE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 0);
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
  EXPECT_STREQ(AfxGetAppName(), L"");
  // The macro declares a guard that lasts to the end of the scope, so the checks after it run
  // under the static module state.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());
  EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
}

TEST_F(AppTest, ProfileLivesUnderSoftwareKeyAppSection) {
  CWinApp app(L"Ambrel");
  // Has to come before the profile calls: without a registry key reads give the default and writes
  // fail. It also fills m_pszProfileName from the application name.
  app.SetRegistryKey(L"VelmoraSystems");
  EXPECT_STREQ(app.m_pszRegistryKey, L"VelmoraSystems");
  EXPECT_STREQ(app.m_pszProfileName, L"Ambrel");

  // Nothing is stored yet, so the default 1 comes back. After 0 is written the same call gives 0,
  // which can only be the stored value.
  EXPECT_EQ(app.GetProfileInt(L"7.0", L"ShowSplashScreen", 1), 1u);
  EXPECT_TRUE(app.WriteProfileInt(L"7.0", L"ShowSplashScreen", 0));
  EXPECT_EQ(app.GetProfileInt(L"7.0", L"ShowSplashScreen", 1), 0u);
  DWORD raw = 99;
  ASSERT_TRUE(ReadDword(L"Software\\VelmoraSystems\\Ambrel\\7.0", L"ShowSplashScreen", raw));
  EXPECT_EQ(raw, 0u);
  // Stored as a DWORD, -5 becomes 0xFFFFFFFB. GetProfileInt returns it unsigned and the cast
  // restores the sign.
  EXPECT_TRUE(app.WriteProfileInt(L"7.0", L"Negative", -5));
  EXPECT_EQ(static_cast<int>(app.GetProfileInt(L"7.0", L"Negative", 0)), -5);

  EXPECT_EQ(app.GetProfileString(L"Paths", L"Last", L"none"), L"none");
  EXPECT_EQ(app.GetProfileString(L"Paths", L"Last"), L"");
  EXPECT_TRUE(app.WriteProfileString(L"Paths", L"Last", L"C:\\Models\\caf\u00E9.xlsx"));
  EXPECT_EQ(app.GetProfileString(L"Paths", L"Last", L"none"), L"C:\\Models\\caf\u00E9.xlsx");
  EXPECT_TRUE(app.WriteProfileString(L"Paths", L"Empty", L""));
  // An entry holding empty text still exists, so the default is not used.
  EXPECT_EQ(app.GetProfileString(L"Paths", L"Empty", L"none"), L"");

  // A value of the other type reads as the default.
  EXPECT_EQ(app.GetProfileInt(L"Paths", L"Last", 7), 7u);
  EXPECT_EQ(app.GetProfileString(L"7.0", L"ShowSplashScreen", L"dflt"), L"dflt");

  // A null value deletes the entry; a null entry deletes the section.
  EXPECT_TRUE(app.WriteProfileString(L"Paths", L"Last", nullptr));
  EXPECT_EQ(app.GetProfileString(L"Paths", L"Last", L"gone"), L"gone");
  // Deleting one entry leaves the section's key in place, here still with the entry "Empty".
  EXPECT_TRUE(KeyExists(L"Software\\VelmoraSystems\\Ambrel\\Paths"));
  EXPECT_TRUE(app.WriteProfileString(L"Paths", nullptr, nullptr));
  EXPECT_FALSE(KeyExists(L"Software\\VelmoraSystems\\Ambrel\\Paths"));

  // Another application object with the same names sees the same profile.
  app.WriteProfileInt(L"7.0", L"LoadVBAMacros", 0);
  // The key comes back open, and closing it is the caller's job.
  HKEY section = app.GetSectionKey(L"7.0");
  ASSERT_NE(section, nullptr);
  RegCloseKey(section);
  CWinApp second(L"Ambrel");
  second.SetRegistryKey(L"VelmoraSystems");
  EXPECT_EQ(second.GetProfileInt(L"7.0", L"LoadVBAMacros", 1), 0u);
}

TEST_F(AppTest, WithoutARegistryKeyThereIsNoProfile) {
  CWinApp app(L"NoKey");
  EXPECT_EQ(app.GetAppRegistryKey(), nullptr);
  EXPECT_EQ(app.GetProfileInt(L"S", L"E", 3), 3u);
  EXPECT_FALSE(app.WriteProfileInt(L"S", L"E", 4));
  EXPECT_EQ(app.GetProfileString(L"S", L"E", L"d"), L"d");
  EXPECT_FALSE(app.WriteProfileString(L"S", L"E", L"v"));
  app.SetRegistryKey(static_cast<LPCWSTR>(nullptr));  // ignored
  app.SetRegistryKey(L"");
  EXPECT_EQ(app.m_pszRegistryKey, nullptr);
  // Neither the reads nor the refused writes may create a key on the way.
  EXPECT_FALSE(KeyExists(L"Software"));
}

TEST_F(AppTest, BadProfileArgumentsGiveTheDefault) {
  CWinApp app(L"App");
  // With a valid key in place, the failures below come from the arguments and not from a missing
  // profile.
  app.SetRegistryKey(L"Key");
  EXPECT_EQ(app.GetProfileInt(nullptr, L"E", 5), 5u);
  EXPECT_EQ(app.GetProfileInt(L"S", nullptr, 6), 6u);
  EXPECT_EQ(app.GetProfileInt(L"", L"E", 7), 7u);
  EXPECT_FALSE(app.WriteProfileInt(nullptr, L"E", 1));
  EXPECT_FALSE(app.WriteProfileInt(L"S", nullptr, 1));
  EXPECT_EQ(app.GetProfileString(nullptr, L"E", L"d"), L"d");
  EXPECT_FALSE(app.WriteProfileString(nullptr, L"E", L"v"));
  EXPECT_FALSE(app.WriteProfileString(L"Missing", nullptr, nullptr));  // no such section to delete
  EXPECT_EQ(app.GetSectionKey(nullptr), nullptr);
}

TEST_F(AppTest, MessageBoxesCarryTheAppNameAndDefaultIcons) {
  std::vector<win32::MessageBoxRequest> shown;
  // The hook records each request in the local vector and answers IDNO, which AfxMessageBox has to
  // pass back.
  auto previous = win32::SetMessageBoxHook([&](const win32::MessageBoxRequest& r) {
    shown.push_back(r);
    return IDNO;
  });
  {
    CWinApp app(L"Ambrel");
    struct Case {
      UINT type, expected;
    };
    // An icon is added only when the type carries none, and it depends on the buttons: MB_YESNO
    // (0x04) becomes 0x24 with the question mark, MB_RETRYCANCEL stays bare, and an icon given by
    // the caller is kept.
    const Case cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONQUESTION},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
        {MB_OK | MB_ICONERROR, MB_OK | MB_ICONERROR},
        {MB_YESNO | MB_ICONINFORMATION, MB_YESNO | MB_ICONINFORMATION},
    };
    for (const Case& c : cases) {
      shown.clear();
      EXPECT_EQ(AfxMessageBox(L"Question?", c.type), IDNO);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, L"Question?");
      EXPECT_EQ(shown[0].caption, L"Ambrel");
      EXPECT_EQ(shown[0].type, c.expected);
    }
    shown.clear();
    AfxMessageBox(static_cast<LPCWSTR>(nullptr));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"");
  }
  shown.clear();
  AfxMessageBox(L"No application", MB_OK);  // without an application object
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, L"");
  // The hook refers to shown, so it has to be replaced before that vector goes out of scope.
  win32::SetMessageBoxHook(previous);
}

}  // namespace
