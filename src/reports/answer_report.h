// The Answer report: result message, engine and statistics, the target cell, every variable cell
// before and after the solve, and every constraint with its value, formula, status and slack.
#pragma once

namespace Ambrel::Reports {

// Writes the report of the last solve on a new sheet; failures are shown in a message box. False
// when no report was written (no report data, a failure, or a stop by the user).
bool WriteAnswerReport(bool outline);

}  // namespace Ambrel::Reports
