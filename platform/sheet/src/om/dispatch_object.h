// The base of every object-model object: reference counting, QueryInterface and IDispatch served
// from a static member table (DISPID, name, parameter names, the getter that also serves calls as
// a method, and the setter). The spreadsheet's conventions live here, once: a property get may be
// invoked as a method and the reverse, names compare without case, failures become the HRESULTs and
// EXCEPINFO the spreadsheet gives, and the outermost call ends with an idle pass.
#pragma once
#include <atomic>
#include <span>

#include "ole2.h"
#include "ole/atl.h"
#include "om/dispatch_call.h"

namespace sheet::om {

class OmObject;
using MemberFn = void (*)(OmObject&, Call&);

struct Member {
  DISPID id;
  const wchar_t* name;
  MemberFn get;                  // property get and method
  MemberFn put;                  // property put (and put by reference)
  const wchar_t* params = L"";   // parameter names, comma separated, for named arguments
};

// The number of parameters a member takes (the names in its list).
size_t ParamCount(const Member& member);

template <auto F>
struct ThunkOf;
template <class T, void (T::*F)(Call&)>
struct ThunkOf<F> {
  static void Run(OmObject& self, Call& call) { (static_cast<T&>(self).*F)(call); }
};

template <auto G>
constexpr Member Get(DISPID id, const wchar_t* name, const wchar_t* params = L"") {
  return {id, name, &ThunkOf<G>::Run, nullptr, params};
}
template <auto G, auto P>
constexpr Member Prop(DISPID id, const wchar_t* name, const wchar_t* params = L"") {
  return {id, name, &ThunkOf<G>::Run, &ThunkOf<P>::Run, params};
}
template <auto P>
constexpr Member PutOnly(DISPID id, const wchar_t* name, const wchar_t* params = L"") {
  return {id, name, nullptr, &ThunkOf<P>::Run, params};
}

class OmObject : public IDispatch {
 public:
  OmObject() = default;
  OmObject(const OmObject&) = delete;
  OmObject& operator=(const OmObject&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT* argErr) override;

  // The class's member table.
  virtual std::span<const Member> Members() const = 0;
  // The type name, for messages ("Range", "Name", ...).
  virtual const wchar_t* TypeName() const = 0;

  // Finds a member by DISPID; nullptr when none.
  const Member* FindMember(DISPID id) const;

 protected:
  virtual ~OmObject() = default;
  // Further interfaces a class answers (connection point containers); nullptr for none.
  virtual void* QueryExtra(REFIID) { return nullptr; }

 private:
  std::atomic<ULONG> refs_{0};
};

// A new object with one reference held by the returned pointer.
template <class T, class... A>
CComPtr<T> Make(A&&... args) {
  CComPtr<T> p;
  p = new T(std::forward<A>(args)...);  // reference-counted COM object
  return p;
}

// The object behind an IDispatch handed in, when it is one of ours of type T; nullptr otherwise.
template <class T>
T* As(IDispatch* d) {
  return dynamic_cast<T*>(static_cast<IDispatch*>(d));
}

// Fills an EXCEPINFO as the spreadsheet does (wCode 0, scode 0x800A03EC) and returns DISP_E_EXCEPTION.
HRESULT ReportSheetError(EXCEPINFO* info, const std::wstring& description, HRESULT code = kSheetErrorCode);

}  // namespace sheet::om
