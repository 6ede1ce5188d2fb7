// Evaluation through the spreadsheet: a trial point written into the variable cells, the workbook
// recalculated, the function rows read back from the constraint and objective cells, with the
// objective row composed from the objective, the penalty constraints and the scenarios.
#pragma once

#include <cstdint>

struct SolveContext;

// Writes the point into the variable cells: after a write of this run's, only the cells whose value
// changes (a written cell marks every formula that depends on it for recalculation, and most
// evaluations move few variables: a line search's corrections, a node's fixed integers).
bool WriteVariables(SolveContext& context, const double* point);
// The variable cells may have been written by something else (a restore, the user in a pause, a
// new run): the next WriteVariables writes every cell.
void ForgetWrittenCells(SolveContext& context);
bool SetVariable(SolveContext& context, int32_t index, double value);
bool GetInitialValues(SolveContext& context, double* point);
bool EvaluateRows(SolveContext& context, double* values);
int32_t EvaluateAt(SolveContext& context, const double* point, double* values);
int32_t EvaluateAfterOne(SolveContext& context, double* values, int32_t i, double a);
int32_t EvaluateAfterTwo(SolveContext& context, double* values, int32_t i, double a, int32_t j, double b);
// The penalty of one violation (kind 1 <=, 2 =, 3 >=): |l - r| when broken, softened below 1e-6.
double PenaltyTerm(int32_t kind, double left, double right);
// xlAbort: true when the break key was pressed since the last poll (and clears it).
bool PollBreak();
