// The module table as other parts of the stand-in see it: resolving an HMODULE (null: the host
// program) to its descriptor, for resources and message texts.
#pragma once

#include "win32/module.h"

namespace win32::detail {

struct ResolvedModule {
  HMODULE handle;
  const WIN32_MODULE_DESCRIPTOR* descriptor;  // null when the module declared nothing
};

// False (last error ERROR_INVALID_HANDLE) when `module` is not a live module.
bool ResolveModule(HMODULE module, ResolvedModule* out);
bool IsLiveModule(HMODULE module);

}  // namespace win32::detail
