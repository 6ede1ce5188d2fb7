// ITypeInfo and ITypeLib over static descriptions, and type libraries carried by modules as their
// "TYPELIB" resource 1 (registered under HKCR\TypeLib like the platform's).
#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "guard.h"
#include "ole/atl.h"
#include "type_desc.h"

namespace {

// Out-parameters are optional here: a null `out` is skipped with success. Null text yields a null
// BSTR, also with success, so the only failure is an allocation that did not work.
HRESULT PutText(BSTR* out, const wchar_t* text) {
  if (!out) return S_OK;
  *out = text ? SysAllocString(text) : nullptr;
  return (text && !*out) ? E_OUTOFMEMORY : S_OK;
}

// Presents one static OleTypeDesc as an ITypeInfo. The description is borrowed, not copied, and
// the reference to the library keeps loaded the module that the description may live in. Function
// and variable descriptions handed to callers are owned by this object until they are released,
// while type attributes belong to the caller.
class TypeInfo : public CComObjectRootEx<CComSingleThreadModel>, public ITypeInfo {
 public:
  BEGIN_COM_MAP(TypeInfo)
  COM_INTERFACE_ENTRY(ITypeInfo)
  END_COM_MAP()

  void Init(const OleTypeDesc* type, ITypeLib* lib, UINT index) {
    // Create calls Init before anyone else sees the object; the other methods use m_type without
    // testing it.
    m_type = type;
    m_lib = lib;
    m_index = index;
  }

  // The block is a separate allocation that the caller must hand back to ReleaseTypeAttr; this
  // object keeps no record of it.
  STDMETHOD(GetTypeAttr)(TYPEATTR** attr) override {
    if (!attr) return E_INVALIDARG;
    auto block = std::make_unique<TYPEATTR>();
    block->guid = m_type->guid ? *m_type->guid : GUID_NULL;
    block->lcid = 0;
    block->memidConstructor = block->memidDestructor = MEMBERID_NIL;
    block->typekind = m_type->kind;
    block->cFuncs = static_cast<WORD>(m_type->cMembers);
    block->cVars = static_cast<WORD>(m_type->cConstants);
    block->cImplTypes = static_cast<WORD>(m_type->cImplTypes);
    block->wTypeFlags = m_type->typeFlags;
    // The version numbers and the locale are properties of the library, so they are borrowed from
    // it. A type made by OleCreateTypeInfo has no library and reports zeros.
    if (m_lib) {
      TLIBATTR* libAttr = nullptr;
      if (SUCCEEDED(m_lib->GetLibAttr(&libAttr))) {
        block->wMajorVerNum = libAttr->wMajorVerNum;
        block->wMinorVerNum = libAttr->wMinorVerNum;
        block->lcid = libAttr->lcid;
        m_lib->ReleaseTLibAttr(libAttr);
      }
    }
    *attr = block.release();
    return S_OK;
  }
  // The temporary unique_ptr deletes the block on return. Only a pointer from GetTypeAttr fits
  // here; null does nothing.
  STDMETHOD_(void, ReleaseTypeAttr)(TYPEATTR* attr) override { std::unique_ptr<TYPEATTR> owned(attr); }

