// The module as an in-process COM server: class objects, unload check, and the registration of
// the add-in's COM class, its Office add-in entry and the spreadsheet's OPEN start-up values.
#pragma once

#include "ole2.h"
#include "windows.h"

HRESULT WriteOfficeAddinKey(const wchar_t* application, const wchar_t* progId, const wchar_t* friendlyName,
                            DWORD loadBehavior);
LONG DeleteOfficeAddinKey(const wchar_t* application, const wchar_t* progId);
LONG DeleteRegistryTree(HKEY root, const wchar_t* path);
void AddExcelOpenEntry();
void RemoveExcelOpenEntries();

extern "C" {
HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
HRESULT WINAPI DllCanUnloadNow();
HRESULT WINAPI DllRegisterServer();
HRESULT WINAPI DllUnregisterServer();
HRESULT WINAPI RegisterExcelComAddin();
LONG WINAPI UnregisterExcelComAddin();
}
