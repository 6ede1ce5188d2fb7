// Solving from the Solver Parameters dialog: its Solve and Options commands, the Solver Results
// dialog shown by those solves and by the macro solve, the model's changing cells for Save
// Scenario, and the Show Trial Solution pause. The add-in installs them when it attaches.
#pragma once

#include <windows.h>

class CResults;

namespace Ambrel::Macro {

// Installs the Solve and Options commands, the Solver Results dialog of the macro solve and the
// Save Scenario cells; RemoveDialogSolve takes them away again.
void InstallDialogSolve();
void RemoveDialogSolve();

// Solver Results' OK and Cancel on the dialog road: OK finishes through SolvFinish with the chosen
// keep-final value, reports and outline flag (a failure told by ShowFinishFailure), Cancel gives
// the variable cells back their values from before the solve.
void SetDialogFinish(CResults& results, HWND owner);

}  // namespace Ambrel::Macro
