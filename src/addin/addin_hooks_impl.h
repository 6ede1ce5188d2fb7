// The add-in's implementation of the host bridge's hooks: the open main dialog, the engine list,
// the sibling product's notice and RunInExcel.
#pragma once

namespace Ambrel {
// Installs the hooks (at attach) and removes them (at detach).
void InstallAddinHooks();
void RemoveAddinHooks();
}  // namespace Ambrel
