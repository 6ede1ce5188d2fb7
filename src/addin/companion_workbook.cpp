// The companion macro workbook and the help actions (see companion_workbook.h).
#include "addin/companion_workbook.h"

#include "addin/addin_app.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "windows.h"

namespace {
constexpr const wchar_t* kCaption = L"Ambrel V7.0";

bool FileExists(const CString& path) { return GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

bool CloseVbaMacroWorkbook() {
  Excel::CExcelWorkbook book;
  try {
    book = Excel::g_excelApp.GetWorkbooks().GetItem(kCompanionWorkbookName);
  } catch (...) {
    return true;
  }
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
    // Only a bare file name: a path could point the help viewer anywhere on the machine.
    if (name.IsEmpty() || name.FindOneOf(L"\\/:") >= 0 || name.Find(L"..") >= 0) return -1;
    ShowHelpTopic(nullptr, name.GetString(), static_cast<UINT>(id.lVal));
    return 0;
  } catch (...) {
    return -1;
  }
}
