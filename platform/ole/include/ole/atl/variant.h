// CComVariant: an owning VARIANT (cleared on destruction, deep-copied on copy).
#pragma once

#include <utility>

#include "ole/dispatch.h"
#include "ole/variant.h"

// Extends VARIANT without adding data, so `this` goes straight to the Variant* calls. Constructors
// initialise, then set the tag and matching payload; copies go through VariantCopy, while moves,
// Attach and Detach copy the raw struct and mark the source empty so that one side alone frees the
// value.
class CComVariant : public VARIANT {
 public:
  CComVariant() { VariantInit(this); }
  CComVariant(const VARIANT& other) {
    VariantInit(this);
    VariantCopy(this, &other);
  }
  CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}
  CComVariant(CComVariant&& other) noexcept {
    // The cast selects VARIANT's plain member-wise assignment, so text and object pointers change
    // hands without a copy or an AddRef.
    static_cast<VARIANT&>(*this) = other;
    VariantInit(&other);
  }
  CComVariant(const wchar_t* text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = SysAllocString(text);
  }
  CComVariant(bool value) {
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  }
  CComVariant(int value, VARTYPE type = VT_I4) {
    VariantInit(this);
    // The tag is stored as given and the value is not converted to it; the tag only decides
    // between scode and lVal.
    vt = type;
    if (type == VT_ERROR)
      scode = value;
    else
      lVal = value;
  }
  CComVariant(short value) {
    VariantInit(this);
    vt = VT_I2;
    iVal = value;
  }
  CComVariant(long long value) {
    VariantInit(this);
    vt = VT_I8;
    llVal = value;
  }
  CComVariant(double value, VARTYPE type = VT_R8) {
    VariantInit(this);
    // Any tag but VT_DATE falls back to VT_R8. With VT_DATE, 1.5 means noon on 31 December 1899,
    // as day 0 is 30 December.
    vt = type == VT_DATE ? VT_DATE : VT_R8;
    dblVal = value;
  }
  CComVariant(float value) {
    VariantInit(this);
    vt = VT_R4;
    fltVal = value;
  }
  CComVariant(IDispatch* object) {
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = object;
    if (object) object->AddRef();
  }
  CComVariant(IUnknown* object) {
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = object;
    if (object) object->AddRef();
  }
  ~CComVariant() { VariantClear(this); }

  CComVariant& operator=(const CComVariant& other) {
    // Copy clears this object first, so self-assignment would destroy the value before it is read.
    if (this != &other) Copy(&other);
    return *this;
  }
  CComVariant& operator=(CComVariant&& other) noexcept {
    if (this != &other) {
      VariantClear(this);
      static_cast<VARIANT&>(*this) = other;
      VariantInit(&other);
    }
    return *this;
  }
  CComVariant& operator=(const VARIANT& other) {
    if (&other != this) Copy(&other);
    return *this;
  }

  HRESULT Clear() { return VariantClear(this); }
  HRESULT Copy(const VARIANT* source) {
    VariantClear(this);
    return VariantCopy(this, source);
  }
  HRESULT CopyTo(VARIANT* out) const {
    if (!out) return E_POINTER;
    // The old content of out is overwritten, not freed. Detach clears it instead, so there out
    // must already be a valid VARIANT.
    VariantInit(out);
    return VariantCopy(out, this);
  }
  HRESULT Attach(VARIANT* source) {  // takes over the value; the source becomes empty
    if (!source) return E_INVALIDARG;
    HRESULT hr = VariantClear(this);
    if (FAILED(hr)) return hr;
    static_cast<VARIANT&>(*this) = *source;
    source->vt = VT_EMPTY;
    return S_OK;
  }
  HRESULT Detach(VARIANT* out) {  // hands the value over; this becomes empty
    if (!out) return E_POINTER;
    HRESULT hr = VariantClear(out);
    if (FAILED(hr)) return hr;
    *out = *this;
    vt = VT_EMPTY;
    return S_OK;
  }
  HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr) {
    // Without a source the value is converted in place.
    return VariantChangeType(this, source ? source : this, 0, type);
  }
};
