// Dispatch from a static description: member records built from member-function pointers (the
// parameter and result types come from the signature), and IDispatchImpl, which answers
// GetIDsOfNames/Invoke/GetTypeInfo of an interface from its description.
//
//   static const OleMemberDesc kCounterMembers[] = {
//     ole::atl::PropGet<&ICounter::get_Count>(1, L"Count"),
//     ole::atl::PropPut<&ICounter::put_Count>(1, L"Count", L"Value"),
//     ole::atl::MethodRet<&ICounter::Add>(2, L"Add", L"Step,Times?"),
//   };
//
// C++ types map to VARTYPEs: int32_t VT_I4, uint32_t VT_UI4, int64_t VT_I8, uint8_t VT_UI1,
// int16_t VT_BOOL (VARIANT_BOOL), uint16_t VT_UI2, double VT_R8, float VT_R4, BSTR VT_BSTR,
// IDispatch* (and interfaces derived from it) VT_DISPATCH, other interfaces VT_UNKNOWN,
// VARIANT / VARIANT* / const VARIANT& VT_VARIANT, T* of another type an in/out reference VT_BYREF|vt.
#pragma once

#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ole/atl/ptr.h"
#include "ole/typeinfo.h"

namespace ole::atl {

template <class T>
struct VarTraits;  // C++ type <-> VARIANT member

#define OLE_VAR_TRAITS(Type, Vt, member)                          \
  template <>                                                     \
  struct VarTraits<Type> {                                        \
    static constexpr VARTYPE vt = Vt;                             \
    static Type Get(VARIANT& v) { return v.member; }              \
    static Type* Ref(VARIANT& v) { return &v.member; }            \
    static void Put(VARIANT& v, Type value) {                     \
      v.vt = Vt;                                                  \
      v.member = value;                                           \
    }                                                             \
  };
OLE_VAR_TRAITS(int32_t, VT_I4, lVal)
OLE_VAR_TRAITS(uint32_t, VT_UI4, ulVal)
OLE_VAR_TRAITS(int64_t, VT_I8, llVal)
OLE_VAR_TRAITS(uint64_t, VT_UI8, ullVal)
OLE_VAR_TRAITS(uint8_t, VT_UI1, bVal)
OLE_VAR_TRAITS(int16_t, VT_BOOL, boolVal)
OLE_VAR_TRAITS(uint16_t, VT_UI2, uiVal)
OLE_VAR_TRAITS(double, VT_R8, dblVal)
OLE_VAR_TRAITS(float, VT_R4, fltVal)
OLE_VAR_TRAITS(BSTR, VT_BSTR, bstrVal)
#undef OLE_VAR_TRAITS

template <class T>
concept ComInterface = std::is_base_of_v<IUnknown, T>;

template <>
struct VarTraits<VARIANT> {
  static constexpr VARTYPE vt = VT_VARIANT;
  static VARIANT Get(VARIANT& v) { return v; }  // a view: the dispatcher keeps ownership
  static void Put(VARIANT& v, VARIANT value) { v = value; }  // takes the value over
};

// In-parameters as the member receives them.
template <class P>
struct InParam {
  static constexpr VARTYPE vt = VarTraits<P>::vt;
  static P Get(VARIANT& v) { return VarTraits<P>::Get(v); }
};
template <>
struct InParam<const VARIANT&> {
  static constexpr VARTYPE vt = VT_VARIANT;
  static const VARIANT& Get(VARIANT& v) { return v; }
};
// A text by value (BSTR is a pointer type, but not a reference to one character).
template <>
struct InParam<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
  static BSTR Get(VARIANT& v) { return v.bstrVal; }
};
template <>
struct InParam<VARIANT*> {
  static constexpr VARTYPE vt = VT_VARIANT;
  static VARIANT* Get(VARIANT& v) { return &v; }
};
template <ComInterface I>
struct InParam<I*> {
  static constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
  // Holds the interface asked for while the call lasts.
  struct Holder {
    CComPtr<I> p;
    operator I*() const { return p; }
  };
  static Holder Get(VARIANT& v) {
    IUnknown* object = v.vt == VT_DISPATCH ? static_cast<IUnknown*>(v.pdispVal) : v.punkVal;
    Holder holder;
    if constexpr (std::is_same_v<I, IUnknown> || std::is_same_v<I, IDispatch>)
      holder.p = reinterpret_cast<I*>(object);
    else if (object)
      object->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&holder.p));
    return holder;
  }
};
// Any other pointer: an in/out reference to a value of the pointee's type.
template <class T>
  requires(!ComInterface<T> && !std::is_same_v<T, VARIANT>)
struct InParam<T*> {
  static constexpr VARTYPE vt = VT_BYREF | VarTraits<T>::vt;
  static T* Get(VARIANT& v) { return static_cast<T*>(v.byref); }
};

