// Formula texts between the spreadsheet's English notation (what a cell's Formula and a name's
// RefersTo hold: "." decimals, "," between arguments and areas) and the user's notation (what the
// in-memory model and RefersToLocal hold), converted by the spreadsheet itself through a scratch
// hidden name of the sheet, which is deleted again.
#pragma once

#include <afx.h>

#include "hostbridge/excel_workbook.h"

namespace Ambrel::Macro {

// "=..." in the user's notation to the English notation; throws Excel::CComException when the
// spreadsheet cannot read it.
CString EnglishFormula(Excel::CExcelWorksheet& sheet, const CString& localFormula);
// "=..." in the English notation to the user's notation; throws when the spreadsheet cannot read it.
CString LocalFormula(Excel::CExcelWorksheet& sheet, const CString& englishFormula);

}  // namespace Ambrel::Macro
