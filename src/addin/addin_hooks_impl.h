// The add-in's implementation of the host bridge's hooks, and RunInExcel: Solve with an action
// run inside the spreadsheet's macro context through a CALL of the module's own export.
#pragma once

namespace Ambrel {
// Throws Excel::CComException when the spreadsheet cannot evaluate the CALL.
int RunSolveInExcel(int action);
// Installs the hooks (at attach) and removes them (at detach).
void InstallAddinHooks();
void RemoveAddinHooks();
}  // namespace Ambrel
