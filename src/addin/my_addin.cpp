// The Office COM add-in object and its class factory (see my_addin.h).
#include "addin/my_addin.h"

#include "addin/addin_app.h"
#include "addin/button_handler.h"
#include "addin/companion_workbook.h"
#include "addin/splash_window.h"
#include "dialogs/options/engine_dialog.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_misc.h"
#include "solve/solve_entry.h"
#include "windows.h"

CMyAddin* g_pAddin = nullptr;
std::atomic<LONG> g_addinObjectCount{0};
std::atomic<LONG> g_addinLockCount{0};
std::atomic<bool> g_uninstallWorkerRunning{false};

namespace {

constexpr UINT kUninstallDelayMs = 300;
UINT_PTR g_uninstallTimer = 0;
std::unique_ptr<Excel::CExcelApplication> g_uninstallApplication;

// Removes the function library's XLL entry from the spreadsheet's Add-Ins list. Runs on the
// main thread (a timer of its message loop), where the Application object may be used.
void UninstallFunctionLibrary() {
  if (g_uninstallTimer != 0) KillTimer(nullptr, g_uninstallTimer);
  g_uninstallTimer = 0;
  try {
    if (g_uninstallApplication) {
      g_uninstallApplication->GetAddIns().GetItem(L"Velmora's ZYM Optimization Functions").PutInstalled(FALSE);
    }
  } catch (...) {
  }
  g_uninstallApplication.reset();
  g_uninstallWorkerRunning = false;
}

void CALLBACK UninstallTimerProc(HWND, UINT, UINT_PTR, DWORD) { UninstallFunctionLibrary(); }

}  // namespace

CMyAddin::CMyAddin() {
  g_pAddin = this;
  // Each engine's options dialog comes from the dialogs layer.
  engines.SetDialogFactory(MakeEngineOptionsDialog);
}

CMyAddin::~CMyAddin() {
  if (g_pAddin == this) g_pAddin = nullptr;
}

STDMETHODIMP CMyAddin::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IDTExtensibility2)) {
    *object = static_cast<IDTExtensibility2*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMyAddin::AddRef() { return ++m_refs; }

STDMETHODIMP_(ULONG) CMyAddin::Release() {
  const ULONG refs = --m_refs;
  if (refs == 0) {
    --g_addinObjectCount;
    delete this;
  }
  return refs;
}

STDMETHODIMP CMyAddin::GetTypeInfoCount(UINT*) { return E_FAIL; }
STDMETHODIMP CMyAddin::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_FAIL; }
STDMETHODIMP CMyAddin::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_FAIL; }
STDMETHODIMP CMyAddin::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) { return E_FAIL; }

STDMETHODIMP CMyAddin::OnConnection(IDispatch* application, ext_ConnectMode mode, IDispatch*, SAFEARRAY** custom) {
  if (application == nullptr) return E_POINTER;
  try {
    Excel::CExcelApplication fresh;
    application->AddRef();
    Excel::g_excelApp.AttachDispatch(application, TRUE);
    Excel::g_excelApp.SetUseNames(fresh.GetUseNames());
    if (mode == ext_cm_Startup) {
      if (theApp.GetProfileInt(kSettingsSection, L"ShowSplashScreen", 1) != 0) ShowSplashWindow();
    } else {
      OnStartupComplete(custom);
    }
    LoadVbaMacros(true);
    SolveX(application);
    eventListener.Connect(application);
  } catch (...) {
  }
  return S_OK;
}

STDMETHODIMP CMyAddin::OnDisconnection(ext_DisconnectMode mode, SAFEARRAY** custom) {
  try {
    if (mode == ext_dm_UserClosed) {
      g_uninstallWorkerRunning = true;
      g_uninstallApplication = std::make_unique<Excel::CExcelApplication>(Excel::g_excelApp);
      g_uninstallTimer = SetTimer(nullptr, 0, kUninstallDelayMs, &UninstallTimerProc);
      if (g_uninstallTimer == 0) UninstallFunctionLibrary();
      OnBeginShutdown(custom);
    } else if (mode != ext_dm_HostShutdown) {
      OnBeginShutdown(custom);
    }
    eventListener.Disconnect();
    Excel::g_excelApp = Excel::CExcelApplication();
  } catch (...) {
  }
  return S_OK;
}

STDMETHODIMP CMyAddin::OnAddInsUpdate(SAFEARRAY**) { return S_OK; }

STDMETHODIMP CMyAddin::OnStartupComplete(SAFEARRAY**) {
  AddToolsMenuItem(*this);
  return S_OK;
}

STDMETHODIMP CMyAddin::OnBeginShutdown(SAFEARRAY**) {
  try {
    // Sheet events still queued are not acted on at shut-down (disconnecting frees them unhandled):
    // drop them now, so that the idle pass after the calls below does not re-solve on the way out.
    eventListener.FlushPending();
    HideSplashWindow();  // also when no click handler was connected to close it
    if (buttonHandler != nullptr) {
      buttonHandler->Unadvise();
      buttonHandler->Release();
      buttonHandler = nullptr;
    }
    if (menuControl.GetIDispatch() != nullptr) {
      menuControl.Delete();
      menuControl = Excel::CExcelCommandBarControl();
    }
  } catch (...) {
  }
  return S_OK;
}

bool CMyAddin::LoadVbaMacros(bool quiet) {
  if (macrosLoaded) return true;
  if (theApp.GetProfileInt(kSettingsSection, L"LoadVBAMacros", 1) == 0) return true;
  // An open copy is closed first, silently, and then as OpenVbaMacroWorkbook closes it; at a usual
  // start none is open and one look-up serves.
  Excel::CExcelWorkbook open;
  const bool found = FindVbaMacroWorkbook(open);
  if (found) {
    try {
      open.Close(FALSE);
    } catch (...) {
    }
  }
  macrosLoaded = true;
  return found ? OpenVbaMacroWorkbook(quiet, false) : OpenVbaMacroWorkbookFile(quiet);
}

STDMETHODIMP CMyAddinCF::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMyAddinCF::AddRef() { return ++m_refs; }

STDMETHODIMP_(ULONG) CMyAddinCF::Release() {
  const ULONG refs = --m_refs;
  if (refs == 0) delete this;
  return refs;
}

STDMETHODIMP CMyAddinCF::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  CMyAddin* addin = new (std::nothrow) CMyAddin();
  if (addin == nullptr) return E_OUTOFMEMORY;
  ++g_addinObjectCount;
  addin->AddRef();
  const HRESULT hr = addin->QueryInterface(riid, object);
  addin->Release();  // a failed look-up destroys the object here
  return hr;
}

STDMETHODIMP CMyAddinCF::LockServer(BOOL lock) {
  if (lock) {
    ++g_addinLockCount;
  } else {
    --g_addinLockCount;
  }
  return S_OK;
}
