// CWinApp: registration in the module state, the names it takes from its module, and its
// message box.
#include <string_view>

#include "mfc/app.h"
#include "mfc/exception.h"

namespace {

// The file name of a path without folder and extension (either separator).
std::wstring BaseName(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring_view::npos && dot > 0) name = name.substr(0, dot);
  return std::wstring(name);
}

std::wstring ModuleBaseName(HINSTANCE hInstance) {
  std::wstring path(1024, L'\0');
  const DWORD n = GetModuleFileNameW(hInstance, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  return BaseName(path);
}

// A message box as the class library shows it: a type without an icon gets the icon that fits
// its buttons.
int ShowMessageBox(LPCWSTR prompt, UINT type, LPCWSTR caption) {
  if ((type & MB_ICONMASK) == 0) {
    switch (type & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
        type |= MB_ICONEXCLAMATION;
        break;
      case MB_YESNO:
      case MB_YESNOCANCEL:
        type |= MB_ICONQUESTION;
        break;
      default:
        break;
    }
  }
  return MessageBoxW(nullptr, prompt ? prompt : L"", caption ? caption : L"", type);
}

}  // namespace

CWinApp::CWinApp(LPCWSTR lpszAppName) {
  if (lpszAppName) {
    m_appName = lpszAppName;
    m_pszAppName = m_appName.c_str();
  }
  // The newest application object of the module is the module's application, as in MFC.
  AfxGetModuleState()->m_pCurrentWinApp = this;
}

CWinApp::~CWinApp() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (state->m_pCurrentWinApp == this) {
    state->m_pCurrentWinApp = nullptr;
    state->m_lpszCurrentAppName = nullptr;
  }
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetCurrentHandles(HINSTANCE hInstance) {
  m_hInstance = hInstance;
  if (!m_pszExeName) {
    m_exeName = ModuleBaseName(hInstance);
    m_pszExeName = m_exeName.c_str();
  }
  if (!m_pszAppName) {
    CString title;
    m_appName = title.LoadString(hInstance, AFX_IDS_APP_TITLE) ? std::wstring(title.View()) : std::wstring(m_pszExeName);
    m_pszAppName = m_appName.c_str();
  }
  if (!m_pszProfileName && m_pszRegistryKey) {
    m_profileName = m_pszAppName;
    m_pszProfileName = m_profileName.c_str();
  }
}

int CWinApp::DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT /*nIDPrompt*/) {
  return ShowMessageBox(lpszPrompt, nType, m_pszAppName);
}

int AFXAPI AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return ShowMessageBox(lpszText, nType, AfxGetAppName());
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString prompt;
  prompt.LoadString(nIDPrompt);
  if (nIDHelp == static_cast<UINT>(-1)) nIDHelp = nIDPrompt;
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(prompt, nType, nIDHelp);
  return ShowMessageBox(prompt, nType, AfxGetAppName());
}
