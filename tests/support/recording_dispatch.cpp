// The recording IDispatch of the tests.
#include "support/recording_dispatch.h"

#include <cwctype>

namespace testsupport {

Var::Var(const VARIANT& src) {
  // VariantCopy clears its destination first, so v must be a valid empty VARIANT before it is
  // copied into.
  VariantInit(&v);
  VariantCopy(&v, &src);
}

Var& Var::operator=(const Var& other) {
  // Without this test a self-assignment would free the string or release the object before copying
  // it.
  if (this != &other) {
    VariantClear(&v);
    VariantCopy(&v, &other.v);
  }
  return *this;
}

Var Var::Text(const wchar_t* text) {
  Var r;
  r.v.vt = VT_BSTR;
  r.v.bstrVal = SysAllocString(text);
  return r;
}
Var Var::Long(LONG value) {
  Var r;
  r.v.vt = VT_I4;
  r.v.lVal = value;
  return r;
}
Var Var::Double(double value) {
  Var r;
  r.v.vt = VT_R8;
  r.v.dblVal = value;
  return r;
}
Var Var::Bool(bool value) {
  Var r;
  r.v.vt = VT_BOOL;
  r.v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}
Var Var::Error(SCODE code) {
  Var r;
  r.v.vt = VT_ERROR;
  r.v.scode = code;
  return r;
}
Var Var::Object(IDispatch* object) {
  Var r;
  r.v.vt = VT_DISPATCH;
  r.v.pdispVal = object;
  // The destructor's VariantClear releases one reference, so one is taken here for the Var to own.
  if (object) object->AddRef();
  return r;
}

std::wstring Var::AsText() const {
  VARIANT t;
  VariantInit(&t);
  std::wstring out;
  // The conversion goes into a temporary, so v keeps its own type and value.
  if (SUCCEEDED(VariantChangeType(&t, &v, 0, VT_BSTR)) && t.bstrVal) out = t.bstrVal;
  VariantClear(&t);
  return out;
}

namespace {

HRESULT STDMETHODCALLTYPE FillLater(EXCEPINFO* info) {
  // A description already present is kept, so a repeated call neither replaces nor leaks the
  // string.
  if (info && !info->bstrDescription) info->bstrDescription = SysAllocString(L"filled by deferred fill-in");
  return S_OK;
}

}  // namespace

// The count starts at 0 and the CComPtr constructor raises it to 1. Release deletes the object
// when the count returns to 0, so it must live on the heap.
CComPtr<RecordingDispatch> RecordingDispatch::Create(std::wstring label) {
  return CComPtr<RecordingDispatch>(new RecordingDispatch(std::move(label)));
}

RecordingDispatch& RecordingDispatch::On(DISPID id, Handler handler, WORD flags) {
  // The newest handler goes to the front, and Invoke takes the first whose mask fits. After On(5,
  // a) and On(5, b, DISPATCH_PROPERTYPUT), a put of 5 reaches b and a get still reaches a.
  handlers_[id].insert(handlers_[id].begin(), {flags, std::move(handler)});
  return *this;
}

RecordingDispatch& RecordingDispatch::Property(DISPID id, const Var& initial) {
  properties_[id] = initial;
  return *this;
}

// Throws std::out_of_range for an id that was not registered with Property.
const Var& RecordingDispatch::PropertyValue(DISPID id) const { return properties_.at(id); }

RecordingDispatch& RecordingDispatch::Name(const std::wstring& name, DISPID id) {
  std::wstring upper;
  // GetIDsOfNames folds the requested name to upper case in the same way, which makes the lookup
  // ignore case.
  for (wchar_t c : name) upper += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  names_[upper] = id;
  return *this;
}

std::vector<RecordedCall> RecordingDispatch::CallsOf(DISPID id) const {
  std::vector<RecordedCall> out;
  for (const auto& c : calls_)
    if (c.id == id) out.push_back(c);
  return out;
}

STDMETHODIMP RecordingDispatch::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) RecordingDispatch::AddRef() { return static_cast<ULONG>(++refs_); }

