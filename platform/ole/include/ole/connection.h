// Connection points (how an object raises events to the sinks that advise it) and class information.
#pragma once

#include "ole/dispatch.h"
#include "ole/unknwn.h"

// Declares the COM contracts for events. A client asks an object for IConnectionPointContainer,
// finds the point for an event interface's id, and passes its sink to Advise; the cookie it
// receives is what Unadvise later takes to end the connection. IProvideClassInfo2 lets the client
// learn the default event interface's id when it does not know it beforehand.
struct ITypeInfo;
struct IConnectionPointContainer;

inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections{0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints{
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo{0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo2{
    0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

struct CONNECTDATA {
  // Next hands this over with a reference, so the caller must release it for each item fetched.
  IUnknown* pUnk;
  DWORD dwCookie;
};
using LPCONNECTDATA = CONNECTDATA*;

struct IEnumConnections : IUnknown {
  STDMETHOD(Next)(ULONG count, CONNECTDATA* items, ULONG* fetched) PURE;  // items' pUnk are AddRef'd
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumConnections** copy) PURE;

 protected:
  // Protected and non-virtual: delete through the interface does not compile, so lifetime stays
  // with Release, and no vtable slot is added.
  ~IEnumConnections() = default;
};
OLE_INTERFACE_IID(IEnumConnections, IID_IEnumConnections);

struct IConnectionPoint : IUnknown {
  STDMETHOD(GetConnectionInterface)(IID* iid) PURE;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) PURE;
  // The sink arrives as IUnknown; the point queries it for the interface that
  // GetConnectionInterface reports, and CONNECT_E_CANNOTCONNECT means the sink lacks it.
  STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) PURE;
  STDMETHOD(Unadvise)(DWORD cookie) PURE;
  STDMETHOD(EnumConnections)(IEnumConnections** connections) PURE;

 protected:
  ~IConnectionPoint() = default;
};
OLE_INTERFACE_IID(IConnectionPoint, IID_IConnectionPoint);

struct IEnumConnectionPoints : IUnknown {
  STDMETHOD(Next)(ULONG count, IConnectionPoint** items, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumConnectionPoints** copy) PURE;

 protected:
  ~IEnumConnectionPoints() = default;
};
OLE_INTERFACE_IID(IEnumConnectionPoints, IID_IEnumConnectionPoints);

struct IConnectionPointContainer : IUnknown {
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) PURE;
  // riid names the outgoing interface that the sink implements, not one to ask the container for
  // through QueryInterface.
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** point) PURE;

 protected:
  ~IConnectionPointContainer() = default;
};
OLE_INTERFACE_IID(IConnectionPointContainer, IID_IConnectionPointContainer);

struct IProvideClassInfo : IUnknown {
  STDMETHOD(GetClassInfo)(ITypeInfo** info) PURE;  // the coclass's type information

 protected:
  ~IProvideClassInfo() = default;
};
OLE_INTERFACE_IID(IProvideClassInfo, IID_IProvideClassInfo);

#define GUIDKIND_DEFAULT_SOURCE_DISP_IID 1
// Deriving keeps GetClassInfo in its slot: after IUnknown's three methods it has index 3 and
// GetGUID index 4, so the declaration order is a binary contract.
struct IProvideClassInfo2 : IProvideClassInfo {
  STDMETHOD(GetGUID)(DWORD kind, GUID* guid) PURE;  // the outgoing (event) interface's id

 protected:
  ~IProvideClassInfo2() = default;
};
OLE_INTERFACE_IID(IProvideClassInfo2, IID_IProvideClassInfo2);
