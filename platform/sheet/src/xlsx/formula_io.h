// Formula text between the file's form and the engine's: the "_xlfn." prefixes of newer
// functions, shared formulas moved to the cells that share them, and the marker that keeps a
// formula the engine cannot read.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "sheet/grid.h"

namespace sheet::xlsx {

// The prefix a function name (upper case, English) carries in files: "", "_xlfn." or "_xlfn._xlws.".
std::wstring_view FilePrefixOf(std::wstring_view upperName);

// A file formula (without "=") in the engine's form: prefixes removed. nullopt when the text
// cannot be read as formula tokens.
std::optional<std::wstring> FormulaFromFile(std::wstring_view text);
// An engine formula (without "=") in the file's form: prefixes added.
std::wstring FormulaToFile(std::wstring_view text);

// The formula of a shared-formula group, written for its anchor cell, as it reads in `to`.
std::optional<std::wstring> MoveFormula(std::wstring_view text, CellPos from, CellPos to);

}  // namespace sheet::xlsx
