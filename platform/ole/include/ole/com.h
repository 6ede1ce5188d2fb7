// The COM library: initialisation, task memory, and the class registry through which classes are
// found by ProgID and created (registered in-process servers, and class objects registered at run time).
#pragma once

#include "ole/guid.h"
#include "ole/unknwn.h"

enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_INPROC = 0x3,
  CLSCTX_SERVER = 0x15,
  CLSCTX_ALL = 0x17,
};
enum COINIT : DWORD {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
};
enum REGCLS : DWORD { REGCLS_SINGLEUSE = 0, REGCLS_MULTIPLEUSE = 1, REGCLS_MULTI_SEPARATE = 2 };
struct COSERVERINFO;

// Counted no-ops: the first call gives S_OK, later ones S_FALSE; each needs its CoUninitialize.
WIN32_API HRESULT CoInitialize(LPVOID reserved);
WIN32_API HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
WIN32_API void CoUninitialize();
WIN32_API HRESULT OleInitialize(LPVOID reserved);
WIN32_API void OleUninitialize();

WIN32_API LPVOID CoTaskMemAlloc(SIZE_T size);
WIN32_API LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T size);
WIN32_API void CoTaskMemFree(LPVOID memory);

// HKCR\<ProgID>\CLSID (default value). CO_E_CLASSSTRING for an unknown ProgID.
WIN32_API HRESULT CLSIDFromProgID(const wchar_t* progId, LPCLSID clsid);
// HKCR\CLSID\{...}\ProgID (default value), handed out with CoTaskMemAlloc. REGDB_E_CLASSNOTREG.
WIN32_API HRESULT ProgIDFromCLSID(REFCLSID clsid, wchar_t** progId);

// Class objects registered at run time come first; then, for CLSCTX_INPROC_SERVER, the registry:
// HKCR\CLSID\{...}\InprocServer32 (default value: the module's path) is loaded and its
// "DllGetClassObject" export asked. REGDB_E_CLASSNOTREG when the class is nowhere to be found,
// CO_E_DLLNOTFOUND / CO_E_ERRORINDLL when its module cannot be loaded or has no such export.
WIN32_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* server, REFIID riid, LPVOID* object);
WIN32_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object);
WIN32_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                                        LPDWORD cookie);
WIN32_API HRESULT CoRevokeClassObject(DWORD cookie);  // CO_E_OBJNOTREG for an unknown cookie
// Asks each loaded server's DllCanUnloadNow and frees those that answer S_OK.
WIN32_API void CoFreeUnusedLibraries();
WIN32_API void CoFreeUnusedLibrariesEx(DWORD unloadDelay, DWORD reserved);
