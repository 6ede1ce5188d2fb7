// What the object model reads back from a solve's report record (result buffer 1): the per-element
// dual values, ranges and population statistics that the variable and function blocks show, and
// the irreducibly infeasible subset that an infeasibility run marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct ReportRecord;

namespace Ambrel::COMSDK {

// The report record of result buffer 1 when the buffer holds one of full size; else null.
const ReportRecord* CurrentReportRecord();

// One element's results. Duals and their ranges come from the engine's reduced costs and prices
// and from its ranging data; after a population engine's run the record holds population figures
// instead, which go to the statistics and leave the duals at 0.
struct ElementResults {
  double dual = 0, dualLower = 0, dualUpper = 0;
  double mean = 0, stdDev = 0, minimum = 0, maximum = 0;
};

// Variable `index` (the solve core's variable index) and constraint row `row`; zeros for a missing
// record, a missing array or an index beyond what the engine reported.
ElementResults VariableResults(const ReportRecord* record, bool population, int32_t index);
ElementResults RowResults(const ReportRecord* record, bool population, int32_t row);

// IIS_Status values.
inline constexpr int32_t kIisLowerBound = 0, kIisFixed = 1, kIisUpperBound = 2;

// The infeasible subset of an infeasibility run: each bound item's variable with the sides of its
// bounds that are finite, each marked row with the side that binds it.
struct InfeasibleSubset {
  std::vector<int32_t> boundIndices, boundStatus, constraintIndices, constraintStatus;
};
// Nothing when the record or the arrays it needs are missing.
std::optional<InfeasibleSubset> ReadInfeasibleSubset(const ReportRecord* record);

}  // namespace Ambrel::COMSDK