  // Builds the description on demand. The returned pointer stays valid until ReleaseFuncDesc or
  // the end of this object, whichever comes first.
  STDMETHOD(GetFuncDesc)(UINT index, FUNCDESC** desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    if (index >= m_type->cMembers) return TYPE_E_ELEMENTNOTFOUND;
    const OleMemberDesc& m = m_type->members[index];
    auto block = std::make_unique<FuncBlock>();
    // The names are indexed by parameter below, so the member's name list must have at least
    // cParams entries.
    std::vector<ole::ParamName> names = ole::ParamNames(m);
    for (UINT p = 0; p < m.cParams; ++p) {
      USHORT flags = PARAMFLAG_FIN;
      // A by-reference parameter is reported as both in and out. With the names "Index,Value?" and
      // a by-reference second type, the first gets FIN alone, the second gets FIN, FOUT and FOPT,
      // and cParamsOpt ends at 1.
      if (m.paramTypes[p] & VT_BYREF) flags |= PARAMFLAG_FOUT;
      if (names[p].optional) flags |= PARAMFLAG_FOPT;
      block->params.push_back(ELEMDESC{{m.paramTypes[p]}, {flags}});
      if (names[p].optional) ++block->desc.cParamsOpt;
    }
    block->desc.memid = m.memid;
    // The address is taken only now that the vector is full, since push_back may move its
    // contents. A member without parameters gets null.
    block->desc.lprgelemdescParam = block->params.empty() ? nullptr : block->params.data();
    block->desc.funckind = FUNC_DISPATCH;
    block->desc.invkind = m.invkind;
    block->desc.callconv = CC_STDCALL;
    block->desc.cParams = static_cast<SHORT>(m.cParams);
    // The static description writes VT_EMPTY for a member that returns nothing, while a FUNCDESC
    // expresses that as VT_VOID.
    block->desc.elemdescFunc = ELEMDESC{{m.vtResult == VT_EMPTY ? static_cast<VARTYPE>(VT_VOID) : m.vtResult}, {0}};
    block->desc.wFuncFlags = m.funcFlags;
    *desc = &block->desc;
    // Moving the unique_ptr into the map does not move the block, so the pointer already given out
    // stays good and also serves as the key.
    m_funcs.emplace(*desc, std::move(block));
    return S_OK;
  }
  // Erasing the entry frees the FUNCDESC together with its parameter array. A pointer that is not
  // in the map is ignored.
  STDMETHOD_(void, ReleaseFuncDesc)(FUNCDESC* desc) override { m_funcs.erase(desc); }

  STDMETHOD(GetVarDesc)(UINT index, VARDESC** desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = nullptr;
    if (index >= m_type->cConstants) return TYPE_E_ELEMENTNOTFOUND;
    auto block = std::make_unique<VarBlock>();
    VariantInit(&block->value);
    block->value.vt = VT_I4;
    block->value.lVal = m_type->constants[index].value;
    // Constants have no member id of their own, so their index stands in for one; GetNames accepts
    // the same number for an enum.
    block->desc.memid = static_cast<MEMBERID>(index);
    // The value lives in the same block as the description, so both disappear together in
    // ReleaseVarDesc.
    block->desc.lpvarValue = &block->value;
    block->desc.elemdescVar = ELEMDESC{{VT_I4}, {0}};
    block->desc.varkind = VAR_CONST;
    *desc = &block->desc;
    m_vars.emplace(*desc, std::move(block));
    return S_OK;
  }
  STDMETHOD_(void, ReleaseVarDesc)(VARDESC* desc) override { m_vars.erase(desc); }

