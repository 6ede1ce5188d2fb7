// The texts and lists around the result of the last solve, read from the solve context's result
// records: the message for the add-in's last result code, the interpreter's error text, the report
// titles the selected engine offers; and the opening of an engine's own macro workbook, which the
// engines that come with one need for their messages, reports and defaults.
#pragma once

#include <afx.h>

#include <cstdint>
#include <vector>

class CEngineInfo;

namespace Ambrel::Macro {

// The message for the add-in's last result code.
CString GetSolveResultMessage();
// The interpreter's first error with its cell; empty when none was recorded.
CString GetFormulaErrorMessage(bool withoutAdvice);
// The report titles the selected engine offers for `result` (the list emptied first).
void GetEngineReportNames(int32_t result, std::vector<CString>& names);

// Whether the engine comes with its own macro workbook rather than being built into the solve core.
bool HasOwnWorkbook(const CEngineInfo& engine);
// Opens the engine's macro workbook from the add-in's folder unless it is open already, and marks
// the entry open. Throws the spreadsheet's failure when it cannot be opened.
void EnsureEngineWorkbookOpen(CEngineInfo& engine);
// "<workbook>!<macro>" for Application.Run.
CString EngineMacro(const CEngineInfo& engine, const wchar_t* macro);

}  // namespace Ambrel::Macro
