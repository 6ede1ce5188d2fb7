// The body of SolvSave: the active sheet's model written into worksheet cells, in the classic form
// (the spreadsheet's own functions and array constants, one cell per element, comments as cell
// comments) or the function form (the add-in's model functions carrying a model name).
#pragma once

#include <ole2.h>

#include <cstdint>

class CMainDlg;

namespace Ambrel::Macro {

// SaveArea, Format, ModelName. 0 written; 1 SaveArea omitted (nothing done); -1 any failure, with
// every cell the save had written put back as it was.
int32_t RunSolvSave(const VARIANT* arguments);

// The cells a save of `model` (the in-memory model of the active sheet) needs: 3 + blocks +
// constraints in the classic form; 2 + blocks + constraints + changed engine parameters + changed
// model parameters in the function form.
int32_t SavedModelCellCount(CMainDlg& model, bool functionForm);

}  // namespace Ambrel::Macro
