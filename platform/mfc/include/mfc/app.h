// The application object: CWinApp and the classes it stands on (CCmdTarget, CWinThread).
// One object per module, built as a static object; its constructor registers it in the module
// state, and the module's attach and detach run InitInstance and ExitInstance (see mfc/module.h).
// Its profile lives in the registry under HKEY_CURRENT_USER\Software\<registry key>\<profile
// name>\<section> once SetRegistryKey has named the key (the profile name is then the app name).
#pragma once

#include <string>

#include "mfc/base.h"
#include "mfc/module.h"
#include "mfc/object.h"
#include "mfc/string.h"

class CWnd;

// The base of objects that receive commands; the window half of the library adds message maps.
class CCmdTarget : public CObject {
 public:
  CCmdTarget() = default;
};

class CWinThread : public CCmdTarget {
 public:
  CWinThread() = default;
  CWnd* m_pMainWnd = nullptr;
};

class CWinApp : public CWinThread {
 public:
  // Null: the name is read from string AFX_IDS_APP_TITLE of the module, else the module's file name.
  explicit CWinApp(LPCWSTR lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // Shows a message box for AfxMessageBox: caption the application name; without an icon in
  // nType, MB_OK and MB_OKCANCEL get the exclamation icon, MB_YESNO and MB_YESNOCANCEL the question.
  virtual int DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  // ---- the profile ----
  void SetRegistryKey(LPCWSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  // HKCU\Software\<key>\<profile name>, created when missing; null without a registry key. The
  // caller closes the key.
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCWSTR lpszSection);

  // Without a registry key the profile is not available: reads answer the default and writes FALSE.
  UINT GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue);
  CString GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault = nullptr);
  // A null entry deletes the section (when it has no subkeys); a null value deletes the entry.
  BOOL WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue);

  HINSTANCE m_hInstance = nullptr;
  // Owned by the application object while set through its members; a caller that assigns its own
  // text keeps it alive.
  LPCWSTR m_pszAppName = nullptr;
  LPCWSTR m_pszRegistryKey = nullptr;
  LPCWSTR m_pszProfileName = nullptr;
  LPCWSTR m_pszExeName = nullptr;
  LPCWSTR m_pszHelpFilePath = nullptr;

  // ---- used by AfxDllMain/AfxWinInit ----
  // Fills the handles and the names that were not given: application, module and profile names.
  void SetCurrentHandles(HINSTANCE hInstance);

 private:
  std::wstring m_appName;
  std::wstring m_registryKey;
  std::wstring m_profileName;
  std::wstring m_exeName;
  std::wstring m_helpFilePath;
};

// A message box through the application object (MessageBoxW, so the Win32 message-box hook sees it).
int AFXAPI AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The prompt is string nIDPrompt of the resource module.
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
