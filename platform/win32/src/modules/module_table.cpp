// The module table: LoadLibrary on dlopen with reference counts, the attach/detach entry called
// once each, exports by name and ordinal, the host program's own module and the libraries the host
// offers by name. An HMODULE is an entry of this table, never the dynamic linker's pointer.
#include "modules/module_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "common/guard.h"
#include "common/handles.h"
#include "common/paths.h"
#include "modules/declarations.h"
#include "text/utf.h"
#include "win32/testing.h"

namespace win32::detail {
namespace {

struct Module {
  enum class Kind { Host, Named, Loaded };
  enum class State { Attaching, Live, Detaching };
  Kind kind = Kind::Loaded;
  State state = State::Live;
  uintptr_t handle = 0;
  std::wstring path;      // native; a named module's is its name in the host's folder
  std::wstring fileName;  // the last component, compared case-insensitively
  void* dl = nullptr;
  const void* linkMap = nullptr;
  const WIN32_MODULE_DESCRIPTOR* descriptor = nullptr;
  long refs = 0;
  bool pinned = false;
};

struct Table {
  // Recursive: an attach or detach entry may itself load and free modules.
  std::recursive_mutex mutex;
  HandleTable<Module> modules{HandleKind::Module};
  uintptr_t host = 0;
  std::string lastLoadError;
};

Table& T() {
  static Table table;
  return table;
}

HMODULE AsHandle(const Module& m) { return ToHandle<HMODULE>(m.handle); }

Module& Host() {
  Table& t = T();
  if (auto m = t.modules.Find(t.host)) return *m;
  auto m = std::make_shared<Module>();
  m->kind = Module::Kind::Host;
  m->path = ExecutablePath();
  m->fileName = std::wstring(FileNameOf(m->path));
  m->refs = 1;
  if (void* self = dlopen(nullptr, RTLD_LAZY)) {
    link_map* map = nullptr;
    if (dlinfo(self, RTLD_DI_LINKMAP, &map) == 0) m->linkMap = map;
    dlclose(self);
  }
  Module& ref = *m;
  t.host = t.modules.Add(std::move(m));
  ref.handle = t.host;
  return ref;
}

std::wstring HostFolder() { return ParentOf(Host().path); }

// The platform appends ".dll" to a file name without an extension; a trailing dot means "no extension".
std::wstring WithDefaultExtension(std::wstring_view fileName) {
  std::wstring name(fileName);
  if (!name.empty() && name.back() == L'.') {
    name.pop_back();
    return name;
  }
  if (name.find(L'.') == std::wstring::npos) name += L".dll";
  return name;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names on the platform's file systems ignore case: an exact match first, then the folder's entries.
std::optional<std::wstring> FindFileNoCase(const std::wstring& folder, const std::wstring& name) {
  std::wstring exact = JoinPath(folder, name);
  if (IsRegularFile(WideToUtf8(exact))) return exact;
  std::string dirPath = WideToUtf8(folder.empty() ? L"." : folder);
  DIR* dir = opendir(dirPath.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::wstring> found;
  while (dirent* entry = readdir(dir)) {
    std::wstring entryName = Utf8ToWide(entry->d_name);
    if (EqualsNoCase(entryName, name) && IsRegularFile(WideToUtf8(JoinPath(folder, entryName)))) {
      found = JoinPath(folder, entryName);
      break;
    }
  }
  closedir(dir);
  return found;
}

// The file's path with every link and "." or ".." resolved (the path itself when it cannot be).
// The kernel names the opened file in three system calls where realpath reads the link of every
// folder on the way; realpath remains where that name is not to be had.
std::wstring Canonical(const std::wstring& path) {
  const std::string native = WideToUtf8(path);
  char resolved[PATH_MAX];
  if (const int fd = open(native.c_str(), O_PATH | O_CLOEXEC); fd >= 0) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, resolved, sizeof resolved);
    close(fd);
    constexpr std::string_view kDeleted = " (deleted)";  // also what a file so named would give
    const std::string_view name(resolved, n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0 && static_cast<size_t>(n) < sizeof resolved && name.front() == '/' && !name.ends_with(kDeleted))
      return Utf8ToWide(name);
  }
  if (!realpath(native.c_str(), resolved)) return path;
  return Utf8ToWide(resolved);
}

std::shared_ptr<Module> FindBy(const auto& predicate) {
  for (const auto& [value, m] : T().modules.All())
    if (predicate(*m)) return m;
  return nullptr;
}

HMODULE AddRef(Module& m) {
  if (m.state == Module::State::Detaching) return Fail<HMODULE>(ERROR_DLL_INIT_FAILED, nullptr);
  ++m.refs;
  return AsHandle(m);
}

BOOL CallEntry(const Module& m, DWORD reason) {
  if (!m.descriptor || !m.descriptor->entry) return TRUE;
  try {
    return m.descriptor->entry(AsHandle(m), reason, nullptr);
  } catch (...) {
    return FALSE;  // an entry that throws has failed
  }
}

// Closes the object and forgets its declaration only if the dynamic linker really unmapped it
// (an object with unique symbols stays resident, and its static initialisers will not run again).
void CloseObject(void* dl, const std::wstring& path, const void* linkMap) {
  dlclose(dl);
  if (void* still = dlopen(WideToUtf8(path).c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(still);
    return;
  }
  ForgetDeclaration(linkMap);
}

HMODULE MapFile(const std::wstring& canonical) {
  Table& t = T();
  void* dl = dlopen(WideToUtf8(canonical).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* why = dlerror();
    t.lastLoadError = why ? why : "dlopen failed";
    return Fail<HMODULE>(ERROR_BAD_EXE_FORMAT, nullptr);
  }
  // The same object under another name (a link): one module.
  if (auto same = FindBy([&](const Module& m) { return m.kind == Module::Kind::Loaded && m.dl == dl; })) {
    dlclose(dl);
    return AddRef(*same);
  }
  link_map* map = nullptr;
  dlinfo(dl, RTLD_DI_LINKMAP, &map);
  auto m = std::make_shared<Module>();
  m->kind = Module::Kind::Loaded;
  m->state = Module::State::Attaching;
  m->path = canonical;
  m->fileName = std::wstring(FileNameOf(canonical));
  m->dl = dl;
  m->linkMap = map;
  m->descriptor = DeclaredDescriptor(map);
  m->refs = 1;
  Module& ref = *m;
  ref.handle = t.modules.Add(m);
  if (!CallEntry(ref, DLL_PROCESS_ATTACH)) {
    // As on the platform: a failed attach is followed by the detach call, then the unload.
    ref.state = Module::State::Detaching;
    CallEntry(ref, DLL_PROCESS_DETACH);
    t.modules.Remove(ref.handle);
    CloseObject(dl, canonical, map);
    return Fail<HMODULE>(ERROR_DLL_INIT_FAILED, nullptr);
  }
  ref.state = Module::State::Live;
  return AsHandle(ref);
}

HMODULE LoadPath(const std::wstring& path) {
  const auto loadedFrom = [](const std::wstring& file) {
    return FindBy([&](const Module& m) { return m.kind == Module::Kind::Loaded && m.path == file; });
  };
  // A module loaded from this very path is taken as it is: resolving the path reads the link of
  // every folder on the way, and an add-in is loaded again many times over.
  if (auto loaded = loadedFrom(path)) return AddRef(*loaded);
  std::wstring canonical = Canonical(path);
  if (auto loaded = loadedFrom(canonical)) return AddRef(*loaded);
  return MapFile(canonical);
}

HMODULE Load(std::wstring_view requested) {
  Table& t = T();
  if (requested.empty()) return Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
  std::wstring request = NativePathW(std::wstring(requested));
  std::wstring file = WithDefaultExtension(FileNameOf(request));
  if (file.empty() || file == L".dll") return Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);

  std::lock_guard lock(t.mutex);
  if (auto named = FindBy([&](const Module& m) { return m.kind == Module::Kind::Named && EqualsNoCase(m.fileName, file); }))
    return AddRef(*named);

  if (HasSeparator(request)) {
    if (auto found = FindFileNoCase(ParentOf(request), file)) return LoadPath(*found);
    return Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
  }
  // A bare name: a module of that name already loaded, then the host's folder, the working folder,
  // and last the dynamic linker's own search.
  if (auto loaded = FindBy([&](const Module& m) { return m.kind == Module::Kind::Loaded && EqualsNoCase(m.fileName, file); }))
    return AddRef(*loaded);
  for (const std::wstring& folder : {HostFolder(), std::wstring(L".")})
    if (auto found = FindFileNoCase(folder, file)) return LoadPath(*found);
  if (void* dl = dlopen(WideToUtf8(file).c_str(), RTLD_LAZY | RTLD_LOCAL)) {
    link_map* map = nullptr;
    std::wstring path;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = Utf8ToWide(map->l_name);
    HMODULE result = path.empty() ? Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr) : LoadPath(path);
    dlclose(dl);
    return result;
  }
  return Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
}

std::shared_ptr<Module> Resolve(HMODULE module) {
  if (!module) return T().modules.Find(Host().handle);
  return T().modules.Find(module);
}

// A module by name, as GetModuleHandle looks it up: a path matches a loaded file, a bare name matches
// the last component of any module (case-insensitively).
std::shared_ptr<Module> FindByName(std::wstring_view name) {
  std::wstring request = NativePathW(std::wstring(name));
  std::wstring file = WithDefaultExtension(FileNameOf(request));
  if (HasSeparator(request)) {
    std::wstring folder = ParentOf(request);
    std::optional<std::wstring> found = FindFileNoCase(folder, file);
    // The path a module was loaded from is already resolved: it is not read on disk again.
    const bool known = found && FindBy([&](const Module& m) { return m.kind == Module::Kind::Loaded && m.path == *found; });
    std::wstring canonical = !found ? JoinPath(folder, file) : known ? *found : Canonical(*found);
    return FindBy([&](const Module& m) {
      return m.state != Module::State::Detaching &&
             (EqualsNoCase(m.path, canonical) || (m.kind == Module::Kind::Named && EqualsNoCase(m.fileName, file)));
    });
  }
  return FindBy([&](const Module& m) { return m.state != Module::State::Detaching && EqualsNoCase(m.fileName, file); });
}

FARPROC FindExport(const Module& m, LPCSTR name) {
  const WIN32_MODULE_DESCRIPTOR* d = m.descriptor;
  if (IS_INTRESOURCE(name)) {
    auto ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (d && ordinal != 0)
      for (size_t i = 0; i < d->exportCount; ++i)
        if (d->exports[i].ordinal == ordinal && d->exports[i].address) return d->exports[i].address;
    return Fail<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
  }
  if (d)
    for (size_t i = 0; i < d->exportCount; ++i)
      if (d->exports[i].name && std::strcmp(d->exports[i].name, name) == 0 && d->exports[i].address)
        return d->exports[i].address;
  // The dynamic linker, but only for a symbol defined in this very object (dlsym on a handle
  // also searches the object's dependencies).
  if (m.kind == Module::Kind::Loaded && m.dl) {
    dlerror();
    void* symbol = dlsym(m.dl, name);
    if (symbol && LinkMapOf(symbol) == m.linkMap) return reinterpret_cast<FARPROC>(symbol);
  }
  return Fail<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
}

template <class C>
DWORD CopyPath(const std::basic_string<C>& path, C* buffer, DWORD size) {
  if (!buffer || size == 0) return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, 0);
  if (path.size() >= size) {
    // As on the platform: truncated, terminated, the buffer's size returned.
    std::copy_n(path.begin(), size - 1, buffer);
    buffer[size - 1] = 0;
    return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, size);
  }
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

