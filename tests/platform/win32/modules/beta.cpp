// Test module whose attach entry loads another module (alpha, from its own folder) and whose detach
// entry frees it: loading is re-entrant.
#include <string>

#include "recorder.h"

namespace {

HMODULE alpha = nullptr;

std::wstring OwnFolder(HINSTANCE self) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

BOOL BetaMain(HINSTANCE self, DWORD reason, LPVOID) {
  RecordModuleEvent("beta", reason);
  if (reason == DLL_PROCESS_ATTACH) {
    // Joined with a backslash, as the add-in does: the stand-in takes either separator.
    std::wstring folder = OwnFolder(self);
    folder.back() = L'\\';
    alpha = LoadLibraryW((folder + L"w32test_alpha.so").c_str());
    return alpha != nullptr;
  }
  if (reason == DLL_PROCESS_DETACH && alpha) FreeLibrary(alpha);
  return TRUE;
}

extern "C" int BetaHasAlpha() { return alpha != nullptr; }

const WIN32_EXPORT kExports[] = {{1, "BetaHasAlpha", WIN32_PROC(BetaHasAlpha)}};

}  // namespace

WIN32_DECLARE_MODULE_NO_RESOURCES(BetaMain, kExports)
