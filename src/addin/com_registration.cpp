// The COM server exports and the registry routines (see com_registration.h).
#include "addin/com_registration.h"

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "addin/addin_app.h"
#include "addin/com_module.h"
#include "addin/my_addin.h"
#include "objectmodel/registration.h"
#include "ole/atl.h"
#include "ole2.h"

namespace {

// Registers and unregisters the add-in and serves its class objects to COM. DllRegisterServer
// writes the class keys, the Office add-in key, Excel's OPEN values and the AppID keys, then has
// the module's object map and the object model register themselves; DllUnregisterServer takes the
// same things away. The OPEN values form a numbered run, OPEN, OPEN1, OPEN2 and so on, which the
// add and remove routines walk for each Excel version found. The exported functions that touch the
// registry or create objects turn exceptions into error codes, since none may reach the COM
// caller.
constexpr const wchar_t* kClsidText = L"{5CEEEAC0-FE86-11d2-B7C9-E450FCA0B163}";
constexpr CLSID kAddinClsid{0x5CEEEAC0, 0xFE86, 0x11d2, {0xB7, 0xC9, 0xE4, 0x50, 0xFC, 0xA0, 0xB1, 0x63}};
constexpr const wchar_t* kProgId = L"Ambrelite.Addin";
constexpr const wchar_t* kFriendlyName = L"Ambrelite Addin";
constexpr const wchar_t* kOfficeKey = L"Software\\Microsoft\\Office";

// The keys the registry script adds under HKEY_CLASSES_ROOT\AppID: key, value name (null: the
// default value), value (%APPID% is replaced).
struct ScriptKey {
  const wchar_t* key;
  const wchar_t* valueName;
  const wchar_t* value;
};
constexpr ScriptKey kAppIdScript[] = {
    {L"AppID\\%APPID%", nullptr, L"Ambrel V7.0"},
    {L"AppID\\Ambrel32.DLL", L"AppID", L"%APPID%"},
};

// The registrar's %NAME% replacements (the module's common ones).
std::wstring Expand(const wchar_t* text) {
  std::map<std::wstring, std::wstring> replacements;
  g_module.AddCommonRGSReplacements(replacements);
  std::wstring out = text;
  for (const auto& [name, value] : replacements) {
    const std::wstring token = L"%" + name + L"%";
    // The search resumes behind the inserted value, so a value that contained its own token could
    // not cause an endless loop. With the module's replacement, "AppID\%APPID%" becomes "AppID\"
    // followed by the braced id.
    for (size_t at = out.find(token); at != std::wstring::npos; at = out.find(token, at + value.size()))
      out.replace(at, token.size(), value);
  }
  return out;
}

LONG SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The registry wants the size in bytes with the terminating null included: a text of 4
  // characters is written as (4 + 1) * 2 = 10 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// A null subkey means the path itself, and a null value creates the key without setting its
// default. The result tells whether the key could be opened or created.
bool SetRegistryDefault(const std::wstring& path, const wchar_t* value, HKEY root, const wchar_t* subkey) {
  std::wstring full = path;
  if (subkey != nullptr) full += std::wstring(L"\\") + subkey;
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, full.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  if (value != nullptr) SetStringValue(key, nullptr, value);
  RegCloseKey(key);
  return true;
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// The first slot carries no number: 0 gives "OPEN", 1 gives "OPEN1", 2 gives "OPEN2".
std::wstring OpenValueName(int i) { return i == 0 ? std::wstring(L"OPEN") : L"OPEN" + std::to_wstring(i); }

enum class OpenRead { absent, unusable, text };

// Reads an OPEN value. Only a value that does not exist is a free slot; one that exists but is
// too long, of another type or not terminated is not.
OpenRead ReadOpenValue(HKEY key, const std::wstring& name, std::wstring* text) {
  DWORD type = 0;
  DWORD size = 0;
  // Asks for type and size without a buffer; the buffer is then allocated to fit.
  LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return OpenRead::absent;
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return OpenRead::unusable;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return OpenRead::unusable;
  // A value of zero length has no terminator to check, so it is taken as an empty text, which
  // still occupies its slot.
  if (size == 0) {
    text->clear();
    return OpenRead::text;
  }
  if (size % sizeof(wchar_t) != 0) return OpenRead::unusable;
  // One element more than needed, zero-filled, so the buffer ends in a null whatever the registry
  // returns.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, 0);
  DWORD got = size;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
      ERROR_SUCCESS) {
    return OpenRead::unusable;
  }
  // The last character stored must be the null. For 12 bytes that is buffer[12 / 2 - 1], the
  // element at index 5.
  if (got % sizeof(wchar_t) != 0 || got == 0 || buffer[got / sizeof(wchar_t) - 1] != 0) return OpenRead::unusable;
  *text = buffer.data();
  return OpenRead::text;
}

// Every Excel version's Options key under the Office key, each handed to `visit`.
template <typename Visit>
void ForEachExcelOptionsKey(Visit visit) {
  HKEY office = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kOfficeKey, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &office) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256] = {};
    DWORD length = 256;
    if (RegEnumKeyExW(office, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::wstring version = name;
    // Version keys consist of digits and dots: "16.0" is taken, while a name with letters such as
    // "Common" is passed over.
    if (version.find_first_not_of(L"0123456789.") != std::wstring::npos) continue;
    HKEY options = nullptr;
    if (RegOpenKeyExW(office, (version + L"\\Excel\\Options").c_str(), 0,
                      KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &options) != ERROR_SUCCESS) {
      continue;
    }
    // A return inside the visitor ends the work on this version alone; the loop goes on to the
    // next one. The key is closed here, so a visitor must not keep or close it.
    visit(options);
    RegCloseKey(options);
  }
  RegCloseKey(office);
}

