// Class objects and registration of the object model (see registration.h).
#include "objectmodel/registration.h"

#include <cwctype>
#include <string>

#include "objectmodel/om_object.h"
#include "objectmodel/type_library.h"

namespace Ambrel::COMSDK {

namespace {

// Writes and removes the HKEY_CLASSES_ROOT entries through which COM finds the object-model
// classes, and hands out their class factories at run time. Installing walks AllClasses, writes
// the ProgID and CLSID keys of each class and then registers the type library; removal walks the
// same list. The class id comes from ClassClsid in each case, so the keys written, the keys
// removed and the ids answered at run time agree.
std::wstring GuidText(REFGUID guid) {
  wchar_t text[CHARS_IN_GUID] = {};
  StringFromGUID2(guid, text, CHARS_IN_GUID);
  return text;
}

// A null `value` creates the key alone, as the Programmable marker needs; a null `name` with a
// value writes the key's default value. An existing key is opened and kept.
bool SetValue(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring* value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc = ERROR_SUCCESS;
  if (value != nullptr)
    rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                        static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}
bool SetDefault(const std::wstring& path, const std::wstring& value) {
  return SetValue(HKEY_CLASSES_ROOT, path, nullptr, &value);
}

// The default value of HKCR\<path>, empty when absent.
std::wstring ReadDefault(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  wchar_t value[256] = {};
  // One character is held back from the size offered, so the zeroed buffer still ends the string
  // when the stored data has no terminator. Data that does not fit makes the query fail and reads
  // as empty.
  DWORD size = sizeof(value) - sizeof(wchar_t);
  DWORD type = 0;
  const LONG rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::wstring(value) : std::wstring();
}

// Registry text may hold the hex digits of a GUID in either case, so both copies are upper-cased
// before they are compared.
bool SameGuidText(std::wstring a, std::wstring b) {
  for (wchar_t& c : a) c = static_cast<wchar_t>(std::towupper(c));
  for (wchar_t& c : b) c = static_cast<wchar_t>(std::towupper(c));
  return a == b;
}

bool RegisterClass(const ClassInfo& info, const std::wstring& modulePath, const std::wstring& appId) {
  const std::wstring clsid = GuidText(ClassClsid(info.id));
  const std::wstring friendly = std::wstring(info.name) + L" Object";
  const std::wstring progId = info.progId;
  const std::wstring versioned = progId + L".1";
  const std::wstring classKey = L"CLSID\\" + clsid;
  RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey.c_str());  // replaced whole
  const std::wstring apartment = L"Apartment";
  const std::wstring libid = GuidText(kLibId);
  // The chain stops at the first write that fails. For a progId X, the keys X.1 and X both lead to
  // the class id, X names X.1 as its current version, and the class key points back to both.
  return SetDefault(versioned, friendly) && SetDefault(versioned + L"\\CLSID", clsid) && SetDefault(progId, friendly) &&
         SetDefault(progId + L"\\CLSID", clsid) && SetDefault(progId + L"\\CurVer", versioned) &&
         SetDefault(classKey, friendly) && SetDefault(classKey + L"\\ProgID", versioned) &&
         SetDefault(classKey + L"\\VersionIndependentProgID", progId) &&
         SetValue(HKEY_CLASSES_ROOT, classKey + L"\\Programmable", nullptr, nullptr) &&
         SetDefault(classKey + L"\\InprocServer32", modulePath) &&
         SetValue(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", L"ThreadingModel", &apartment) &&
         SetValue(HKEY_CLASSES_ROOT, classKey, L"AppID", &appId) && SetDefault(classKey + L"\\TypeLib", libid);
}

void UnregisterClass(const ClassInfo& info) {
  const std::wstring clsid = GuidText(ClassClsid(info.id));
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid).c_str());
  const std::wstring progId = info.progId;
  // Each ProgID is checked by itself, as one may still be ours when the other is not. A missing
  // key reads as empty text, which equals no class id.
  for (const std::wstring& name : {progId + L".1", progId})
    if (SameGuidText(ReadDefault(name + L"\\CLSID"), clsid)) RegDeleteTreeW(HKEY_CLASSES_ROOT, name.c_str());
}

}  // namespace

HRESULT GetObjectModelClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const ClassInfo& info : AllClasses()) {
    if (ClassClsid(info.id) != clsid) continue;
    const ole::atl::CreatorFunction creator = ClassCreator(info.id);
    // A listed class without a creator gets the same answer as an unknown id.
    if (creator == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    return ole::atl::CreateClassFactory(creator, riid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT RegisterObjectModel(bool install, const wchar_t* modulePath, const wchar_t* appId) {
  // Removal comes before the argument check because it needs neither text. Its results are not
  // looked at, so keys that are already gone do not stop the rest.
  if (!install) {
    for (const ClassInfo& info : AllClasses()) UnregisterClass(info);
    UnRegisterTypeLib(kLibId, kLibMajorVersion, kLibMinorVersion, kLibLcid, SYS_WIN32);
    return S_OK;
  }
  if (modulePath == nullptr || appId == nullptr) return E_INVALIDARG;
  for (const ClassInfo& info : AllClasses())
    if (!RegisterClass(info, modulePath, appId)) return SELFREG_E_CLASS;
  ITypeLib* library = nullptr;
  HRESULT hr = GetTypeLibrary(&library);
  if (SUCCEEDED(hr)) {
    hr = RegisterTypeLib(library, modulePath, nullptr);
    // The reference from GetTypeLibrary is given back whether or not the registration succeeded.
    library->Release();
  }
  return SUCCEEDED(hr) ? S_OK : SELFREG_E_TYPELIB;
}

}  // namespace Ambrel::COMSDK
