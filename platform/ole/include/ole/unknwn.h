// IUnknown and IClassFactory, and the macros interface declarations are written with.
// Interfaces are abstract classes whose virtual methods stand in vtable order and return HRESULT.
#pragma once

#include "ole/guid.h"

#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0
#define STDAPI_(type) extern "C" type

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID riid, void** object) PURE;
  STDMETHOD_(ULONG, AddRef)() PURE;
  STDMETHOD_(ULONG, Release)() PURE;

  // Typed form: asks for the interface of the pointer's type.
  template <class Q>
  HRESULT QueryInterface(Q** object) {
    return QueryInterface(::ole::InterfaceIdOf<Q>::value, reinterpret_cast<void**>(object));
  }

 protected:
  ~IUnknown() = default;  // objects are destroyed by their last Release, never through an interface
};
using LPUNKNOWN = IUnknown*;
OLE_INTERFACE_IID(IUnknown, IID_IUnknown);

struct IClassFactory : IUnknown {
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) PURE;
  STDMETHOD(LockServer)(BOOL lock) PURE;

 protected:
  ~IClassFactory() = default;
};
using LPCLASSFACTORY = IClassFactory*;
OLE_INTERFACE_IID(IClassFactory, IID_IClassFactory);

// The exports of an in-process server, looked up by name.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
using LPFNCANUNLOADNOW = HRESULT (*)();
