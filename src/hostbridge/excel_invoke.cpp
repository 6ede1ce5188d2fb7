// Result conversions of the wrappers' members.
#include "hostbridge/excel_invoke.h"

namespace Excel::detail {
namespace {

// Owns a result VARIANT until its value has been taken.
struct Holder {
  VARIANT v;
  explicit Holder(VARIANT value) : v(value) {}
  // Runs on a throw as well, so a result whose conversion fails is still released.
  ~Holder() { VariantClear(&v); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  // Converts in place: `v` is both source and target, so the destructor clears whatever the
  // conversion left there.
  void Change(VARTYPE type) {
    if (v.vt == type) return;
    if ((v.vt & VT_TYPEMASK) == VT_ERROR) throw CComException(DISP_E_TYPEMISMATCH);
    const HRESULT hr = VariantChangeType(&v, &v, 0, type);
    if (FAILED(hr)) throw CComException(hr);
  }
};

}  // namespace

CString TakeText(VARIANT value) {
  Holder h(value);
  // Empty is answered before any conversion. VT_NULL is not covered here and goes on to Change.
  if (h.v.vt == VT_EMPTY) return CString();
  h.Change(VT_BSTR);
  // The length comes from the BSTR itself, so embedded null characters survive; a null BSTR has
  // length 0 and gives an empty text.
  return CString(h.v.bstrVal ? h.v.bstrVal : L"", static_cast<int>(SysStringLen(h.v.bstrVal)));
}

LONG TakeLong(VARIANT value) {
  Holder h(value);
  if (h.v.vt == VT_EMPTY) return 0;
  h.Change(VT_I4);
  return h.v.lVal;
}

BOOL TakeBool(VARIANT value) {
  Holder h(value);
  if (h.v.vt == VT_EMPTY) return FALSE;
  h.Change(VT_BOOL);
  // VARIANT_TRUE is -1, so it is mapped to TRUE (1) rather than passed on.
  return h.v.boolVal != 0 ? TRUE : FALSE;
}

double TakeDouble(VARIANT value) {
  Holder h(value);
  if (h.v.vt == VT_EMPTY) return 0;
  h.Change(VT_R8);
  return h.v.dblVal;
}

IDispatch* TakeObject(VARIANT value, Nothing nothing) {
  Holder h(value);
  IDispatch* object = nullptr;
  const VARTYPE base = h.v.vt & VT_TYPEMASK;
  // The reference moves out: emptying the VARIANT keeps the holder's VariantClear from releasing
  // what the caller now owns.
  if (h.v.vt == VT_DISPATCH) {
    object = h.v.pdispVal;
    h.v.pdispVal = nullptr;
    h.v.vt = VT_EMPTY;
  } else if (h.v.vt == VT_UNKNOWN && h.v.punkVal) {
    // QueryInterface adds a reference for the caller while the holder releases the IUnknown one.
    // If it fails, `object` stays null and counts as Nothing.
    h.v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
  } else if (base != VT_EMPTY && base != VT_NULL && h.v.vt != VT_UNKNOWN) {
    throw CComException(DISP_E_TYPEMISMATCH);
  }
  if (!object && nothing == Nothing::refused) throw CComException(E_POINTER);
  return object;
}

}  // namespace Excel::detail
