// Reading the arguments of an IDispatch::Invoke call, and EXCEPINFO housekeeping.
#include "guard.h"
#include "ole2.h"

// Fetches one argument of a call by position, converted to a wanted type, and completes or
// releases an EXCEPINFO. A named id equal to the position takes precedence over the positional
// arguments.
WIN32_API HRESULT DispGetParam(DISPPARAMS* params, UINT position, VARTYPE vt, VARIANT* result, UINT* argErr) {
  return ole::Guarded([&]() -> HRESULT {
    if (!params || !result) return E_INVALIDARG;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs || (params->cNamedArgs && !params->rgdispidNamedArgs)) return E_INVALIDARG;
    UINT index = params->cArgs;  // none
    for (UINT i = 0; i < params->cNamedArgs; ++i)
      if (params->rgdispidNamedArgs[i] == static_cast<DISPID>(position)) index = i;
    UINT positional = params->cArgs - params->cNamedArgs;
    if (index == params->cArgs) {
      if (position >= positional) return DISP_E_PARAMNOTFOUND;
      // Positional arguments run backwards from the end: with cArgs = 3 and one named, position 0
      // is rgvarg[2] and position 1 is rgvarg[1].
      index = params->cArgs - 1 - position;
    }
    HRESULT hr = VariantChangeType(result, &params->rgvarg[index], 0, vt);
    if (FAILED(hr)) {
      if (argErr) *argErr = index;
      if (hr != DISP_E_OVERFLOW) hr = DISP_E_TYPEMISMATCH;
    }
    return hr;
  });
}

WIN32_API HRESULT DispFillExcepInfo(EXCEPINFO* excepInfo) {
  return ole::Guarded([&]() -> HRESULT {
    if (!excepInfo) return E_INVALIDARG;
    auto fill = excepInfo->pfnDeferredFillIn;
    // Cleared before the call, so the callback isn't run again by a later call, even if it fails.
    excepInfo->pfnDeferredFillIn = nullptr;
    return fill ? fill(excepInfo) : S_OK;
  });
}

WIN32_API void DispClearExcepInfo(EXCEPINFO* excepInfo) {
  if (!excepInfo) return;
  SysFreeString(excepInfo->bstrSource);
  SysFreeString(excepInfo->bstrDescription);
  SysFreeString(excepInfo->bstrHelpFile);
  *excepInfo = EXCEPINFO{};
}
