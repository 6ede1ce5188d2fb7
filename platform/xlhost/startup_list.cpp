// The spreadsheet's registry entries that xlhost reads and writes (see startup_list.h).
#include "startup_list.h"

#include <filesystem>
#include <optional>

#include "host_error.h"
#include "options.h"
#include "sheet/object_model.h"
#include "win32/testing.h"
#include "windows.h"

namespace xlhost {

namespace {

// Keeps the per-user start-up list in the registry and finds which registered COM add-ins a module
// serves. Key wraps an open registry handle, and OpenValues turns the numbered values into a
// vector that ends at the first gap, so an index in the vector is also the value's number.
// Listing, unlisting and lookup work on that vector and match modules with SameFile, once
// PathFromOpenValue has taken the path from the stored text. Nothing is cached: each call reads
// the registry again.
const wchar_t kAddInKey[] = L"Software\\Microsoft\\Office\\Excel\\Addins";

std::wstring OptionsKey() {
  return L"Software\\Microsoft\\Office\\" + std::wstring(sheet::ObjectModel::kVersion) + L"\\Excel\\Options";
}

std::wstring OpenValueName(size_t n) { return n == 0 ? L"OPEN" : L"OPEN" + std::to_wstring(n); }

// Owns one registry handle and closes it on destruction. A failed open does not throw: the handle
// stays null, Text then yields nothing, and callers that must know test get().
class Key {
 public:
  Key(HKEY root, const std::wstring& path, bool create) {
    if (create) {
      if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) != ERROR_SUCCESS)
        key_ = nullptr;
    } else if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

  std::optional<std::wstring> Text(const wchar_t* name) const {
    if (!key_) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The first query gives the size in bytes, and stored text may lack its terminator, so there
    // is room for one more character; trailing zeros are dropped below.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) != ERROR_SUCCESS)
      return std::nullopt;
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }

  void SetText(const std::wstring& name, const std::wstring& text) const {
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) !=
        ERROR_SUCCESS)
      throw HostError("cannot write the registry value " + Narrow(name));
  }

 private:
  HKEY key_ = nullptr;
};

// The OPEN values in order, up to the first gap.
std::vector<std::wstring> OpenValues(const Key& options) {
  std::vector<std::wstring> values;
  for (size_t n = 0;; ++n) {
    std::optional<std::wstring> v = options.Text(OpenValueName(n).c_str());
    if (!v) break;
    values.push_back(*v);
  }
  return values;
}

}  // namespace

bool SameFile(const std::wstring& a, const std::wstring& b) {
  std::error_code ec;
  std::filesystem::path pa(win32::NativePath(a)), pb(win32::NativePath(b));
  // equivalent needs existing files and also matches two names linked to one file. Otherwise the
  // normalised paths are compared, which still works for a module already deleted.
  if (std::filesystem::equivalent(pa, pb, ec)) return true;
  return std::filesystem::weakly_canonical(pa, ec) == std::filesystem::weakly_canonical(pb, ec);
}

std::vector<std::wstring> StartupList() {
  Key options(HKEY_CURRENT_USER, OptionsKey(), false);
  std::vector<std::wstring> paths;
  for (const std::wstring& v : OpenValues(options)) paths.push_back(sheet::PathFromOpenValue(v));
  return paths;
}

bool IsListedForStartup(const std::wstring& path) {
  for (const std::wstring& listed : StartupList())
    if (SameFile(listed, path)) return true;
  return false;
}

bool ListForStartup(const std::wstring& path) {
  Key options(HKEY_CURRENT_USER, OptionsKey(), true);
  if (!options.get()) throw HostError("cannot open the registry key " + Narrow(OptionsKey()));
  const std::vector<std::wstring> values = OpenValues(options);
  for (const std::wstring& v : values)
    if (SameFile(sheet::PathFromOpenValue(v), path)) return false;
  // The vector stops at the first gap, so its size is the first free number: with OPEN and OPEN1
  // present, the entry becomes OPEN2.
  options.SetText(OpenValueName(values.size()), L"/R \"" + path + L"\"");
  return true;
}

bool UnlistFromStartup(const std::wstring& path) {
  Key options(HKEY_CURRENT_USER, OptionsKey(), false);
  if (!options.get()) return false;
  std::vector<std::wstring> values = OpenValues(options);
  const size_t before = values.size();
  // Drops each match, so a module listed twice goes in one call; the others keep their stored
  // text, switches included.
  std::erase_if(values, [&](const std::wstring& v) { return SameFile(sheet::PathFromOpenValue(v), path); });
  if (values.size() == before) return false;
  Key writable(HKEY_CURRENT_USER, OptionsKey(), true);
  // Rewritten without the gap, since start-up stops at the first missing OPENn.
  for (size_t n = 0; n < values.size(); ++n) writable.SetText(OpenValueName(n), values[n]);
  // Removing B from A, B, C leaves two values with before at 3: OPEN and OPEN1 now hold A and C,
  // and this loop deletes OPEN2.
  for (size_t n = values.size(); n < before; ++n) RegDeleteValueW(writable.get(), OpenValueName(n).c_str());
  return true;
}

namespace {

std::vector<std::wstring> OfficeAddInProgIds() {
  std::vector<std::wstring> ids;
  Key addins(HKEY_CURRENT_USER, kAddInKey, false);
  if (!addins.get()) return ids;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD size = 256;
    // The call overwrites size with the name's length, so it must be set to the full buffer again
    // for each key.
    if (RegEnumKeyExW(addins.get(), index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    ids.emplace_back(name, size);
  }
  return ids;
}

// Goes from the ProgID to its CLSID and on to the InprocServer32 key; a null name reads a key's
// default value. A missing key at either step gives no value, and the caller skips that add-in.
std::optional<std::wstring> ServerOfProgId(const std::wstring& progId) {
  Key prog(HKEY_CLASSES_ROOT, progId + L"\\CLSID", false);
  std::optional<std::wstring> clsid = prog.Text(nullptr);
  if (!clsid) return std::nullopt;
  Key server(HKEY_CLASSES_ROOT, L"CLSID\\" + *clsid + L"\\InprocServer32", false);
  return server.Text(nullptr);
}

}  // namespace

std::vector<std::wstring> OfficeAddInsServedBy(const std::wstring& path) {
  std::vector<std::wstring> served;
  for (const std::wstring& progId : OfficeAddInProgIds())
    if (const std::optional<std::wstring> server = ServerOfProgId(progId); server && SameFile(*server, path))
      served.push_back(progId);
  return served;
}

}  // namespace xlhost
