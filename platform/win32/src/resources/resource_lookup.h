// Finding a resource in a module's table, shared by resources, bitmaps and cursors.
#pragma once

#include "win32/module.h"

namespace win32::detail {

// Integer ids and "#123" are the same name; strings compare case-insensitively.
bool SameResourceName(LPCWSTR a, LPCWSTR b);
// The resource `found` (a packed one given as the entry it stands for); on failure false with
// ERROR_RESOURCE_DATA_NOT_FOUND / _TYPE_NOT_FOUND / _NAME_NOT_FOUND or ERROR_INVALID_HANDLE set.
bool FindModuleResource(HMODULE module, LPCWSTR name, LPCWSTR type, HMODULE* owner, WIN32_RESOURCE* found);

}  // namespace win32::detail
