// A test module built on the class library. Its application object counts InitInstance and
// ExitInstance in its own profile (section "Lifecycle"), so that a test can see both after the
// module is gone; exports let a test look at the module's state from outside. Built three times:
// TEST_MODULE_A (named "ModuleA"), TEST_MODULE_B (named by its title string) and
// TEST_MODULE_FAIL (InitInstance answers FALSE; named after its file).
#include <algorithm>
#include <cwchar>

#include "afxcoll.h"
#include "afxwin.h"
#include "test_module_api.h"

namespace {

#if defined(TEST_MODULE_A)
constexpr LPCWSTR kAppName = L"ModuleA";
constexpr LPCWSTR kRegistryKey = L"TestVendorA";
constexpr BOOL kInitResult = TRUE;
#elif defined(TEST_MODULE_B)
constexpr LPCWSTR kAppName = nullptr;
constexpr LPCWSTR kRegistryKey = L"TestVendorB";
constexpr BOOL kInitResult = TRUE;
#else
constexpr LPCWSTR kAppName = nullptr;
constexpr LPCWSTR kRegistryKey = L"TestVendorFail";
constexpr BOOL kInitResult = FALSE;
#endif

class CTestModuleApp : public CWinApp {
 public:
  CTestModuleApp() : CWinApp(kAppName) {}

  BOOL InitInstance() override {
    CWinApp::InitInstance();
    SetRegistryKey(kRegistryKey);
    Count(L"InitCount");
    return kInitResult;
  }
  int ExitInstance() override {
    Count(L"ExitCount");
    return CWinApp::ExitInstance();
  }

 private:
  void Count(LPCWSTR entry) { WriteProfileInt(L"Lifecycle", entry, static_cast<int>(GetProfileInt(L"Lifecycle", entry, 0)) + 1); }
};

CTestModuleApp theApp;

int CopyOut(const CString& text, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return -1;
  const int n = std::min(text.GetLength(), size - 1);
  std::wmemcpy(buffer, text.GetString(), static_cast<size_t>(n));
  buffer[n] = L'\0';
  return text.GetLength();
}

void CopyName(LPCWSTR name, wchar_t (&out)[64]) { CopyOut(CString(name), out, 64); }

}  // namespace

extern "C" {

void TestApp_GetState(TestAppState* state) {
  if (!state) return;
  *state = TestAppState{};
  state->app = AfxGetApp();
  state->self = &theApp;
  state->instance = AfxGetInstanceHandle();
  state->resource = AfxGetResourceHandle();
  state->appInstance = theApp.m_hInstance;
  CopyName(theApp.m_pszAppName, state->appName);
  CopyName(theApp.m_pszRegistryKey, state->registryKey);
  CopyName(theApp.m_pszProfileName, state->profileName);
  CopyName(theApp.m_pszExeName, state->exeName);
}

int TestApp_LoadString(UINT id, wchar_t* buffer, int size) {
  try {
    CString text;
    if (!text.LoadString(id)) return -1;
    return CopyOut(text, buffer, size);
  } catch (...) {
    return -2;
  }
}

int TestApp_FormatResource(wchar_t* buffer, int size) {
  try {
    CString text;
    text.Format(2u, 7, L"seven");
    return CopyOut(text, buffer, size);
  } catch (...) {
    return -2;
  }
}

BOOL TestApp_WriteSetting(const wchar_t* section, const wchar_t* entry, const wchar_t* value) {
  try {
    return AfxGetApp()->WriteProfileString(section, entry, value);
  } catch (...) {
    return FALSE;
  }
}

int TestApp_ReadSetting(const wchar_t* section, const wchar_t* entry, wchar_t* buffer, int size) {
  try {
    return CopyOut(AfxGetApp()->GetProfileString(section, entry, L"<default>"), buffer, size);
  } catch (...) {
    return -2;
  }
}

int TestApp_MessageBox(const wchar_t* text) {
  try {
    return AfxMessageBox(text);
  } catch (...) {
    return -2;
  }
}

}  // extern "C"

namespace {

#define TEN_DIGITS L"0123456789"
#define SIXTY_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS TEN_DIGITS

#if defined(TEST_MODULE_A)
constexpr wchar_t kHello[] = L"Module A says hello";
constexpr wchar_t kFormat[] = L"Item %d of %s (A)";
#else
constexpr wchar_t kHello[] = L"Module B says hello";
constexpr wchar_t kFormat[] = L"Item %d of %s (B)";
#endif
// Longer than the first buffer LoadString tries.
constexpr wchar_t kLong[] = SIXTY_DIGITS SIXTY_DIGITS SIXTY_DIGITS SIXTY_DIGITS SIXTY_DIGITS SIXTY_DIGITS
    SIXTY_DIGITS SIXTY_DIGITS SIXTY_DIGITS SIXTY_DIGITS;
constexpr wchar_t kTitle[] = L"Title of B";

template <size_t N>
constexpr DWORD TextBytes(const wchar_t (&)[N]) {
  return static_cast<DWORD>((N - 1) * sizeof(wchar_t));
}

const WIN32_EXPORT kExports[] = {
    {0, "TestApp_GetState", WIN32_PROC(TestApp_GetState)},
    {0, "TestApp_LoadString", WIN32_PROC(TestApp_LoadString)},
    {0, "TestApp_FormatResource", WIN32_PROC(TestApp_FormatResource)},
    {0, "TestApp_WriteSetting", WIN32_PROC(TestApp_WriteSetting)},
    {0, "TestApp_ReadSetting", WIN32_PROC(TestApp_ReadSetting)},
    {0, "TestApp_MessageBox", WIN32_PROC(TestApp_MessageBox)},
};

#if defined(TEST_MODULE_FAIL)
}  // namespace
AFX_DECLARE_MODULE_NO_RESOURCES(kExports)
#else
const WIN32_RESOURCE kResources[] = {
    {RT_STRING, MAKEINTRESOURCEW(1), kHello, TextBytes(kHello)},
    {RT_STRING, MAKEINTRESOURCEW(2), kFormat, TextBytes(kFormat)},
    {RT_STRING, MAKEINTRESOURCEW(3), kLong, TextBytes(kLong)},
#if defined(TEST_MODULE_B)
    {RT_STRING, MAKEINTRESOURCEW(AFX_IDS_APP_TITLE), kTitle, TextBytes(kTitle)},
#endif
};
}  // namespace
AFX_DECLARE_MODULE(kExports, kResources)
#endif