std::wstring ModuleFileName() {
  const std::wstring path = GetAddinModuleFullPath().GetString();
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Whether an OPEN command names this file: the text after the last separator, quotes and
// switches aside, equals the file name exactly (in upper case).
bool NamesFile(const std::wstring& upperCommand, const std::wstring& upperFile) {
  std::wstring text = upperCommand;
  while (!text.empty() && (text.back() == L'"' || std::iswspace(text.back()))) text.pop_back();
  // For /R "C:\ADDINS\X.DLL" the closing quote has been trimmed, the cut falls on the last
  // backslash and X.DLL is left. An unquoted /R X.DLL is cut at the space. Comparing the whole
  // remainder keeps OLDX.DLL from matching X.DLL.
  const size_t cut = text.find_last_of(L"\\/\" ");
  const std::wstring last = cut == std::wstring::npos ? text : text.substr(cut + 1);
  return last == upperFile;
}

}  // namespace

// Works under the current user's hive, so the entry applies to that user. A null friendlyName
// leaves both descriptive values unwritten. The return value reports whether the key could be
// created.
HRESULT WriteOfficeAddinKey(const wchar_t* application, const wchar_t* progId, const wchar_t* friendlyName,
                            DWORD loadBehavior) {
  const std::wstring path = std::wstring(kOfficeKey) + L"\\" + application + L"\\Addins\\" + progId;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return E_ACCESSDENIED;
  }
  const DWORD safe = 0;
  RegSetValueExW(key, L"LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&loadBehavior), sizeof(DWORD));
  RegSetValueExW(key, L"CommandLineSafe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&safe), sizeof(DWORD));
  if (friendlyName != nullptr) {
    SetStringValue(key, L"FriendlyName", friendlyName);
    SetStringValue(key, L"Description", friendlyName);
  }
  RegCloseKey(key);
  return S_OK;
}

LONG DeleteOfficeAddinKey(const wchar_t* application, const wchar_t* progId) {
  const std::wstring path = std::wstring(kOfficeKey) + L"\\" + application + L"\\Addins\\" + progId;
  return DeleteRegistryTree(HKEY_CURRENT_USER, path.c_str());
}

// Deletes depth first, because RegDeleteKeyW refuses a key that still has subkeys. A path that
// does not exist returns the error from the open call, and nothing is changed.
LONG DeleteRegistryTree(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key);
  if (rc != ERROR_SUCCESS) return rc;
  for (;;) {
    wchar_t name[256] = {};
    DWORD length = 256;
    // The index stays 0 because each deleted subkey moves the next one into first place; counting
    // upwards would skip some.
    if (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    rc = DeleteRegistryTree(key, name);
    // Has to leave the loop: the subkey that could not be deleted would stay at index 0 and be
    // tried forever.
    if (rc != ERROR_SUCCESS) {
      RegCloseKey(key);
      return rc;
    }
  }
  RegCloseKey(key);
  // The handle is closed first, and the key is then removed by its path from the root.
  return RegDeleteKeyW(root, path);
}

// Adds the add-in to each Excel version's start-up list unless it is already there. With OPEN and
// OPEN1 taken by others, the command goes into OPEN2. A slot that exists but cannot be read as
// text is stepped over, never overwritten.
void AddExcelOpenEntry() {
  const std::wstring command = L"/R \"" + std::wstring(GetAddinModuleFullPath().GetString()) + L"\"";
  const std::wstring upper = Upper(command);
  ForEachExcelOptionsKey([&](HKEY options) {
    for (int i = 0;; ++i) {
      const std::wstring name = OpenValueName(i);
      std::wstring text;
      const OpenRead read = ReadOpenValue(options, name, &text);
      if (read == OpenRead::absent) {
        SetStringValue(options, name.c_str(), command);
        return;
      }
      // The full command, path included, is compared without regard to case, so the same file name
      // in another folder does not count as present.
      if (read == OpenRead::text && Upper(text).find(upper) != std::wstring::npos) return;
      if (i > 10000) return;  // a registry that never ends is no place to write
    }
  });
}

// Removes the entries that name this module's file, in whatever folder, and closes the gap each
// one leaves. With OPEN = A, OPEN1 = ours and OPEN2 = B, B is copied to OPEN1 and OPEN2 is
// deleted. The walk ends at the first slot that is absent or unusable.
void RemoveExcelOpenEntries() {
  const std::wstring file = Upper(ModuleFileName());
  if (file.empty()) return;
  ForEachExcelOptionsKey([&](HKEY options) {
    for (int i = 0;;) {
      std::wstring text;
      if (ReadOpenValue(options, OpenValueName(i), &text) != OpenRead::text) return;
      if (!NamesFile(Upper(text), file)) {
        ++i;
        continue;
      }
      int j = i + 1;
      for (;; ++j) {
        std::wstring next;
        if (ReadOpenValue(options, OpenValueName(j), &next) != OpenRead::text) break;
        SetStringValue(options, OpenValueName(j - 1).c_str(), next);
      }
      // After the loop, j - 1 is the last slot of the run, now a duplicate of the one before it.
      // If ours was the last entry, nothing was shifted and j - 1 is i itself.
      RegDeleteValueW(options, OpenValueName(j - 1).c_str());
      // The same index now holds the next entry: test it again.
    }
  });
}

extern "C" {

// Looks in three places in turn: the add-in's own class, the module's object map, then the object
// model.
HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  try {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, kAddinClsid)) {
      const HRESULT hr = g_module.GetClassObject(clsid, riid, object);
      // Just the answer "not available" passes the request on; another error from the map, such as
      // E_NOINTERFACE, is final.
      if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
      return Ambrel::COMSDK::GetObjectModelClassObject(clsid, riid, object);
    }
    auto* factory = new (std::nothrow) CMyAddinCF();
    if (factory == nullptr) return E_OUTOFMEMORY;
    // Holds the factory through the query. After the Release, a successful query leaves the
    // caller's reference as the one that keeps it alive.
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT WINAPI DllCanUnloadNow() {
  // The server has to stay loaded while add-in objects, locks or the uninstall worker remain, as
  // their code lives in this module. The checks below ask the other counters in the same way, and
  // a single one in use is enough for S_FALSE.
  if (g_addinObjectCount != 0 || g_addinLockCount != 0 || g_uninstallWorkerRunning) return S_FALSE;
  if (AfxDllCanUnloadNow() != S_OK) return S_FALSE;
  if (ole::atl::ModuleLockCount() != 0) return S_FALSE;  // objects of the object model
  return g_module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT WINAPI DllRegisterServer() {
  try {
    const CString path = GetAddinModuleFullPath();
    if (path.IsEmpty()) return E_FAIL;
    const std::wstring classKey = std::wstring(L"CLSID\\") + kClsidText;
    SetRegistryDefault(classKey, kFriendlyName, HKEY_CLASSES_ROOT, nullptr);
    SetRegistryDefault(classKey, path.GetString(), HKEY_CLASSES_ROOT, L"InprocServer32");
    SetRegistryDefault(classKey, kProgId, HKEY_CLASSES_ROOT, L"ProgID");
    SetRegistryDefault(kProgId, kFriendlyName, HKEY_CLASSES_ROOT, nullptr);
    SetRegistryDefault(kProgId, kClsidText, HKEY_CLASSES_ROOT, L"CLSID");
    WriteOfficeAddinKey(L"Excel", kProgId, kFriendlyName, 3);
    // Comes before the add so that an entry pointing to an earlier folder of the same file is
    // replaced; otherwise the list would hold both paths.
    RemoveExcelOpenEntries();
    AddExcelOpenEntry();
    for (const ScriptKey& entry : kAppIdScript) {
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_CLASSES_ROOT, Expand(entry.key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        return SELFREG_E_CLASS;
      }
      SetStringValue(key, entry.valueName, Expand(entry.value));
      RegCloseKey(key);
    }
    // The object map's classes; their type library comes with them.
    const HRESULT classes = g_module.RegisterObjectMap(true);
    if (FAILED(classes)) return classes;
    return Ambrel::COMSDK::RegisterObjectModel(true, path.GetString(), kAmbrelAppId);
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT WINAPI DllUnregisterServer() {
  try {
    // Only keys that name our class: another server may have taken the ProgID since.
    const std::wstring classKey = std::wstring(L"CLSID\\") + kClsidText;
    DeleteRegistryTree(HKEY_CLASSES_ROOT, classKey.c_str());
    HKEY progClsid = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (std::wstring(kProgId) + L"\\CLSID").c_str(), 0, KEY_READ, &progClsid) ==
        ERROR_SUCCESS) {
      wchar_t value[64] = {};
      // One character less than the buffer, 126 of 128 bytes, so the last element stays zero and
      // the text is terminated even if the stored value is not.
      DWORD size = sizeof(value) - sizeof(wchar_t);
      DWORD type = 0;
      const bool ours = RegQueryValueExW(progClsid, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                            ERROR_SUCCESS &&
                        Upper(value) == Upper(kClsidText);
      RegCloseKey(progClsid);
      // The ProgID tree goes after its CLSID subkey has been read and closed; reading it later
      // would find nothing to compare.
      if (ours) DeleteRegistryTree(HKEY_CLASSES_ROOT, kProgId);
    }
    DeleteOfficeAddinKey(L"Excel", kProgId);
    RemoveExcelOpenEntries();
    HRESULT classes = g_module.RegisterObjectMap(false);
    const HRESULT objectModel = Ambrel::COMSDK::RegisterObjectModel(false, nullptr, nullptr);
    // Both parts have run by now whatever the first returned. The map's failure takes precedence,
    // and the object model's result counts if the map succeeded.
    if (SUCCEEDED(classes)) classes = objectModel;
    for (const ScriptKey& entry : kAppIdScript) DeleteRegistryTree(HKEY_CLASSES_ROOT, Expand(entry.key).c_str());
    return classes;
  } catch (...) {
    return E_FAIL;
  }
}

// Writes the Office add-in key for the current user and nothing else, so the class itself must
// already be registered for Excel to create the add-in.
HRESULT WINAPI RegisterExcelComAddin() {
  try {
    return WriteOfficeAddinKey(L"Excel", kProgId, kFriendlyName, 3);
  } catch (...) {
    return E_FAIL;
  }
}

// Returns a Win32 error code, not an HRESULT: 0 is success, and a key that was not there gives the
// code of the failed open.
LONG WINAPI UnregisterExcelComAddin() {
  try {
    return DeleteOfficeAddinKey(L"Excel", kProgId);
  } catch (...) {
    return ERROR_ACCESS_DENIED;
  }
}

}  // extern "C"
