// CComPtr / CComQIPtr: owning interface pointers (one reference each, released on destruction).
#pragma once

#include <memory>
#include <utility>

#include "ole/unknwn.h"

// Holds one COM reference per non-empty pointer: copying adds a reference, moving or Detach
// transfers it, and Release, also run by the destructor, gives it back and leaves the pointer
// empty. CComQIPtr adds construction and assignment from other interface types, which go through
// QueryInterface, while a plain T* is only AddRef'd. CoCreateInstance and IsEqualObject are
// defined last, after ole/com.h has been included.
template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(std::nullptr_t) {}
  CComPtr(T* p) : p(p) {  // takes a new reference
    if (p) p->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p) {}
  CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
  ~CComPtr() { Release(); }
  CComPtr& operator=(T* other) {
    // The new reference is taken before the old one is dropped. Assigning the pointer already held
    // takes a count of 1 to 2 and back to 1; the other order would reach 0 and destroy the object.
    if (other) other->AddRef();
    Release();
    p = other;
    return *this;
  }
  CComPtr& operator=(const CComPtr& other) { return *this = other.p; }
  CComPtr& operator=(CComPtr&& other) noexcept {
    // addressof is needed because operator& is overloaded and yields the T** of the inner pointer.
    if (this != std::addressof(other)) {
      Release();
      p = std::exchange(other.p, nullptr);
    }
    return *this;
  }
  CComPtr& operator=(std::nullptr_t) {
    Release();
    return *this;
  }

  operator T*() const { return p; }
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  // For out-parameters: the pointer must be empty (it receives a reference the caller hands over).
  T** operator&() { return &p; }
  bool operator!() const { return p == nullptr; }
  explicit operator bool() const { return p != nullptr; }

  void Release() {
    // p is emptied first, so code that re-enters during the object's Release finds null and cannot
    // release twice.
    if (T* old = std::exchange(p, nullptr)) old->Release();
  }
  void Attach(T* other) {  // takes over a reference
    Release();
    p = other;
  }
  T* Detach() { return std::exchange(p, nullptr); }
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p;
    if (p) p->AddRef();
    return S_OK;
  }
  template <class Q>
  HRESULT QueryInterface(Q** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p) return E_POINTER;
    return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out));
  }
  HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = 0x17 /* CLSCTX_ALL */);
  bool IsEqualObject(IUnknown* other) const;

  T* p = nullptr;
};

// Asks the given object for the interface of its type (`iid` for interfaces without a declared id).
template <class T, const IID* iid = nullptr>
class CComQIPtr : public CComPtr<T> {
 public:
  CComQIPtr() = default;
  CComQIPtr(std::nullptr_t) {}
  CComQIPtr(T* p) : CComPtr<T>(p) {}
  CComQIPtr(const CComQIPtr& other) : CComPtr<T>(other.p) {}
  template <class U>
  CComQIPtr(U* other) {
    Query(other);
  }
  template <class U>
  CComQIPtr(const CComPtr<U>& other) {
    Query(other.p);
  }
  CComQIPtr& operator=(T* other) {
    CComPtr<T>::operator=(other);
    return *this;
  }
  CComQIPtr& operator=(const CComQIPtr& other) {
    CComPtr<T>::operator=(other.p);
    return *this;
  }
  template <class U>
  CComQIPtr& operator=(U* other) {
    this->Release();
    Query(other);
    return *this;
  }

 private:
  static const IID& Iid() {
    // With an explicit iid the other branch is discarded, so T needs no OLE_INTERFACE_IID
    // declaration here.
    if constexpr (iid != nullptr)
      return *iid;
    else
      return __uuidof(T);
  }
  template <class U>
  void Query(U* other) {
    // The HRESULT is dropped, so callers detect an unsupported interface by testing the pointer
    // for null.
    if (other) other->QueryInterface(Iid(), reinterpret_cast<void**>(&this->p));
  }
};

#include "ole/com.h"

template <class T>
HRESULT CComPtr<T>::CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context) {
  Release();
  return ::CoCreateInstance(clsid, outer, context, __uuidof(T), reinterpret_cast<void**>(&p));
}

template <class T>
bool CComPtr<T>::IsEqualObject(IUnknown* other) const {
  if (!p || !other) return p == nullptr && other == nullptr;
  // Interface pointers to one object may differ, but COM requires its IUnknown pointer to be the
  // same on every query, so that is what gets compared.
  CComPtr<IUnknown> mine, theirs;
  p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine));
  other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs));
  return mine.p == theirs.p;
}
