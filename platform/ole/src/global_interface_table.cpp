// The standard global interface table, offered as a built-in class of CoCreateInstance.
#include <map>
#include <mutex>

#include "guard.h"
#include "ole/atl.h"

namespace {

// Keeps interface pointers under numeric cookies, so code that has just the number can get the
// object back. Registering holds a reference, a lookup queries the held pointer for the requested
// interface, and revoking drops the reference. A mutex guards the map and the counter. The table
// and its class factory are both function-local statics, so every creation request reaches the
// same entries.
class GlobalInterfaceTable : public CComObjectRootEx<CComMultiThreadModel>, public IGlobalInterfaceTable {
 public:
  BEGIN_COM_MAP(GlobalInterfaceTable)
  COM_INTERFACE_ENTRY(IGlobalInterfaceTable)
  END_COM_MAP()

  STDMETHOD(RegisterInterfaceInGlobal)(IUnknown* object, REFIID riid, DWORD* cookie) override {
    if (!object || !cookie) return E_INVALIDARG;
    CComPtr<IUnknown> held;
    // Queried before the lock is taken, so the object's own code doesn't run while the table is
    // locked.
    HRESULT hr = object->QueryInterface(riid, reinterpret_cast<void**>(&held));
    if (FAILED(hr)) return hr;
    std::lock_guard lock(m_mutex);
    *cookie = m_next++;
    m_entries.emplace(*cookie, Entry{riid, std::move(held)});
    return S_OK;
  }
  STDMETHOD(RevokeInterfaceFromGlobal)(DWORD cookie) override {
    // Declared before the lock so that it is destroyed after it: the final Release may run a
    // destructor that calls back into this table, which would deadlock on the non-recursive mutex.
    CComPtr<IUnknown> released;
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(cookie);
    if (it == m_entries.end()) return E_INVALIDARG;
    released = std::move(it->second.object);
    m_entries.erase(it);
    return S_OK;
  }
  STDMETHOD(GetInterfaceFromGlobal)(DWORD cookie, REFIID riid, void** object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    CComPtr<IUnknown> held;
    {
      std::lock_guard lock(m_mutex);
      auto it = m_entries.find(cookie);
      if (it == m_entries.end()) return E_INVALIDARG;
      // This extra reference keeps the object alive if another thread revokes the cookie before
      // the query below.
      held = it->second.object;
    }
    return held->QueryInterface(riid, object);
  }

 private:
  struct Entry {
    IID iid;
    CComPtr<IUnknown> object;
  };
  std::mutex m_mutex;
  std::map<DWORD, Entry> m_entries;
  // Cookies count up from 0x100 and a revoked one isn't handed out again unless the counter wraps.
  DWORD m_next = 0x100;
};

// One table per process, living as long as the library (its references are not counted).
template <class Base>
class StaticObject final : public Base {
 public:
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return this->_InternalQueryInterface(riid, object); }
};

class GlobalTableFactory : public CComObjectRootEx<CComMultiThreadModel>, public IClassFactory {
 public:
  BEGIN_COM_MAP(GlobalTableFactory)
  COM_INTERFACE_ENTRY(IClassFactory)
  END_COM_MAP()

  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    static StaticObject<GlobalInterfaceTable> table;
    return table.QueryInterface(riid, object);
  }
  STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};

}  // namespace

namespace ole {

// The class object of CLSID_StdGlobalInterfaceTable, asked by CoGetClassObject before the registry.
IClassFactory* GlobalInterfaceTableFactory() {
  static StaticObject<GlobalTableFactory> factory;
  return &factory;
}

}  // namespace ole
