// The search and argument checks shared by the lookup functions. FindInVector searches one row or
// one column of a range with the worksheet match types; the checks answer a call before it
// searches (structure passes, errors, refused kinds). Only a search row or column that depends on
// decision variables makes a lookup a nonsmooth function of all its arguments.
#pragma once
#include <cstdint>

#include "interp/values/cell_ref.h"
#include "interp/values/typed_value.h"

namespace interp {

// Searches value in the first column (columnWise) or the first row of vector. matchType 0 exact;
// 1 the last element not above the value in ascending data; -1 the last element not below it in
// descending data. position is the 1-based match, 0 when none. Without approximateAlways an exact
// match ends the search (the first of equal elements); with it the approximate pass runs too (the
// last of equal elements). The approximate pass compares like with like: texts with texts, numbers
// with numbers, and answers the last element of the value's type before the first one beyond it.
void FindInVector(const TypedValue& value, const TypedValue& vector, bool columnWise, int32_t matchType,
                  int32_t& position, bool approximateAlways);

// A row or column number n >= 0 from a number, or from the cell of a one-row or one-column
// reference that lies in the calling cell's column or row (implicit intersection).
bool GetIndexNumber(const CellRef* caller, const TypedValue& argument, int32_t& n);

// Whether an argument is an error value, or a range argument holds one: the first (argument order,
// then row by row) is copied into the result slot.
bool FindFirstErrorArgument(int32_t count, const TypedValue* const* arguments, InterpreterContext* context);

// The checks of MATCH, VLOOKUP/HLOOKUP (columnSearch for VLOOKUP) and LOOKUP: true when the call
// is answered (a structure value, an error or #VALUE! in the result slot).
bool CheckMatchArguments(int32_t count, const TypedValue* const* arguments, InterpreterContext* context);
bool CheckTableLookupArguments(int32_t count, const TypedValue* const* arguments, bool columnSearch,
                               InterpreterContext* context);
bool CheckLookupArguments(int32_t count, const TypedValue* const* arguments, InterpreterContext* context);

}  // namespace interp
