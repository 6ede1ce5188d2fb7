// Results derived from the final tableau and handed to the host: reduced costs, dual values,
// cost and right-hand-side ranging, variable limits; and the status report after other ends.
#pragma once

#include "engines/simplex/simplex_record.h"

namespace simplex {

void SimplexReducedCosts(SimplexEngine& e, double* out);  // one per variable, 0-based, model units
void SimplexDualValues(SimplexEngine& e, double* out);    // one per model row, 0-based, model units
void SimplexSensitivityReport(SimplexEngine& e);
void SimplexStatusReport(SimplexEngine& e, int status);

// Converts the records to model units and calls the report hand-over; `second` may be null.
void SimplexReportToHost(SimplexEngine& e, int code1, int code2, EngineReportRecord* first,
                         EngineRangingRecord* second, bool valuesAreFlags);

}  // namespace simplex
