// Numbers typed by the user (read with the spreadsheet's decimal separator) and numbers as model
// formulas and recorded macros write them (with ".").
#pragma once

#include <afx.h>

#include <string>

// The whole trimmed text as one number in the spreadsheet's notation; false for an empty text or
// one that is no number (value then undefined).
bool ReadLocalNumber(const CString& text, double& value);
// "." decimal point, the shortest text that reads back.
std::wstring FormulaNumber(double value);
