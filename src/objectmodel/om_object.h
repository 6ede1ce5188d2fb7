// The frame of every object-model class: binding a C++ class to its class id, creation, the two
// dispatch styles (name table and type information), error reporting with the class's identity,
// class information and error-information support.
//
// A class is written as
//
//   AMBREL_OM_INTERFACE(IConstants, ClassId::Constants);
//   class Constants : public CDispatchObject<Constants, IConstants, ClassId::Constants> {
//    public:
//     AMBREL_OM_COM_MAP(Constants)
//     HRESULT get_PINF(double* value);
//   };
//   const OleMemberDesc kMembers[] = {ole::atl::PropGet<&Constants::get_PINF>(1, L"PINF"), ...};
//   const OleTypeDesc kConstantsInterface = AMBREL_OM_INTERFACE_DESC(ClassId::Constants, kMembers, help);
//   AMBREL_OM_CLASS(Constants, kConstantsInterface)
//
// The dual interfaces' vtables carry IDispatch: members are reached through Invoke, late bound, as
// every client of this platform does. Members return an HRESULT and never let an exception out
// (Guarded). A failing member reports error information (source: the class's versioned ProgID) and
// returns DISP_E_EXCEPTION.
#pragma once

#include <initializer_list>
#include <string>

#include "ole/atl.h"
#include "objectmodel/class_ids.h"
#include "objectmodel/sdk_errors.h"

namespace Ambrel::COMSDK {

template <ClassId Id>
inline constexpr CLSID kClsidOf = ClassClsid(Id);
template <ClassId Id>
inline constexpr IID kIidOf = ClassIid(Id);

// Binds a class id to its creator and the description of its default interface (null for an
// enumerator); called by AMBREL_OM_CLASS while the module loads.
bool BindClass(ClassId id, ole::atl::CreatorFunction creator, const OleTypeDesc* interfaceDesc);
// The bound creator (null when no implementation is bound) and interface description (an empty
// description when none is bound).
ole::atl::CreatorFunction ClassCreator(ClassId id);
const OleTypeDesc* InterfaceDesc(ClassId id);
// A new object of a class, asked for `riid`, as CoCreateInstance would make it (no aggregation).
HRESULT CreateObject(ClassId id, REFIID riid, void** object);

// The source of the class's error reports: the versioned ProgID the registry gives for the class,
// or the class table's when the registry has none.
std::wstring ErrorSource(ClassId id);
// Installs error information for the thread (null GUID, no help) and returns DISP_E_EXCEPTION.
HRESULT ReportError(ClassId id, const wchar_t* text);
inline HRESULT ReportError(ClassId id, const std::wstring& text) { return ReportError(id, text.c_str()); }
// The error table's text of an error of theme 1.
HRESULT ReportSDKError(ClassId id, int32_t error);
// Reports the exception being handled (call inside a catch block): a CSolverException with its
// table text, a failed call into the spreadsheet with its message, anything else as unexpected.
HRESULT ReportCurrentException(ClassId id);

template <class Body>
HRESULT Guarded(ClassId id, Body&& body) {
  try {
    return body();
  } catch (...) {
    return ReportCurrentException(id);
  }
}

// IDispatch of both styles.
HRESULT DispatchGetIDsOfNames(ClassId id, LPOLESTR* names, UINT count, DISPID* ids);
HRESULT DispatchInvoke(ClassId id, void* instance, DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr);
// Type information of the class's default interface and of its coclass, from the type library.
HRESULT GetInterfaceTypeInfo(ClassId id, ITypeInfo** info);
HRESULT GetCoclassTypeInfo(ClassId id, ITypeInfo** info);

// The base of a dispatch class T with default interface `Interface` (an IDispatch-derived type
// declared with AMBREL_OM_INTERFACE).
template <class T, class Interface, ClassId Id>
class CDispatchObject : public CComObjectRootEx<CComSingleThreadModel>,
                        public Interface,
                        public IProvideClassInfo,
                        public ISupportErrorInfo {
 public:
  static constexpr ClassId kClassId = Id;
  using _DefaultInterface = Interface;

  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    ITypeInfo* info = nullptr;
    *count = SUCCEEDED(GetInterfaceTypeInfo(Id, &info)) ? 1 : 0;
    if (info != nullptr) info->Release();
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return GetInterfaceTypeInfo(Id, info);
  }
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return DispatchGetIDsOfNames(Id, names, count, ids);
  }
  STDMETHOD(Invoke)(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return DispatchInvoke(Id, static_cast<T*>(this), member, flags, params, result, excepInfo, argErr);
  }
  STDMETHOD(GetClassInfo)(ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    return GetCoclassTypeInfo(Id, info);
  }
  STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) override { return riid == kIidOf<Id> ? S_OK : S_FALSE; }

 protected:
  HRESULT Error(const wchar_t* text) const { return ReportError(Id, text); }
  HRESULT Error(const std::wstring& text) const { return ReportError(Id, text.c_str()); }
  HRESULT SDKError(int32_t error) const { return ReportSDKError(Id, error); }
  template <class Body>
  HRESULT Guard(Body&& body) const {
    return Guarded(Id, std::forward<Body>(body));
  }
};

