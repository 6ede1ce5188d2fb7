// Excel::CDispatchDriver: argument building from the type text, the Invoke call, the error
// translation and the typed store of the result.
#include "hostbridge/dispatch_driver.h"

#include <cstring>
#include <vector>

namespace Excel {
namespace {

// Owns the argument array of one call: BSTRs built here are freed, nothing else is.
class ArgumentList {
 public:
  ~ArgumentList() {
    for (size_t i = 0; i < args_.size(); ++i)
      if (ownedBstr_[i]) VariantClear(&args_[i]);
  }
  // Each byte of types is one argument's VARTYPE, and the variadic arguments must match it in
  // order and type. A null or empty text means no arguments.
  void Build(const char* types, va_list list) {
    const size_t count = types ? std::strlen(types) : 0;
    args_.resize(count);
    ownedBstr_.assign(count, false);
    for (auto& v : args_) VariantInit(&v);
    for (size_t i = 0; i < count; ++i) {
      // With three arguments, the first (i = 0) goes to args_[2] and the last to args_[0].
      VARIANT& v = args_[count - 1 - i];  // IDispatch takes the arguments last first
      auto code = static_cast<unsigned char>(types[i]);
      // Bit 0x40 marks an argument passed by reference: 0x43 becomes VT_I4 | VT_BYREF and takes a
      // pointer, which must stay valid during the call.
      if (code & 0x40) {
        const VARTYPE base = code & ~0x40;
        v.vt = static_cast<VARTYPE>(base | VT_BYREF);
        void* p = va_arg(list, void*);
        v.byref = p;
        // The caller's own variable is rewritten here, so that any nonzero value reaches the
        // server as VARIANT_TRUE (-1).
        if (base == VT_BOOL && p) {
          auto* b = static_cast<VARIANT_BOOL*>(p);
          *b = *b ? VARIANT_TRUE : VARIANT_FALSE;
        }
        continue;
      }
      v.vt = code;
      switch (code) {
        // Variadic calls promote short and BYTE to int and float to double, so the wider type is
        // read and then narrowed.
        case VT_I2: v.iVal = static_cast<SHORT>(va_arg(list, int)); break;
        case VT_I4: v.lVal = static_cast<LONG>(va_arg(list, int)); break;
        case VT_R4: v.fltVal = static_cast<float>(va_arg(list, double)); break;
        case VT_R8: v.dblVal = va_arg(list, double); break;
        case VT_DATE: v.date = va_arg(list, double); break;
        case VT_CY: {
          // Currency travels as a pointer; for null the amount stays 0, as resize zeroed the
          // array.
          const CY* cy = va_arg(list, const CY*);
          if (cy) v.cyVal = *cy;
          break;
        }
        case VT_BSTR: {
          const wchar_t* text = va_arg(list, const wchar_t*);
          v.bstrVal = nullptr;
          if (text) {
            v.bstrVal = SysAllocString(text);
            if (!v.bstrVal) throw CComException(E_OUTOFMEMORY);
            // Marked only once the allocation has succeeded. If a later string fails, the
            // destructor still frees those built before it.
            ownedBstr_[count - 1 - i] = true;
          }
          break;
        }
        case VT_DISPATCH: v.pdispVal = va_arg(list, IDispatch*); break;
        case VT_ERROR: v.scode = static_cast<SCODE>(va_arg(list, int)); break;
        case VT_BOOL: v.boolVal = va_arg(list, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_VARIANT: {
          const VARIANT* src = va_arg(list, const VARIANT*);
          // A bitwise copy that also replaces the type set above. The caller keeps ownership of
          // whatever the variant holds, so it is not marked as owned.
          if (src) std::memcpy(&v, src, sizeof v);
          else v.vt = VT_EMPTY;
          break;
        }
        case VT_UNKNOWN: v.punkVal = va_arg(list, IUnknown*); break;
        case VT_UI1: v.bVal = static_cast<BYTE>(va_arg(list, int)); break;
        default: break;  // a type with an empty value, taking no argument
      }
    }
  }
  // Same reversal for ready-made variants. The copies are shallow and none is owned, so the caller
  // must keep the originals alive through the call and clear them afterwards.
  void Build(std::span<const VARIANT> given) {
    const size_t count = given.size();
    args_.resize(count);
    ownedBstr_.assign(count, false);
    for (size_t i = 0; i < count; ++i) std::memcpy(&args_[count - 1 - i], &given[i], sizeof(VARIANT));
  }
  VARIANT* Data() { return args_.empty() ? nullptr : args_.data(); }
  UINT Count() const { return static_cast<UINT>(args_.size()); }

 private:
  std::vector<VARIANT> args_;
  std::vector<bool> ownedBstr_;
};

// The empty value of each result type: what an empty wrapper hands back.
void StoreEmpty(VARTYPE type, void* result) {
  // The result must already point to an object of the matching C++ type: a constructed CString for
  // VT_BSTR, a four-byte BOOL for VT_BOOL. A VARIANT is initialised without being cleared, so its
  // earlier contents are not released.
  if (!result) return;
  switch (type) {
    case VT_I2: *static_cast<SHORT*>(result) = 0; break;
    case VT_I4: *static_cast<LONG*>(result) = 0; break;
    case VT_R4: *static_cast<float*>(result) = 0; break;
    case VT_R8:
    case VT_DATE: *static_cast<double*>(result) = 0; break;
    case VT_CY: static_cast<CY*>(result)->int64 = 0; break;
    case VT_BSTR: static_cast<CString*>(result)->Empty(); break;
    case VT_DISPATCH: *static_cast<IDispatch**>(result) = nullptr; break;
    case VT_UNKNOWN: *static_cast<IUnknown**>(result) = nullptr; break;
    case VT_ERROR: *static_cast<SCODE*>(result) = 0; break;
    case VT_BOOL: *static_cast<BOOL*>(result) = FALSE; break;
    case VT_UI1: *static_cast<BYTE*>(result) = 0; break;
    case VT_VARIANT: VariantInit(static_cast<VARIANT*>(result)); break;
    default: break;
  }
}

[[noreturn]] void ThrowFailure(HRESULT hr, EXCEPINFO& info) {
  // A server may postpone filling in the error details; they have to be fetched before any field
  // is read.
  if (info.pfnDeferredFillIn) DispFillExcepInfo(&info);
  const bool described = info.bstrDescription && info.bstrDescription[0];
  HRESULT code = hr;
  // The server's own code replaces hr, wCode before scode. For DISP_E_EXCEPTION with scode
  // 0x800A03EC the exception carries 0x800A03EC, even without a description.
  if (info.wCode) code = static_cast<HRESULT>(static_cast<DWORD>(info.wCode));
  else if (info.scode) code = info.scode;
  if (described || (hr == DISP_E_EXCEPTION && code != hr)) {
    CComException error(code, info.bstrDescription, info.bstrSource, info.bstrHelpFile, info.dwHelpContext);
    // The exception already holds its own copies of the strings, so the BSTRs can be freed before
    // the throw.
    DispClearExcepInfo(&info);
    throw error;
  }
  DispClearExcepInfo(&info);
  throw CComException(hr);
}

}  // namespace

CDispatchDriver::CDispatchDriver(IDispatch* dispatch, BOOL autoRelease)
    : m_dispatch(dispatch), m_autoRelease(autoRelease) {}

// A copy owns a reference of its own, even when the source only borrows its pointer.
CDispatchDriver::CDispatchDriver(const CDispatchDriver& other) : m_dispatch(other.m_dispatch), m_autoRelease(TRUE) {
  if (m_dispatch) m_dispatch->AddRef();
}

CDispatchDriver& CDispatchDriver::operator=(const CDispatchDriver& other) {
  AssignFrom(other);
  return *this;
}

void CDispatchDriver::AssignFrom(const CDispatchDriver& other) {
  if (this == &other) return;
  // The new reference is taken before the old one is released, since both wrappers may refer to
  // the same object. Release comes last, when the members already hold the new state.
  if (other.m_dispatch) other.m_dispatch->AddRef();
  IDispatch* old = m_dispatch;
  const BOOL oldOwned = m_autoRelease;
  m_dispatch = other.m_dispatch;
  m_autoRelease = TRUE;
  if (old && oldOwned) old->Release();
}

CDispatchDriver::~CDispatchDriver() { ReleaseDispatch(); }

void CDispatchDriver::ReleaseDispatch() {
  // A borrowed pointer is dropped without Release. The member becomes null either way, so a second
  // call does nothing.
  if (m_dispatch && m_autoRelease) m_dispatch->Release();
  m_dispatch = nullptr;
}

// No AddRef here: with autoRelease set, the wrapper takes over the caller's reference.
void CDispatchDriver::AttachDispatch(IDispatch* dispatch, BOOL autoRelease) {
  ReleaseDispatch();
  m_dispatch = dispatch;
  m_autoRelease = autoRelease;
}

// The wrapper gives up the pointer without Release, so any reference it owned is now the caller's
// to release.
IDispatch* CDispatchDriver::DetachDispatch() {
  IDispatch* d = m_dispatch;
  m_dispatch = nullptr;
  return d;
}

namespace {

// One Invoke with the arguments in call order; the result is empty when the call failed.
HRESULT InvokeWithArguments(IDispatch* dispatch, DISPID id, WORD flags, std::span<const VARIANT> given,
                            VARIANT& result, EXCEPINFO& info) {
  // Set before the null check, so that an empty wrapper yields an empty variant and S_OK.
  VariantInit(&result);
  if (!dispatch) return S_OK;
  ArgumentList args;
  args.Build(given);
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{args.Data(), nullptr, args.Count(), 0};
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // Automation expects the new value of a property put as a named argument, and named arguments
    // come first in the array. The value is passed last in call order, so the reversal puts it at
    // index 0.
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  UINT argErr = 0;
  const HRESULT hr = dispatch->Invoke(id, IID_NULL, 0, flags, &params, &result, &info, &argErr);
  if (FAILED(hr)) VariantClear(&result);
  return hr;
}

}  // namespace

// The returned variant belongs to the caller, who must clear it. Failures are thrown as
// CComException.
VARIANT CDispatchDriver::InvokeVariants(DISPID id, WORD flags, std::span<const VARIANT> given) const {
  VARIANT value;
  EXCEPINFO info{};
  const HRESULT hr = InvokeWithArguments(m_dispatch, id, flags, given, value, info);
  if (FAILED(hr)) ThrowFailure(hr, info);
  DispClearExcepInfo(&info);
  return value;
}

HRESULT CDispatchDriver::TryInvokeVariants(DISPID id, WORD flags, std::span<const VARIANT> given,
                                           VARIANT& result) const {
  EXCEPINFO info{};
  const HRESULT hr = InvokeWithArguments(m_dispatch, id, flags, given, result, info);
  // The error details are dropped, as only the HRESULT is handed back; their strings still have to
  // be freed.
  DispClearExcepInfo(&info);
  return hr;
}

void CDispatchDriver::InvokeHelper(DISPID id, WORD flags, VARTYPE resultType, void* result, const char* paramTypes,
                                   ...) {
  va_list list;
  va_start(list, paramTypes);
  try {
    InvokeHelperV(id, flags, resultType, result, paramTypes, list);
  } catch (...) {
    va_end(list);
    throw;
  }
  va_end(list);
}

void CDispatchDriver::InvokeHelperByName(const wchar_t* name, WORD flags, VARTYPE resultType, void* result,
                                         const char* paramTypes, ...) {
  if (!m_dispatch) {
    StoreEmpty(resultType, result);
    return;
  }
  DISPID id = DISPID_UNKNOWN;
  auto* names = const_cast<LPOLESTR>(name);
  // The name is looked up on every call; nothing is cached here.
  const HRESULT hr = m_dispatch->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) throw CComException(hr);
  va_list list;
  va_start(list, paramTypes);
  try {
    InvokeHelperV(id, flags, resultType, result, paramTypes, list);
  } catch (...) {
    va_end(list);
    throw;
  }
  va_end(list);
}

void CDispatchDriver::InvokeHelperV(DISPID id, WORD flags, VARTYPE resultType, void* result, const char* paramTypes,
                                    va_list list) {
  // A call on an empty wrapper succeeds with the type's empty value, so a chain of calls through a
  // missing object ends quietly instead of throwing.
  if (!m_dispatch) {
    StoreEmpty(resultType, result);
    return;
  }
  ArgumentList args;
  va_list copy;
  // Arguments are read from a copy, so the caller's list is left for the caller to end.
  va_copy(copy, list);
  try {
    args.Build(paramTypes, copy);
  } catch (...) {
    va_end(copy);
    throw;
  }
  va_end(copy);

  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{args.Data(), nullptr, args.Count(), 0};
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  VARIANT value;
  VariantInit(&value);
  EXCEPINFO info{};
  UINT argErr = 0;
  // VT_EMPTY means that no result is wanted, and the server is then given no place for one.
  const HRESULT hr = m_dispatch->Invoke(id, IID_NULL, 0, flags, &params, resultType != VT_EMPTY ? &value : nullptr,
                                        &info, &argErr);
  if (FAILED(hr)) {
    VariantClear(&value);
    // The result is emptied before the throw, so a caller that catches the exception finds a
    // defined value.
    StoreEmpty(resultType, result);
    ThrowFailure(hr, info);
  }
  DispClearExcepInfo(&info);
  if (resultType == VT_EMPTY) return;
  if (resultType == VT_VARIANT) {
    // The contents move to the caller, who must clear them; clearing value here as well would
    // release them twice.
    if (result) std::memcpy(result, &value, sizeof value);
    else VariantClear(&value);
    return;
  }
  if (value.vt != resultType) {
    // Converts in place: a server answering VT_R8 3.0 where VT_I4 was asked for yields 3. If no
    // conversion exists, the caller gets E_INVALIDARG, whatever code the conversion returned.
    const HRESULT change = VariantChangeType(&value, &value, 0, resultType);
    if (FAILED(change)) {
      VariantClear(&value);
      StoreEmpty(resultType, result);
      throw CComException(E_INVALIDARG);
    }
  }
  if (!result) {
    // Without a place to store it, the value is cleared so that its string or reference is not
    // leaked.
    VariantClear(&value);
    return;
  }
  switch (resultType) {
    case VT_I2: *static_cast<SHORT*>(result) = value.iVal; break;
    case VT_I4: *static_cast<LONG*>(result) = value.lVal; break;
    case VT_R4: *static_cast<float*>(result) = value.fltVal; break;
    case VT_R8: *static_cast<double*>(result) = value.dblVal; break;
    case VT_DATE: *static_cast<double*>(result) = value.date; break;
    case VT_CY: *static_cast<CY*>(result) = value.cyVal; break;
    case VT_BSTR:
      // The length comes from the BSTR itself, so embedded nulls survive; a null BSTR has length 0
      // and gives an empty string. The text is copied, so the BSTR is freed afterwards.
      static_cast<CString*>(result)->SetString(value.bstrVal ? value.bstrVal : L"",
                                               static_cast<int>(SysStringLen(value.bstrVal)));
      VariantClear(&value);
      break;
    case VT_DISPATCH: *static_cast<IDispatch**>(result) = value.pdispVal; break;  // the reference goes along
    case VT_UNKNOWN: *static_cast<IUnknown**>(result) = value.punkVal; break;
    case VT_ERROR: *static_cast<SCODE*>(result) = value.scode; break;
    // VARIANT_TRUE is -1, while callers get the BOOL value TRUE, which is 1.
    case VT_BOOL: *static_cast<BOOL*>(result) = value.boolVal != 0 ? TRUE : FALSE; break;
    case VT_UI1: *static_cast<BYTE*>(result) = value.bVal; break;
    default: VariantClear(&value); break;
  }
}

}  // namespace Excel
