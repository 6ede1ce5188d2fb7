// The spreadsheet's registry entries that xlhost reads and writes: the list of XLLs opened at
// start-up (OPEN, OPEN1, ... under the version's Options key, read until the first gap) and the
// class a COM add-in's ProgID is served by.
#pragma once
#include <string>
#include <vector>

namespace xlhost {

// The paths listed for start-up, in order.
std::vector<std::wstring> StartupList();
// Whether a module is listed for start-up.
bool IsListedForStartup(const std::wstring& path);
// Lists a module for start-up (`/R "path"` in the first free OPENn); false when it is listed
// already. Throws HostError when the registry cannot be written.
bool ListForStartup(const std::wstring& path);
// Removes a module from the list and closes the gap; false when it was not listed.
bool UnlistFromStartup(const std::wstring& path);

// The ProgIDs under the Office add-in key whose class the module at `path` serves (in process).
std::vector<std::wstring> OfficeAddInsServedBy(const std::wstring& path);

// Two paths name the same file ("\" and "/" alike; relative to the current folder).
bool SameFile(const std::wstring& a, const std::wstring& b);

}  // namespace xlhost
