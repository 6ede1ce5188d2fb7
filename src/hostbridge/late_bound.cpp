// The late-bound helpers: GetIDsOfNames then Invoke, every failure an HRESULT.
#include "hostbridge/late_bound.h"

#include <cstring>

namespace {

// Each call looks the member name up afresh and invokes the id it gets, so no id is carried from
// one object to another. GetPropertyByName and InvokeMethodByName make the raw calls; the typed
// getters run them into a local VARIANT, then convert it or move its pointer out. What is not
// moved out is cleared before the return, so the caller owns only what it receives.
constexpr LCID kUserDefault = LOCALE_USER_DEFAULT;

HRESULT FindId(IDispatch* object, const wchar_t* name, DISPID* id) {
  auto* names = const_cast<LPOLESTR>(name);
  return object->GetIDsOfNames(IID_NULL, &names, 1, kUserDefault, id);
}

// Keeps only a VT_DISPATCH result; anything else is E_POINTER.
HRESULT TakeDispatch(VARIANT& value, IDispatch** result) {
  if ((value.vt & VT_TYPEMASK) != VT_DISPATCH || (value.vt & VT_BYREF)) {
    VariantClear(&value);
    return E_POINTER;
  }
  *result = value.pdispVal;  // the reference moves to the caller
  // Emptied without VariantClear, which would release the reference just handed over. A
  // VT_DISPATCH that holds null still ends as E_POINTER.
  VariantInit(&value);
  return *result ? S_OK : E_POINTER;
}

}  // namespace

HRESULT GetPropertyByName(IDispatch* object, const wchar_t* name, VARIANT* result) {
  if (!object || !name || !result) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = FindId(object, name, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return object->Invoke(id, IID_NULL, kUserDefault, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, result, nullptr,
                        nullptr);
}

HRESULT InvokeMethodByName(IDispatch* object, const wchar_t* name, VARIANT* result, int argCount, const VARIANT* arg1,
                           const VARIANT* arg2, const VARIANT* arg3, const VARIANT* arg4, const VARIANT* arg5) {
  if (!object || !name) return E_POINTER;
  if (argCount < 0 || argCount > 5) return E_INVALIDARG;
  const VARIANT* given[5] = {arg1, arg2, arg3, arg4, arg5};
  VARIANT args[5];
  for (int i = 0; i < argCount; ++i) {
    // A null among the first argCount arguments is refused before anything is invoked; pointers
    // beyond argCount are not looked at.
    if (!given[i]) return E_POINTER;
    std::memcpy(&args[i], given[i], sizeof(VARIANT));  // bitwise: the values stay the caller's
  }
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = FindId(object, name, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS params{argCount ? args : nullptr, nullptr, static_cast<UINT>(argCount), 0};
  hr = object->Invoke(id, IID_NULL, kUserDefault, DISPATCH_METHOD, &params, result, nullptr, nullptr);
  // The second attempt reuses the id and the arguments, and its HRESULT replaces the first one.
  if (FAILED(hr))
    hr = object->Invoke(id, IID_NULL, kUserDefault, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result, nullptr,
                        nullptr);
  return hr;
}

HRESULT GetDispatchPropertyByName(IDispatch* object, const wchar_t* name, IDispatch** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  VARIANT value;
  VariantInit(&value);
  const HRESULT hr = GetPropertyByName(object, name, &value);
  if (FAILED(hr)) {
    VariantClear(&value);
    return hr;
  }
  return TakeDispatch(value, result);
}

HRESULT GetLongPropertyByName(IDispatch* object, const wchar_t* name, LONG* result) {
  if (!result) return E_POINTER;
  *result = 0;
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = GetPropertyByName(object, name, &value);
  // Converts in place: a VT_R8 of 3.0 or the text "3" both end as VT_I4 3. When it fails, *result
  // keeps the 0 set above.
  if (SUCCEEDED(hr)) hr = VariantChangeType(&value, &value, 0, VT_I4);
  if (SUCCEEDED(hr)) *result = value.lVal;
  VariantClear(&value);
  return hr;
}

HRESULT GetStringPropertyByName(IDispatch* object, const wchar_t* name, BSTR* result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = GetPropertyByName(object, name, &value);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&value, &value, 0, VT_BSTR);
  if (SUCCEEDED(hr)) {
    *result = value.bstrVal;
    // The string now belongs to the caller; emptying the variant keeps the VariantClear below from
    // freeing it.
    VariantInit(&value);
  }
  VariantClear(&value);
  return hr;
}

HRESULT GetDispatchItemByIndex(IDispatch* object, const wchar_t* name, IDispatch** result, LONG index) {
  if (!result) return E_POINTER;
  *result = nullptr;
  VARIANT arg;
  VariantInit(&arg);
  // A VT_I4 owns no memory, so arg needs no clearing on either way out.
  arg.vt = VT_I4;
  arg.lVal = index;
  VARIANT value;
  VariantInit(&value);
  const HRESULT hr = InvokeMethodByName(object, name, &value, 1, &arg);
  if (FAILED(hr)) {
    VariantClear(&value);
    return hr;
  }
  return TakeDispatch(value, result);
}
