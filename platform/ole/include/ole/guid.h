// GUIDs (class ids, interface ids), their comparison and their "{...}" text form.
#pragma once

#include <cstdint>

#include "ole/errors.h"
#include "win32/types.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool InlineIsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

// The interface id of an interface type, as `__uuidof(Interface)` gives it. An interface declares its
// id once with OLE_INTERFACE_IID after its definition.
namespace ole {
template <class Interface>
struct InterfaceIdOf;
}
#define OLE_INTERFACE_IID(Interface, iid)           \
  template <>                                       \
  struct ole::InterfaceIdOf<Interface> {            \
    static constexpr const IID& value = (iid);      \
  }
#define __uuidof(Interface) (::ole::InterfaceIdOf<Interface>::value)

// Text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex; 39 characters with the zero.
#define CHARS_IN_GUID 39
// Writes the text form; returns the characters written including the zero, 0 when the buffer is short.
WIN32_API int StringFromGUID2(REFGUID guid, wchar_t* buffer, int bufferChars);
// Hands out a CoTaskMemAlloc'd text form.
WIN32_API HRESULT StringFromCLSID(REFCLSID clsid, wchar_t** text);
WIN32_API HRESULT StringFromIID(REFIID iid, wchar_t** text);
// Parses the text form (braces required); CLSIDFromString also accepts a ProgID. CO_E_CLASSSTRING /
// CO_E_IIDSTRING for text that is neither, E_INVALIDARG for null pointers.
WIN32_API HRESULT CLSIDFromString(const wchar_t* text, LPCLSID clsid);
WIN32_API HRESULT IIDFromString(const wchar_t* text, LPIID iid);
// A new random (version 4) GUID.
WIN32_API HRESULT CoCreateGuid(GUID* guid);
