// Questions asked of the active sheet's model in its hidden names without reading it whole: integer
// or conic constraints, the number of variable blocks, the engine, the constraint a cell heads;
// the check before every solve that a model is defined and its cones are disjoint; and small
// conversions the macro interface shares.
#pragma once

#include <afx.h>
#include <ole2.h>

#include <cstdint>
#include <vector>

#include "hostbridge/excel_workbook.h"

class CEngineInfo;
namespace Excel {
class CExcelApplication;
}

// Relation 4, 5 or 6 (integer, binary, alldifferent) among the active sheet's constraints.
bool HasIntegerConstraints();
// Relation 7 or 8 (cones).
bool HasConicConstraints();
// The variable-block names solver_adj, solver_adj1, ... up to the first gap.
int CountVariableNames(const Excel::CExcelWorksheet& worksheet);

// The engine number a model asks for: solver_eng when it is above 0 (0, negative or missing: the
// automatic choice, 2 when solver_lin is 1, else 1); a number above `engineCount` gives 1.
int ModelEngineNumber(const Excel::CDispatchDriver& names, int engineCount);
// The engine of the active sheet's model; the invalid-argument exception when the list is empty.
CEngineInfo* GetSelectedEngine();

// The 0-based position of the first constraint whose left-hand side is the cell's range and whose
// relation is `relation`; -1 when none or on any failure.
int FindConstraintForCell(Excel::CExcelApplication& application, Excel::CExcelWorksheet& worksheet,
                          const wchar_t* cell, int32_t relation);
// Whether the active sheet has a model to solve and its cone constraints share no cell. Sets the
// add-in's last result code (13; 22 for overlapping cones) and objective value. An objective that
// is an error value is named with its error in a box, and the model counts as defined.
bool CheckModelDefined();

// A stored array text such as ={1, 2.5, TRUE} as VT_R8 values (TRUE 1, FALSE 0, no number 0).
void ParseNumberList(const wchar_t* text, std::vector<VARIANT>& values);
const wchar_t* BoolToText(bool value);
CStringA WideToNarrow(const wchar_t* text);
// The index of the sheet named after the last "]" of [Book]Sheet, in the active workbook.
LONG GetWorksheetIndex(Excel::CExcelApplication& application, const wchar_t* sheet);

// String ids of the messages.
inline constexpr UINT kNoModelDefinedString = 1325;
inline constexpr UINT kOverlappingConesString = 1322;
inline constexpr UINT kErrorObjectiveString = 2306;
inline constexpr int32_t kResultNoModel = 13;
inline constexpr int32_t kResultOverlappingCones = 22;
