// The --addin modules of xlhost and the SolveX hand-over (see addin_modules.h).
#include "addin_modules.h"

#include <filesystem>

#include "host_error.h"
#include "options.h"
#include "sheet/xll.h"
#include "startup_list.h"
#include "win32/testing.h"

namespace xlhost {

namespace {

// SolveX takes the Application's IDispatch and answers 0 (999 when it failed).
using SolveXProc = int32_t (*)(IDispatch*);

}  // namespace

std::wstring AbsoluteModulePath(const std::wstring& path) {
  std::error_code ec;
  std::filesystem::path native(win32::NativePath(path));
  std::filesystem::path absolute = std::filesystem::absolute(native, ec);
  return Widen((ec ? native : absolute.lexically_normal()).string());
}

AddInModules::~AddInModules() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) FreeLibrary(it->module);
}

void AddInModules::Load(const std::wstring& given) {
  const std::wstring path = AbsoluteModulePath(given);
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    const std::string why = win32::LastLoadError();
    throw HostError("cannot load the add-in " + Narrow(path) + (why.empty() ? "" : ": " + why));
  }
  if (GetProcAddress(module, "xlAutoOpen") != nullptr) {
    FreeLibrary(module);  // the C API side holds its own reference
    std::wstring error;
    if (!sheet::LoadXll(app_, path, &error)) {
      // Opened at start-up already (listed under OPEN): nothing more to do.
      for (const std::wstring& open : sheet::LoadedXlls(app_))
        if (SameFile(open, path)) return;
      throw HostError(Narrow(error));
    }
    return;
  }
  held_.push_back({path, module});
  if (GetProcAddress(module, "DllGetClassObject") == nullptr) return;  // a bare module for CALL
  // A COM add-in module: connect the Office add-ins it serves that start-up did not connect.
  for (const std::wstring& progId : OfficeAddInsServedBy(path)) {
    const HRESULT hr = model_.ConnectComAddIn(progId);
    if (FAILED(hr)) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      throw HostError("cannot connect the COM add-in " + Narrow(progId) + " of " + Narrow(path) + " (" + code + ")");
    }
  }
}

std::vector<std::wstring> AddInModules::Paths() const {
  std::vector<std::wstring> paths = sheet::LoadedXlls(app_);
  for (const Held& h : held_) paths.push_back(h.path);
  return paths;
}

FARPROC AddInModules::FindExport(const char* name, std::wstring* path) const {
  for (const std::wstring& p : Paths()) {
    HMODULE module = GetModuleHandleW(p.c_str());
    if (module == nullptr) continue;
    if (FARPROC proc = GetProcAddress(module, name)) {
      if (path) *path = p;
      return proc;
    }
  }
  return nullptr;
}

void AddInModules::HandOverApplication(IDispatch* application) const {
  for (const std::wstring& p : Paths()) {
    HMODULE module = GetModuleHandleW(p.c_str());
    FARPROC proc = module ? GetProcAddress(module, "SolveX") : nullptr;
    if (proc == nullptr) continue;
    auto solveX = reinterpret_cast<SolveXProc>(reinterpret_cast<void (*)()>(proc));
    if (solveX(application) != 0) throw HostError("the add-in " + Narrow(p) + " refused the Application (SolveX)");
  }
}

}  // namespace xlhost
