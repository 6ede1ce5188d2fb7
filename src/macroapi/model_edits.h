// The bodies of SolvAdd, SolvChange and SolvDelete, which edit the active sheet's model in its
// hidden names (one batch per call), and the searches they find entries by.
#pragma once

#include <ole2.h>

#include <cstdint>

#include "hostbridge/excel_application.h"

namespace Ambrel::Macro {

int32_t RunSolvAdd(const VARIANT* arguments);     // CellRef, Relation, FormulaText, Comment, Report
int32_t RunSolvChange(const VARIANT* arguments);  // the same five
int32_t RunSolvDelete(const VARIANT* arguments);  // CellRef, Relation, FormulaText

// The block whose solver_adj name covers exactly the cells of the address text; -1 when none.
int32_t FindVariableBlock(Excel::CExcelWorksheet& worksheet, Excel::CExcelApplication& application,
                          const wchar_t* address);
// The 0-based position of the first constraint on the cells of the address text with relation
// `relation` and, for relations 1 to 3, the right-hand side whose display text is `rightSide`; -1.
int32_t FindConstraintWithRhs(Excel::CExcelWorksheet& worksheet, Excel::CExcelApplication& application,
                              const wchar_t* address, int32_t relation, const wchar_t* rightSide);

}  // namespace Ambrel::Macro
