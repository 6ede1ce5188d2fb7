// The Population report: per variable cell and per constraint cell, the best value and the mean,
// standard deviation, maximum and minimum over the evolutionary engine's final population.
#pragma once

namespace Ambrel::Reports {

// Writes the report of the last solve on a new sheet; failures are shown in a message box. False
// when no report was written (no population statistics, a failure, or a stop by the user).
bool WritePopulationReport(bool outline);

}  // namespace Ambrel::Reports
