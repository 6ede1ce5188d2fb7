// Dispatch served from a static description: GetIDsOfNames by name without regard to case, and
// Invoke, which picks the member by id and invoke flags, places positional and named arguments,
// converts each to its declared type and calls the member through its thunk.
#include <cwctype>

#include "guard.h"
#include "ole/atl/ptr.h"
#include "type_desc.h"

namespace ole {

// Turns a table of member descriptions into late-bound dispatch. A lookup maps a member name to
// its id and parameter names to their positions. An invocation picks one member by id and flags,
// works out which rgvarg entry feeds each declared parameter, converts the arguments into an array
// it owns and hands that array to the member's thunk. Both paths split the comma-separated
// parameter text with the same helper, so positions mean the same in each. When a thunk fails,
// EXCEPINFO is filled from the calling thread's current error object.
std::vector<ParamName> ParamNames(const OleMemberDesc& member) {
  std::vector<ParamName> names;
  std::wstring_view text = member.paramNames ? member.paramNames : L"";
  while (!text.empty()) {
    size_t comma = text.find(L',');
    std::wstring_view part = text.substr(0, comma);
    while (!part.empty() && std::iswspace(part.front())) part.remove_prefix(1);
    while (!part.empty() && std::iswspace(part.back())) part.remove_suffix(1);
    // The question mark is a suffix, not part of the name: "a, b?" yields "a" as required and "b"
    // as optional.
    bool optional = !part.empty() && part.back() == L'?';
    if (optional) part.remove_suffix(1);
    names.push_back({std::wstring(part), optional});
    if (comma == std::wstring_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  while (names.size() < member.cParams) names.push_back({L"", false});
  // At least cParams entries exist here, which lets OleDispInvoke index the names by parameter
  // even when the text is short or null.
  return names;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace ole

namespace {

const OleMemberDesc* SelectMember(const OleTypeDesc& type, DISPID id, WORD flags, bool& idKnown) {
  // Indexed directly by invoke kind, whose values are 1, 2, 4 and 8, hence nine slots. The first
  // table entry of a kind wins over later ones with the same id.
  const OleMemberDesc* byKind[9] = {};
  idKnown = false;
  for (UINT i = 0; i < type.cMembers; ++i) {
    const OleMemberDesc& m = type.members[i];
    if (m.memid != id) continue;
    idKnown = true;
    if (m.invkind < 9 && !byKind[m.invkind]) byKind[m.invkind] = &m;
  }
  // Put flags are tested before the others, and each put kind falls back to the other, so a
  // property described with one setter serves both assignment forms.
  if (flags & DISPATCH_PROPERTYPUTREF) return byKind[INVOKE_PROPERTYPUTREF] ? byKind[INVOKE_PROPERTYPUTREF] : byKind[INVOKE_PROPERTYPUT];
  if (flags & DISPATCH_PROPERTYPUT) return byKind[INVOKE_PROPERTYPUT] ? byKind[INVOKE_PROPERTYPUT] : byKind[INVOKE_PROPERTYPUTREF];
  // Callers that can't tell a call from a property read send both flags; the method is then
  // preferred and the getter is the second choice.
  if ((flags & DISPATCH_METHOD) && byKind[INVOKE_FUNC]) return byKind[INVOKE_FUNC];
  if ((flags & DISPATCH_PROPERTYGET) && byKind[INVOKE_PROPERTYGET]) return byKind[INVOKE_PROPERTYGET];
  return nullptr;
}

bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

void FillException(EXCEPINFO* info, HRESULT hr) {
  *info = EXCEPINFO{};
  info->scode = hr;
  CComPtr<IErrorInfo> error;
  // GetErrorInfo takes the error object away from the thread, so these details can be collected
  // once per failure.
  if (GetErrorInfo(0, &error) == S_OK && error) {
    error->GetSource(&info->bstrSource);
    error->GetDescription(&info->bstrDescription);
    error->GetHelpFile(&info->bstrHelpFile);
    error->GetHelpContext(&info->dwHelpContext);
  }
}

// The converted arguments of one call, cleared when the call is over.
struct Arguments {
  explicit Arguments(size_t count) : values(count) {
    // Each element must be a valid empty VARIANT before conversion starts, because an early return
    // clears the whole array, including elements not reached.
    for (VARIANT& v : values) VariantInit(&v);
  }
  ~Arguments() {
    // For a by-reference element this leaves the caller's storage alone, since VariantClear
    // doesn't free what a VT_BYREF value points to.
    for (VARIANT& v : values) VariantClear(&v);
  }
  std::vector<VARIANT> values;
};

}  // namespace

WIN32_API HRESULT OleDispGetIDsOfNames(const OleTypeDesc* type, LPOLESTR* names, UINT count, DISPID* ids) {
  return ole::Guarded([&]() -> HRESULT {
    if (!type || !names || !ids) return E_INVALIDARG;
    if (count == 0) return S_OK;
    // DISPID_UNKNOWN is both the answer for names that aren't found and the marker that keeps the
    // parameter search going.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const OleMemberDesc* member = nullptr;
    for (UINT i = 0; i < type->cMembers && names[0]; ++i)
      if (ole::EqualsNoCase(type->members[i].name, names[0])) {
        member = &type->members[i];
        break;
      }
    if (!member) return DISP_E_UNKNOWNNAME;
    ids[0] = member->memid;
    // One unknown parameter name doesn't stop the search for the rest: the ids found are still
    // returned beside the error.
    HRESULT hr = S_OK;
    // Parameter names: the member's own or those of another member with the same id (a property's put).
    for (UINT n = 1; n < count; ++n) {
      for (UINT i = 0; i < type->cMembers && ids[n] == DISPID_UNKNOWN && names[n]; ++i) {
        if (type->members[i].memid != member->memid) continue;
        std::vector<ole::ParamName> params = ole::ParamNames(type->members[i]);
        for (size_t p = 0; p < params.size(); ++p)
          if (ole::EqualsNoCase(params[p].name, names[n])) {
            ids[n] = static_cast<DISPID>(p);
            break;
          }
      }
      if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  });
}

WIN32_API HRESULT OleDispInvoke(const OleTypeDesc* type, void* instance, DISPID id, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  return ole::Guarded([&]() -> HRESULT {
    if (!type || !instance || !params) return E_INVALIDARG;
    if ((params->cArgs && !params->rgvarg) || params->cNamedArgs > params->cArgs ||
        (params->cNamedArgs && !params->rgdispidNamedArgs))
      return E_INVALIDARG;
    bool idKnown = false;
    const OleMemberDesc* member = SelectMember(*type, id, flags, idKnown);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    const UINT n = member->cParams;
    const bool isPut = member->invkind == INVOKE_PROPERTYPUT || member->invkind == INVOKE_PROPERTYPUTREF;
    // The last parameter of a put is the assigned value, so one must exist; with n at 0 the n - 1
    // below would wrap around.
    if (isPut && n == 0) return DISP_E_BADPARAMCOUNT;
    std::vector<ole::ParamName> names = ole::ParamNames(*member);
    std::vector<int> source(n, -1);  // the rgvarg index that feeds each parameter

    for (UINT i = 0; i < params->cNamedArgs; ++i) {
      DISPID named = params->rgdispidNamedArgs[i];
      // n is one past the last parameter and stands for "no target".
      UINT target = n;
      if (named == DISPID_PROPERTYPUT && isPut)
        target = n - 1;
      else if (named >= 0 && static_cast<UINT>(named) < n - (isPut ? 1 : 0))
        target = static_cast<UINT>(named);
      // Also refuses a second named argument for a parameter that already has one.
      if (target == n || source[target] != -1) {
        if (argErr) *argErr = i;
        return DISP_E_PARAMNOTFOUND;
      }
      // Named values fill the front of rgvarg in the order of their ids, so i indexes both arrays.
      source[target] = static_cast<int>(i);
    }
    UINT positional = params->cArgs - params->cNamedArgs;
    if (isPut && source[n - 1] == -1) {  // a put without the named value: the last argument is the value
      if (positional == 0) return DISP_E_PARAMNOTOPTIONAL;
      // Positional arguments are stored last to first, so the final one sits right after the named
      // ones.
      source[n - 1] = static_cast<int>(params->cNamedArgs);
      --positional;
    }
    if (positional > n - (isPut ? 1 : 0)) return DISP_E_BADPARAMCOUNT;
    for (UINT p = 0; p < positional; ++p) {
      if (source[p] != -1) return DISP_E_BADPARAMCOUNT;
      // With cArgs = 3 and one named argument, parameter 0 reads rgvarg[2] and parameter 1 reads
      // rgvarg[1].
      source[p] = static_cast<int>(params->cArgs - 1 - p);
    }

    Arguments args(n);
    for (UINT p = 0; p < n; ++p) {
      const VARTYPE vt = member->paramTypes[p];
      // An omitted argument is passed on as an error-typed VARIANT, which only a VT_VARIANT
      // parameter can carry.
      const bool optional = names[p].optional && vt == VT_VARIANT;
      VARIANT& out = args.values[p];
      if (source[p] == -1 || IsMissing(params->rgvarg[source[p]])) {
        if (!optional) return DISP_E_PARAMNOTOPTIONAL;
        out.vt = VT_ERROR;
        out.scode = DISP_E_PARAMNOTFOUND;
        continue;
      }
      const VARIANT& in = params->rgvarg[source[p]];
      HRESULT hr = S_OK;
      if (vt == VT_VARIANT) {
        hr = VariantCopyInd(&out, &in);
      } else if (vt & VT_BYREF) {
        // By-reference arguments are not converted: the thunk must write into the caller's own
        // variable, so the types have to match exactly.
        if (in.vt == vt) {
          out = in;
        } else if (in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal && in.pvarVal->vt == (vt & ~VT_BYREF)) {
          out.vt = vt;
          // The VARIANT's value fields share one union, so for a VT_I4 inside the referenced
          // VARIANT this is the address of its integer.
          out.byref = &in.pvarVal->llVal;
        } else {
          hr = DISP_E_TYPEMISMATCH;
        }
      } else {
        hr = VariantChangeType(&out, &in, 0, vt);
      }
      if (FAILED(hr)) {
        if (argErr) *argErr = static_cast<UINT>(source[p]);
        return DISP_E_TYPEMISMATCH;
      }
    }

    // Tested after the arguments, so a bad argument is reported ahead of a member without a thunk.
    if (!member->invoke) return E_NOTIMPL;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = member->invoke(instance, args.values.data(), &value);
    if (FAILED(hr)) {
      VariantClear(&value);
      // Without an EXCEPINFO the caller gets the thunk's own code; otherwise that code moves to
      // scode.
      if (!excepInfo) return hr;
      FillException(excepInfo, hr);
      return DISP_E_EXCEPTION;
    }
    // Ownership of the value passes to the caller, and what *result held before is overwritten
    // without being cleared.
    if (result)
      *result = value;
    else
      VariantClear(&value);
    return hr;
  });
}
