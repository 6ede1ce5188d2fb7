// The module's COM object: the lock count that keeps the server loaded while objects or locks of
// its classes live, the process's global interface table, the registrar's common replacement
// (APPID) and the object map of the classes whose class objects the module serves. The object
// model's classes and its type library enter through the map (AddObjectMapEntry).
#pragma once

#include <atomic>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "ole/git.h"
#include "ole2.h"
#include "windows.h"

// One class the module serves: its class id, the maker of its class object (asked for an interface
// the way DllGetClassObject is), and its registration and unregistration (S_OK when nothing to do).
struct ComObjectMapEntry {
  CLSID clsid;
  HRESULT (*getClassObject)(REFIID riid, void** object);
  HRESULT (*registerClass)(bool install);
};

class CAmbrel32Module {
 public:
  CAmbrel32Module() = default;
  virtual ~CAmbrel32Module();
  CAmbrel32Module(const CAmbrel32Module&) = delete;
  CAmbrel32Module& operator=(const CAmbrel32Module&) = delete;

  virtual LONG Lock();    // the new count
  virtual LONG Unlock();  // the new count
  virtual LONG GetLockCount() const;
  // The standard global interface table, made on first use; one more reference for the caller.
  virtual HRESULT GetGITPtr(IGlobalInterfaceTable** table);
  // The registrar's replacements common to every script of the module: APPID.
  virtual void AddCommonRGSReplacements(std::map<std::wstring, std::wstring>& replacements) const;

  void AddObjectMapEntry(const ComObjectMapEntry& entry);
  std::span<const ComObjectMapEntry> ObjectMap() const { return m_objectMap; }
  // The class object of a class of the map; CLASS_E_CLASSNOTAVAILABLE for any other class.
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object) const;
  // Registers (install) or unregisters every class of the map; the first failure is the answer.
  HRESULT RegisterObjectMap(bool install) const;
  // Releases the global interface table (at detach).
  void Term();

 private:
  std::atomic<LONG> m_lockCount{0};
  IGlobalInterfaceTable* m_git = nullptr;
  std::vector<ComObjectMapEntry> m_objectMap;
};

extern CAmbrel32Module g_module;
inline constexpr const wchar_t* kAmbrelAppId = L"{86ECC57C-4AF2-4aec-BFC4-AFADD5BC0ECC}";
