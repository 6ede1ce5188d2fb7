// Reads of one number from a hidden defined name, each call site with its own default; the
// constraint count; and the display-names option, which falls back to a workbook-level name.
#pragma once

#include "hostbridge/excel_workbook.h"

// The name's value as a number, or `defaultValue` when the name cannot be read (found = false).
// `owner` is any wrapper whose object answers Names (a worksheet for sheet-level names, a workbook).
// Numbers are read with the spreadsheet's decimal separator; a definition that is no number reads 0.
double GetNameNumber(const wchar_t* name, const Excel::CDispatchDriver& owner, double defaultValue,
                     bool* found = nullptr);
double GetNameNumberA(const char* name, const Excel::CDispatchDriver& owner, double defaultValue,
                      bool* found = nullptr);
// The decimal separator the spreadsheet shows numbers in RefersToLocal with: its International
// setting, which may differ from the user's locale; the locale only when the spreadsheet cannot say.
wchar_t NameDecimalSeparator();
// solver_num of the sheet as an integer (leading digits); 0 when it cannot be read.
int ReadConstraintCount(const Excel::CExcelWorksheet& worksheet);
// solver_dns: whether references are shown as defined names.
bool GetDnsOption(const Excel::CExcelWorksheet& worksheet);
