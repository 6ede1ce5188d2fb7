// Rich error information: the error object a failing member leaves for its caller, one per thread.
#pragma once

#include "ole/bstr.h"
#include "ole/unknwn.h"

inline constexpr IID IID_IErrorInfo{0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ICreateErrorInfo{0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ISupportErrorInfo{0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

struct IErrorInfo : IUnknown {
  STDMETHOD(GetGUID)(GUID* guid) PURE;
  STDMETHOD(GetSource)(BSTR* source) PURE;
  STDMETHOD(GetDescription)(BSTR* description) PURE;
  STDMETHOD(GetHelpFile)(BSTR* helpFile) PURE;
  STDMETHOD(GetHelpContext)(DWORD* helpContext) PURE;

 protected:
  ~IErrorInfo() = default;
};
OLE_INTERFACE_IID(IErrorInfo, IID_IErrorInfo);

struct ICreateErrorInfo : IUnknown {
  STDMETHOD(SetGUID)(REFGUID guid) PURE;
  STDMETHOD(SetSource)(LPOLESTR source) PURE;
  STDMETHOD(SetDescription)(LPOLESTR description) PURE;
  STDMETHOD(SetHelpFile)(LPOLESTR helpFile) PURE;
  STDMETHOD(SetHelpContext)(DWORD helpContext) PURE;

 protected:
  ~ICreateErrorInfo() = default;
};
OLE_INTERFACE_IID(ICreateErrorInfo, IID_ICreateErrorInfo);

struct ISupportErrorInfo : IUnknown {
  // S_OK when the object's members of `riid` leave error information, S_FALSE otherwise.
  STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) PURE;

 protected:
  ~ISupportErrorInfo() = default;
};
OLE_INTERFACE_IID(ISupportErrorInfo, IID_ISupportErrorInfo);

// A new, empty error object (it also answers IErrorInfo).
WIN32_API HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// Replaces the calling thread's error object (null clears it); `reserved` must be 0.
WIN32_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands the thread's error object to the caller and clears it; S_FALSE and null when there is none.
WIN32_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
