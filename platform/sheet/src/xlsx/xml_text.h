// Text as the workbook file format stores it: UTF-8 in the XML, the "_xHHHH_" escapes for
// characters XML cannot carry, numbers in their shortest round-trip form, and "B12" cell names.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "sheet/grid.h"

namespace sheet::xlsx {

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// Shared and inline strings: "_x000D_" stands for a carriage return, "_x005F_" for an underscore
// that would otherwise start such an escape.
std::wstring DecodeEscapes(std::wstring_view text);
std::string EncodeStringText(std::wstring_view text);

// Numbers: the shortest text that reads back to the same double, "." decimal point.
std::string FormatDouble(double value);
// FormatDouble's text appended to `out` (the writer formats every number cell in place).
void AppendDouble(std::string& out, double value);
std::optional<double> ParseDouble(std::string_view text);
std::optional<long long> ParseInteger(std::string_view text);

// "B12" <-> {11, 1}; absolute markers are accepted on reading.
std::optional<CellPos> ParseCellName(std::string_view text);
std::optional<Area> ParseAreaName(std::string_view text);  // "A1" or "A1:C4"
std::string CellName(CellPos pos);
void AppendCellName(std::string& out, CellPos pos);
std::string AreaName(const Area& area);

}  // namespace sheet::xlsx
