// Cell values and VARIANTs: the conversions every member that reads or writes cells uses.
// Errors travel as VT_ERROR with the spreadsheet's codes (0x800A07D0 + error number, CVErr);
// several cells travel as a two-dimensional SAFEARRAY of VARIANT with lower bounds 1.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ole2.h"
#include "sheet/value.h"
#include "sheet/workbook.h"

namespace sheet::om {

inline constexpr SCODE kCVErrBase = static_cast<SCODE>(0x800A07D0u);

VARIANT ToVariant(const Value& value);
// A VARIANT as a cell value (arrays become array values); nullopt for objects and other types.
std::optional<Value> FromVariant(const VARIANT& v);
// The values of an area: a scalar for one cell, else a 1-based 2-D array.
VARIANT AreaToVariant(const Sheet& sheet, const Area& area);
// A 1-based 2-D array from a grid of texts (Formula of several cells).
VARIANT TextGridToVariant(int32_t rows, int32_t cols, const std::vector<std::wstring>& texts);
// A 1-based 1-D array of n elements, element i filled by item(i, v) (v starts empty; it is copied
// into the array and cleared after).
VARIANT VariantList(LONG n, const std::function<void(LONG, VARIANT&)>& item);

}  // namespace sheet::om
