// The Limits report: for every variable cell of the last solution, how far that variable alone can
// move while the constraints hold and the other variables keep their values, found by solving the
// model twice per variable (minimising and maximising that one cell), with the target cell's value
// at each limit.
#pragma once

namespace Ambrel::Reports {

// Writes the report to a new sheet of the active workbook. The variable cells, the model's names and
// the solve context's buffers are as before when it returns. False when no report was written (no
// report data, stopped by the user, a failure shown in the error box).
bool WriteLimitsReport(bool outline);

}  // namespace Ambrel::Reports
