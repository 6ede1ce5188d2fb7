// The Structure report of a model check: the diagnosed model type against the assumed one, the
// counts of variables, functions and dependents, and for each function beyond the assumed type up
// to three pairs of a variable cell and the formula cell that made the dependence worse.
#pragma once

#include <afx.h>

#include <cstdint>

namespace Ambrel::Reports {

// Writes the report from the diagnosis of the last model check (result buffer 1); `withConvexity`
// adds each function's convexity. Failures are shown in a message box. False when no report was
// written.
bool WriteStructureReport(bool withConvexity, const CString& modelTypeText);

// The "Convexity" column's text of a function's class (its curvature sign class + 1): 0 "Unavail",
// 1 and 2 "Concave", 4 and 5 "Convex", 6 "Non-Convex", 7 "Unknown"; empty for a linear function
// (3) and any other class.
CString ConvexityText(int32_t code);

}  // namespace Ambrel::Reports
