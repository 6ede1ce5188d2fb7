// A problem that grew after the interpreter built its model: the variables and rows its build added
// (the nonsmooth transformation's) follow the problem's own. The engines see the own variables,
// then the added ones; the own constraint rows, then the added rows, then the objective row. The
// sheet only ever sees the own variables: an added variable has no cell.
#pragma once

#include <cstdint>

struct SolveContext;

// The added counts; 0 unless an interpreter model is built (and never in a slack mode).
int32_t AddedVariableCount(const SolveContext& context);
int32_t AddedRowCount(const SolveContext& context);
bool ModelGrew(const SolveContext& context);

// Completes arrays whose own part is filled: the added variables' bounds behind the own ones, the
// added rows' bounds between the own constraint rows and the objective row (which moves to the end).
bool AppendAddedBounds(SolveContext& context, double* lower, double* upper, double* rowLower, double* rowUpper,
                       double minusInfinity, double plusInfinity);
bool AppendAddedTypes(SolveContext& context, int32_t* types);
bool AppendAddedInitialValues(SolveContext& context, double* x);
// The added variables of a non-zero integer type.
int32_t AddedIntegerCount(SolveContext& context);

// Evaluation through the cells of a grown problem: the own variables are written and the sheet
// recalculated; the own rows take the cells' values, the added rows the interpreter's. 1, or 0
// when either evaluation failed.
int32_t EvaluateGrownAt(SolveContext& context, const double* x, double* f);
