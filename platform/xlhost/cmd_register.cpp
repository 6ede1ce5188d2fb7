// xlhost register PATH / unregister PATH: registers an add-in module as regsvr32 does (loads it
// and calls DllRegisterServer or DllUnregisterServer) and lists it for the spreadsheet's start-up
// under the OPEN values, or takes it off that list. A module without the registration entry is
// only listed when it is an XLL.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "host_error.h"
#include "startup_list.h"
#include "win32/testing.h"
#include "windows.h"

namespace xlhost {

namespace {

using RegistrationProc = HRESULT (*)();

// Holds the module for the registration call.
class LoadedModule {
 public:
  explicit LoadedModule(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {
    if (module_ == nullptr) {
      const std::string why = win32::LastLoadError();
      throw HostError("cannot load the module " + Narrow(path) + (why.empty() ? "" : ": " + why));
    }
  }
  ~LoadedModule() { FreeLibrary(module_); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  bool Exports(const char* name) const { return GetProcAddress(module_, name) != nullptr; }
  // Calls the entry when the module has it; false when it has not. Throws on a failing HRESULT.
  bool CallRegistration(const char* name, const std::wstring& path) const {
    FARPROC proc = GetProcAddress(module_, name);
    if (proc == nullptr) return false;
    const HRESULT hr = reinterpret_cast<RegistrationProc>(reinterpret_cast<void (*)()>(proc))();
    if (FAILED(hr)) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      throw HostError(std::string(name) + " of " + Narrow(path) + " failed (" + code + ")");
    }
    return true;
  }

 private:
  HMODULE module_;
};

}  // namespace

int RunRegister(Session&, std::span<const std::wstring> args) {
  const std::wstring path = AbsoluteModulePath(args[0]);
  // One change set under the registry's lock: concurrent registrations see each other's entries
  // (the start-up list they extend), and a killed one leaves the registry as it was.
  win32::RegistryChangeSet registration(true);
  // Read before the module's own registration runs: it may list itself for start-up.
  const bool listedBefore = IsListedForStartup(path);
  bool registered = false, isXll = false;
  {
    LoadedModule module(path);
    isXll = module.Exports("xlAutoOpen");
    registered = module.CallRegistration("DllRegisterServer", path);
  }
  if (!registered && !isXll)
    throw HostError(Narrow(path) + " has no DllRegisterServer entry and is not an add-in of the C API");
  ListForStartup(path);
  const char* done = registered ? (listedBefore ? "registered (listed for start-up already)" : "registered and listed for start-up")
                                : (listedBefore ? "listed for start-up already" : "listed for start-up");
  std::cout << done << ": " << Narrow(path) << '\n';
  return kExitOk;
}

int RunUnregister(Session&, std::span<const std::wstring> args) {
  const std::wstring path = AbsoluteModulePath(args[0]);
  win32::RegistryChangeSet registration(true);
  // Read before the module's own unregistration runs: it may take itself off the list.
  const bool listedBefore = IsListedForStartup(path);
  bool unregistered = false;
  std::error_code ec;
  // A module that is gone can still be taken off the start-up list.
  if (std::filesystem::exists(win32::NativePath(path), ec)) {
    LoadedModule module(path);
    unregistered = module.CallRegistration("DllUnregisterServer", path);
  }
  UnlistFromStartup(path);
  if (!unregistered && !listedBefore) throw HostError(Narrow(path) + " is neither registered nor listed for start-up");
  const char* done = unregistered ? (listedBefore ? "unregistered and taken off the start-up list"
                                               : "unregistered (it was not on the start-up list)")
                                  : "taken off the start-up list";
  std::cout << done << ": " << Narrow(path) << '\n';
  return kExitOk;
}

}  // namespace xlhost