  // Returns the member's name first and its parameter names after it, cut off at maxNames, with
  // `count` telling how many were written. The caller frees each string.
  STDMETHOD(GetNames)(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override {
    if (!names || !count) return E_INVALIDARG;
    *count = 0;
    const OleMemberDesc* member = Member(memid);
    if (!member) {
      // Reached only when no member has this id. For an enum the id is then taken as a constant's
      // index, as GetVarDesc hands it out, and yields a single name.
      if (m_type->kind == TKIND_ENUM && memid >= 0 && static_cast<UINT>(memid) < m_type->cConstants && maxNames > 0) {
        *count = 1;
        return PutText(&names[0], m_type->constants[memid].name);
      }
      return TYPE_E_ELEMENTNOTFOUND;
    }
    std::vector<std::wstring> all{member->name};
    for (const ole::ParamName& p : ole::ParamNames(*member)) all.push_back(p.name);
    for (const std::wstring& name : all) {
      if (*count >= maxNames) break;
      names[(*count)++] = SysAllocString(name.c_str());
    }
    return S_OK;
  }
  // The reference handle is simply the index into implTypes, which GetRefTypeInfo uses to find the
  // type again.
  STDMETHOD(GetRefTypeOfImplType)(UINT index, HREFTYPE* ref) override {
    if (!ref) return E_INVALIDARG;
    if (index >= m_type->cImplTypes) return TYPE_E_ELEMENTNOTFOUND;
    *ref = index;
    return S_OK;
  }
  STDMETHOD(GetImplTypeFlags)(UINT index, INT* flags) override {
    if (!flags) return E_INVALIDARG;
    if (index >= m_type->cImplTypes) return TYPE_E_ELEMENTNOTFOUND;
    *flags = m_type->implTypes[index].flags;
    return S_OK;
  }
  STDMETHOD(GetIDsOfNames)(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    return OleDispGetIDsOfNames(m_type, names, count, ids);
  }
  STDMETHOD(Invoke)(PVOID instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT* argErr) override {
    return OleDispInvoke(m_type, instance, memid, flags, params, result, excepInfo, argErr);
  }
  STDMETHOD(GetDocumentation)(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) override {
    const wchar_t* itemName = m_type->name;
    const wchar_t* help = m_type->helpString;
    // MEMBERID_NIL asks about the type itself, so the type's name and help text chosen above stay
    // in place.
    if (memid != MEMBERID_NIL) {
      const OleMemberDesc* member = Member(memid);
      if (!member) return TYPE_E_ELEMENTNOTFOUND;
      itemName = member->name;
      help = member->helpString;
    }
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    // Help context and help file do not exist in the static descriptions, so they are reported as
    // empty; the help text is attempted only after the name has succeeded.
    HRESULT hr = PutText(name, itemName);
    return SUCCEEDED(hr) ? PutText(docString, help) : hr;
  }
  STDMETHOD(GetDllEntry)(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return TYPE_E_ELEMENTNOTFOUND; }
  STDMETHOD(GetRefTypeInfo)(HREFTYPE ref, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (ref >= m_type->cImplTypes || !m_type->implTypes[ref].type) return TYPE_E_ELEMENTNOTFOUND;
    // The new object shares m_lib, so it too keeps the library, and the module behind it, alive.
    return Create(m_type->implTypes[ref].type, m_lib, 0, info);
  }
  STDMETHOD(AddressOfMember)(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, PVOID* object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    // Only a coclass with a GUID can be created, because the GUID is used as the class id for
    // CoCreateInstance.
    if (m_type->kind != TKIND_COCLASS || !m_type->guid) return TYPE_E_INVALIDSTATE;
    return CoCreateInstance(*m_type->guid, outer, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, riid, object);
  }
  STDMETHOD(GetMops)(MEMBERID, BSTR* mops) override {
    if (mops) *mops = nullptr;
    return S_OK;
  }
  STDMETHOD(GetContainingTypeLib)(ITypeLib** lib, UINT* index) override {
    // A type from OleCreateTypeInfo stands alone and has no library to return. Otherwise CopyTo
    // adds a reference, which the caller must release.
    if (!m_lib) return E_NOTIMPL;
    if (index) *index = m_index;
    return m_lib.CopyTo(lib);
  }
  STDMETHOD(GetTypeComp)(IUnknown** comp) override {
    if (comp) *comp = nullptr;
    return E_NOTIMPL;
  }

  // CreateInstance returns an object with a reference count of zero. Init fills it, and
  // QueryInterface then takes the first reference on the caller's behalf.
  static HRESULT Create(const OleTypeDesc* type, ITypeLib* lib, UINT index, ITypeInfo** info) {
    CComObject<TypeInfo>* created = nullptr;
    HRESULT hr = CComObject<TypeInfo>::CreateInstance(&created);
    if (FAILED(hr)) return hr;
    created->Init(type, lib, index);
    return created->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(info));
  }

