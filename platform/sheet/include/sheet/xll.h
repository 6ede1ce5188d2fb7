// Loading add-ins of the C API (XLLs) as the spreadsheet does: the module is loaded, its
// xlAutoOpen registers its functions through xlfRegister (they become worksheet functions of the
// application's registry, called by their type texts), and closing calls xlAutoClose and removes
// every function the module registered. xlAutoAdd and xlAutoRemove mark installing and removing
// the add-in through the Add-In Manager.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sheet {

class Application;

// Loads and opens an XLL. False with a reason in `error` when the module cannot be loaded, has no
// xlAutoOpen or is open already. `addInManager` also calls xlAutoAdd (the user ticked it).
bool LoadXll(Application& app, const std::wstring& path, std::wstring* error, bool addInManager = false);
// Closes an open XLL (xlAutoClose, then its functions are unregistered and the module released).
// `addInManager` calls xlAutoRemove first. False when it is not open.
bool UnloadXll(Application& app, const std::wstring& path, bool addInManager = false);
// The paths of the open XLLs, in the order they were opened.
std::vector<std::wstring> LoadedXlls(const Application& app);
// The add-in's name in the Add-In Manager (xlAddInManagerInfo12 or xlAddInManagerInfo with 1).
std::optional<std::wstring> XllDisplayName(Application& app, const std::wstring& path);

}  // namespace sheet
