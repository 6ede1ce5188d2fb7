// Reading a call's arguments with the spreadsheet's coercions and writing its result.
#include "om/dispatch_call.h"

namespace sheet::om {
namespace {

// Presents the DISPPARAMS of one IDispatch call as arguments addressed by parameter position, and
// writes the answer into the caller's VARIANT. The constructor builds slots_, mapping positions to
// rgvarg indexes, and sets putSlot_ aside for the value of a property put; Arg and the typed
// readers go through that map. The typed readers share Converted, which reports failures as
// ArgError with a position that ArgIndex can map back. Setters other than SetEmpty build a local
// VARIANT and pass its ownership to SetVariant.
bool IsMissing(const VARIANT& v) {
  if (v.vt == VT_NULL) return true;
  if (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) return true;
  return false;
}

// Follows at most four hops, so a VARIANT that refers to itself cannot loop forever. A null
// pvarVal ends the walk and is returned as null.
const VARIANT* Deref(const VARIANT* v) {
  // VT_VARIANT|VT_BYREF points at another VARIANT; that one may itself be by reference.
  for (int depth = 0; v && depth < 4 && v->vt == (VT_VARIANT | VT_BYREF); ++depth) v = v->pvarVal;
  return v;
}

}  // namespace

Call::Call(DISPPARAMS* params, VARIANT* result, WORD flags) : params_(params), result_(result), flags_(flags) {
  // VariantInit, not VariantClear: the caller's VARIANT may hold uninitialised bytes that must not
  // be freed. Later VariantClear calls on it rely on this having run first.
  if (result_) VariantInit(result_);
  if (!params_) return;
  UINT named = params_->cNamedArgs;
  UINT total = params_->cArgs;
  // Clamped so that the unsigned subtraction below cannot wrap.
  if (named > total) named = total;
  UINT positional = total - named;
  slots_.assign(positional, -1);
  // rgvarg holds the named arguments first and the positional ones in reverse order after them.
  // With cArgs 3 and cNamedArgs 1, slots_ becomes {2, 1} and index 0 is the named value.
  for (UINT i = 0; i < positional; ++i) slots_[i] = static_cast<int>(total - 1 - i);
  for (UINT k = 0; k < named; ++k) {
    DISPID id = params_->rgdispidNamedArgs ? params_->rgdispidNamedArgs[k] : DISPID_UNKNOWN;
    if (id == DISPID_PROPERTYPUT) {
      putSlot_ = static_cast<int>(k);
    } else if (id >= 0 && id < 64) {
      // Positions skipped by the caller are filled with -1 and read as absent: one positional
      // argument plus a named id 3 gives four slots, with 1 and 2 empty. The bound of 64 keeps a
      // caller's id from forcing a huge resize.
      if (slots_.size() <= size_t(id)) slots_.resize(size_t(id) + 1, -1);
      slots_[size_t(id)] = static_cast<int>(k);
    } else {
      throw ArgError(DISP_E_PARAMNOTFOUND, 0);
    }
  }
  // A put without a named value: the last positional argument is the value.
  if (IsPut() && putSlot_ < 0 && !slots_.empty()) {
    // The value leaves slots_ so that Count() covers only index parameters. A put with two unnamed
    // arguments starts as {1, 0} and ends with slots_ {1} and putSlot_ 0.
    putSlot_ = slots_.back();
    slots_.pop_back();
  }
}

const VARIANT* Call::Arg(size_t position) const {
  if (position >= slots_.size() || slots_[position] < 0) return nullptr;
  // Only references to a VARIANT are followed. A VT_BSTR|VT_BYREF argument comes back as it is,
  // which is why IsObject and IsText mask VT_BYREF.
  const VARIANT* v = Deref(&params_->rgvarg[slots_[position]]);
  if (!v || IsMissing(*v)) return nullptr;
  return v;
}

UINT Call::ArgIndex(size_t position) const {
  if (position < slots_.size() && slots_[position] >= 0) return static_cast<UINT>(slots_[position]);
  // The position one past the parameters is PutPosition(), so errors about the put value resolve
  // to its own index.
  if (position == slots_.size() && putSlot_ >= 0) return static_cast<UINT>(putSlot_);
  return 0;
}

bool Call::SetByRef(size_t position, int32_t value) {
  if (position >= slots_.size() || slots_[position] < 0) return false;
  // Uses the raw argument instead of Arg, which would follow a VT_VARIANT reference and lose the
  // place to write to.
  VARIANT& v = params_->rgvarg[slots_[position]];
  if (!(v.vt & VT_BYREF) || !v.byref) return false;
  switch (v.vt & ~VT_BYREF) {
    case VT_I4: *v.plVal = value; return true;
    case VT_I2: *v.piVal = static_cast<SHORT>(value); return true;
    case VT_R8: *v.pdblVal = value; return true;
    case VT_VARIANT: {
      // Releases whatever the caller's variable held, a string for example, before its type and
      // value are overwritten.
      VariantClear(v.pvarVal);
      v.pvarVal->vt = VT_I4;
      v.pvarVal->lVal = value;
      return true;
    }
    default: return false;
  }
}

HRESULT Call::Convert(const VARIANT& from, VARTYPE vt, VARIANT& to) {
  // `to` must already be initialised, as a Var is, because its old content is released here.
  VariantClear(&to);
  // A null BSTR is the empty text; by-reference values convert through VariantChangeType.
  HRESULT hr = VariantChangeType(&to, &from, 0, vt);
  return hr;
}

namespace {
// Common path of the required readers. The converted value lives in a local Var that is cleared on
// return, so `take` must copy out what it needs.
template <class F>
auto Converted(const Call& call, size_t position, VARTYPE vt, F take) {
  const VARIANT* v = call.Arg(position);
  if (!v) throw ArgError(DISP_E_PARAMNOTOPTIONAL, position);
  Var tmp;
  HRESULT hr = Call::Convert(*v, vt, tmp);
  // Overflow keeps its own code, as when 3e9 is read as VT_I4; other failures, such as "abc" read
  // as a number, become a type mismatch.
  if (FAILED(hr)) throw ArgError(hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH, position);
  return take(static_cast<VARIANT&>(tmp));
}
}  // namespace

std::wstring Call::Text(size_t position) const {
  const VARIANT* v = Arg(position);
  // Refuses an object passed by value before VariantChangeType could read its default property as
  // text.
  if (v && (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN)) throw ArgError(DISP_E_TYPEMISMATCH, position);
  return Converted(*this, position, VT_BSTR, [](VARIANT& t) {
    // Taking the length from SysStringLen keeps embedded null characters, and a null BSTR gives
    // empty text.
    return t.bstrVal ? std::wstring(t.bstrVal, SysStringLen(t.bstrVal)) : std::wstring();
  });
}
std::optional<std::wstring> Call::OptText(size_t position) const {
  if (!Has(position)) return std::nullopt;
  return Text(position);
}
int32_t Call::Long(size_t position) const {
  return Converted(*this, position, VT_I4, [](VARIANT& t) { return static_cast<int32_t>(t.lVal); });
}
// The fallback covers only an absent argument; one that is present but does not convert still
// throws.
int32_t Call::Long(size_t position, int32_t fallback) const { return Has(position) ? Long(position) : fallback; }
double Call::Double(size_t position) const {
  return Converted(*this, position, VT_R8, [](VARIANT& t) { return t.dblVal; });
}
double Call::Double(size_t position, double fallback) const { return Has(position) ? Double(position) : fallback; }
bool Call::Bool(size_t position) const {
  return Converted(*this, position, VT_BOOL, [](VARIANT& t) { return t.boolVal != 0; });
}
bool Call::Bool(size_t position, bool fallback) const { return Has(position) ? Bool(position) : fallback; }

bool Call::IsObject(size_t position) const {
  const VARIANT* v = Arg(position);
  if (!v) return false;
  VARTYPE t = v->vt & ~VT_BYREF;
  return t == VT_DISPATCH || t == VT_UNKNOWN;
}
bool Call::IsText(size_t position) const {
  const VARIANT* v = Arg(position);
  return v && (v->vt & ~VT_BYREF) == VT_BSTR;
}

IDispatch* Call::Object(size_t position) const {
  const VARIANT* v = Arg(position);
  if (!v) return nullptr;
  switch (v->vt) {
    case VT_DISPATCH: return v->pdispVal;
    case VT_DISPATCH | VT_BYREF: return v->ppdispVal ? *v->ppdispVal : nullptr;
    case VT_UNKNOWN:
    case VT_UNKNOWN | VT_BYREF: {
      // Both forms yield a borrowed pointer, and a null one is returned as null, just as for an
      // absent argument.
      IUnknown* unk = v->vt == VT_UNKNOWN ? v->punkVal : (v->ppunkVal ? *v->ppunkVal : nullptr);
      if (!unk) return nullptr;
      IDispatch* d = nullptr;
      if (FAILED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d)
        throw ArgError(DISP_E_TYPEMISMATCH, position);
      d->Release();  // the caller's reference keeps it alive during the call
      return d;
    }
    default: throw ArgError(DISP_E_TYPEMISMATCH, position);
  }
}

const VARIANT& Call::PutValue() const {
  if (putSlot_ < 0) throw ArgError(DISP_E_PARAMNOTOPTIONAL, PutPosition());
  const VARIANT* v = Deref(&params_->rgvarg[putSlot_]);
  return *v;
}

void Call::SetVariant(VARIANT&& value) {
  if (!result_) {
    // Ownership was passed in, so the value is released even when nobody wants the result.
    VariantClear(&value);
    return;
  }
  VariantClear(result_);
  *result_ = value;
  // The assignment above copied the bits, so the source is reset to keep a string or interface
  // from having two owners.
  VariantInit(&value);
}
void Call::SetText(const std::wstring& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  SetVariant(std::move(v));
}
void Call::SetLong(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  SetVariant(std::move(v));
}
void Call::SetDouble(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  SetVariant(std::move(v));
}
void Call::SetBool(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  SetVariant(std::move(v));
}
void Call::SetObject(IDispatch* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  // SetVariant hands this reference to the caller. It also keeps the object alive when the
  // argument came from a temporary CComPtr.
  if (object) object->AddRef();
  SetVariant(std::move(v));
}
void Call::SetEmpty() {
  if (result_) VariantClear(result_);
}
void Call::SetNull() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_NULL;
  SetVariant(std::move(v));
}

}  // namespace sheet::om
