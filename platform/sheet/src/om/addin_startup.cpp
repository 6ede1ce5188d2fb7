// Start-up and exit of add-ins in the spreadsheet's order.
#include "om/addin_startup.h"

#include <cwctype>

#include "om/host_services.h"
#include "om/objects.h"
#include "windows.h"

namespace sheet::om {
namespace {

const wchar_t kAddInKey[] = L"Software\\Microsoft\\Office\\Excel\\Addins";

std::wstring OptionsKey(const std::wstring& version) {
  return L"Software\\Microsoft\\Office\\" + version + L"\\Excel\\Options";
}

// Reads in two steps: the first query gives type and byte size, the second fills the buffer. A
// missing value, another type or a failed read all come back as nullopt, which ends the OPEN loop
// in StartUpAddIns.
std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  // The registry does not promise a terminating null, so one spare character is added. A size of
  // 10 bytes gives 5 + 1 = 6 characters and a 12-byte buffer.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  // The second query has set bytes to the length really read; stored terminators are then trimmed
  // so they do not become part of the path.
  text.resize(bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// The buffer holds exactly four bytes, so a longer value makes the query fail; a shorter or
// equally long one of another type is caught by the type check.
std::optional<DWORD> ReadDword(HKEY key, const wchar_t* name) {
  DWORD type = 0, value = 0, size = sizeof(value);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_DWORD) return std::nullopt;
  return value;
}

// Closes the key on every way out of a scope, including the break and continue in the start-up
// loops. A key that failed to open stays null and is skipped.
struct KeyHolder {
  HKEY key = nullptr;
  ~KeyHolder() {
    if (key) RegCloseKey(key);
  }
};

SAFEARRAY* g_noCustom = nullptr;  // the empty "custom" array every call passes

}  // namespace

std::wstring PathFromOpenValue(const std::wstring& value) {
  std::wstring_view rest = value;
  auto skipBlanks = [&] {
    while (!rest.empty() && std::iswspace(rest.front())) rest.remove_prefix(1);
  };
  skipBlanks();
  // Switches such as /R (read only) come first.
  while (!rest.empty() && rest.front() == L'/') {
    while (!rest.empty() && !std::iswspace(rest.front())) rest.remove_prefix(1);
    skipBlanks();
  }
  if (!rest.empty() && rest.front() == L'"') {
    rest.remove_prefix(1);
    size_t end = rest.find(L'"');
    // Without a closing quote end is npos and substr takes all that is left. With one, anything
    // after it is dropped.
    return std::wstring(rest.substr(0, end));
  }
  while (!rest.empty() && std::iswspace(rest.back())) rest.remove_suffix(1);
  return std::wstring(rest);
}

// Returns S_FALSE if the ProgID is already connected. The add-in enters the session list only
// after OnConnection succeeds, so a failure at any earlier step leaves the list as it was.
HRESULT ConnectComAddIn(ApplicationObject& app, const std::wstring& progId, int mode) {
  Session& s = app.session();
  for (const ComAddInState& a : s.comAddIns)
    if (a.connected && CompareTextNoCase(a.progId, progId) == 0) return S_FALSE;
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
  if (FAILED(hr)) return hr;
  CComPtr<IDTExtensibility2> addIn;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDTExtensibility2, reinterpret_cast<void**>(&addIn));
  if (FAILED(hr)) return hr;
  if (!addIn) return E_NOINTERFACE;
  hr = addIn->OnConnection(&app, static_cast<ext_ConnectMode>(mode), nullptr, &g_noCustom);
  if (FAILED(hr)) return hr;
  ComAddInState state;
  state.progId = progId;
  state.object = CComPtr<IUnknown>(addIn.p);
  state.connected = true;
  app.session().comAddIns.push_back(std::move(state));
  // During start-up this notice is left to StartUpAddIns, which sends it once all the add-ins are
  // connected.
  if (mode != ext_cm_Startup) {
    addIn->OnAddInsUpdate(&g_noCustom);
  }
  return S_OK;
}

HRESULT DisconnectComAddIn(ApplicationObject& app, const std::wstring& progId, int mode) {
  Session& s = app.session();
  for (size_t i = 0; i < s.comAddIns.size(); ++i) {
    ComAddInState& a = s.comAddIns[i];
    if (!a.connected || CompareTextNoCase(a.progId, progId) != 0) continue;
    CComQIPtr<IDTExtensibility2> addIn(a.object.p);
    a.connected = false;
    // The entry leaves the list before the add-in is called, so a nested call from its handlers
    // does not find it again. The erase ends the life of a, so keep and addIn hold the object
    // alive for the calls below.
    CComPtr<IUnknown> keep = a.object;
    s.comAddIns.erase(s.comAddIns.begin() + static_cast<ptrdiff_t>(i));
    if (!addIn) return E_NOINTERFACE;
    if (mode == ext_dm_HostShutdown) addIn->OnBeginShutdown(&g_noCustom);
    return addIn->OnDisconnection(static_cast<ext_DisconnectMode>(mode), &g_noCustom);
  }
  return S_FALSE;
}

