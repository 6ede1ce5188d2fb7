// IDispatch and what travels with it: DISPIDs, DISPPARAMS, EXCEPINFO, invoke flags, DispGetParam,
// and the IEnumVARIANT enumerator behind For Each.
#pragma once

#include "ole/unknwn.h"
#include "ole/variant.h"

struct ITypeInfo;

using DISPID = LONG;
using MEMBERID = DISPID;

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)
#define DISPID_CONSTRUCTOR (-6)
#define DISPID_DESTRUCTOR (-7)
#define DISPID_COLLECT (-8)

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

struct DISPPARAMS {
  VARIANTARG* rgvarg;          // arguments in reverse order: the last one is the first parameter
  DISPID* rgdispidNamedArgs;   // the ids of the first cNamedArgs entries of rgvarg
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO* info);  // fills the rest on demand
  SCODE scode;
};
using LPEXCEPINFO = EXCEPINFO*;

inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IEnumVARIANT{0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IDispatch : IUnknown {
  STDMETHOD(GetTypeInfoCount)(UINT* count) PURE;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) PURE;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) PURE;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT* argErr) PURE;

 protected:
  ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;
OLE_INTERFACE_IID(IDispatch, IID_IDispatch);

struct IEnumVARIANT : IUnknown {
  STDMETHOD(Next)(ULONG count, VARIANT* items, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumVARIANT** copy) PURE;

 protected:
  ~IEnumVARIANT() = default;
};
OLE_INTERFACE_IID(IEnumVARIANT, IID_IEnumVARIANT);

// Reads parameter `position` (0 = the first parameter, or the id of a named argument) converted to
// `vt`. DISP_E_PARAMNOTFOUND when absent; a failed conversion returns its error (DISP_E_TYPEMISMATCH,
// DISP_E_OVERFLOW) with the argument's index in rgvarg in *argErr. `result` must be initialised; its
// old value is cleared.
WIN32_API HRESULT DispGetParam(DISPPARAMS* params, UINT position, VARTYPE vt, VARIANT* result, UINT* argErr);
// Fills *excepInfo through its deferred fill-in, when it has one (and clears the pointer).
WIN32_API HRESULT DispFillExcepInfo(EXCEPINFO* excepInfo);
// Frees the texts of an EXCEPINFO and zeroes it.
WIN32_API void DispClearExcepInfo(EXCEPINFO* excepInfo);
