// Finding the add-in's own module by an address inside it.
#include "hostbridge/addin_module.h"

#include <algorithm>

namespace Ambrel {
namespace {
HMODULE g_override = nullptr;
// Its address lies in whichever module this code is linked into, which is all the lookup below
// needs.
void Anchor() {}
}  // namespace

HMODULE GetAddinModule() {
  if (g_override) return g_override;
  HMODULE module = nullptr;
  // The reference count is left unchanged, so callers must not free the handle.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&Anchor)), &module);
  return module;
}

void SetAddinModule(HMODULE module) { g_override = module; }

CString GetAddinModulePath() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(GetAddinModule(), path, MAX_PATH);
  return CString(path, static_cast<int>(n < MAX_PATH ? n : MAX_PATH));
}

}  // namespace Ambrel

CString GetAddinDirectory() {
  CString path = Ambrel::GetAddinModulePath();
  // For C:\Add\x.xll the last separator is at index 6, giving C:\Add.
  const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
  return slash >= 0 ? path.Left(slash) : CString();
}

CString LoadAddinString(UINT id) {
  const wchar_t* text = nullptr;
  // With size 0, LoadStringW points text at the read-only resource, which need not be
  // null-terminated, so n gives the length.
  const int n = LoadStringW(Ambrel::GetAddinModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return CString();
  return CString(text, n);
}
