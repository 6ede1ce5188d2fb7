// The Tools menu item and its Click sink (see button_handler.h).
#include "addin/button_handler.h"

#include <clocale>
#include <string>

#include "addin/my_addin.h"
#include "addin/splash_window.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_misc.h"
#include "model/main_dlg.h"
#include "modelformat/run_in_excel.h"
#include "ole/office.h"
#include "windows.h"

namespace {

// Puts an item into Excel's Tools menu and answers its click. AddToolsMenuItem finds the menu,
// clears leftover items, adds a new one and connects a CButtonHandler to it as an event sink; the
// control and the handler are kept in the CMyAddin. Excel then reports a click through Invoke,
// which passes the global add-in to RunToolsMenuClick. That function runs a chain of checks and,
// when they pass, calls the current main dialog runner. The sink is reference counted, and its
// connection must be closed with Unadvise before the count can reach zero.
constexpr const wchar_t* kMenuBarName = L"Worksheet Menu Bar";
constexpr LONG kToolsMenuId = 30007;
constexpr const wchar_t* kItemCaption = L"Ambre&lite...";
constexpr DISPID kClickId = 1;
constexpr const wchar_t* kShortCaption = L"Ambrel";
constexpr LONG kWorksheetType = -4167;
constexpr LONG kCalculationAutomatic = -4105;
constexpr LONG kCalculationManual = -4135;

// String-table numbers of the texts of the menu item and its click.
constexpr UINT kIdsCaption = 2001;
constexpr UINT kIdsBadDocument = 1745;
constexpr UINT kIdsDialogFailed = 1746;
constexpr UINT kIdsNoToolsMenu = 2033;

void ShowText(UINT id, const wchar_t* caption, UINT type) {
  MessageBoxW(nullptr, LoadAddinString(id).GetString(), caption, type);
}

CString Caption() { return LoadAddinString(kIdsCaption); }

// The Solver Parameters dialog on the active sheet's model, modal over the spreadsheet.
void DefaultMainDialog(CMyAddin&) {
  CMainDlg dialog(nullptr);
  dialog.DoModal();
}

MainDialogRunner g_mainDialogRunner = &DefaultMainDialog;

// Tells whether the active sheet can hold a model: it must exist, be unprotected, be a plain
// worksheet, and sit in a workbook not open for shared editing. The null test comes first because
// the later questions need a sheet object. An exception from Excel counts as a no, so the click
// shows the bad-document text instead of failing.
bool ActiveDocumentTakesModel() {
  try {
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    if (sheet.GetIDispatch() == nullptr) return false;
    if (sheet.GetProtectContents()) return false;
    if (sheet.GetType() != kWorksheetType) return false;
    return !Excel::g_excelApp.GetActiveWorkbook().GetMultiUserEditing();
  } catch (...) {
    return false;
  }
}

}  // namespace

// Returns the runner that was in force so that the caller can put it back later. Passing null
// restores the default dialog, which keeps g_mainDialogRunner callable at any time.
MainDialogRunner SetMainDialogRunner(MainDialogRunner runner) {
  MainDialogRunner previous = g_mainDialogRunner;
  g_mainDialogRunner = runner ? runner : &DefaultMainDialog;
  return previous;
}

STDMETHODIMP CButtonHandler::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The event interface is a dispinterface, so the plain IDispatch pointer serves for it too; its
  // calls arrive through Invoke.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, DIID__CommandBarButtonEvents)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CButtonHandler::AddRef() { return ++m_refs; }

STDMETHODIMP_(ULONG) CButtonHandler::Release() {
  // The count is copied to a local because the member may no longer be read after the delete.
  const ULONG refs = --m_refs;
  if (refs == 0) {
    Unadvise();
    delete this;
  }
  return refs;
}

STDMETHODIMP CButtonHandler::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP CButtonHandler::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  return E_FAIL;
}

