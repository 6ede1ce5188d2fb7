// This module's copy of the class library's state, the AfxGet* accessors, and the attach/detach
// entry that runs the application object's InitInstance and ExitInstance.
#include "mfc/module.h"

#include "mfc/app.h"
#include "mfc/exception.h"

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
  // A function-local object, so that the application object's constructor (another static
  // object of the module) finds it ready whatever the order of static initialisation.
  static AFX_MODULE_STATE state;
  return &state;
}

AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState() { return AfxGetModuleState(); }
AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() { return AfxGetModuleState(); }

CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
HINSTANCE AFXAPI AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) { AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource; }

LPCWSTR AFXAPI AfxGetAppName() {
  const CWinApp* app = AfxGetApp();
  if (app && app->m_pszAppName) return app->m_pszAppName;
  const LPCWSTR name = AfxGetModuleState()->m_lpszCurrentAppName;
  return name ? name : L"";
}

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/, int /*nCmdShow*/) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_hCurrentInstanceHandle = hInstance;
  state->m_hCurrentResourceHandle = hInstance;
  if (CWinApp* app = state->m_pCurrentWinApp) {
    app->SetCurrentHandles(hInstance);
    state->m_lpszCurrentAppName = app->m_pszAppName;
  }
  return TRUE;
}

void AFXAPI AfxWinTerm() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_hCurrentInstanceHandle = nullptr;
  state->m_hCurrentResourceHandle = nullptr;
}

namespace {

// ExitInstance for a module that is going away; nothing may escape the entry.
void ExitQuietly(CWinApp* app) {
  try {
    app->ExitInstance();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

BOOL Attach(HINSTANCE hInstance) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  state->m_bDLL = TRUE;
  AfxWinInit(hInstance, nullptr, nullptr, 0);
  CWinApp* app = state->m_pCurrentWinApp;
  BOOL ok = TRUE;
  if (app) {
    try {
      ok = app->InitInstance();
    } catch (CException* e) {
      e->Delete();
      ok = FALSE;
    } catch (...) {
      ok = FALSE;
    }
    if (!ok) {
      ExitQuietly(app);
      AfxWinTerm();
      return FALSE;
    }
  }
  state->m_bInitialised = TRUE;
  return TRUE;
}

void Detach() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  // A failed attach has already run ExitInstance: the detach that follows it does nothing more.
  if (state->m_bInitialised) {
    state->m_bInitialised = FALSE;
    if (CWinApp* app = state->m_pCurrentWinApp) ExitQuietly(app);
  }
  AfxWinTerm();
}

}  // namespace

BOOL AfxDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID /*lpReserved*/) {
  try {
    switch (dwReason) {
      case DLL_PROCESS_ATTACH:
        return Attach(hInstance);
      case DLL_PROCESS_DETACH:
        Detach();
        return TRUE;
      default:
        return TRUE;
    }
  } catch (...) {
    return FALSE;
  }
}

HRESULT AFXAPI AfxDllCanUnloadNow() { return S_OK; }
