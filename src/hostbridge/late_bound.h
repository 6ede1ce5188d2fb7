// Late-bound calls on a bare IDispatch pointer by member name. Unlike the wrappers they throw
// nothing: each returns an HRESULT (E_POINTER for a null object) and leaves its outputs empty on
// failure.
#pragma once

#include <ole2.h>

HRESULT GetPropertyByName(IDispatch* object, const wchar_t* name, VARIANT* result);
// Up to five arguments, given in order; they stay the caller's. A failed method call is tried once
// more as a property get.
HRESULT InvokeMethodByName(IDispatch* object, const wchar_t* name, VARIANT* result, int argCount,
                           const VARIANT* arg1 = nullptr, const VARIANT* arg2 = nullptr, const VARIANT* arg3 = nullptr,
                           const VARIANT* arg4 = nullptr, const VARIANT* arg5 = nullptr);
HRESULT GetDispatchPropertyByName(IDispatch* object, const wchar_t* name, IDispatch** result);
HRESULT GetLongPropertyByName(IDispatch* object, const wchar_t* name, LONG* result);
// The caller frees the BSTR (CBStr holds it).
HRESULT GetStringPropertyByName(IDispatch* object, const wchar_t* name, BSTR* result);
HRESULT GetDispatchItemByIndex(IDispatch* object, const wchar_t* name, IDispatch** result, LONG index);
