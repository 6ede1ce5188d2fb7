// IDispatch from member tables, with the spreadsheet's calling conventions and error reporting.
#include "om/dispatch_object.h"

#include <algorithm>
#include <cwctype>
#include <new>
#include <string_view>

#include "forced_answer.h"
#include "om/idle.h"
#include "sheet/object_model.h"

namespace sheet::om {
namespace {

// Serves IDispatch from the member tables that OmObject subclasses return from Members().
// GetIDsOfNames matches names against a table and gives parameter names their list position as
// DISPID, which Call later reads as the argument position. Invoke picks the getter or setter,
// wraps the arguments in a Call, runs the member and turns refusals and exceptions into HRESULTs
// and EXCEPINFO. A shared plan of forced answers, controlled by the functions in namespace sheet,
// can reply in the member's place.
bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Position of `name` in a comma-separated parameter list, or -1.
int ParamPosition(const wchar_t* list, std::wstring_view name) {
  // Items are compared whole, so the list must have no spaces around its commas. In
  // "Text,Start,Overwrite" the name "start" gives 1.
  std::wstring_view rest = list ? list : L"";
  int position = 0;
  while (!rest.empty()) {
    size_t comma = rest.find(L',');
    std::wstring_view item = rest.substr(0, comma);
    if (SameName(item, name)) return position;
    ++position;
    if (comma == std::wstring_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return -1;
}

ForcedAnswerPlan<MemberFault>& MemberFaults() {
  // Built on first use and shared by Invoke and the arming functions, so what one arms the other
  // sees.
  static ForcedAnswerPlan<MemberFault> plan;
  return plan;
}

}  // namespace

size_t ParamCount(const Member& member) {
  std::wstring_view list = member.params ? member.params : L"";
  // An empty list has to be tested apart, since counting commas plus one would give it one
  // parameter.
  return list.empty() ? 0 : size_t(std::count(list.begin(), list.end(), L',')) + 1;
}

HRESULT ReportSheetError(EXCEPINFO* info, const std::wstring& description, HRESULT code) {
  if (info) {
    *info = EXCEPINFO{};
    info->wCode = 0;
    info->scode = code;
    info->bstrSource = SysAllocString(L"Spreadsheet");
    info->bstrDescription = SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
  }
  // Returned even without an EXCEPINFO to fill; the caller then learns only that the member
  // failed.
  return DISP_E_EXCEPTION;
}

HRESULT OmObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch) {
    *object = static_cast<IDispatch*>(this);
  } else {
    *object = QueryExtra(riid);
    // *object is already null here, as COM requires on failure.
    if (!*object) return E_NOINTERFACE;
  }
  // The reference is taken on this object, so an interface from QueryExtra must share its
  // reference count.
  AddRef();
  return S_OK;
}

ULONG OmObject::Release() {
  // The count is kept in a local because refs_ is gone once the object is deleted.
  ULONG count = --refs_;
  if (count == 0) delete this;
  return count;
}

HRESULT OmObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT OmObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  return DISP_E_BADINDEX;
}

const Member* OmObject::FindMember(DISPID id) const {
  for (const Member& m : Members())
    if (m.id == id) return &m;
  return nullptr;
}

HRESULT OmObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  // Set up front so that names left unresolved read as DISPID_UNKNOWN on the failure paths below.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const Member* found = nullptr;
  for (const Member& m : Members())
    if (names[0] && SameName(m.name, names[0])) {
      found = &m;
      break;
    }
  if (!found) return DISP_E_UNKNOWNNAME;
  ids[0] = found->id;
  HRESULT hr = S_OK;
  // An unknown parameter name does not stop the loop: for Text, Overwrite, Foo the ids are 0x8A, 2
  // and DISPID_UNKNOWN, and the call returns DISP_E_UNKNOWNNAME.
  for (UINT i = 1; i < count; ++i) {
    int position = names[i] ? ParamPosition(found->params, names[i]) : -1;
    if (position < 0)
      hr = DISP_E_UNKNOWNNAME;
    else
      ids[i] = position;
  }
  return hr;
}

HRESULT OmObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  const Member* member = FindMember(id);
  if (!member) return DISP_E_MEMBERNOTFOUND;
  // Method and property-get flags are not told apart; whatever is not a put runs the getter.
  bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  MemberFn fn = put ? member->put : member->get;
  if (!fn) return DISP_E_MEMBERNOTFOUND;
  if (params && params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
  // Holds the object in case the member drops the last outside reference. Declared before the
  // scope, it is released after the scope ends.
  CComPtr<OmObject> keep(this);
  CallScope scope;
  const auto argumentError = [&](HRESULT code, size_t position) {
    if (result) VariantClear(result);
    if (argErr && params) {
      // Rebuilds the position map, since the original Call is gone in the handlers. The null
      // result keeps the constructor from touching the caller's VARIANT again.
      Call probe(params, nullptr, flags);
      *argErr = probe.ArgIndex(position);
    }
    return code;
  };
  try {
    Call call(params, result, flags);
    // The constructor takes the value from any unnamed arguments, so a put lacks one only when
    // Count() is 0; PutValue then throws the error.
    if (put && call.Count() == 0) (void)call.PutValue();  // a put needs its value
    // More arguments than the member takes are refused, never dropped.
    if (call.Count() > ParamCount(*member)) return argumentError(DISP_E_BADPARAMCOUNT, ParamCount(*member));
    const auto named = [member](const MemberFault& f) { return member->name && SameName(f.member, member->name); };
    // Asked after the argument checks and before the member runs, so a forced answer replaces the
    // member's work entirely.
    if (const auto forced = MemberFaults().Take(named)) {
      if (!forced->value) throw SheetError(std::wstring(member->name) + L": the call was refused.");
      call.SetDouble(*forced->value);
      return S_OK;
    }
    fn(*this, call);
    if (call.refused()) {
      // A code marks a refused argument, reported through argErr; without one the refusal text
      // goes into EXCEPINFO.
      if (call.refusedCode() != S_OK) return argumentError(call.refusedCode(), call.refusedPosition());
      if (result) VariantClear(result);
      return ReportSheetError(excepInfo, call.refusal());
    }
    return S_OK;
  } catch (const ArgError& e) {
    return argumentError(e.code(), e.position());
  } catch (const SheetError& e) {
    if (result) VariantClear(result);
    return ReportSheetError(excepInfo, e.description(), e.code());
  } catch (const MemberNotFound&) {
    if (result) VariantClear(result);
    return DISP_E_MEMBERNOTFOUND;
  } catch (const std::bad_alloc&) {
    if (result) VariantClear(result);
    return E_OUTOFMEMORY;
  } catch (...) {
    // No C++ exception may cross the COM boundary, so unknown ones become a general failure naming
    // the type.
    if (result) VariantClear(result);
    return ReportSheetError(excepInfo, std::wstring(TypeName()) + L": the operation failed.");
  }
}

}  // namespace sheet::om

namespace sheet {

void ArmMemberFault(MemberFault fault) { om::MemberFaults().Arm(std::move(fault)); }
void DisarmMemberFault() { om::MemberFaults().Disarm(); }
bool MemberFaultFired() { return om::MemberFaults().Fired(); }

}  // namespace sheet
