// Type information: ITypeInfo and ITypeLib served from static description records (our own format:
// members with their id, name, invoke kind, parameter names and types, and a call thunk), enough
// for GetIDsOfNames/Invoke dispatch and for a type library compiled into a module as a resource.
#pragma once

#include "ole/dispatch.h"
#include "ole/unknwn.h"

struct ITypeLib;

enum TYPEKIND {
  TKIND_ENUM = 0,
  TKIND_RECORD,
  TKIND_MODULE,
  TKIND_INTERFACE,
  TKIND_DISPATCH,
  TKIND_COCLASS,
  TKIND_ALIAS,
  TKIND_UNION,
  TKIND_MAX
};
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
enum FUNCKIND { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH };
enum CALLCONV { CC_CDECL = 1, CC_STDCALL = 4 };
enum VARKIND { VAR_PERINSTANCE = 0, VAR_STATIC, VAR_CONST, VAR_DISPATCH };
enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32, SYS_MAC, SYS_WIN64 };

#define MEMBERID_NIL DISPID_UNKNOWN
#define PARAMFLAG_NONE 0x00
#define PARAMFLAG_FIN 0x01
#define PARAMFLAG_FOUT 0x02
#define PARAMFLAG_FLCID 0x04
#define PARAMFLAG_FRETVAL 0x08
#define PARAMFLAG_FOPT 0x10
#define PARAMFLAG_FHASDEFAULT 0x20
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define IMPLTYPEFLAG_FRESTRICTED 0x4
#define TYPEFLAG_FAPPOBJECT 0x01
#define TYPEFLAG_FCANCREATE 0x02
#define TYPEFLAG_FHIDDEN 0x10
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FNONEXTENSIBLE 0x80
#define TYPEFLAG_FOLEAUTOMATION 0x100
#define TYPEFLAG_FDISPATCHABLE 0x1000
#define FUNCFLAG_FHIDDEN 0x40

using HREFTYPE = DWORD;

// ---- the description records ---------------------------------------------------------------------
// Calls the member on `instance` (a pointer to the interface the member belongs to). `args` holds the
// in-parameters in declaration order, each already of its declared type (a missing optional VARIANT
// arrives as VT_ERROR DISP_E_PARAMNOTFOUND); `result` is VT_EMPTY and receives a value of the
// member's result type.
using OleMemberInvoker = HRESULT (*)(void* instance, VARIANT* args, VARIANT* result);

struct OleMemberDesc {
  MEMBERID memid;
  const wchar_t* name;
  INVOKEKIND invkind;
  VARTYPE vtResult;            // VT_EMPTY: no result
  UINT cParams;                // in-parameters; for a property put the value is the last one
  const VARTYPE* paramTypes;   // VT_VARIANT takes any value; VT_BYREF|vt an in/out reference
  const wchar_t* paramNames;   // comma-separated; a trailing '?' marks an optional (VARIANT) parameter
  OleMemberInvoker invoke;     // null: the member answers E_NOTIMPL
  const wchar_t* helpString;
  WORD funcFlags;              // FUNCFLAG_*
};

struct OleTypeDesc;
struct OleImplTypeDesc {
  const OleTypeDesc* type;
  INT flags;  // IMPLTYPEFLAG_*
};
struct OleConstDesc {
  const wchar_t* name;
  LONG value;
};

struct OleTypeDesc {
  const GUID* guid;
  const wchar_t* name;
  TYPEKIND kind;  // TKIND_DISPATCH / TKIND_INTERFACE, TKIND_COCLASS or TKIND_ENUM
  WORD typeFlags;
  const OleMemberDesc* members;  // interfaces
  UINT cMembers;
  const OleImplTypeDesc* implTypes;  // coclasses: their interfaces; interfaces: the base interface
  UINT cImplTypes;
  const OleConstDesc* constants;  // enumerations
  UINT cConstants;
  const wchar_t* helpString;
};

#define OLE_TYPELIB_MAGIC 0x4C42544Fu  // marks a type library resource
struct OleTypeLibDesc {
  DWORD magic;  // OLE_TYPELIB_MAGIC
  const GUID* libid;
  const wchar_t* name;
  WORD majorVersion;
  WORD minorVersion;
  LCID lcid;
  const wchar_t* helpString;
  const OleTypeDesc* const* types;
  UINT cTypes;
};

