// The Linearity report: whether the target cell, each variable cell and each constraint cell is
// linear in the variables, as the simplex engine's linearity test found.
#pragma once

#include <afx.h>

namespace Ambrel::Reports {

// Writes the report of the last solve on a new sheet; failures are shown in a message box. False
// when no report was written (no linearity codes, a failure, or a stop by the user).
bool WriteLinearityReport(bool outline);

// The text of a linearity code: -1 "???", 0 "Yes", 1 and 2 "No"; any other code, which no test
// gives, "???". `bold` tells whether the cell is shown in bold (every "No").
CString LinearityText(double code, bool* bold = nullptr);

}  // namespace Ambrel::Reports