 private:
  // Keeps a FUNCDESC and the parameter array it points to in one allocation, so they share a
  // lifetime.
  struct FuncBlock {
    FUNCDESC desc{};
    std::vector<ELEMDESC> params;
  };
  struct VarBlock {
    VARDESC desc{};
    VARIANT value;
  };
  // A linear search that returns the first match. When several members share an id, as a
  // property's get and put can, the one listed first supplies the name and help text.
  const OleMemberDesc* Member(MEMBERID memid) const {
    for (UINT i = 0; i < m_type->cMembers; ++i)
      if (m_type->members[i].memid == memid) return &m_type->members[i];
    return nullptr;
  }

  // Borrowed: the description must outlive this object.
  const OleTypeDesc* m_type = nullptr;
  CComPtr<ITypeLib> m_lib;
  UINT m_index = 0;
  // Keyed by the address the caller received, which is all that the Release methods are given to
  // find the block again.
  std::map<FUNCDESC*, std::unique_ptr<FuncBlock>> m_funcs;
  std::map<VARDESC*, std::unique_ptr<VarBlock>> m_vars;
};

// Presents a static OleTypeLibDesc as an ITypeLib and owns the handle of the module it came from,
// if there is one. Each ITypeInfo it creates refers back to it, so the module stays loaded until
// the last of them is gone.
class TypeLib : public CComObjectRootEx<CComSingleThreadModel>, public ITypeLib {
 public:
  BEGIN_COM_MAP(TypeLib)
  COM_INTERFACE_ENTRY(ITypeLib)
  END_COM_MAP()

  ~TypeLib() {
    // m_desc points into this module's resource, so the handle must not be given up while any
    // method can still run.
    if (m_module) FreeLibrary(m_module);
  }
  void Init(const OleTypeLibDesc* lib, HMODULE module) {
    m_desc = lib;
    m_module = module;
  }

