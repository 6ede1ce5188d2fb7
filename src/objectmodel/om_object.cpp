// The frame's shared code: class binding and creation, error reporting, and the two dispatch
// styles (see om_object.h).
#include "objectmodel/om_object.h"

#include <afx.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <new>
#include <vector>

#include "hostbridge/com_exception.h"

namespace Ambrel::COMSDK {

namespace {

// Keeps a creator and a type description for each ClassId, and builds object creation and
// late-bound calls on that table, with shared error reporting beside them. BindClass fills the
// table; creation, name lookup and invocation read it, so a class must be bound before its first
// use. Name-table classes resolve names through a cached list, the others through the OLE helper,
// and both styles end in OleDispInvoke. InvokeByName and InvokeItem are the calling side and work
// on whatever IDispatch they are given.
constexpr size_t kClassCount = static_cast<size_t>(ClassId::Count);

struct Binding {
  ole::atl::CreatorFunction creator = nullptr;
  const OleTypeDesc* interfaceDesc = nullptr;
};

// A function-local static is built on the first call, so BindClass works even from another source
// file's static initializer.
std::array<Binding, kClassCount>& Bindings() {
  static std::array<Binding, kClassCount> bindings;
  return bindings;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The parameter names of a member (its paramNames text without the optional marks).
std::vector<std::wstring> ParameterNames(const OleMemberDesc& member) {
  std::vector<std::wstring> names;
  std::wstring_view text = member.paramNames != nullptr ? member.paramNames : L"";
  while (!text.empty()) {
    const size_t comma = text.find(L',');
    std::wstring_view part = text.substr(0, comma);
    while (!part.empty() && std::iswspace(part.front())) part.remove_prefix(1);
    while (!part.empty() && (std::iswspace(part.back()) || part.back() == L'?')) part.remove_suffix(1);
    // An empty part is kept so that later names keep their positions: "row,,column?" gives "row",
    // "" and "column", and NameTable skips the blank.
    names.emplace_back(part);
    if (comma == std::wstring_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return names;
}

// The fixed name table of a name-table class: for each member in slot order its name, its
// parameter names (where the class has them) with their positions, and its accessor name.
struct NameEntry {
  std::wstring name;
  DISPID id;
};
// Built on the first request for a class and then kept, so a later BindClass does not change it.
// Order matters because lookup takes the first match: a parameter name from an earlier slot wins
// over a later member of the same name.
const std::vector<NameEntry>& NameTable(ClassId id) {
  static std::array<std::vector<NameEntry>, kClassCount> tables;
  static std::array<bool, kClassCount> built{};
  const size_t index = static_cast<size_t>(id);
  if (!built[index]) {
    built[index] = true;
    const OleTypeDesc* desc = InterfaceDesc(id);
    const bool withParameters = GetClassInfo(id).parameterNames;
    std::vector<NameEntry>& table = tables[index];
    for (UINT i = 0; i < desc->cMembers; ++i) {
      const OleMemberDesc& m = desc->members[i];
      table.push_back({m.name, m.memid});
      if (withParameters) {
        const std::vector<std::wstring> params = ParameterNames(m);
        // A parameter's ID is its zero-based position, the automation rule for named arguments: in
        // "row, column" the second gets 1.
        for (size_t p = 0; p < params.size(); ++p)
          if (!params[p].empty()) table.push_back({params[p], static_cast<DISPID>(p)});
      }
      if (m.invkind == INVOKE_PROPERTYGET) table.push_back({std::wstring(L"get_") + m.name, m.memid});
      if (m.invkind == INVOKE_PROPERTYPUT || m.invkind == INVOKE_PROPERTYPUTREF)
        table.push_back({std::wstring(L"put_") + m.name, m.memid});
    }
  }
  return tables[index];
}

// Stands in for a class with no bound description: it has the interface's identity but no members,
// so InterfaceDesc does not return null.
const OleTypeDesc& EmptyInterface(ClassId id) {
  static std::array<OleTypeDesc, kClassCount> descs = [] {
    std::array<OleTypeDesc, kClassCount> all{};
    for (size_t i = 0; i < kClassCount; ++i) {
      // Static because the descriptions keep pointers to these IIDs after the lambda returns.
      static std::array<IID, kClassCount> iids;
      iids[i] = ClassIid(static_cast<ClassId>(i));
      all[i] = OleTypeDesc{&iids[i], InterfaceName(static_cast<ClassId>(i)),
                           TKIND_DISPATCH, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
                           nullptr, 0, nullptr, 0, nullptr, 0, nullptr};
    }
    return all;
  }();
  return descs[static_cast<size_t>(id)];
}

}  // namespace

const wchar_t* InterfaceName(ClassId id) { return GetClassInfo(id).interfaceName; }

bool BindClass(ClassId id, ole::atl::CreatorFunction creator, const OleTypeDesc* interfaceDesc) {
  Bindings()[static_cast<size_t>(id)] = {creator, interfaceDesc};
  return true;
}

ole::atl::CreatorFunction ClassCreator(ClassId id) { return Bindings()[static_cast<size_t>(id)].creator; }

const OleTypeDesc* InterfaceDesc(ClassId id) {
  const OleTypeDesc* bound = Bindings()[static_cast<size_t>(id)].interfaceDesc;
  return bound != nullptr ? bound : &EmptyInterface(id);
}

HRESULT CreateObject(ClassId id, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const ole::atl::CreatorFunction creator = ClassCreator(id);
  if (creator == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  return creator(nullptr, riid, object);
}

// Prefers the ProgID that COM has registered. If that lookup fails, the class table's name is used
// with a version suffix, so "X" becomes "X.1".
std::wstring ErrorSource(ClassId id) {
  wchar_t* progId = nullptr;
  std::wstring source;
  if (SUCCEEDED(ProgIDFromCLSID(ClassClsid(id), &progId)) && progId != nullptr) source = progId;
  CoTaskMemFree(progId);
  if (source.empty()) source = std::wstring(GetClassInfo(id).progId) + L".1";
  return source;
}

// Returns DISP_E_EXCEPTION so that a method can report and fail in one return statement; null text
// is sent as an empty string.
HRESULT ReportError(ClassId id, const wchar_t* text) {
  ole::atl::ReportError(ErrorSource(id).c_str(), text != nullptr ? text : L"", GUID_NULL, DISP_E_EXCEPTION);
  return DISP_E_EXCEPTION;
}

HRESULT ReportSDKError(ClassId id, int32_t error) {
  return ReportError(id, GetSDKErrorText(kObjectModelTheme, error));
}

// Call this only while an exception is being handled: the bare throw raises it again to find its
// type, and with none active it ends in std::terminate. Solver and COM exceptions keep their own
// error; the rest become fixed SDK error numbers.
HRESULT ReportCurrentException(ClassId id) {
  try {
    throw;
  } catch (const CSolverException& e) {
    return ReportSDKError(id, e.GetError());
  } catch (Excel::CComException& e) {
    return ReportError(id, e.GetErrorMessage());
  } catch (const std::bad_alloc&) {
    return ReportSDKError(id, 1);
  } catch (...) {
    return ReportSDKError(id, 51);
  }
}

HRESULT DispatchGetIDsOfNames(ClassId id, LPOLESTR* names, UINT count, DISPID* ids) {
  if (GetClassInfo(id).style != DispatchStyle::NameTable) return OleDispGetIDsOfNames(InterfaceDesc(id), names, count, ids);
  if (names == nullptr || ids == nullptr) return E_POINTER;
  HRESULT hr = S_OK;
  const std::vector<NameEntry>& table = NameTable(id);
  // An unknown name does not stop the loop: with one good and one bad name, the good ID is still
  // filled in, the bad one is DISPID_UNKNOWN, and the call returns DISP_E_UNKNOWNNAME.
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    for (const NameEntry& entry : table)
      if (names[i] != nullptr && EqualsNoCase(entry.name, names[i])) {
        ids[i] = entry.id;
        break;
      }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispatchInvoke(ClassId id, void* instance, DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr) {
  const ClassInfo& info = GetClassInfo(id);
  if (info.style == DispatchStyle::NameTable) {
    if (params == nullptr) return DISP_E_BADVARTYPE;
    // Only the value of a property put may be named.
    for (UINT i = 0; i < params->cNamedArgs; ++i) {
      const bool putValue = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0 &&
                            params->rgdispidNamedArgs != nullptr && params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT;
      if (putValue) continue;
      if (!info.parameterNames) return DISP_E_NONAMEDARGS;
      if (argErr != nullptr) *argErr = i;
      return DISP_E_PARAMNOTFOUND;
    }
  }
  return OleDispInvoke(InterfaceDesc(id), instance, member, flags, params, result, excepInfo, argErr);
}

}  // namespace Ambrel::COMSDK

namespace Ambrel::COMSDK {

HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, std::initializer_list<VARIANT> args,
                     VARIANT* result) {
  if (object == nullptr) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // DISPPARAMS holds arguments last to first, so {index, value} goes out as {value, index}. The
  // copies are shallow: strings and objects inside still belong to the caller.
  std::vector<VARIANT> reversed(args.begin(), args.end());
  std::reverse(reversed.begin(), reversed.end());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A put must name its value DISPID_PROPERTYPUT. Named arguments come first in the array, which
  // is where the reversal has placed the value.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  EXCEPINFO info{};
  VARIANT local;
  VariantInit(&local);
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result != nullptr ? result : &local, &info,
                      nullptr);
  // Drops a result the caller did not ask for; if the caller passed a result, local is still
  // empty.
  VariantClear(&local);
  if (hr == DISP_E_EXCEPTION) {
    // The member's own error information goes on to our caller.
    if (info.bstrDescription != nullptr)
      ole::atl::ReportError(info.bstrSource != nullptr ? info.bstrSource : L"", info.bstrDescription, GUID_NULL, hr);
  }
  // The caller of Invoke owns these strings. They are freed only after the report above has used
  // them, and SysFreeString ignores null.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  return hr;
}

HRESULT InvokeItem(IDispatch* collection, int32_t position, VARIANT* item) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = position;
  // Both flags are given because Item may be a property or a method. The position passes
  // unchanged, so the numbering base is the collection's own.
  return InvokeByName(collection, L"Item", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {index}, item);
}

}  // namespace Ambrel::COMSDK
