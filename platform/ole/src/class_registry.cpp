// The class registry: ProgIDs and class ids in HKEY_CLASSES_ROOT, class objects registered at run
// time, and the in-process servers loaded for CoGetClassObject (kept until CoFreeUnusedLibraries
// finds that their DllCanUnloadNow allows it).
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "guard.h"
#include "ole/atl/ptr.h"
#include "ole2.h"

namespace ole {
// Turns ProgIDs and class ids into class objects and instances. CoCreateInstance asks
// CoGetClassObject for a factory, which looks first among the objects registered at run time, then
// at the built-in global interface table class, and last at the InprocServer32 path in the
// registry, whose module it loads and asks through DllGetClassObject. Registered classes and
// loaded modules share one table under one mutex. Loading a module, querying a class object and
// asking a server whether it can unload happen outside that mutex, since such code may call back
// into these functions.
IClassFactory* GlobalInterfaceTableFactory();
}

namespace {

// The table's reference is taken in CoRegisterClassObject and given up in CoRevokeClassObject, so
// an entry's object stays valid while the entry exists.
struct RegisteredClass {
  DWORD cookie;
  CLSID clsid;
  DWORD context;
  IUnknown* object;  // one reference
};

// The path is kept exactly as the registry gave it and compared character by character; a
// different spelling misses here and is matched by module handle after loading.
struct LoadedServer {
  std::wstring path;
  HMODULE module;  // one LoadLibrary reference
};

struct Registry {
  std::mutex mutex;
  std::vector<RegisteredClass> classes;
  // Read and advanced under the mutex; revoking a class does not give its number back.
  DWORD nextCookie = 1;
  std::vector<LoadedServer> servers;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::wstring GuidText(REFGUID guid) {
  wchar_t text[CHARS_IN_GUID];
  StringFromGUID2(guid, text, CHARS_IN_GUID);
  return text;
}

// The default value (REG_SZ) of HKCR\<path>.
std::optional<std::wstring> ReadDefault(const std::wstring& path) {
  HKEY key = nullptr;
  // A missing key, a failed read and a value that is not text all end as nullopt, so callers need
  // no separate error path.
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::wstring> value;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // One character more than the reported size leaves room for data stored without a terminator.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got) == ERROR_SUCCESS) {
      // The returned byte count may include the terminator; it is cut off with any further
      // trailing zeros, so that empty() and path comparisons see only the text.
      text.resize(got / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      value = text;
    }
  }
  RegCloseKey(key);
  return value;
}

// The module of an in-process server, loaded once and kept in the table.
HMODULE ServerModule(const std::wstring& path) {
  Registry& registry = TheRegistry();
  {
    std::lock_guard lock(registry.mutex);
    for (const LoadedServer& server : registry.servers)
      if (server.path == path) return server.module;
  }
  // Loaded without the lock, because the module's start-up code may register classes and the mutex
  // is not recursive. Two threads can therefore both get here for one path, and the check below
  // lets only one entry in.
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return nullptr;
  std::lock_guard lock(registry.mutex);
  for (const LoadedServer& server : registry.servers)
    if (server.module == module) {  // the same module under another spelling of its path
      // Gives back the extra reference just taken; the existing entry still holds its own, so the
      // handle stays valid.
      FreeLibrary(module);
      return module;
    }
  registry.servers.push_back({path, module});
  return module;
}

HRESULT FromInprocServer(REFCLSID clsid, REFIID riid, void** object) {
  std::optional<std::wstring> path = ReadDefault(L"CLSID\\" + GuidText(clsid) + L"\\InprocServer32");
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
  HMODULE module = ServerModule(*path);
  if (!module) return CO_E_DLLNOTFOUND;
  // The module is already in the table at this point and stays there even if the export is missing
  // or refuses the class.
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) return CO_E_ERRORINDLL;
  return getClassObject(clsid, riid, object);
}

}  // namespace

