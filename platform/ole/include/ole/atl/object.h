// The base of the COM classes written on this platform: reference counting, QueryInterface by a
// table of interfaces (BEGIN_COM_MAP ... END_COM_MAP), creation (CComObject<T>), the module's lock
// count that DllCanUnloadNow reads, and a generic class factory.
#pragma once

#include <atomic>
#include <new>

#include "ole/atl/ptr.h"
#include "ole/unknwn.h"

namespace ole::atl {

// The lock count of the binary this header is compiled into (hidden: one per module, never shared).
struct ModuleState {
  std::atomic<LONG> lockCount{0};
};
__attribute__((visibility("hidden"))) inline ModuleState moduleState;

inline LONG ModuleLock() { return ++moduleState.lockCount; }
inline LONG ModuleUnlock() { return --moduleState.lockCount; }
inline LONG ModuleLockCount() { return moduleState.lockCount.load(); }

struct InterfaceEntry {
  const IID* iid;
  void* (*cast)(void* self);  // null ends the table
};

template <class Class, class Interface>
void* CastTo(void* self) {
  return static_cast<Interface*>(static_cast<Class*>(self));
}
template <class Class, class Interface, class Via>
void* CastVia(void* self) {
  return static_cast<Interface*>(static_cast<Via*>(static_cast<Class*>(self)));
}

// Answers `riid` from a table; IID_IUnknown gives the first entry (the object's identity).
inline HRESULT QueryFromTable(void* self, const InterfaceEntry* entries, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!entries || !entries[0].cast) return E_NOINTERFACE;
  if (riid == IID_IUnknown) {
    *object = entries[0].cast(self);
  } else {
    for (const InterfaceEntry* e = entries; e->cast; ++e)
      if (*e->iid == riid) {
        *object = e->cast(self);
        break;
      }
  }
  if (!*object) return E_NOINTERFACE;
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

}  // namespace ole::atl

#define BEGIN_COM_MAP(Class)                                     \
 public:                                                         \
  using _ComMapClass = Class;                                    \
  static const ::ole::atl::InterfaceEntry* _GetEntries() {       \
    static const ::ole::atl::InterfaceEntry entries[] = {
#define COM_INTERFACE_ENTRY(Interface) {&__uuidof(Interface), &::ole::atl::CastTo<_ComMapClass, Interface>},
#define COM_INTERFACE_ENTRY_IID(iid, Interface) {&(iid), &::ole::atl::CastTo<_ComMapClass, Interface>},
#define COM_INTERFACE_ENTRY2(Interface, Via) {&__uuidof(Interface), &::ole::atl::CastVia<_ComMapClass, Interface, Via>},
#define COM_INTERFACE_ENTRY2_IID(iid, Interface, Via) {&(iid), &::ole::atl::CastVia<_ComMapClass, Interface, Via>},
#define END_COM_MAP()                                                                  \
  {nullptr, nullptr}                                                                   \
  }                                                                                    \
  ;                                                                                    \
  return entries;                                                                      \
  }                                                                                    \
  HRESULT _InternalQueryInterface(REFIID riid, void** object) {                        \
    return ::ole::atl::QueryFromTable(this, _GetEntries(), riid, object);              \
  }                                                                                    \
  IUnknown* GetUnknown() { return static_cast<IUnknown*>(_GetEntries()[0].cast(this)); }

// Thread models: one thread here, but counts kept atomic where a class asks for it.
struct CComSingleThreadModel {
  static ULONG Increment(ULONG* value) { return ++*value; }
  static ULONG Decrement(ULONG* value) { return --*value; }
};
struct CComMultiThreadModel {
  static ULONG Increment(ULONG* value) { return std::atomic_ref<ULONG>(*value).fetch_add(1) + 1; }
  static ULONG Decrement(ULONG* value) { return std::atomic_ref<ULONG>(*value).fetch_sub(1) - 1; }
};
using CComObjectThreadModel = CComSingleThreadModel;

// The reference count and the construction hooks of a COM class.
template <class ThreadModel>
class CComObjectRootEx {
 public:
  ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
  ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }
  HRESULT FinalConstruct() { return S_OK; }  // after construction; a failure destroys the object
  void FinalRelease() {}                     // before destruction

  ULONG m_dwRef = 0;
};
using CComObjectRoot = CComObjectRootEx<CComObjectThreadModel>;

// The creatable form of a class T (T derives from CComObjectRootEx and declares a COM map).
// Construction adds one to the module's lock count; destruction takes it away.
template <class Base>
class CComObject final : public Base {
 public:
  template <class... Args>
  explicit CComObject(Args&&... args) : Base(std::forward<Args>(args)...) {
    ::ole::atl::ModuleLock();
  }
  virtual ~CComObject() {
    this->FinalRelease();
    ::ole::atl::ModuleUnlock();
  }
  STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    ULONG count = this->InternalRelease();
    if (count == 0) delete this;
    return count;
  }
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return this->_InternalQueryInterface(riid, object); }

  // A new object with a reference count of 0 (the caller's QueryInterface or AddRef takes the first).
  static HRESULT CreateInstance(CComObject** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto* created = new (std::nothrow) CComObject();
    if (!created) return E_OUTOFMEMORY;
    created->InternalAddRef();
    HRESULT hr = created->FinalConstruct();
    created->InternalRelease();
    if (FAILED(hr)) {
      delete created;
      return hr;
    }
    *object = created;
    return S_OK;
  }
};

// As CComObject, without the module lock (class factories and objects owned by the module itself).
template <class Base>
class CComObjectNoLock final : public Base {
 public:
  virtual ~CComObjectNoLock() { this->FinalRelease(); }
  STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    ULONG count = this->InternalRelease();
    if (count == 0) delete this;
    return count;
  }
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override { return this->_InternalQueryInterface(riid, object); }
};

namespace ole::atl {

// The creator of a class: allocate, construct, ask for `riid`, destroy again when that fails.
// The out-pointer is null on every failure; no aggregation.
template <class T>
HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  CComObject<T>* created = nullptr;
  HRESULT hr = CComObject<T>::CreateInstance(&created);
  if (FAILED(hr)) return hr;
  created->AddRef();
  hr = created->QueryInterface(riid, object);
  created->Release();
  return hr;
}

// Makes an object and hands out its class pointer with one reference.
template <class T>
HRESULT MakeObject(CComPtr<CComObject<T>>& out) {
  CComObject<T>* created = nullptr;
  HRESULT hr = CComObject<T>::CreateInstance(&created);
  out = created;
  return hr;
}

using CreatorFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

// A class factory over a creator function; LockServer holds the module.
class ClassFactory : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
 public:
  BEGIN_COM_MAP(ClassFactory)
  COM_INTERFACE_ENTRY(IClassFactory)
  END_COM_MAP()

  void SetCreator(CreatorFunction creator) { m_creator = creator; }
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!m_creator) return E_UNEXPECTED;
    return m_creator(outer, riid, object);
  }
  STDMETHOD(LockServer)(BOOL lock) override {
    if (lock)
      ModuleLock();
    else
      ModuleUnlock();
    return S_OK;
  }

 private:
  CreatorFunction m_creator = nullptr;
};

// A new class factory for `creator`, asked for `riid`.
inline HRESULT CreateClassFactory(CreatorFunction creator, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* factory = new (std::nothrow) CComObjectNoLock<ClassFactory>();
  if (!factory) return E_OUTOFMEMORY;
  factory->SetCreator(creator);
  factory->AddRef();
  HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

}  // namespace ole::atl
