// The typed shapes of the wrappers' members: one call with owned arguments, and the conversion of
// its result to a text, a number, a BOOL or a wrapper, all failures as Excel::CComException.
#pragma once

#include <array>

#include "hostbridge/dispatch_driver.h"
#include "hostbridge/excel_args.h"

namespace Excel::detail {

// Whether a null object result is an answer (Find, Comment) or a failure (E_POINTER).
enum class Nothing { allowed, refused };

template <class... A>
VARIANT Call(const CDispatchDriver& d, DISPID id, WORD flags, const A&... args) {
  const std::array<VARIANT, sizeof...(A)> list{args.Get()...};
  return d.InvokeVariants(id, flags, list);
}

CString TakeText(VARIANT value);   // converted to text; an error value throws DISP_E_TYPEMISMATCH
LONG TakeLong(VARIANT value);      // converted to VT_I4
BOOL TakeBool(VARIANT value);      // 1 for any non-zero value
double TakeDouble(VARIANT value);  // converted to VT_R8
// The object of the result, its reference moving to the caller; null when the result is Nothing.
IDispatch* TakeObject(VARIANT value, Nothing nothing);

template <class W, class... A>
W GetObject(const CDispatchDriver& d, DISPID id, WORD flags, Nothing nothing, const A&... args) {
  if (!d.GetIDispatch()) return W();
  return W(TakeObject(Call(d, id, flags, args...), nothing), TRUE);
}
// The object a member answers, or false when the member fails (its HRESULT, not an exception) or
// answers Nothing: for lookups where "not there" is an everyday answer.
template <class W, class... A>
bool TryGetObject(const CDispatchDriver& d, DISPID id, WORD flags, W& out, const A&... args) {
  if (!d.GetIDispatch()) return false;
  const std::array<VARIANT, sizeof...(A)> list{args.Get()...};
  VARIANT value;
  if (FAILED(d.TryInvokeVariants(id, flags, list, value))) return false;
  IDispatch* object = TakeObject(value, Nothing::allowed);
  if (!object) return false;
  out = W(object, TRUE);
  return true;
}
template <class... A>
CString GetText(const CDispatchDriver& d, DISPID id, WORD flags, const A&... args) {
  return TakeText(Call(d, id, flags, args...));
}
template <class... A>
LONG GetLong(const CDispatchDriver& d, DISPID id, WORD flags, const A&... args) {
  return TakeLong(Call(d, id, flags, args...));
}
template <class... A>
BOOL GetBool(const CDispatchDriver& d, DISPID id, WORD flags, const A&... args) {
  return TakeBool(Call(d, id, flags, args...));
}
template <class... A>
void Do(const CDispatchDriver& d, DISPID id, WORD flags, const A&... args) {
  VARIANT v = Call(d, id, flags, args...);
  VariantClear(&v);
}

}  // namespace Excel::detail
