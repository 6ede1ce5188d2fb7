// The module state of the class library and the module's attach entry. The library is linked
// statically into each module, so every module has its own copy of this state: its application
// object, its instance handle and the handle its resources are loaded from.
//
// A module built on the library declares itself with the library's entry:
//
//   CMyApp theApp;                                       // registers itself as the application
//   AFX_DECLARE_MODULE(kExports, kResources);            // or WIN32_DECLARE_MODULE(AfxDllMain, ...)
//
// On DLL_PROCESS_ATTACH, AfxDllMain records the module handle and runs the application's
// InitInstance (a FALSE answer, or an exception, fails the load after ExitInstance has run); on
// DLL_PROCESS_DETACH it runs ExitInstance. A module with its own DllMain calls AfxDllMain from it.
#pragma once

#include "mfc/base.h"

class CWinApp;

struct AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  LPCWSTR m_lpszCurrentAppName = nullptr;
  BOOL m_bDLL = FALSE;          // set once the module has been attached as a DLL
  BOOL m_bInitialised = FALSE;  // InitInstance answered TRUE and ExitInstance has not run yet
};

AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState();
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();

// Each module links its own copy of the library, so the state never has to be switched: the guard
// only marks the places where MFC code switches it.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* /*state*/) noexcept {}
  ~AFX_MAINTAIN_STATE2() = default;
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;
};
#define AFX_MANAGE_STATE(p) [[maybe_unused]] AFX_MAINTAIN_STATE2 afxManageState_(p)

CWinApp* AFXAPI AfxGetApp();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
LPCWSTR AFXAPI AfxGetAppName();

// Records the module handle in the state and in the application object (as AfxDllMain does on
// attach). A host program that builds its application object itself calls it once.
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
void AFXAPI AfxWinTerm();

// The attach/detach entry of a module built on the library (a DLLMAIN_PROC).
BOOL AfxDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);

// The library's share of DllCanUnloadNow: it keeps no COM objects of its own, so always S_OK.
HRESULT AFXAPI AfxDllCanUnloadNow();

#define AFX_DECLARE_MODULE(exports, resources) WIN32_DECLARE_MODULE(AfxDllMain, exports, resources)
#define AFX_DECLARE_MODULE_PACKED(exports, resources, packed, block) \
  WIN32_DECLARE_MODULE_PACKED(AfxDllMain, exports, resources, packed, block)
#define AFX_DECLARE_MODULE_NO_RESOURCES(exports) WIN32_DECLARE_MODULE_NO_RESOURCES(AfxDllMain, exports)