void StartUpAddIns(ApplicationObject& app) {
  Session& s = app.session();
  if (s.startedUp) return;
  // Set before any add-in code runs, so a nested call returns at once. A failed add-in adds a
  // message and does not stop the others.
  s.startedUp = true;
  s.startupMessages.clear();
  // XLLs: OPEN, OPEN1, OPEN2, ... until the first gap.
  {
    KeyHolder options;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, OptionsKey(s.version).c_str(), 0, KEY_READ, &options.key) == ERROR_SUCCESS) {
      for (int n = 0;; ++n) {
        std::wstring name = n == 0 ? L"OPEN" : L"OPEN" + std::to_wstring(n);
        std::optional<std::wstring> value = ReadText(options.key, name.c_str());
        if (!value) break;
        std::wstring path = PathFromOpenValue(*value);
        std::wstring error;
        if (!HostLoadXll(s.app, path, &error))
          s.startupMessages.push_back(L"Cannot load the add-in '" + path + L"': " + error);
      }
    }
  }
  // COM add-ins with LoadBehavior "load at start-up" (bit 2).
  std::vector<std::wstring> progIds;
  {
    KeyHolder addins;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAddInKey, 0, KEY_READ, &addins.key) == ERROR_SUCCESS) {
      for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // RegEnumKeyExW overwrites size with the length of the name, so it must be reset to the
        // full buffer for each key.
        DWORD size = 256;
        if (RegEnumKeyExW(addins.key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        KeyHolder sub;
        if (RegOpenKeyExW(addins.key, name, 0, KEY_READ, &sub.key) != ERROR_SUCCESS) continue;
        std::optional<DWORD> behavior = ReadDword(sub.key, L"LoadBehavior");
        // A LoadBehavior of 3 has bit 2 set and is taken; 1 or 8 is not. Names are only collected
        // here, so the keys are closed before any add-in runs.
        if (behavior && (*behavior & 2)) progIds.emplace_back(name);
      }
    }
  }
  for (const std::wstring& progId : progIds) {
    HRESULT hr = ConnectComAddIn(app, progId, ext_cm_Startup);
    if (FAILED(hr)) {
      wchar_t code[16];
      swprintf(code, 16, L"0x%08X", static_cast<unsigned>(hr));
      s.startupMessages.push_back(L"Cannot load the COM add-in '" + progId + L"' (" + code + L").");
    }
  }
  // The handlers may connect or disconnect add-ins and so change the session list; the copy keeps
  // the loops valid and the objects alive. Every add-in gets OnAddInsUpdate before the first gets
  // OnStartupComplete.
  std::vector<CComPtr<IUnknown>> connected;
  for (const ComAddInState& a : s.comAddIns) connected.push_back(a.object);
  for (auto& unk : connected)
    if (CComQIPtr<IDTExtensibility2> addIn{unk.p}) addIn->OnAddInsUpdate(&g_noCustom);
  for (auto& unk : connected)
    if (CComQIPtr<IDTExtensibility2> addIn{unk.p}) addIn->OnStartupComplete(&g_noCustom);
}

void ShutDownAddIns(ApplicationObject& app) {
  // Must come first, since session() fails once the application object is detached.
  if (app.detached()) return;
  Session& s = app.session();
  // Add-ins may have been connected without StartUpAddIns, so an unset flag alone does not end the
  // work. A second call finds the flag off and the list empty and returns.
  if (!s.startedUp && s.comAddIns.empty()) return;
  s.startedUp = false;
  std::vector<CComPtr<IUnknown>> connected;
  for (const ComAddInState& a : s.comAddIns) connected.push_back(a.object);
  // The list is emptied before the callbacks, so a handler that asks to disconnect itself finds
  // nothing and is not disconnected twice.
  s.comAddIns.clear();
  for (auto& unk : connected)
    if (CComQIPtr<IDTExtensibility2> addIn{unk.p}) addIn->OnBeginShutdown(&g_noCustom);
  for (auto& unk : connected)
    if (CComQIPtr<IDTExtensibility2> addIn{unk.p}) addIn->OnDisconnection(ext_dm_HostShutdown, &g_noCustom);
  // Drops these references to the COM add-ins before the XLLs are unloaded.
  connected.clear();
  for (const std::wstring& path : HostLoadedXlls(s.app)) HostUnloadXll(s.app, path);
}

}  // namespace sheet::om
