// The type library Ambrel32 (version 7.0, locale 0x409): the enumerations, the classes' interfaces
// and coclasses, described as data and carried by the add-in module as its TYPELIB resource.
#pragma once

#include "ole2.h"

namespace Ambrel::COMSDK {

// The library's description; filled when the module loads (every class bound) and kept for the
// life of the module. The module's resource table points at it.
extern OleTypeLibDesc g_typeLibrary;
// Fills g_typeLibrary from the bound classes and the enumerations (once).
const OleTypeLibDesc& BuildTypeLibrary();
// The library as an ITypeLib (a new object with one reference).
HRESULT GetTypeLibrary(ITypeLib** library);

}  // namespace Ambrel::COMSDK

// The module's TYPELIB resource (resource table entry).
#define AMBREL_OBJECTMODEL_RESOURCES \
  {L"TYPELIB", MAKEINTRESOURCEW(1), &::Ambrel::COMSDK::g_typeLibrary, sizeof(OleTypeLibDesc)}