STDMETHODIMP_(ULONG) RecordingDispatch::Release() {
  // The count is copied first because refs_ no longer exists after the delete.
  const LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP RecordingDispatch::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}
STDMETHODIMP RecordingDispatch::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

STDMETHODIMP RecordingDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // One name per call is answered; a request that also asks for argument names is rejected.
  if (!names || !ids || count != 1) return E_INVALIDARG;
  std::wstring upper;
  for (const wchar_t* p = names[0]; *p; ++p) upper += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(*p)));
  const auto it = names_.find(upper);
  if (it == names_.end()) {
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  ids[0] = it->second;
  return S_OK;
}

STDMETHODIMP RecordingDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                       EXCEPINFO* info, UINT*) {
  RecordedCall call{id, flags, {}, {}, {}};
  // Object arguments are recorded without a reference, so that an object passed to itself (a range
  // given as Find's After) does not keep itself alive.
  auto record = [&call](const VARIANT& v) {
    if (v.vt == VT_DISPATCH) {
      // The null placeholder keeps args and objects the same length, so one index serves both.
      Var view;
      view.v.vt = VT_DISPATCH;
      view.v.pdispVal = nullptr;
      call.args.push_back(view);
      call.objects.push_back(v.pdispVal);
    } else {
      call.args.emplace_back(v);
      call.objects.push_back(nullptr);
    }
  };
  if (params) {
    // COM passes arguments last first, with the named ones at the front of the array. With cArgs 3
    // and cNamedArgs 1 this records rgvarg[2], then rgvarg[1], and the put value rgvarg[0] follows
    // below.
    for (UINT i = params->cArgs; i > params->cNamedArgs; --i) record(params->rgvarg[i - 1]);
    for (UINT i = 0; i < params->cNamedArgs; ++i) call.named.push_back(params->rgdispidNamedArgs[i]);
    // A property put's value is the named argument, placed first in the array.
    if (params->cNamedArgs == 1 && params->cArgs >= 1) record(params->rgvarg[0]);
  }
  // The call is stored before it is answered, so calls that fail are recorded too. The handler
  // gets the local copy, which stays valid if it clears the calls or invokes this object again.
  calls_.push_back(call);
  AddRef();  // handlers may drop the last outside reference
  CComPtr<RecordingDispatch> self;
  // Attach takes over the reference just added, so every return below releases it.
  self.Attach(this);

  Answer answer;
  bool handled = false;
  if (auto it = handlers_.find(id); it != handlers_.end()) {
    for (auto& [mask, handler] : it->second) {
      // A mask of 0 accepts any flags. When no handler fits, the stateful property of that id
      // answers instead.
      if (mask && !(mask & flags)) continue;
      answer = handler(call);
      handled = true;
      break;
    }
  }
  if (!handled) {
    auto prop = properties_.find(id);
    if (prop == properties_.end()) return DISP_E_MEMBERNOTFOUND;
    if (flags & DISPATCH_PROPERTYPUT) {
      if (call.args.empty()) return DISP_E_BADPARAMCOUNT;
      // The put value was recorded last, after any index arguments.
      prop->second = call.args.back();
      return S_OK;
    }
    answer = Answer::Value(prop->second);
  }
  // Any one of these fields turns the answer into DISP_E_EXCEPTION, whatever answer.hr holds.
  if (!answer.description.empty() || answer.wCode || answer.scode || answer.deferredFill) {
    if (info) {
      *info = EXCEPINFO{};
      info->wCode = answer.wCode;
      info->scode = answer.scode;
      // The description stays null here, so the caller sees a text only after calling the fill-in
      // function.
      if (answer.deferredFill) info->pfnDeferredFillIn = &FillLater;
      else if (!answer.description.empty()) info->bstrDescription = SysAllocString(answer.description.c_str());
      info->bstrSource = SysAllocString(L"Recorder");
    }
    return DISP_E_EXCEPTION;
  }
  if (FAILED(answer.hr)) return answer.hr;
  // The caller gets its own copy and must pass an initialized VARIANT, since VariantCopy clears it
  // first.
  if (result) VariantCopy(result, &answer.result.v);
  return S_OK;
}

}  // namespace testsupport
