// Parameter lookup and collection enumerators (see param_objects.h).
#include "objectmodel/param_objects.h"

#include <vector>

namespace Ambrel::COMSDK {

// Finds a parameter record by name or by 0-based position, and builds enumerators for the
// collections. A lookup reports a refusal as text and a failed conversion through hr, so a caller
// that gets null has to look at both. The enumerator is made only after each item has been read
// late bound into an array, which gives it a snapshot.
const CEngineParam* FindParamRecord(const CEngineParamCollection& params, const VARIANT& index, HRESULT& hr,
                                    std::wstring& refusal) {
  hr = S_OK;
  const VARIANT* v = &index;
  while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  // A string is taken as a name, so "2" is looked up as a name and not as position 2.
  if (v->vt == VT_BSTR || v->vt == (VT_BYREF | VT_BSTR)) {
    const BSTR text = v->vt == VT_BSTR ? v->bstrVal : (v->pbstrVal ? *v->pbstrVal : nullptr);
    const CEngineParam* found = params.FindByName(text ? text : L"");
    if (!found) refusal = L"Parameter not found.";
    return found;
  }
  VARIANT number;
  VariantInit(&number);
  hr = VariantChangeType(&number, v, 0, VT_I4);
  if (FAILED(hr)) return nullptr;
  const auto& list = params.Params();
  if (number.lVal < 0 || static_cast<size_t>(number.lVal) >= list.size()) {
    refusal = L"Index is outside of the bounds.";
    return nullptr;
  }
  const CEngineParam* found = list[static_cast<size_t>(number.lVal)];
  if (!found) refusal = L"Parameter not found.";
  return found;
}

HRESULT ItemEnumerator(IDispatch* collection, int32_t count, IUnknown** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  std::vector<VARIANT> items;
  HRESULT hr = S_OK;
  for (int32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    VARIANT item;
    VariantInit(&item);
    hr = InvokeItem(collection, i, &item);
    if (SUCCEEDED(hr)) items.push_back(item);
  }
  IEnumVARIANT* enumerator = nullptr;
  if (SUCCEEDED(hr)) hr = ole::atl::CreateEnumerator<IEnumVARIANT, VARIANT>(items.data(), items.size(), &enumerator);
  // Runs on success and failure alike, so items read before a failing one are released too.
  for (VARIANT& item : items) VariantClear(&item);
  if (FAILED(hr)) return hr;
  *value = enumerator;
  return S_OK;
}

}  // namespace Ambrel::COMSDK
