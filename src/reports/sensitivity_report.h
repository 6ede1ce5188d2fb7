// The Sensitivity report: the target cell, every variable cell with its final value and reduced
// cost (or reduced gradient), every constraint row with its value and shadow price (or Lagrange
// multiplier), and, when the engine handed over ranging data, the objective coefficients and right
// sides with the amounts by which each may rise and fall with the same basis.
#pragma once

namespace Ambrel::Reports {

// Writes the report of the last solve on a new sheet; failures are shown in a message box. False
// when no report was written (no report data, a failure, or a stop by the user).
bool WriteSensitivityReport(bool outline);

}  // namespace Ambrel::Reports
