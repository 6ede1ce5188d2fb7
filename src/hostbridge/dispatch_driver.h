// Excel::CDispatchDriver: the base of every wrapper of the spreadsheet's objects. It holds one
// IDispatch pointer, calls members by DISPID (or by name) from a compact text of argument types,
// and turns every failure into Excel::CComException.
#pragma once

#include <afx.h>
#include <ole2.h>

#include <cstdarg>
#include <span>

#include "hostbridge/com_exception.h"

// Parameter-type texts: one byte per argument, a VARTYPE; 0x40 added means "by reference".
#define VTS_NONE nullptr
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_CY "\x06"
#define VTS_DATE "\x07"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR8 "\x45"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"

namespace Excel {

class CDispatchDriver {
 public:
  CDispatchDriver() = default;
  CDispatchDriver(IDispatch* dispatch, BOOL autoRelease);
  CDispatchDriver(const CDispatchDriver& other);
  CDispatchDriver& operator=(const CDispatchDriver& other);
  virtual ~CDispatchDriver();

  void AttachDispatch(IDispatch* dispatch, BOOL autoRelease = TRUE);
  // Lets go of the pointer without releasing it; the caller takes over the reference.
  IDispatch* DetachDispatch();
  void ReleaseDispatch();
  IDispatch* GetIDispatch() const { return m_dispatch; }

  // Calls member `id` with invoke flags (1 method, 2 get, 4 put). `resultType` names what `result`
  // points to (VT_EMPTY: nothing): VT_I2 short, VT_I4 LONG, VT_R4 float, VT_R8/VT_DATE double, VT_CY CY,
  // VT_BSTR CString, VT_DISPATCH/VT_UNKNOWN pointer (caller owns it), VT_ERROR SCODE, VT_BOOL BOOL,
  // VT_UI1 BYTE, VT_VARIANT VARIANT (caller owns it). On an empty wrapper nothing is called and the
  // result is set to its empty value.
  void InvokeHelper(DISPID id, WORD flags, VARTYPE resultType, void* result, const char* paramTypes, ...);
  void InvokeHelperV(DISPID id, WORD flags, VARTYPE resultType, void* result, const char* paramTypes,
                     va_list args);
  // As InvokeHelper, after looking the DISPID up by name (locale 1024).
  // The call with its arguments as VARIANTs in Excel's order (bitwise views; the caller keeps them)
  // and the raw result, which the caller then owns (VT_EMPTY on an empty wrapper). Failures throw as
  // InvokeHelper's do.
  VARIANT InvokeVariants(DISPID id, WORD flags, std::span<const VARIANT> args) const;
  // As InvokeVariants, for calls whose failure is an ordinary answer ("no such item"): the member's
  // HRESULT comes back instead of an exception, and `result` (VT_EMPTY on failure and on an empty
  // wrapper) is the caller's to clear.
  HRESULT TryInvokeVariants(DISPID id, WORD flags, std::span<const VARIANT> args, VARIANT& result) const;
  void InvokeHelperByName(const wchar_t* name, WORD flags, VARTYPE resultType, void* result, const char* paramTypes,
                          ...);

 protected:
  void AssignFrom(const CDispatchDriver& other);

  IDispatch* m_dispatch = nullptr;
  BOOL m_autoRelease = TRUE;
};

}  // namespace Excel
