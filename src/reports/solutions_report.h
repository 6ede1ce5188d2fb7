// The Solutions report: the values of the variable cells in several solutions side by side, one
// column per solution, in blocks of columns that repeat the cells' names. The solutions are the
// points stored during the last solve, or those of a table of texts an engine handed over.
#pragma once

#include <cstdint>

namespace Ambrel::Reports {

// Writes the report on a new sheet; `engineTable` takes the solutions from the engine's table in
// result buffer 2 instead of the solution store. False when no report was written (a failure or a
// stop by the user).
bool WriteSolutionsReport(bool outline, bool engineTable);

// Whether the last solve's engine handed over a table of texts (result buffer 2): the Solutions
// report is then written from it.
bool SolutionsFromEngineTable();

// Solutions per block of columns: eight, or fewer when there are fewer, grown until `solutions`
// blocks of `names` rows (each under a heading row, with an empty row between blocks) starting in
// row `firstRow` end before `rowLimit`. 0 without solutions.
int32_t SolutionsPerBlock(int32_t solutions, int32_t names, int32_t firstRow, int32_t rowLimit);

}  // namespace Ambrel::Reports
