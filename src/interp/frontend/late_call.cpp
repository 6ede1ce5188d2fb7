/*
 * Gathers arguments in VARIANT slots and passes them to a member that IDispatch resolves by name
 * at run time. The Add methods take slots from Next, Invoke hands the filled slots over as they
 * lie, and Clear frees them for the next call. A failed append sets a refusal that lasts until
 * Clear and makes Invoke return false. The free functions at the end wrap one call each: invoke,
 * check the result's type, copy it out, then clear the call, so one LateCall can serve many calls
 * in turn.
 */
#include "interp/frontend/late_call.h"

#include <oleauto.h>

#include <string>

namespace interp {

LateCall::LateCall() {
  for (VARIANT& v : slots_) VariantInit(&v);
}

LateCall::~LateCall() { Clear(); }

// Must run between calls: it also lifts a refusal, and without it old arguments would join the
// next call.
void LateCall::Clear() {
  for (int32_t i = 0; i < count_; ++i) {
    // VariantClear would release a reference that AddDispatch never took, so the slot is only
    // reset.
    VARIANT& v = slots_[static_cast<size_t>(i)];
    // Borrowed objects and by-reference buffers are not the VARIANT's to free.
    if (v.vt == VT_DISPATCH || (v.vt & VT_BYREF)) VariantInit(&v);
    else VariantClear(&v);
  }
  count_ = 0;
  refused_ = false;
}

// The slot is counted at once and left VT_EMPTY, so a caller that fails to fill it still leaves
// something Clear can handle.
VARIANT* LateCall::Next() {
  if (count_ >= kSlots) {
    refused_ = true;
    return nullptr;
  }
  VARIANT* v = &slots_[static_cast<size_t>(count_++)];
  VariantInit(v);
  return v;
}

bool LateCall::AddEmpty() { return Next() != nullptr; }

bool LateCall::AddMissing() {
  VARIANT* v = Next();
  if (!v) return false;
  v->vt = VT_ERROR;
  v->scode = DISP_E_PARAMNOTFOUND;
  return true;
}

bool LateCall::AddBool(bool value) {
  VARIANT* v = Next();
  if (!v) return false;
  v->vt = VT_BOOL;
  v->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return true;
}

bool LateCall::AddLong(int32_t value, bool byReference) {
  VARIANT* v = Next();
  if (!v) return false;
  if (byReference) {
    // Shares the slot's index, so each by-reference long has its own buffer, which stays in place
    // while the callee writes through the pointer.
    int32_t& buffer = byRef_[static_cast<size_t>(count_ - 1)];
    buffer = value;
    v->vt = VT_I4 | VT_BYREF;
    v->plVal = reinterpret_cast<LONG*>(&buffer);
  } else {
    v->vt = VT_I4;
    v->lVal = value;
  }
  return true;
}

bool LateCall::AddDouble(double value) {
  VARIANT* v = Next();
  if (!v) return false;
  v->vt = VT_R8;
  v->dblVal = value;
  return true;
}

bool LateCall::AddString(std::wstring_view text) {
  VARIANT* v = Next();
  if (!v) return false;
  v->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!v->bstrVal) {
    refused_ = true;
    return false;
  }
  // Set only after the allocation succeeded, so the slot never claims a text it does not hold.
  v->vt = VT_BSTR;
  return true;
}

bool LateCall::AddDispatch(IDispatch* object) {
  VARIANT* v = Next();
  if (!v) return false;
  v->vt = VT_DISPATCH;
  v->pdispVal = object;
  return true;
}

bool LateCall::AddArray(SAFEARRAY* array) {
  VARIANT* v = Next();
  if (!v) {
    SafeArrayDestroy(array);
    return false;
  }
  v->vt = VT_ARRAY | VT_VARIANT;
  v->parray = array;
  return true;
}

bool LateCall::ReplaceLastWithString(std::wstring_view text) {
  if (count_ == 0) return false;
  // Stepping back makes AddString reuse the slot: with three arguments, slot 2 is emptied and
  // filled again.
  --count_;
  VARIANT& v = slots_[static_cast<size_t>(count_)];
  if (v.vt == VT_DISPATCH || (v.vt & VT_BYREF)) VariantInit(&v);
  else VariantClear(&v);
  return AddString(text);
}

bool LateCall::Invoke(IDispatch* object, const wchar_t* member, WORD flags, VARIANT* result) {
  // The result must be an initialised VARIANT, since it is cleared even when the call is then
  // refused.
  if (result) VariantClear(result);
  if (!object || refused_) return false;
  std::wstring name(member);
  LPOLESTR names = name.data();
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return false;
  // The slots hold the last parameter first, as IDispatch takes them.
  DISPPARAMS params{count_ ? slots_.data() : nullptr, nullptr, static_cast<UINT>(count_), 0};
  EXCEPINFO exception{};
  UINT argumentError = 0;
  const HRESULT hr = object->Invoke(id, IID_NULL, 0x0409, flags, &params, result, &exception, &argumentError);
  // The caller owns the exception's texts; SysFreeString ignores null ones.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return SUCCEEDED(hr);
}

bool LateCall::GetArgumentAsLong(int32_t position, int32_t& value) const {
  if (position < 0 || position >= count_) return false;
  // Source order is the reverse of slot order: with three arguments, position 0 is slot 2.
  const VARIANT& slot = slots_[static_cast<size_t>(count_ - 1 - position)];
  if (slot.vt == (VT_I4 | VT_BYREF)) {
    value = *slot.plVal;
    return true;
  }
  // Converts into a copy, so the argument itself keeps its type.
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &slot, 0, VT_I4))) return false;
  value = converted.lVal;
  return true;
}

bool GetObject(IDispatch* object, const wchar_t* member, CComPtr<IDispatch>& out, LateCall& call) {
  VARIANT v;
  VariantInit(&v);
  const bool ok = call.Invoke(object, member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &v) && v.vt == VT_DISPATCH &&
                  v.pdispVal;
  // The smart pointer takes its own reference before VariantClear releases the result's; on
  // failure the output becomes null.
  out = ok ? v.pdispVal : nullptr;
  VariantClear(&v);
  call.Clear();
  return ok;
}

bool GetLong(IDispatch* object, const wchar_t* member, int32_t& out, LateCall& call) {
  VARIANT v, n;
  VariantInit(&v);
  VariantInit(&n);
  // Accepts whatever converts to a long, so a double 2.6 gives 3; on failure the output keeps its
  // old value.
  const bool ok = call.Invoke(object, member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &v) &&
                  SUCCEEDED(VariantChangeType(&n, &v, 0, VT_I4));
  if (ok) out = n.lVal;
  VariantClear(&v);
  call.Clear();
  return ok;
}

bool GetText(IDispatch* object, const wchar_t* member, std::wstring& out, LateCall& call) {
  VARIANT v;
  VariantInit(&v);
  const bool ok = call.Invoke(object, member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &v) && v.vt == VT_BSTR;
  // A null BSTR counts as an empty text.
  if (ok) out.assign(v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0);
  VariantClear(&v);
  call.Clear();
  return ok;
}

// Item(i) of a collection.
bool GetItem(IDispatch* collection, int32_t index, CComPtr<IDispatch>& out, LateCall& call) {
  call.AddLong(index);
  return GetObject(collection, L"Item", out, call);
}

}  // namespace interp
