// Reading the model of the active sheet into the solve context: the variable area (numbering of
// the decision variables) and the constraint table (function rows with their bounds), and the
// queries the engine callbacks answer from them.
#pragma once

#include <cstdint>
#include <vector>

#include "solve/model_structures.h"

struct SolveContext;

// The variable blocks (solver_adj, solver_adj1, ...) as one element per sheet in order of first
// occurrence, each sheet's areas in block order: the order of the variable cells everywhere, from
// the saved original values to the engines' variable numbers.
std::vector<SheetAreas> MergeBlocksBySheet(const std::vector<XlValuePtr>& blocks);

// Variables for the scenario mode (0 blocks only; 1 with the scenario data; 2 with the
// per-scenario renumbering). Failure releases everything read.
bool ReadVariables(SolveContext& context, int32_t mode);
// The constraint table, dependence flags, row sizes and robust weights.
bool ReadFunctions(SolveContext& context, int32_t mode);
void FreeFunctions(SolveContext& context);
void FreeVariables(SolveContext& context);

int32_t GetVariableCount(const SolveContext& context);        // common + scenarios x per-scenario
int32_t GetCommonVariableCount(const SolveContext& context);
int32_t GetScenarioVariableCount(const SolveContext& context);
int32_t GetVariableCellCount(const SolveContext& context);
int32_t GetRowCount(const SolveContext& context);
bool HasObjectiveRow(const SolveContext& context);
bool HasObjective(const SolveContext& context);
bool IsMaximize(const SolveContext& context);

// typeConflict (optional) tells a binary or alldifferent contradiction apart from other failures.
bool GetVariableBounds(SolveContext& context, double* lower, double* upper, double defaultLower, double defaultUpper,
                       bool* typeConflict = nullptr);
bool GetConstraintBounds(SolveContext& context, double* lower, double* upper, double defaultLower,
                         double defaultUpper);
bool GetIntegerTypes(SolveContext& context, int32_t* types);
bool GetAllDifferentGroups(const SolveContext& context, int32_t* starts, int32_t* members);
bool GetCones(const SolveContext& context, int32_t* kinds, int32_t* starts, int32_t* members);

// Whether an entry makes rows: the common rows (perScenario false) or, in scenario mode 2, the rows
// repeated per scenario.
bool IsRowEntry(const ConstraintEntry& e, int32_t mode, bool perScenario);

// The variable number of a cell, or -1 when it is not a variable cell.
int32_t VariableOfCell(const SolveContext& context, IDSHEET sheet, int32_t row, int32_t column);
// The variable numbers of an area's cells, row by row, appended to `out`; false when one of them is
// not a variable cell.
bool AppendVariablesOfArea(const SolveContext& context, IDSHEET sheet, const XLREF12& area, std::vector<int32_t>& out);
// The values of an entry's right side for each of its left-side cells; false when it cannot be
// read as numbers (a cell of a range that holds no number is noted as the solve's cell fault).
bool RightSideValues(SolveContext& context, const ConstraintEntry& entry, double* out);
// The left side's cells as numbers (blank cells set to 0); false when one is not a number, which
// is noted as the solve's cell fault.
bool LeftSideValues(SolveContext& context, const ConstraintEntry& entry, double* out);
// Penalty-free and not per scenario: the table exists, the mode is 0 or 1 and no entry but the
// objective counts toward the objective row. The formula-structure callbacks require it.
bool IsPlainStructure(const SolveContext& context);

// The array formula that holds a cell: its range and the cell's position in it, row by row.
struct ArrayPosition {
  XLREF12 array{};
  int32_t position = 0;
};
// False when the cell holds no array formula; a position of -1 when it holds one whose range could
// not be found (the selection cannot reach a sheet that is not active).
bool GetArrayPosition(IDSHEET sheet, int32_t row, int32_t column, ArrayPosition& out);

// SELECT.SPECIAL of a reference (9 precedents, 10 dependents, 6 array range); null when it fails.
// Whether an objective or constraint cell (not a variable bound) holds TRUE or FALSE: a logical
// value is no number to optimise or bound, on either solve road (result 9); the first such cell is
// noted as the solve's cell fault.
bool AnyModelCellBoolean(SolveContext& context);

XlValuePtr SelectSpecial(const XLOPER12& reference, int32_t type, int32_t valueTypes = 1, int32_t levels = 2);
