// XLL loading: open (xlAutoAdd, xlAutoOpen), close (xlAutoRemove, xlAutoClose, then every
// function the module registered is removed) and the Add-In Manager's name of an add-in.
#include "sheet/xll.h"

#include <algorithm>

#include "capi/host_registration.h"
#include "capi/host_state.h"
#include "sheet/capi/convert.h"
#include "sheet/capi/dispatcher.h"
#include "sheet/capi/records.h"
#include "win32/api.h"
#include "win32/testing.h"
#include "xlcall.h"

namespace sheet {
namespace {

using AutoProc = int (*)();
using ManagerInfo12 = LPXLOPER12 (*)(LPXLOPER12);
using ManagerInfo4 = LPXLOPER (*)(LPXLOPER);

// Passes the address through a plain function pointer type before casting it to Proc. Nothing
// checks that the export really has that signature. A missing export gives null, which the callers
// test before they call.
template <class Proc>
Proc Export(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Runs one of the add-in's xlAuto entries as the spreadsheet does: in a macro context, with the
// add-in as the calling module. Returns false when the module lacks it.
bool RunAuto(const capi::host::OpenXll& xll, const char* name) {
  AutoProc proc = Export<AutoProc>(xll.module, name);
  if (proc == nullptr) return false;
  // Both scopes last until the function returns, so they cover the whole call. The entry's own
  // result is dropped: true means that it ran, not that it reported success.
  capi::MacroContextScope macro;
  capi::host::ModuleScope calling(xll.path, xll.module);
  proc();
  return true;
}

// Matches the path as written or, failing that, the loaded module, so another spelling of the same
// file finds the same entry. GetModuleHandleW adds no reference, so there is nothing to free here.
std::vector<capi::host::OpenXll>::iterator FindXll(capi::host::HostState& state, const std::wstring& path) {
  HMODULE module = GetModuleHandleW(path.c_str());
  return std::find_if(state.xlls.begin(), state.xlls.end(), [&](const capi::host::OpenXll& x) {
    return x.path == path || (module != nullptr && x.module == module);
  });
}

}  // namespace

bool LoadXll(Application& app, const std::wstring& path, std::wstring* error, bool addInManager) {
  auto fail = [&](std::wstring why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  try {
    capi::host::HostState& state = capi::host::StateOf(app);
    // Checked before LoadLibraryW, which would raise the reference count of a module already
    // loaded. One entry in the list thus stands for one load, matched by the single FreeLibrary in
    // UnloadXll.
    if (FindXll(state, path) != state.xlls.end()) return fail(L"the add-in is open already: " + path);
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
      const std::string why = win32::LastLoadError();
      return fail(L"cannot load the add-in " + path + (why.empty() ? L"" : L": " + std::wstring(why.begin(), why.end())));
    }
    // The module isn't in the list yet, so releasing the library is all there is to undo.
    if (GetProcAddress(module, "xlAutoOpen") == nullptr) {
      FreeLibrary(module);
      return fail(L"not an add-in of the C API (no xlAutoOpen): " + path);
    }
    // Listed before its entries run, so that a lookup made during xlAutoOpen already finds the
    // add-in.
    state.xlls.push_back({path, module});
    // A copy, not a reference: the add-in's code may cause the list to change, and a growing
    // vector would move its elements.
    const capi::host::OpenXll xll = state.xlls.back();
    if (addInManager) RunAuto(xll, "xlAutoAdd");
    RunAuto(xll, "xlAutoOpen");
    return true;
  } catch (const std::exception& e) {
    return fail(L"the add-in could not be opened: " + std::wstring(e.what(), e.what() + std::char_traits<char>::length(e.what())));
  }
}

bool UnloadXll(Application& app, const std::wstring& path, bool addInManager) {
  capi::host::HostState* state = capi::host::FindState(app);
  if (state == nullptr) return false;
  auto found = FindXll(*state, path);
  if (found == state->xlls.end()) return false;
  const capi::host::OpenXll xll = *found;
  try {
    if (addInManager) RunAuto(xll, "xlAutoRemove");
    RunAuto(xll, "xlAutoClose");
  } catch (...) {
    // Closing goes on: the functions and the module are released whatever the add-in did.
  }
  // Registrations go while the module is still loaded, since they refer to functions inside it;
  // FreeLibrary has to come last.
  capi::host::RemoveRegistrationsOf(*state, xll.module);
  // Searched again because the add-in's code ran since the first search and may have changed the
  // list, which would leave the old iterator invalid.
  found = FindXll(*state, path);
  if (found != state->xlls.end()) state->xlls.erase(found);
  FreeLibrary(xll.module);
  return true;
}

std::vector<std::wstring> LoadedXlls(const Application& app) {
  std::vector<std::wstring> paths;
  if (const capi::host::HostState* state = capi::host::FindState(app))
    for (const capi::host::OpenXll& x : state->xlls) paths.push_back(x.path);
  return paths;
}

// Asks an open add-in for its name, and gives nullopt when it isn't open, has no such entry or
// doesn't answer with a string. If the XLOPER12 entry exists its answer is final; the older entry
// isn't tried after it.
std::optional<std::wstring> XllDisplayName(Application& app, const std::wstring& path) {
  capi::host::HostState* state = capi::host::FindState(app);
  if (state == nullptr) return std::nullopt;
  auto found = FindXll(*state, path);
  if (found == state->xlls.end()) return std::nullopt;
  const capi::host::OpenXll xll = *found;
  capi::MacroContextScope macro;
  capi::host::ModuleScope calling(xll.path, xll.module);
  if (auto info12 = Export<ManagerInfo12>(xll.module, "xlAddInManagerInfo12")) {
    XLOPER12 request = capi::MakeNum(1);
    LPXLOPER12 answer = info12(&request);
    if (answer == nullptr || capi::BaseType(answer->xltype) != xltypeStr) return std::nullopt;
    // The text is copied out first, because xlAutoFree12 may release the memory it lies in. That
    // call is made only when the add-in set xlbitDLLFree on its answer.
    std::wstring name(capi::Text(*answer));
    if ((answer->xltype & xlbitDLLFree) != 0)
      if (auto release = Export<XLAUTOFREE12_PROC>(xll.module, "xlAutoFree12")) release(answer);
    return name;
  }
  if (auto info4 = Export<ManagerInfo4>(xll.module, "xlAddInManagerInfo")) {
    XLOPER request = capi::MakeNum4(1);
    LPXLOPER answer = info4(&request);
    if (answer == nullptr || capi::BaseType(answer->xltype) != xltypeStr) return std::nullopt;
    XLOPER12 wide{};
    const capi::ConvertCode code = capi::ConvertToXloper12(*answer, wide);
    capi::Record12 owned(wide);
    if ((answer->xltype & xlbitDLLFree) != 0)
      if (auto release = Export<XLAUTOFREE_PROC>(xll.module, "xlAutoFree")) release(answer);
    // Tested only after xlAutoFree, so the add-in gets its memory back even when the conversion
    // failed.
    if (code != capi::ConvertCode::ok) return std::nullopt;
    return std::wstring(capi::Text(owned.get()));
  }
  return std::nullopt;
}

}  // namespace sheet
