// The companion macro workbook and the help actions (see companion_workbook.h).
#include "addin/companion_workbook.h"

#include "addin/addin_app.h"
#include "addin/my_addin.h"
#include "addin/web_address.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "model/main_dlg.h"
#include "windows.h"

namespace {
constexpr const wchar_t* kCaption = L"Ambrel V7.0";
constexpr UINT kOnlineExamplesAddress = 2007;
constexpr UINT kBrowserFailure = 2008;
constexpr UINT kOnlineTutorialAddress = 2009;

bool FileExists(const CString& path) { return GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES; }

// Follows the web address of string `addressId` through the active workbook in a new window; any
// failure, an address that is not a plain web address included, gives message 2008.
void FollowWebAddress(HWND owner, UINT addressId) {
  try {
    const CString address = LoadAddinString(addressId);
    if (!IsWebAddress(address.GetString())) throw Excel::CComException(E_INVALIDARG);
    Excel::CExcelWorkbook active = Excel::g_excelApp.GetActiveWorkbook();
    if (active.GetIDispatch() == nullptr) throw Excel::CComException(E_POINTER);  // not connected
    active.FollowHyperlink(address.GetString(), TRUE);
  } catch (...) {
    try {
      MessageBoxW(owner, LoadAddinString(kBrowserFailure).GetString(), kCaption, MB_OK | MB_ICONERROR);
    } catch (...) {
    }
  }
}
}  // namespace

bool FindVbaMacroWorkbook(Excel::CExcelWorkbook& book) {
  try {
    return Excel::g_excelApp.GetWorkbooks().TryGetItem(kCompanionWorkbookName, book);
  } catch (...) {
    return false;
  }
}

bool CloseVbaMacroWorkbook() {
  Excel::CExcelWorkbook book;
  if (!FindVbaMacroWorkbook(book)) return true;
  try {
    book.Close(FALSE);
    return true;
  } catch (Excel::CComException& failure) {
    MessageBoxW(nullptr, failure.GetErrorMessage(), kCaption, MB_OK | MB_ICONERROR);
    return false;
  }
}

bool OpenVbaMacroWorkbook(bool quiet, bool force) {
  if (!force && theApp.GetProfileInt(kSettingsSection, L"LoadVBAMacros", 1) == 0) return true;
  CloseVbaMacroWorkbook();
  return OpenVbaMacroWorkbookFile(quiet);
}

bool OpenVbaMacroWorkbookFile(bool quiet) {
  const CString path = GetAddinDirectory() + L"\\" + kCompanionWorkbookName;
  try {
    Excel::g_excelApp.GetWorkbooks().Open(path.GetString());
    return true;
  } catch (Excel::CComException& failure) {
    if (!quiet) MessageBoxW(nullptr, failure.GetErrorMessage(), kCaption, MB_OK | MB_ICONERROR);
    return false;
  }
}

void ShowHelpTopic(HWND owner, const wchar_t* file, UINT contextId) {
  const CString directory = GetAddinDirectory();
  CString path = directory + L"\\..\\Help\\" + file;
  if (!FileExists(path)) {
    path = directory + L"\\" + file;
    if (!FileExists(path)) path = file;
  }
  WinHelpW(owner, path.GetString(), HELP_CONTEXT, contextId);
}

extern "C" int32_t WINAPI SolvExternalHelp(VARIANT helpFile, VARIANT contextId, VARIANT status, VARIANT) {
  try {
    VARIANT file;
    VariantInit(&file);
    if (FAILED(VariantChangeType(&file, &helpFile, 0, VT_BSTR)) || file.bstrVal == nullptr) return -1;
    const CString name(file.bstrVal);
    VariantClear(&file);
    VARIANT id;
    VariantInit(&id);
    if (FAILED(VariantChangeType(&id, &contextId, 0, VT_I4))) return -1;
    VARIANT state;
    VariantInit(&state);
    if (FAILED(VariantChangeType(&state, &status, 0, VT_I4))) return -1;
    // An engine add-in names its own help file, often by its full path: that path matches neither
    // folder beside the add-in and is handed to the viewer as it stands.
    ShowHelpTopic(nullptr, name.GetString(), static_cast<UINT>(id.lVal));
    return 0;
  } catch (...) {
    return -1;
  }
}

extern "C" void WINAPI OpenExampleWorkbook(HWND owner) {
  try {
    const CString path = GetAddinDirectory() + L"\\..\\Examples\\Examples.xls";
    try {
      if (Excel::g_excelApp.GetWorkbooks().Open(path.GetString()).GetIDispatch() == nullptr)
        throw Excel::CComException(E_POINTER);  // not connected to the spreadsheet
      // An open Solver Parameters dialog takes the selection and shows the model of the sheet the
      // examples just activated.
      if (g_pAddin != nullptr && g_pAddin->mainDialog != nullptr) {
        CMainDlg& dialog = *g_pAddin->mainDialog;
        dialog.selection = Excel::g_excelApp.GetSelection();
        dialog.ReadModelNames(Excel::g_excelApp.GetActiveSheet());
        if (dialog.HasWindow()) dialog.UpdateData(FALSE);
      }
    } catch (Excel::CComException& failure) {
      MessageBoxW(owner, failure.GetErrorMessage(), kCaption, MB_OK | MB_ICONERROR);
    }
  } catch (...) {
  }
}

extern "C" void WINAPI OpenOnlineExamples(HWND owner) {
  FollowWebAddress(owner, kOnlineExamplesAddress);
}

extern "C" void WINAPI OpenOnlineTutorial(HWND owner) {
  FollowWebAddress(owner, kOnlineTutorialAddress);
}