  STDMETHOD_(UINT, GetTypeInfoCount)() override { return m_desc->cTypes; }
  STDMETHOD(GetTypeInfo)(UINT index, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (index >= m_desc->cTypes) return TYPE_E_ELEMENTNOTFOUND;
    // Each call makes a new TypeInfo, so two calls with the same index return different objects
    // over one description.
    return TypeInfo::Create(m_desc->types[index], this, index, info);
  }
  STDMETHOD(GetTypeInfoType)(UINT index, TYPEKIND* kind) override {
    if (!kind) return E_INVALIDARG;
    if (index >= m_desc->cTypes) return TYPE_E_ELEMENTNOTFOUND;
    *kind = m_desc->types[index]->kind;
    return S_OK;
  }
  // Types without a GUID are passed over. The first match wins, and GetTypeInfo then creates the
  // object.
  STDMETHOD(GetTypeInfoOfGuid)(REFGUID guid, ITypeInfo** info) override {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    for (UINT i = 0; i < m_desc->cTypes; ++i)
      if (m_desc->types[i]->guid && *m_desc->types[i]->guid == guid) return GetTypeInfo(i, info);
    return TYPE_E_ELEMENTNOTFOUND;
  }
  STDMETHOD(GetLibAttr)(TLIBATTR** attr) override {
    if (!attr) return E_INVALIDARG;
    auto block = std::make_unique<TLIBATTR>();
    block->guid = m_desc->libid ? *m_desc->libid : GUID_NULL;
    block->lcid = m_desc->lcid;
    block->syskind = SYS_WIN32;
    block->wMajorVerNum = m_desc->majorVersion;
    block->wMinorVerNum = m_desc->minorVersion;
    *attr = block.release();
    return S_OK;
  }
  // Deletes the block that GetLibAttr allocated; as with type attributes, the library itself keeps
  // no list of them.
  STDMETHOD_(void, ReleaseTLibAttr)(TLIBATTR* attr) override { std::unique_ptr<TLIBATTR> owned(attr); }
  STDMETHOD(GetTypeComp)(IUnknown** comp) override {
    if (comp) *comp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetDocumentation)(INT index, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) override {
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    // Index -1 means the library itself; from 0 upwards the index selects a type.
    if (index == -1) {
      HRESULT hr = PutText(name, m_desc->name);
      return SUCCEEDED(hr) ? PutText(docString, m_desc->helpString) : hr;
    }
    if (index < 0 || static_cast<UINT>(index) >= m_desc->cTypes) return TYPE_E_ELEMENTNOTFOUND;
    HRESULT hr = PutText(name, m_desc->types[index]->name);
    return SUCCEEDED(hr) ? PutText(docString, m_desc->types[index]->helpString) : hr;
  }
  // Looks through type names and member names without regard to case and stops at the first hit.
  // Parameter and constant names are not searched, and the hash argument is not used.
  STDMETHOD(IsName)(LPOLESTR name, ULONG, BOOL* found) override {
    if (!name || !found) return E_INVALIDARG;
    *found = FALSE;
    for (UINT t = 0; t < m_desc->cTypes && !*found; ++t) {
      const OleTypeDesc& type = *m_desc->types[t];
      if (ole::EqualsNoCase(type.name, name)) *found = TRUE;
      for (UINT m = 0; m < type.cMembers && !*found; ++m)
        if (ole::EqualsNoCase(type.members[m].name, name)) *found = TRUE;
    }
    return S_OK;
  }
  // `found` works in both directions: on entry it gives the room in the two arrays, on return the
  // number of entries filled. A type contributes at most one entry, even if several of its members
  // match.
  STDMETHOD(FindName)(LPOLESTR name, ULONG, ITypeInfo** infos, MEMBERID* ids, USHORT* found) override {
    if (!name || !infos || !ids || !found) return E_INVALIDARG;
    USHORT wanted = *found, got = 0;
    for (UINT t = 0; t < m_desc->cTypes && got < wanted; ++t) {
      const OleTypeDesc& type = *m_desc->types[t];
      // This id stays in place when the type's own name matches; a matching member replaces it
      // with its memid.
      MEMBERID id = DISPID_UNKNOWN;
      bool match = ole::EqualsNoCase(type.name, name);
      for (UINT m = 0; m < type.cMembers && !match; ++m)
        if (ole::EqualsNoCase(type.members[m].name, name)) {
          match = true;
          id = type.members[m].memid;
        }
      if (!match) continue;
      // A type that cannot be created ends the search. The entries found before it are still
      // returned, with success.
      if (FAILED(GetTypeInfo(t, &infos[got]))) break;
      ids[got++] = id;
    }
    *found = got;
    return S_OK;
  }

 private:
  const OleTypeLibDesc* m_desc = nullptr;
  HMODULE m_module = nullptr;
};

// Takes over the module handle whatever happens: if the object cannot be created it is freed here,
// otherwise the TypeLib frees it at the end. Callers must not free it after this call.
HRESULT CreateLib(const OleTypeLibDesc* lib, HMODULE module, ITypeLib** typeLib) {
  CComObject<TypeLib>* created = nullptr;
  HRESULT hr = CComObject<TypeLib>::CreateInstance(&created);
  if (FAILED(hr)) {
    if (module) FreeLibrary(module);
    return hr;
  }
  created->Init(lib, module);
  return created->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(typeLib));
}

// CHARS_IN_GUID counts the braces and the terminator, so the text always fits.
std::wstring GuidText(REFGUID guid) {
  wchar_t text[CHARS_IN_GUID];
  StringFromGUID2(guid, text, CHARS_IN_GUID);
  return text;
}

// The numbers are written in hexadecimal, so version 1.10 becomes "1.a". Registering, loading and
// unregistering all go through here, which keeps their key names equal.
std::wstring VersionText(WORD major, WORD minor) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%x.%x", major, minor);
  return text;
}

// Creates the key, with any missing parents, or opens it if it exists. Leaving valueName null
// writes the key's default value.
LONG WriteDefault(const std::wstring& path, const std::wstring& value, const wchar_t* valueName = nullptr) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // The size is in bytes and includes the terminator, as REG_SZ expects: "0" is stored as two
  // wchar_t.
  rc = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc;
}

}  // namespace