HMODULE Unregister(std::wstring_view fileName) {
  Table& t = T();
  auto m = FindBy([&](const Module& x) { return x.kind == Module::Kind::Named && EqualsNoCase(x.fileName, fileName); });
  if (!m) return nullptr;
  m->state = Module::State::Detaching;
  CallEntry(*m, DLL_PROCESS_DETACH);
  t.modules.Remove(m->handle);
  return AsHandle(*m);
}

}  // namespace

bool ResolveModule(HMODULE module, ResolvedModule* out) {
  std::lock_guard lock(T().mutex);
  auto m = Resolve(module);
  if (!m) return Fail(ERROR_INVALID_HANDLE, false);
  *out = {AsHandle(*m), m->descriptor};
  return true;
}

bool IsLiveModule(HMODULE module) {
  std::lock_guard lock(T().mutex);
  return module && T().modules.Find(module) != nullptr;
}

}  // namespace win32::detail

using namespace win32::detail;
using win32::NativePathW;

WIN32_API HMODULE LoadLibraryW(LPCWSTR fileName) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    if (!fileName) return Fail<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
    return Load(fileName);
  });
}

WIN32_API HMODULE LoadLibraryA(LPCSTR fileName) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    if (!fileName) return Fail<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
    return Load(Utf8ToWide(fileName));
  });
}