// ---- the platform's records handed out by ITypeInfo/ITypeLib (the fields this platform fills) ----
struct TYPEDESC {
  VARTYPE vt;
};
struct PARAMDESC {
  USHORT wParamFlags;
};
struct ELEMDESC {
  TYPEDESC tdesc;
  PARAMDESC paramdesc;
};
struct TYPEATTR {
  GUID guid;
  LCID lcid;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
};
struct FUNCDESC {
  MEMBERID memid;
  ELEMDESC* lprgelemdescParam;
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  SHORT cParams;
  SHORT cParamsOpt;
  ELEMDESC elemdescFunc;
  WORD wFuncFlags;
};
struct VARDESC {
  MEMBERID memid;
  VARIANT* lpvarValue;
  ELEMDESC elemdescVar;
  WORD wVarFlags;
  VARKIND varkind;
};
struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct ITypeInfo : IUnknown {
  STDMETHOD(GetTypeAttr)(TYPEATTR** attr) PURE;
  STDMETHOD(GetTypeComp)(IUnknown** comp) PURE;  // not offered: E_NOTIMPL
  STDMETHOD(GetFuncDesc)(UINT index, FUNCDESC** desc) PURE;
  STDMETHOD(GetVarDesc)(UINT index, VARDESC** desc) PURE;
  STDMETHOD(GetNames)(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) PURE;
  STDMETHOD(GetRefTypeOfImplType)(UINT index, HREFTYPE* ref) PURE;
  STDMETHOD(GetImplTypeFlags)(UINT index, INT* flags) PURE;
  STDMETHOD(GetIDsOfNames)(LPOLESTR* names, UINT count, MEMBERID* ids) PURE;
  STDMETHOD(Invoke)(PVOID instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT* argErr) PURE;
  STDMETHOD(GetDocumentation)(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                              BSTR* helpFile) PURE;
  STDMETHOD(GetDllEntry)(MEMBERID memid, INVOKEKIND kind, BSTR* dllName, BSTR* name, WORD* ordinal) PURE;
  STDMETHOD(GetRefTypeInfo)(HREFTYPE ref, ITypeInfo** info) PURE;
  STDMETHOD(AddressOfMember)(MEMBERID memid, INVOKEKIND kind, PVOID* address) PURE;
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, PVOID* object) PURE;
  STDMETHOD(GetMops)(MEMBERID memid, BSTR* mops) PURE;
  STDMETHOD(GetContainingTypeLib)(ITypeLib** lib, UINT* index) PURE;
  STDMETHOD_(void, ReleaseTypeAttr)(TYPEATTR* attr) PURE;
  STDMETHOD_(void, ReleaseFuncDesc)(FUNCDESC* desc) PURE;
  STDMETHOD_(void, ReleaseVarDesc)(VARDESC* desc) PURE;

 protected:
  ~ITypeInfo() = default;
};
OLE_INTERFACE_IID(ITypeInfo, IID_ITypeInfo);

struct ITypeLib : IUnknown {
  STDMETHOD_(UINT, GetTypeInfoCount)() PURE;
  STDMETHOD(GetTypeInfo)(UINT index, ITypeInfo** info) PURE;
  STDMETHOD(GetTypeInfoType)(UINT index, TYPEKIND* kind) PURE;
  STDMETHOD(GetTypeInfoOfGuid)(REFGUID guid, ITypeInfo** info) PURE;
  STDMETHOD(GetLibAttr)(TLIBATTR** attr) PURE;
  STDMETHOD(GetTypeComp)(IUnknown** comp) PURE;  // not offered: E_NOTIMPL
  // index -1: the library itself.
  STDMETHOD(GetDocumentation)(INT index, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) PURE;
  STDMETHOD(IsName)(LPOLESTR name, ULONG hash, BOOL* found) PURE;
  STDMETHOD(FindName)(LPOLESTR name, ULONG hash, ITypeInfo** infos, MEMBERID* ids, USHORT* found) PURE;
  STDMETHOD_(void, ReleaseTLibAttr)(TLIBATTR* attr) PURE;

 protected:
  ~ITypeLib() = default;
};
OLE_INTERFACE_IID(ITypeLib, IID_ITypeLib);

// ---- dispatch served from a description ----------------------------------------------------------
// GetIDsOfNames: names[0] is a member (without regard to case), the rest its parameter names (their
// positions). An unknown name gives DISPID_UNKNOWN in its slot and DISP_E_UNKNOWNNAME.
WIN32_API HRESULT OleDispGetIDsOfNames(const OleTypeDesc* type, LPOLESTR* names, UINT count, DISPID* ids);
// Invoke: selects the member by id and flags (DISP_E_MEMBERNOTFOUND), places positional and named
// arguments (DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTFOUND, DISP_E_PARAMNOTOPTIONAL), converts each to its
// declared type (DISP_E_TYPEMISMATCH with the argument's index in *argErr) and calls the member. A
// failing member gives DISP_E_EXCEPTION with its HRESULT and the thread's error information in
// *excepInfo, or, when no EXCEPINFO is given, its own HRESULT. A member without a thunk: E_NOTIMPL.
WIN32_API HRESULT OleDispInvoke(const OleTypeDesc* type, void* instance, DISPID id, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);
// Type information over a description (kept alive by the caller; the records are static data).
WIN32_API HRESULT OleCreateTypeInfo(const OleTypeDesc* type, ITypeInfo** info);
WIN32_API HRESULT OleCreateTypeLib(const OleTypeLibDesc* lib, ITypeLib** typeLib);

// ---- type libraries in modules -------------------------------------------------------------------
// A module carries its library as resource type "TYPELIB", id 1, whose data is an OleTypeLibDesc.
// The module stays loaded while the library lives.
enum REGKIND { REGKIND_DEFAULT = 0, REGKIND_REGISTER, REGKIND_NONE };
WIN32_API HRESULT LoadTypeLib(const OLECHAR* file, ITypeLib** typeLib);
WIN32_API HRESULT LoadTypeLibEx(const OLECHAR* file, REGKIND kind, ITypeLib** typeLib);
// HKCR\TypeLib\{libid}\<major.minor>: the name, "0\win32" = path, "FLAGS", "HELPDIR"; and each
// interface under HKCR\Interface\{iid} with its TypeLib.
WIN32_API HRESULT RegisterTypeLib(ITypeLib* typeLib, const OLECHAR* fullPath, const OLECHAR* helpDir);
WIN32_API HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);
// Through the registration above.
WIN32_API HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** typeLib);
