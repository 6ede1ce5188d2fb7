// The import of a model kept in What's Best conventions: the objective is the workbook name WBMin
// (or WBMax), each constraint a cell whose formula calls WB(lhs, relation, rhs), and the decision
// variables are the cells of the cell style "Adjustable". The Load Model dialog offers it; the object
// model's problem loader runs it for its What's Best file format.
#pragma once

#include <afx.h>

#include <functional>

#include "hostbridge/excel_application.h"

namespace Ambrel::Macro {

// True when the active workbook holds a What's Best model and the active sheet no model of its own
// (no solver_adj). Spreadsheet failures of the worksheet search reach the caller.
bool IsWhatsBestModel();

// Converts the active workbook's What's Best model into the active sheet's hidden model names.
// 0 on success; 1 when the model cannot be imported (a relation other than "<=", "=", ">=", a
// left-hand side whose value is an error, a spreadsheet failure): then the names and cells are as
// they were, and with `showMessage` a message box says so.
int ImportWhatsBestModel(bool showMessage);

// Whether the spreadsheet resolves the text as a reference (A1 or R1C1 style).
bool IsRangeReference(const CString& text);
// Whether the text, evaluated by the spreadsheet, shows a different text (a calculation rather than
// a constant). An error value throws Excel::CComException.
bool IsCalculatedText(const CString& text);

// The spreadsheet's search for `what` in any part of the cells of `sheet`, from the cell after the
// first one, calling `visit` once for each cell found (the search wraps around to where it began).
void ForEachFoundCell(Excel::CExcelWorksheet& sheet, const wchar_t* what, LONG lookIn,
                      const std::function<void(Excel::CExcelRange&)>& visit);

}  // namespace Ambrel::Macro
