// Finding a resource in a module's table, shared by resources, bitmaps and cursors.
#pragma once

#include "win32/module.h"

namespace win32::detail {

// Integer ids and "#123" are the same name; strings compare case-insensitively.
bool SameResourceName(LPCWSTR a, LPCWSTR b);
// Sets ERROR_RESOURCE_DATA_NOT_FOUND / _TYPE_NOT_FOUND / _NAME_NOT_FOUND or ERROR_INVALID_HANDLE on failure.
const WIN32_RESOURCE* FindModuleResource(HMODULE module, LPCWSTR name, LPCWSTR type, HMODULE* owner);

}  // namespace win32::detail
