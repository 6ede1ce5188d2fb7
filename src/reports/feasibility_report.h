// The Feasibility report: the constraints, and optionally the variable bounds, that together make
// the model infeasible (the set the solve core's infeasibility filter keeps), each with its cell,
// caption, value, formula, status and slack.
#pragma once

#include <afx.h>

#include <cstdint>

namespace Ambrel::Reports {

// A listed row's relation text ("<=", "=", ">=", empty for other relations), its slack (0 when
// within the precision) and whether the value breaks its limit: "<=" and ">=" when the slack is
// negative, "=" when it is not 0 either way.
struct FeasibilityRowStatus {
  CString relation;
  double slack = 0;
  bool violated = false;
};
FeasibilityRowStatus AssessFeasibilityRow(int32_t relation, double value, double lower, double upper,
                                          double precision);
// Whether a bound row is listed: the filter left the variable a bound on that side (bound kinds:
// 0 none, 1 upper only, 2 both, 3 lower only); "=" and other relations when any bound is left.
bool FeasibilityBoundListed(int32_t relation, int32_t boundKind);

// withBounds: list variable bounds too (the filter examines them as well); runAnalysis: run the
// filter first (else the last solve's record is listed as it stands). The variable cells and the
// solve context's buffers are as before when it returns. False when no report was written.
bool WriteFeasibilityReport(bool outline, bool withBounds, bool runAnalysis);

}  // namespace Ambrel::Reports
