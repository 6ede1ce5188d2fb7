// Class registration of an object map, written on the registry functions of the Win32 stand-in.
#pragma once

#include "win32/api.h"

namespace ole::atl {

inline LONG SetKeyDefault(HKEY root, const std::wstring& path, const wchar_t* value, const wchar_t* name = nullptr) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  if (value) {
    std::wstring text(value);
    rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(key);
  return rc;
}

inline std::wstring ClsidText(REFCLSID clsid) {
  wchar_t text[CHARS_IN_GUID];
  StringFromGUID2(clsid, text, CHARS_IN_GUID);
  return text;
}

inline HRESULT RegisterObjectMap(const std::wstring& modulePath) {
  for (const ObjectEntry& entry : ObjectMap()) {
    std::wstring clsidKey = L"CLSID\\" + ClsidText(*entry.clsid);
    LONG rc = SetKeyDefault(HKEY_CLASSES_ROOT, clsidKey, entry.description);
    if (rc == ERROR_SUCCESS) rc = SetKeyDefault(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32", modulePath.c_str());
    if (rc == ERROR_SUCCESS)
      rc = SetKeyDefault(HKEY_CLASSES_ROOT, clsidKey + L"\\InprocServer32", L"Apartment", L"ThreadingModel");
    if (rc == ERROR_SUCCESS && entry.progId) rc = SetKeyDefault(HKEY_CLASSES_ROOT, clsidKey + L"\\ProgID", entry.progId);
    if (rc == ERROR_SUCCESS && entry.versionIndependentProgId)
      rc = SetKeyDefault(HKEY_CLASSES_ROOT, clsidKey + L"\\VersionIndependentProgID", entry.versionIndependentProgId);
    for (const wchar_t* progId : {entry.progId, entry.versionIndependentProgId}) {
      if (rc != ERROR_SUCCESS || !progId) continue;
      rc = SetKeyDefault(HKEY_CLASSES_ROOT, progId, entry.description);
      if (rc == ERROR_SUCCESS) rc = SetKeyDefault(HKEY_CLASSES_ROOT, std::wstring(progId) + L"\\CLSID", ClsidText(*entry.clsid).c_str());
    }
    if (rc == ERROR_SUCCESS && entry.progId && entry.versionIndependentProgId)
      rc = SetKeyDefault(HKEY_CLASSES_ROOT, std::wstring(entry.versionIndependentProgId) + L"\\CurVer", entry.progId);
    if (rc != ERROR_SUCCESS) return SELFREG_E_CLASS;
  }
  return S_OK;
}

inline HRESULT UnregisterObjectMap() {
  for (const ObjectEntry& entry : ObjectMap()) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + ClsidText(*entry.clsid)).c_str());
    for (const wchar_t* progId : {entry.progId, entry.versionIndependentProgId})
      if (progId) RegDeleteTreeW(HKEY_CLASSES_ROOT, progId);
  }
  return S_OK;
}

}  // namespace ole::atl
