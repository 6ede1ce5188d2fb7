// The object model as part of the add-in's COM server: class objects of its classes and their
// registration with the type library.
#pragma once

#include "ole2.h"

namespace Ambrel::COMSDK {

// The class object of an object-model class; CLASS_E_CLASSNOTAVAILABLE for any other class id.
HRESULT GetObjectModelClassObject(REFCLSID clsid, REFIID riid, void** object);
// Writes (install) or removes every class's keys and the type library. Removal deletes only keys
// that name our class ids: a ProgID another server has taken since stays.
HRESULT RegisterObjectModel(bool install, const wchar_t* modulePath, const wchar_t* appId);

}  // namespace Ambrel::COMSDK
