// The object map of a module: its creatable classes with their ids and ProgIDs, and the in-process
// server exports written on it (DllGetClassObject, DllCanUnloadNow, class registration).
#pragma once

#include <string>
#include <vector>

#include "ole/atl/object.h"
#include "ole/com.h"

namespace ole::atl {

struct ObjectEntry {
  const CLSID* clsid;
  CreatorFunction creator;
  const wchar_t* progId;            // with version ("Lib.Class.1"); may be null
  const wchar_t* versionIndependentProgId;  // may be null
  const wchar_t* description;       // the class's friendly name; may be null
};

// The entries of this binary (hidden: one map per module).
__attribute__((visibility("hidden"))) inline std::vector<ObjectEntry>& ObjectMap() {
  static std::vector<ObjectEntry> entries;
  return entries;
}
inline bool AddObjectEntry(const ObjectEntry& entry) {
  ObjectMap().push_back(entry);
  return true;
}

// A class factory for a class of the map; CLASS_E_CLASSNOTAVAILABLE for other ids.
inline HRESULT GetClassObjectFromMap(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (const ObjectEntry& entry : ObjectMap())
    if (*entry.clsid == clsid) return CreateClassFactory(entry.creator, riid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// S_OK when no object of this module lives and no client locks it, else S_FALSE.
inline HRESULT CanUnloadNowFromModule() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

}  // namespace ole::atl

// Adds a class to the module's object map when the module is loaded.
#define OLE_OBJECT_ENTRY(clsid, Class, progId, versionIndependentProgId, description)                  \
  namespace {                                                                                          \
  const bool objectEntry_##Class = ::ole::atl::AddObjectEntry(                                         \
      {&(clsid), &::ole::atl::CreateInstance<Class>, progId, versionIndependentProgId, description});  \
  }

// RegisterObjectMap(modulePath) writes HKCR\CLSID\{...} (description, InprocServer32 = modulePath,
// ProgID, VersionIndependentProgID) and HKCR\<ProgID>\CLSID for every class of the map;
// UnregisterObjectMap removes them.
#include "ole/atl/registry.inl"