WIN32_API HRESULT OleCreateTypeInfo(const OleTypeDesc* type, ITypeInfo** info) {
  return ole::Guarded([&]() -> HRESULT {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (!type) return E_INVALIDARG;
    return TypeInfo::Create(type, nullptr, 0, info);
  });
}

// No module is passed on, so releasing the library unloads nothing, and the caller's description
// has to stay in place as long as the library or its types are used.
WIN32_API HRESULT OleCreateTypeLib(const OleTypeLibDesc* lib, ITypeLib** typeLib) {
  return ole::Guarded([&]() -> HRESULT {
    if (!typeLib) return E_INVALIDARG;
    *typeLib = nullptr;
    if (!lib || lib->magic != OLE_TYPELIB_MAGIC) return E_INVALIDARG;
    return CreateLib(lib, nullptr, typeLib);
  });
}

// Loads the module, checks that its resource holds a description, and wraps it without copying.
// The module therefore stays loaded for as long as the library object lives.
WIN32_API HRESULT LoadTypeLibEx(const OLECHAR* file, REGKIND kind, ITypeLib** typeLib) {
  return ole::Guarded([&]() -> HRESULT {
    if (!file || !typeLib) return E_INVALIDARG;
    *typeLib = nullptr;
    HMODULE module = LoadLibraryW(file);
    if (!module) return TYPE_E_CANTLOADLIBRARY;
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), L"TYPELIB");
    const void* data = resource ? LockResource(LoadResource(module, resource)) : nullptr;
    auto lib = static_cast<const OleTypeLibDesc*>(data);
    // The order matters: a missing resource is caught first, then the size is checked, and only
    // then is the magic read, so the read stays inside the resource.
    if (!lib || SizeofResource(module, resource) < sizeof(OleTypeLibDesc) || lib->magic != OLE_TYPELIB_MAGIC) {
      FreeLibrary(module);
      return TYPE_E_CANTLOADLIBRARY;
    }
    HRESULT hr = CreateLib(lib, module, typeLib);
    // Only REGKIND_REGISTER writes to the registry; the other kinds just load.
    if (SUCCEEDED(hr) && kind == REGKIND_REGISTER) hr = RegisterTypeLib(*typeLib, file, nullptr);
    return hr;
  });
}

WIN32_API HRESULT LoadTypeLib(const OLECHAR* file, ITypeLib** typeLib) {
  return LoadTypeLibEx(file, REGKIND_NONE, typeLib);
}