WIN32_API HRESULT CLSIDFromProgID(const wchar_t* progId, LPCLSID clsid) {
  return ole::Guarded([&]() -> HRESULT {
    if (!progId || !clsid) return E_INVALIDARG;
    *clsid = GUID_NULL;
    // The output was set to GUID_NULL above, so an unknown ProgID leaves no stale id behind. Every
    // lookup failure from here on is reported as CO_E_CLASSSTRING.
    if (!*progId) return CO_E_CLASSSTRING;
    std::optional<std::wstring> text = ReadDefault(std::wstring(progId) + L"\\CLSID");
    if (!text || text->empty() || (*text)[0] != L'{') return CO_E_CLASSSTRING;
    return CLSIDFromString(text->c_str(), clsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
  });
}

WIN32_API HRESULT ProgIDFromCLSID(REFCLSID clsid, wchar_t** progId) {
  return ole::Guarded([&]() -> HRESULT {
    if (!progId) return E_INVALIDARG;
    *progId = nullptr;
    std::optional<std::wstring> text = ReadDefault(L"CLSID\\" + GuidText(clsid) + L"\\ProgID");
    if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
    // Room for the terminator too: "A.B" takes four characters. The caller owns the block and
    // frees it with CoTaskMemFree.
    auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((text->size() + 1) * sizeof(wchar_t)));
    if (!out) return E_OUTOFMEMORY;
    std::copy(text->c_str(), text->c_str() + text->size() + 1, out);
    *progId = out;
    return S_OK;
  });
}

WIN32_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO*, REFIID riid, LPVOID* object) {
  return ole::Guarded([&]() -> HRESULT {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    // Holds its own reference, so a CoRevokeClassObject on another thread cannot destroy the
    // object between the end of the lock and QueryInterface.
    CComPtr<IUnknown> registered;
    {
      Registry& registry = TheRegistry();
      std::lock_guard lock(registry.mutex);
      // The earliest registration that shares at least one context bit wins; a context of 0
      // matches none.
      for (const RegisteredClass& entry : registry.classes)
        if (entry.clsid == clsid && (entry.context & context)) {
          registered = entry.object;
          break;
        }
    }
    if (!registered && clsid == CLSID_StdGlobalInterfaceTable) registered = ole::GlobalInterfaceTableFactory();
    if (registered) return registered->QueryInterface(riid, object);
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
    return FromInprocServer(clsid, riid, object);
  });
}

WIN32_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
  return ole::Guarded([&]() -> HRESULT {
    if (!object) return E_POINTER;
    *object = nullptr;
    CComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    // Covers a server that reports success yet hands back no factory.
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    hr = factory->CreateInstance(outer, riid, object);
    if (FAILED(hr)) *object = nullptr;
    return hr;
  });
}

WIN32_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD, LPDWORD cookie) {
  return ole::Guarded([&]() -> HRESULT {
    if (!classObject || !cookie) return E_INVALIDARG;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    classObject->AddRef();
    *cookie = registry.nextCookie++;
    // A context of 0 is stored as CLSCTX_ALL, since an entry without bits could never match a
    // lookup.
    registry.classes.push_back({*cookie, clsid, context ? context : static_cast<DWORD>(CLSCTX_ALL), classObject});
    return S_OK;
  });
}

WIN32_API HRESULT CoRevokeClassObject(DWORD cookie) {
  return ole::Guarded([&]() -> HRESULT {
    IUnknown* object = nullptr;
    {
      Registry& registry = TheRegistry();
      std::lock_guard lock(registry.mutex);
      for (auto it = registry.classes.begin(); it != registry.classes.end(); ++it)
        if (it->cookie == cookie) {
          // The table's reference passes to the local pointer, so erasing the entry does not
          // release the object.
          object = it->object;
          registry.classes.erase(it);
          break;
        }
    }
    if (!object) return CO_E_OBJNOTREG;
    object->Release();  // outside the lock: the class object may call back into COM
    return S_OK;
  });
}

WIN32_API void CoFreeUnusedLibraries() {
  ole::Guarded([&]() -> HRESULT {
    Registry& registry = TheRegistry();
    std::vector<LoadedServer> servers;
    {
      std::lock_guard lock(registry.mutex);
      // Works on a copy so that DllCanUnloadNow runs without the lock and the loop is unaffected
      // by changes to the table.
      servers = registry.servers;
    }
    for (const LoadedServer& server : servers) {
      auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(server.module, "DllCanUnloadNow"));
      // A server that does not export DllCanUnloadNow is never unloaded here.
      if (!canUnload || canUnload() != S_OK) continue;
      {
        std::lock_guard lock(registry.mutex);
        // Taken out of the table before the module is freed, so that ServerModule does not hand
        // out a handle that is already gone.
        std::erase_if(registry.servers, [&](const LoadedServer& s) { return s.module == server.module; });
      }
      FreeLibrary(server.module);
    }
    return S_OK;
  });
}

WIN32_API void CoFreeUnusedLibrariesEx(DWORD, DWORD) { CoFreeUnusedLibraries(); }