WIN32_API BOOL FreeLibrary(HMODULE module) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    Table& t = T();
    std::lock_guard lock(t.mutex);
    auto m = t.modules.Find(module);
    if (!m || m->state == Module::State::Detaching) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    if (m->kind != Module::Kind::Loaded) {
      if (m->refs > 0) --m->refs;  // the host and its named libraries stay for the life of the program
      return TRUE;
    }
    if (--m->refs > 0 || m->pinned || m->state == Module::State::Attaching) {
      if (m->refs < 0) m->refs = 0;
      return TRUE;
    }
    m->state = Module::State::Detaching;
    CallEntry(*m, DLL_PROCESS_DETACH);
    t.modules.Remove(m->handle);
    CloseObject(m->dl, m->path, m->linkMap);
    return TRUE;
  });
}

WIN32_API FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  return Guarded<FARPROC>(nullptr, [&]() -> FARPROC {
    std::lock_guard lock(T().mutex);
    auto m = Resolve(module);
    if (!m) return Fail<FARPROC>(ERROR_INVALID_HANDLE, nullptr);
    if (!IS_INTRESOURCE(name) && name[0] == 0) return Fail<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
    return FindExport(*m, name);
  });
}

WIN32_API HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    std::lock_guard lock(T().mutex);
    if (!moduleName) return AsHandle(Host());
    auto m = FindByName(moduleName);
    return m ? AsHandle(*m) : Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
  });
}