// The retval: a local of the pointee's type whose value goes into the result VARIANT.
template <class P>
struct RetParam;
template <class T>
struct RetParam<T*> {
  static constexpr VARTYPE vt = VarTraits<T>::vt;
  using Local = T;
  static void Put(VARIANT& v, Local& value) { VarTraits<T>::Put(v, value); }
};
template <>
struct RetParam<VARIANT*> {
  static constexpr VARTYPE vt = VT_VARIANT;
  struct Local : VARIANT {
    Local() { VariantInit(this); }
  };
  static void Put(VARIANT& v, Local& value) { v = value; }
};
template <ComInterface I>
struct RetParam<I**> {
  static constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
  using Local = I*;
  static void Put(VARIANT& v, Local& value) {
    v.vt = vt;
    v.punkVal = value;  // the member's reference passes to the result
  }
};

template <class Sig>
struct MethodSig;
template <class C, class... A>
struct MethodSig<HRESULT (C::*)(A...)> {
  using Class = C;
  using Args = std::tuple<A...>;
  static constexpr size_t count = sizeof...(A);
};

template <auto F, bool HasRet>
struct MemberOf {
  using Sig = MethodSig<decltype(F)>;
  using Class = typename Sig::Class;
  static constexpr size_t inCount = Sig::count - (HasRet ? 1 : 0);
  template <size_t I>
  using Arg = std::tuple_element_t<I, typename Sig::Args>;

  template <size_t... I>
  static constexpr auto TypesOf(std::index_sequence<I...>) {
    return std::array<VARTYPE, inCount + 1>{InParam<Arg<I>>::vt..., VT_EMPTY};
  }
  static constexpr std::array<VARTYPE, inCount + 1> paramTypes = TypesOf(std::make_index_sequence<inCount>{});

  static constexpr VARTYPE ResultType() {
    if constexpr (HasRet)
      return RetParam<Arg<inCount>>::vt;
    else
      return VT_EMPTY;
  }

  template <size_t... I>
  static HRESULT Call(Class* self, VARIANT* args, VARIANT* result, std::index_sequence<I...>) {
    if constexpr (HasRet) {
      using Ret = RetParam<Arg<inCount>>;
      typename Ret::Local local{};
      HRESULT hr = (self->*F)(InParam<Arg<I>>::Get(args[I])..., &local);
      if (SUCCEEDED(hr)) Ret::Put(*result, local);
      return hr;
    } else {
      (void)result;
      return (self->*F)(InParam<Arg<I>>::Get(args[I])...);
    }
  }
  static HRESULT Invoke(void* instance, VARIANT* args, VARIANT* result) {
    return Call(static_cast<Class*>(instance), args, result, std::make_index_sequence<inCount>{});
  }

  static constexpr OleMemberDesc Describe(MEMBERID id, const wchar_t* name, INVOKEKIND kind,
                                          const wchar_t* paramNames, const wchar_t* help) {
    return OleMemberDesc{id,       name, kind, ResultType(), static_cast<UINT>(inCount), paramTypes.data(),
                         paramNames, &Invoke, help, 0};
  }
};

// A method without a result; a method whose last parameter is its result; property accessors.
template <auto F>
constexpr OleMemberDesc Method(MEMBERID id, const wchar_t* name, const wchar_t* params = L"", const wchar_t* help = nullptr) {
  return MemberOf<F, false>::Describe(id, name, INVOKE_FUNC, params, help);
}
template <auto F>
constexpr OleMemberDesc MethodRet(MEMBERID id, const wchar_t* name, const wchar_t* params = L"", const wchar_t* help = nullptr) {
  return MemberOf<F, true>::Describe(id, name, INVOKE_FUNC, params, help);
}
template <auto F>
constexpr OleMemberDesc PropGet(MEMBERID id, const wchar_t* name, const wchar_t* params = L"", const wchar_t* help = nullptr) {
  return MemberOf<F, true>::Describe(id, name, INVOKE_PROPERTYGET, params, help);
}
template <auto F>
constexpr OleMemberDesc PropPut(MEMBERID id, const wchar_t* name, const wchar_t* params = L"Value", const wchar_t* help = nullptr) {
  return MemberOf<F, false>::Describe(id, name, INVOKE_PROPERTYPUT, params, help);
}
template <auto F>
constexpr OleMemberDesc PropPutRef(MEMBERID id, const wchar_t* name, const wchar_t* params = L"Value", const wchar_t* help = nullptr) {
  return MemberOf<F, false>::Describe(id, name, INVOKE_PROPERTYPUTREF, params, help);
}
// A member the description declares and the class does not provide: E_NOTIMPL.
constexpr OleMemberDesc NotImplemented(MEMBERID id, const wchar_t* name, INVOKEKIND kind, VARTYPE result = VT_EMPTY) {
  return OleMemberDesc{id, name, kind, result, 0, nullptr, L"", nullptr, nullptr, 0};
}

}  // namespace ole::atl

// IDispatch of `Interface` served from the description `Type` (a static OleTypeDesc).
template <class Interface, const OleTypeDesc* Type>
class IDispatchImpl : public Interface {
 public:
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return OleCreateTypeInfo(Type, info);
  }
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return OleDispGetIDsOfNames(Type, names, count, ids);
  }
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return OleDispInvoke(Type, static_cast<Interface*>(this), id, flags, params, result, excepInfo, argErr);
  }
};