STDMETHODIMP CButtonHandler::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || ids == nullptr) return E_POINTER;
  // One name per call is accepted, so argument names cannot be looked up together with the method.
  // The comparison with "Click" is case-sensitive.
  if (count != 1) return E_INVALIDARG;
  if (names[0] != nullptr && std::wstring(names[0]) == L"Click") {
    ids[0] = kClickId;
    return S_OK;
  }
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP CButtonHandler::Invoke(DISPID id, REFIID riid, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                    UINT*) {
  // This precedes the argument checks, so the splash window goes away even for an event that is
  // then rejected.
  HideSplashWindow();
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (id != kClickId) return DISP_E_MEMBERNOTFOUND;
  if (params == nullptr) return E_POINTER;
  // The Click event carries two arguments, the button and the cancel flag; neither is read here.
  if (params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
  try {
    // No C++ exception may cross the COM boundary into Excel, so whatever escapes the click is
    // swallowed and S_OK is returned.
    if (g_pAddin != nullptr) RunToolsMenuClick(*g_pAddin);
  } catch (...) {
  }
  return S_OK;
}

void CButtonHandler::Advise(IDispatch* control) {
  // A sink holds at most one connection: a second call while connected does nothing, so the stored
  // cookie is not overwritten.
  if (control == nullptr || m_connectionPoint != nullptr) return;
  IConnectionPointContainer* container = nullptr;
  if (FAILED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
      container == nullptr) {
    return;
  }
  IConnectionPoint* point = nullptr;
  const HRESULT found = container->FindConnectionPoint(DIID__CommandBarButtonEvents, &point);
  container->Release();
  if (FAILED(found) || point == nullptr) return;
  DWORD cookie = 0;
  if (FAILED(point->Advise(static_cast<IDispatch*>(this), &cookie))) {
    point->Release();
    return;
  }
  // Stored after Advise has succeeded, so a non-null pointer means a live connection with a valid
  // cookie. The reference from FindConnectionPoint is kept until Unadvise releases it.
  m_connectionPoint = point;
  m_cookie = cookie;
}

void CButtonHandler::Unadvise() {
  HideSplashWindow();
  if (m_connectionPoint == nullptr) return;
  IConnectionPoint* point = m_connectionPoint;
  // Cleared before the outgoing call, so a nested Unadvise returns early instead of disconnecting
  // twice.
  m_connectionPoint = nullptr;
  // Advise holds a reference to this sink; keep it alive while the connection lets go of it.
  AddRef();
  point->Unadvise(m_cookie);
  point->Release();
  m_cookie = 0;
  // Drops the temporary reference with a bare decrement. Going through Release could delete the
  // object here, or a second time when Release itself called Unadvise.
  --m_refs;
}

void AddToolsMenuItem(CMyAddin& addin) {
  try {
    Excel::CExcelCommandBars bars = Excel::g_excelApp.GetCommandBars();
    bool found = false;
    // Office collections count from 1, so both loops run from the count down to 1, and setting
    // found ends them both.
    for (LONG b = bars.GetCount(); b >= 1 && !found; --b) {
      Excel::CExcelCommandBar bar = bars.GetItem(b);
      if (bar.GetName() != CString(kMenuBarName)) continue;
      Excel::CExcelCommandBarControls controls = bar.GetControls();
      for (LONG c = controls.GetCount(); c >= 1 && !found; --c) {
        Excel::CExcelCommandBarControl control = controls.GetItemByIndex(c);
        if (control.GetId() != kToolsMenuId) continue;
        // Set before the item is added, so a later failure is reported with its own message and
        // not as a missing Tools menu.
        found = true;
        Excel::CExcelCommandBarPopup tools(control);
        Excel::CExcelCommandBarControls items = tools.GetControls();
        // Items a previous start left behind (none, nearly always: looked up without exceptions).
        for (Excel::CExcelCommandBarControl old; items.TryGetItem(kItemCaption, old);) {
          try {
            old.Delete();
          } catch (const Excel::CComException&) {
            // Without this exit an item that refuses deletion would be found again on each pass
            // and the loop would not end.
            break;
          }
        }
        addin.menuControl = items.Add();
        addin.menuControl.PutCaption(kItemCaption);
        auto* handler = new CButtonHandler();
        addin.buttonHandler = handler;
        // This is the reference of the buttonHandler field, needed because a new handler starts at
        // zero. Advise comes after it, so the references taken and dropped while connecting cannot
        // destroy the handler.
        handler->AddRef();
        handler->Advise(addin.menuControl.GetIDispatch());
      }
    }
    if (!found) ShowText(kIdsNoToolsMenu, Caption().GetString(), MB_OK);
  } catch (Excel::CComException& failure) {
    MessageBoxW(nullptr, failure.GetErrorMessage(), Caption().GetString(), MB_OK);
  }
}

void RunToolsMenuClick(CMyAddin& addin) {
  const lconv* locale = std::localeconv();
  // The C locale gives a starting value, with a full stop as the last resort. Excel's own setting
  // replaces it below when it is a non-empty string, so a comma set in Excel wins over a point in
  // the locale.
  addin.decimalSeparator = (locale && locale->decimal_point && *locale->decimal_point)
                               ? static_cast<wchar_t>(static_cast<unsigned char>(*locale->decimal_point))
                               : L'.';
  try {
    VARIANT separator = Excel::g_excelApp.GetInternational(3);
    if (separator.vt == VT_BSTR && separator.bstrVal != nullptr && separator.bstrVal[0] != 0) {
      addin.decimalSeparator = separator.bstrVal[0];
    }
    // Frees the string that the variant owns; the character needed from it has been copied by now.
    VariantClear(&separator);
  } catch (...) {
  }
  if (!ActiveDocumentTakesModel()) {
    ShowText(kIdsBadDocument, kShortCaption, MB_OK);
    return;
  }
  try {
    const LONG mode = Excel::g_excelApp.GetCalculation();
    // Switches the mode and puts it back to see whether Excel accepts the change. Manual (-4135)
    // goes to automatic (-4105) and back; any other mode goes to manual and back. If Excel
    // refuses, the click ends without a message.
    Excel::g_excelApp.PutCalculation(mode == kCalculationManual ? kCalculationAutomatic : kCalculationManual);
    Excel::g_excelApp.PutCalculation(mode);
  } catch (const Excel::CComException&) {
    return;
  }
  // The probe answers -3 when the add-in can run its exports inside the spreadsheet; anything else
  // (an error value, no answer) means it cannot.
  bool probed = false;
  try {
    probed = Ambrel::RunInExcel(-100) == -3;
  } catch (...) {
  }
  if (!probed) {
    LONG language = 0;
    try {
      // Wanted just for the message; if the query fails, the text shows 0.
      language = Excel::g_excelApp.GetLanguageSettings().GetLanguageID(2);
    } catch (...) {
    }
    CString text;
    text.Format(L"Solver cannot start because of unrecognized Language ID = %d. ", static_cast<int>(language));
    text += L"\r\n\r\nPlease, contact Velmora Systems for Technical Assistance.";
    MessageBoxW(nullptr, text.GetString(), kShortCaption, MB_OK);
    return;
  }
  bool beep = false;
  try {
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    // The sheet is fetched again after the steps above; if there is none now, the user hears a
    // beep and no dialog opens.
    if (sheet.GetIDispatch() != nullptr) {
      g_mainDialogRunner(addin);
    } else {
      beep = true;
    }
  } catch (...) {
    ShowText(kIdsDialogFailed, Caption().GetString(), MB_OK | MB_ICONERROR);
  }
  if (beep) MessageBeep(0xFFFFFFFF);
}