// The base of an IEnumVARIANT class of the object model: the position with Skip and Reset, Clone
// (a new enumerator over the same storage at position 0; T::ShareStorage copies what it reads)
// and the class information. T derives from CComObjectRootEx and declares kClassId and Next.
template <class T>
class CEnumVariantBase : public CComObjectRootEx<CComSingleThreadModel>, public IEnumVARIANT, public IProvideClassInfo {
 public:
  BEGIN_COM_MAP(CEnumVariantBase)
  COM_INTERFACE_ENTRY(IEnumVARIANT)
  COM_INTERFACE_ENTRY(IProvideClassInfo)
  END_COM_MAP()

  STDMETHOD(Skip)(ULONG count) override {
    position += count;
    return S_OK;
  }
  STDMETHOD(Reset)() override {
    position = 0;
    return S_OK;
  }
  STDMETHOD(Clone)(IEnumVARIANT** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = nullptr;
    CComPtr<CComObject<T>> made;
    const HRESULT hr = ole::atl::MakeObject(made);
    if (FAILED(hr)) return hr;
    static_cast<const T*>(this)->ShareStorage(*made);
    return made->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(copy));
  }
  STDMETHOD(GetClassInfo)(ITypeInfo** info) override { return GetCoclassTypeInfo(T::kClassId, info); }

  ULONG position = 0;
};

// A member's out-pointer: E_POINTER when null, else cleared.
template <class P>
inline bool NullOut(P** out) {
  if (out != nullptr) *out = nullptr;
  return out == nullptr;
}

}  // namespace Ambrel::COMSDK

// The default interface of a class: IDispatch with the class's interface id.
#define AMBREL_OM_INTERFACE(Interface, id)                                   \
  namespace Ambrel::COMSDK {                                                 \
  struct Interface : IDispatch {                                             \
   protected:                                                                \
    ~Interface() = default;                                                  \
  };                                                                         \
  }                                                                          \
  OLE_INTERFACE_IID(Ambrel::COMSDK::Interface, ::Ambrel::COMSDK::kIidOf<::Ambrel::COMSDK::id>)

// QueryInterface of a CDispatchObject class: its interface, IDispatch, IProvideClassInfo and
// ISupportErrorInfo.
#define AMBREL_OM_COM_MAP(Class)                                             \
  BEGIN_COM_MAP(Class)                                                       \
  COM_INTERFACE_ENTRY_IID(::Ambrel::COMSDK::kIidOf<kClassId>, _DefaultInterface) \
  COM_INTERFACE_ENTRY2(IDispatch, _DefaultInterface)                         \
  COM_INTERFACE_ENTRY(IProvideClassInfo)                                     \
  COM_INTERFACE_ENTRY(ISupportErrorInfo)                                     \
  END_COM_MAP()

// The description of a class's dual interface ("I" + class name) over its member records.
#define AMBREL_OM_INTERFACE_DESC(id, members, help)                                                     \
  OleTypeDesc {                                                                                          \
    &::Ambrel::COMSDK::kIidOf<id>, ::Ambrel::COMSDK::InterfaceName(id), TKIND_DISPATCH,                 \
        TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, members, std::size(members),    \
        nullptr, 0, nullptr, 0, help                                                                     \
  }

// Binds a class to its id when the module loads.
#define AMBREL_OM_CLASS(Class, interfaceDesc)                                                            \
  namespace {                                                                                           \
  const bool omClassBound_##Class = ::Ambrel::COMSDK::BindClass(                                        \
      Class::kClassId, &::ole::atl::CreateInstance<Class>, &(interfaceDesc));                           \
  }

namespace Ambrel::COMSDK {
// "I" + the class name, kept for the life of the module.
const wchar_t* InterfaceName(ClassId id);
}

namespace Ambrel::COMSDK {
// Calls a member of another object late bound, by name: arguments in the order written (the
// first parameter first); `result` (may be null) receives the value. The callee's HRESULT; its
// error information stays installed for the thread.
HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, std::initializer_list<VARIANT> args,
                     VARIANT* result);
// `Item` of a collection at a 0-based position (VT_I4), late bound, into `item`.
HRESULT InvokeItem(IDispatch* collection, int32_t position, VARIANT* item);
}  // namespace Ambrel::COMSDK
