// Reading the model's items and options from the active sheet's hidden names through the C API,
// by option code: no cache, every read asks the spreadsheet anew. Integer and double reads fall
// back to the caller's default; value reads answer null.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "solve/xl_value.h"

// "!prefix_suffix" with the instance number appended when it is not 0.
XlValuePtr BuildOptionKey(int32_t code, uint32_t instance);
// EVALUATE of the key: an owned copy of whatever Excel answers; null on failure or an error value.
XlValuePtr EvaluateOptionName(const XLOPER12& key);
// A right side: a reference, a constant number, or (for a formula) the key text itself, which is
// evaluated anew at every use. The definition is taken at its full length.
XlValuePtr ReadRhsName(const XLOPER12& key);
XlValuePtr ReadOptionValue(int32_t code, uint32_t instance);
// xlCoerce to `type` (an XLOPER12 type code); accepted only when the result has exactly that type.
XlValuePtr CoerceXlValue(const XLOPER12* value, uint32_t type);

int32_t GetOptionIntAt(int32_t code, uint32_t instance, int32_t defaultValue);
int32_t GetOptionInt(int32_t code, int32_t defaultValue);
double GetOptionDoubleAt(int32_t code, uint32_t instance, double defaultValue);
double GetOptionDouble(int32_t code, double defaultValue);
// An integer limit: the option read as a double and truncated toward zero (saturated to 32 bits).
int32_t GetOptionLimit(int32_t code, double defaultValue);

// DEFINE.NAME of a hidden sheet-level name "prefix_suffix<instance>" with the value.
bool DefineHiddenOption(int32_t code, uint32_t instance, const XLOPER12& value);

// EVALUATE of "!" followed by a narrow name (ordinals 32 and 33), coerced.
bool ReadNamedInt(const char* name, int32_t& out);
bool ReadNamedDouble(const char* name, double& out);

// The variable blocks: solver_adj, then solver_adj1, solver_adj2 ... until the first one not
// defined. False (and an empty list) when solver_adj is not a reference or a numbered block is not one;
// `failedBlock` then names the block (0 for solver_adj).
bool ReadVariableBlocks(std::vector<XlValuePtr>& blocks, uint32_t* failedBlock = nullptr);
