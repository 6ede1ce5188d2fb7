// Functions that add-ins register with xlfRegister, as the XLL loader and CALL share them.
#pragma once

#include "capi/host_state.h"

namespace sheet::capi::host {

// Removes one registration: its worksheet function leaves the registry and its module reference
// is released.
void RemoveRegistration(HostState& state, std::size_t index);
// Removes every registration bound to a module; returns how many.
std::size_t RemoveRegistrationsOf(HostState& state, HMODULE module);

// A module that CALL loaded: kept loaded, as the spreadsheet keeps it, until the C API is
// withdrawn. Null when it cannot be loaded.
HMODULE CallModule(HostState& state, const std::wstring& path);
void ReleaseCallModules(HostState& state);

}  // namespace sheet::capi::host
