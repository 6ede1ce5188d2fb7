// The add-in's application object: it names the per-user settings area and owns the solve
// context's life from the module's attach to its detach.
#pragma once

#include <afxwin.h>

class CExcelAddInApp : public CWinApp {
 public:
  CExcelAddInApp();
  BOOL InitInstance() override;
  int ExitInstance() override;
  HMODULE GetModule() const { return m_module; }
  bool IsAttached() const { return m_attached; }

 private:
  HMODULE m_module = nullptr;
  bool m_attached = false;
};

extern CExcelAddInApp theApp;

// The section of every per-user setting ("ShowSplashScreen", "LoadVBAMacros").
inline constexpr const wchar_t* kSettingsSection = L"7.0";
// The module's full path ("" when unknown), read through the handle InitInstance remembered.
CString GetAddinModuleFullPath();
