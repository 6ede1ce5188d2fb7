// The type library's data (see type_library.h).
#include "objectmodel/type_library.h"

#include <array>
#include <vector>

#include "objectmodel/enumerations.h"
#include "objectmodel/om_object.h"

namespace Ambrel::COMSDK {

// The description starts with a null types pointer and a count of 0, and BuildTypeLibrary takes
// that null as the sign that the tables are still to be filled.
OleTypeLibDesc g_typeLibrary{OLE_TYPELIB_MAGIC, &kLibId, L"Ambrel32", kLibMajorVersion, kLibMinorVersion,
                             kLibLcid, L"Ambrel V7.0", nullptr, 0};

namespace {

constexpr size_t kClassCount = static_cast<size_t>(ClassId::Count);

// Owns what the descriptions point at. They hold raw pointers to GUIDs, help strings and interface
// entries, so no container here may be resized or moved once an address in it has been taken.
struct LibraryData {
  std::vector<GUID> enumGuids;
  std::array<CLSID, kClassCount> clsids{};
  std::array<std::wstring, kClassCount> helpStrings;
  std::array<OleImplTypeDesc, kClassCount> implTypes{};
  std::vector<OleTypeDesc> types;
  std::vector<const OleTypeDesc*> pointers;
  std::array<const OleTypeDesc*, kClassCount> coclasses{};
};

LibraryData& Data() {
  static LibraryData data;
  return data;
}

}  // namespace

const OleTypeLibDesc& BuildTypeLibrary() {
  LibraryData& d = Data();
  if (g_typeLibrary.types != nullptr) return g_typeLibrary;
  const auto enumerations = AllEnumerations();
  d.enumGuids.resize(enumerations.size());
  // The reserve covers one entry for each enumeration and two for each class. Line for line it is
  // an upper bound: 3 enumerations and 10 classes reserve 23 entries, and one Enumerator class
  // leaves 22 used. Without it a later push_back could move the entries and leave the coclass
  // pointers dangling.
  d.types.reserve(enumerations.size() + 2 * kClassCount);
  for (size_t i = 0; i < enumerations.size(); ++i) {
    d.enumGuids[i] = EnumerationGuid(static_cast<uint32_t>(i));
    d.types.push_back(OleTypeDesc{&d.enumGuids[i], enumerations[i].name, TKIND_ENUM, 0, nullptr, 0, nullptr, 0,
                                  enumerations[i].members, enumerations[i].count, enumerations[i].helpString});
  }
  for (const ClassInfo& info : AllClasses()) {
    // An Enumerator class gets no interface entry here, and its coclass below therefore lists no
    // implemented interface.
    if (info.style != DispatchStyle::Enumerator) d.types.push_back(*InterfaceDesc(info.id));
  }
  for (const ClassInfo& info : AllClasses()) {
    const size_t i = static_cast<size_t>(info.id);
    d.clsids[i] = ClassClsid(info.id);
    // The text is built at run time and the description keeps only its c_str(), so the string has
    // to live in the library data.
    d.helpStrings[i] = std::wstring(info.name) + L" Object";
    WORD flags = TYPEFLAG_FCANCREATE;
    if (info.hidden) flags |= TYPEFLAG_FHIDDEN;
    if (info.style != DispatchStyle::Enumerator) d.implTypes[i] = OleImplTypeDesc{InterfaceDesc(info.id), IMPLTYPEFLAG_FDEFAULT};
    d.types.push_back(OleTypeDesc{&d.clsids[i], info.name, TKIND_COCLASS, flags, nullptr, 0,
                                  info.style != DispatchStyle::Enumerator ? &d.implTypes[i] : nullptr,
                                  info.style != DispatchStyle::Enumerator ? 1u : 0u, nullptr, 0,
                                  d.helpStrings[i].c_str()});
    d.coclasses[i] = &d.types.back();
  }
  for (const OleTypeDesc& type : d.types) d.pointers.push_back(&type);
  g_typeLibrary.cTypes = static_cast<UINT>(d.pointers.size());
  // The types pointer is set last because it also marks the library as built.
  g_typeLibrary.types = d.pointers.data();
  return g_typeLibrary;
}

HRESULT GetTypeLibrary(ITypeLib** library) {
  if (library == nullptr) return E_POINTER;
  *library = nullptr;
  return OleCreateTypeLib(&BuildTypeLibrary(), library);
}

HRESULT GetInterfaceTypeInfo(ClassId id, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (GetClassInfo(id).style == DispatchStyle::Enumerator) return TYPE_E_ELEMENTNOTFOUND;
  // Taken from the library, so that a program can reach the library's enumerations through it.
  const OleTypeDesc* desc = InterfaceDesc(id);
  ITypeLib* library = nullptr;
  // A description without a GUID cannot be looked up in the library. That case, like a failed
  // lookup, falls through to a type info made from the description alone.
  if (desc->guid != nullptr && SUCCEEDED(GetTypeLibrary(&library))) {
    const HRESULT hr = library->GetTypeInfoOfGuid(*desc->guid, info);
    library->Release();
    if (SUCCEEDED(hr)) return hr;
  }
  return OleCreateTypeInfo(desc, info);
}

HRESULT GetCoclassTypeInfo(ClassId id, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  // The coclass pointers are null until the library has been built, so the build must come before
  // the table is read.
  BuildTypeLibrary();
  return OleCreateTypeInfo(Data().coclasses[static_cast<size_t>(id)], info);
}

}  // namespace Ambrel::COMSDK
