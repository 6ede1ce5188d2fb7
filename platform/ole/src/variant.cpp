// VARIANT lifetime: initialising, clearing and copying by OLE Automation's ownership rules.
#include <cstring>

#include "guard.h"
#include "variant_view.h"

namespace ole {

// Includes VT_EMPTY and VT_NULL, which are legal in a VARIANT although ElementSize gives them no
// size.
bool IsValueType(VARTYPE vt) {
  return (vt <= VT_DECIMAL && vt != 15) || (vt >= VT_I1 && vt <= VT_UINT);
}

// Zero means the type cannot be an array element or the target of a reference; Allocate and
// IsValidVariantType both use it as that test.
size_t ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    case VT_DECIMAL:
      return sizeof(DECIMAL);
    default:
      return 0;
  }
}

bool IsValidVariantType(VARTYPE vt) {
  // Any flag besides array and by-reference, such as VT_VECTOR, makes the type invalid.
  if (vt & ~(VT_ARRAY | VT_BYREF | VT_TYPEMASK)) return false;
  VARTYPE base = vt & VT_TYPEMASK;
  if (vt & VT_ARRAY) return ElementSize(base) != 0;
  if (vt & VT_BYREF) return base == VT_VARIANT || ElementSize(base) != 0;
  return IsValueType(base);
}

// The view is a plain bitwise borrow: it owns nothing and must not be cleared. CopyValue turns it
// into an owned value. On failure it is left empty.
bool ViewValue(const VARIANT& src, VARIANT& view) {
  view = VARIANT{};
  if (!(src.vt & VT_BYREF)) {
    view = src;
    return true;
  }
  if (!src.byref || !IsValidVariantType(src.vt)) return false;
  VARTYPE base = src.vt & ~VT_BYREF;
  if (base == VT_VARIANT) {
    const VARIANT& inner = *src.pvarVal;
    // A reference to a VARIANT that itself refers to a long is followed to the long, but a second
    // VARIANT reference is refused, so the recursion cannot loop.
    if (inner.vt == (VT_BYREF | VT_VARIANT)) return false;  // one level only
    return ViewValue(inner, view);
  }
  view.vt = base;
  // A DECIMAL fills the whole VARIANT including vt, so vt is set again after that copy. The other
  // types copy just their own size into the zeroed view.
  if (base & VT_ARRAY)
    view.parray = *src.pparray;
  else if (base == VT_DECIMAL)
    view.decVal = *src.pdecVal, view.vt = VT_DECIMAL;
  else
    std::memcpy(&view.llVal, src.byref, ElementSize(base));
  return true;
}

}  // namespace ole

// Overwrites without releasing, so it is meant for fresh storage or for contents already released.
WIN32_API void VariantInit(VARIANTARG* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

WIN32_API HRESULT VariantClear(VARIANTARG* v) {
  return ole::Guarded([&]() -> HRESULT {
    if (!v) return E_INVALIDARG;
    if (!ole::IsValidVariantType(v->vt)) return DISP_E_BADVARTYPE;
    if (v->vt & VT_ARRAY) {
      // A by-reference VARIANT owns nothing, so its target is left alone. The comparisons below
      // exclude references too, because they match the exact type without flags.
      if (!(v->vt & VT_BYREF)) {
        HRESULT hr = SafeArrayDestroy(v->parray);
        // A locked array cannot be destroyed; the VARIANT then keeps it unchanged.
        if (FAILED(hr)) return hr;
      }
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) {
      if (v->punkVal) v->punkVal->Release();
    }
    VariantInit(v);
    return S_OK;
  });
}

namespace {

// Copies `src` (not by reference) into an empty `dest`.
HRESULT CopyValue(VARIANT* dest, const VARIANT& src) {
  // Starts from a bitwise copy and replaces what is owned. `dest` is written only at the end, so a
  // failure leaves it as it was.
  VARIANT copy = src;
  if (src.vt & VT_ARRAY) {
    copy.parray = nullptr;
    if (src.parray) {
      HRESULT hr = SafeArrayCopy(src.parray, &copy.parray);
      if (FAILED(hr)) return hr;
    }
  } else if (src.vt == VT_BSTR) {
    if (src.bstrVal) {
      copy.bstrVal = SysAllocStringLen(src.bstrVal, SysStringLen(src.bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
  } else if (src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) {
    if (src.punkVal) src.punkVal->AddRef();
  }
  *dest = copy;
  return S_OK;
}

}  // namespace

WIN32_API HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  return ole::Guarded([&]() -> HRESULT {
    if (!dest || !src) return E_INVALIDARG;
    // Must come before the clear, which would otherwise free the very value to be copied.
    if (dest == src) return S_OK;
    // The source is checked first so that a bad type does not cost `dest` its old value.
    if (!ole::IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) return hr;
    if (src->vt & VT_BYREF) {
      *dest = *src;  // references are copied as references
      return S_OK;
    }
    return CopyValue(dest, *src);
  });
}

WIN32_API HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src) {
  return ole::Guarded([&]() -> HRESULT {
    if (!dest || !src) return E_INVALIDARG;
    if (!ole::IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
    if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
    VARIANT view;
    if (!ole::ViewValue(*src, view)) return E_INVALIDARG;
    // The copy is finished before `dest` is cleared, because the reference may lead into `dest`
    // itself.
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = CopyValue(&copy, view);
    if (FAILED(hr)) return hr;
    hr = VariantClear(dest);
    if (FAILED(hr)) {
      // `dest` can refuse to be cleared, for example when it holds a locked array; the new copy
      // then has no owner and is released here.
      VariantClear(&copy);
      return hr;
    }
    *dest = copy;
    return S_OK;
  });
}
