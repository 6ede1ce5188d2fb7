// The bodies of SolvSolve, SolvFinish and SolvFinishDialog: solving the active sheet's model by
// macro under the add-in's begin-of-solve check, then writing reports and keeping the solution,
// restoring the values from before the solve, or solving again with integer constraints relaxed.
#pragma once

#include <ole2.h>

#include <afx.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "macroapi/finish_hooks.h"

namespace Ambrel::Macro {

// UserFinish, ShowRef. VT_INT with the result code; VT_ERROR E_UNEXPECTED after a failure.
VARIANT RunSolvSolve(const VARIANT* arguments);
// KeepFinal, ReportArray, OutlineReports, ReportDesc (see the codes in solve_finish.cpp).
int32_t RunSolvFinish(const VARIANT* arguments);
int32_t RunSolvFinishDialog(const VARIANT* arguments);

// Solve action 0 under the begin-of-solve check, screen updating off and calculation manual (both
// put back); stores and returns the last result (the check's status when it set one).
int32_t SolveUnderBeginCheck();
// Why the last solve cannot give the report of `kind`, or none when it can: a report is offered when
// the engine's list for the last result holds its title, and the Feasibility report, which runs its
// own analysis, whenever the last solve found no feasible point.
std::optional<CString> ReportRefusal(ReportKind kind);
// The message that names requested reports the last solve does not offer.
CString ReportsNotOfferedText(const std::vector<CString>& names);

// A finish chosen in Solver Results that failed (reports not written): told in a message box owned
// by `owner` (none: the active window). The values have been kept or restored all the same.
void ShowFinishFailure(HWND owner);

// Writes solver_rlx on the active sheet at once.
void SetRelaxed(int32_t value);

}  // namespace Ambrel::Macro