WIN32_API HRESULT RegisterTypeLib(ITypeLib* typeLib, const OLECHAR* fullPath, const OLECHAR* helpDir) {
  return ole::Guarded([&]() -> HRESULT {
    if (!typeLib || !fullPath) return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = typeLib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    // The texts are made now because the attributes are released right after.
    std::wstring libid = GuidText(attr->guid);
    std::wstring version = VersionText(attr->wMajorVerNum, attr->wMinorVerNum);
    typeLib->ReleaseTLibAttr(attr);
    std::wstring base = L"TypeLib\\" + libid + L"\\" + version;
    CComBSTR name, doc;
    typeLib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    std::wstring path(fullPath);
    // HELPDIR falls back to the folder of the file: "C:\App\lib.dll" gives "C:\App", and a path
    // without a separator gives an empty text.
    std::wstring folder = path.substr(0, path.find_last_of(L"\\/") == std::wstring::npos ? 0 : path.find_last_of(L"\\/"));
    // The library's help text serves as its display name, with the plain name as a fallback. The
    // chain stops at the first write that fails, and keys written before that are not rolled back.
    bool ok = WriteDefault(base, std::wstring(doc.View().empty() ? name.View() : doc.View())) == ERROR_SUCCESS &&
              WriteDefault(base + L"\\0\\win32", path) == ERROR_SUCCESS &&
              WriteDefault(base + L"\\FLAGS", L"0") == ERROR_SUCCESS &&
              WriteDefault(base + L"\\HELPDIR", helpDir ? helpDir : folder) == ERROR_SUCCESS;
    for (UINT i = 0; ok && i < typeLib->GetTypeInfoCount(); ++i) {
      TYPEKIND kind;
      // Only dispatch and plain interfaces get an Interface key. Other kinds, and types whose
      // details cannot be read, are skipped without failing the registration.
      if (FAILED(typeLib->GetTypeInfoType(i, &kind)) || (kind != TKIND_DISPATCH && kind != TKIND_INTERFACE)) continue;
      CComPtr<ITypeInfo> info;
      TYPEATTR* typeAttr = nullptr;
      if (FAILED(typeLib->GetTypeInfo(i, &info)) || FAILED(info->GetTypeAttr(&typeAttr))) continue;
      std::wstring key = L"Interface\\" + GuidText(typeAttr->guid);
      info->ReleaseTypeAttr(typeAttr);
      CComBSTR typeName;
      typeLib->GetDocumentation(static_cast<INT>(i), &typeName, nullptr, nullptr, nullptr);
      // These keys lead from the interface id back to this library: its libid is the default value
      // of the TypeLib subkey and the version is a named value beside it.
      ok = WriteDefault(key, std::wstring(typeName.View())) == ERROR_SUCCESS &&
           WriteDefault(key + L"\\ProxyStubClsid32", L"{00020424-0000-0000-C000-000000000046}") == ERROR_SUCCESS &&
           WriteDefault(key + L"\\TypeLib", libid) == ERROR_SUCCESS &&
           WriteDefault(key + L"\\TypeLib", version, L"Version") == ERROR_SUCCESS;
    }
    return ok ? S_OK : SELFREG_E_TYPELIB;
  });
}

WIN32_API HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID, ITypeLib** typeLib) {
  return ole::Guarded([&]() -> HRESULT {
    if (!typeLib) return E_INVALIDARG;
    *typeLib = nullptr;
    // This must match the path RegisterTypeLib writes. The version has to match exactly, no newer
    // minor version is tried, and the locale argument is not used.
    std::wstring path = L"TypeLib\\" + GuidText(libid) + L"\\" + VersionText(major, minor) + L"\\0\\win32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return TYPE_E_LIBNOTREGISTERED;
    wchar_t file[1024] = {};
    // One character of the zeroed buffer is held back, so the path is terminated even if the
    // stored value is not. A path too long for the rest makes the query fail and counts as not
    // registered.
    DWORD size = sizeof(file) - sizeof(wchar_t), type = 0;
    LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(file), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return TYPE_E_LIBNOTREGISTERED;
    return LoadTypeLib(file, typeLib);
  });
}

WIN32_API HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND) {
  return ole::Guarded([&]() -> HRESULT {
    CComPtr<ITypeLib> lib;
    // The interface ids are known only to the library itself, so it has to be loaded to find their
    // keys. If that fails, the Interface keys stay and just the library's own key is removed.
    if (SUCCEEDED(LoadRegTypeLib(libid, major, minor, lcid, &lib))) {
      for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        CComPtr<ITypeInfo> info;
        TYPEATTR* attr = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info)) || FAILED(info->GetTypeAttr(&attr))) continue;
        if (attr->typekind == TKIND_DISPATCH || attr->typekind == TKIND_INTERFACE)
          RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"Interface\\" + GuidText(attr->guid)).c_str());
        info->ReleaseTypeAttr(attr);
      }
    }
    std::wstring base = L"TypeLib\\" + GuidText(libid);
    if (RegDeleteTreeW(HKEY_CLASSES_ROOT, (base + L"\\" + VersionText(major, minor)).c_str()) != ERROR_SUCCESS)
      return TYPE_E_LIBNOTREGISTERED;
    // RegDeleteKeyW refuses a key that still has subkeys, and its result is ignored because that
    // outcome is expected.
    RegDeleteKeyW(HKEY_CLASSES_ROOT, base.c_str());  // only when no other version is left
    return S_OK;
  });
}