WIN32_API HMODULE GetModuleHandleA(LPCSTR moduleName) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    if (!moduleName) return GetModuleHandleW(nullptr);
    return GetModuleHandleW(Utf8ToWide(moduleName).c_str());
  });
}

WIN32_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!module) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    *module = nullptr;
    constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if ((flags & ~kKnown) != 0 ||
        ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)))
      return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    Table& t = T();
    std::lock_guard lock(t.mutex);
    std::shared_ptr<Module> m;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
      const void* map = LinkMapOf(moduleName);
      Host();
      if (map) m = FindBy([&](const Module& x) { return x.linkMap == map && x.state != Module::State::Detaching; });
    } else {
      m = moduleName ? FindByName(moduleName) : t.modules.Find(Host().handle);
    }
    if (!m) return Fail<BOOL>(ERROR_MOD_NOT_FOUND, FALSE);
    if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) m->pinned = true;
    else if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) ++m->refs;
    *module = AsHandle(*m);
    return TRUE;
  });
}

WIN32_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::lock_guard lock(T().mutex);
    auto m = Resolve(module);
    if (!m) return Fail<DWORD>(ERROR_MOD_NOT_FOUND, 0);
    return CopyPath(m->path, fileName, size);
  });
}

WIN32_API DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::lock_guard lock(T().mutex);
    auto m = Resolve(module);
    if (!m) return Fail<DWORD>(ERROR_MOD_NOT_FOUND, 0);
    return CopyPath(WideToUtf8(m->path), fileName, size);
  });
}

WIN32_API BOOL DisableThreadLibraryCalls(HMODULE module) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // One thread: there are no thread notifications to turn off.
    return IsLiveModule(module) ? TRUE : Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  });
}

WIN32_API HMODULE Win32RegisterHostModule(const wchar_t* path, const WIN32_MODULE_DESCRIPTOR* descriptor) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    std::lock_guard lock(T().mutex);
    Module& host = Host();
    if (path && *path) {
      host.path = NativePathW(path);
      host.fileName = std::wstring(FileNameOf(host.path));
    }
    host.descriptor = descriptor;
    return AsHandle(host);
  });
}

WIN32_API HMODULE Win32RegisterNamedModule(const wchar_t* fileName, const WIN32_MODULE_DESCRIPTOR* descriptor) {
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    if (!fileName || !*fileName) return Fail<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
    Table& t = T();
    std::lock_guard lock(t.mutex);
    std::wstring name(FileNameOf(NativePathW(fileName)));
    if (name.empty()) return Fail<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
    Unregister(name);  // registering a name again replaces the library
    auto m = std::make_shared<Module>();
    m->kind = Module::Kind::Named;
    m->fileName = name;
    m->path = JoinPath(HostFolder(), name);
    m->descriptor = descriptor;
    Module& ref = *m;
    ref.handle = t.modules.Add(std::move(m));
    ref.state = Module::State::Attaching;
    if (!CallEntry(ref, DLL_PROCESS_ATTACH)) {
      ref.state = Module::State::Detaching;
      CallEntry(ref, DLL_PROCESS_DETACH);
      t.modules.Remove(ref.handle);
      return Fail<HMODULE>(ERROR_DLL_INIT_FAILED, nullptr);
    }
    ref.state = Module::State::Live;
    return AsHandle(ref);
  });
}

WIN32_API BOOL Win32UnregisterNamedModule(const wchar_t* fileName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!fileName) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard lock(T().mutex);
    return Unregister(FileNameOf(NativePathW(fileName))) ? TRUE : Fail<BOOL>(ERROR_MOD_NOT_FOUND, FALSE);
  });
}

namespace win32 {
std::string LastLoadError() {
  std::lock_guard lock(detail::T().mutex);
  return detail::T().lastLoadError;
}
}  // namespace win32
