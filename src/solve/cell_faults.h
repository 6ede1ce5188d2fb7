// The cell a failed solve is about, named in its message the way the interpreter names the cells of
// its errors (result 12, "%s at cell %s." from result buffer 3), so that both evaluation roads tell
// the user the same thing: a model cell whose value is no number (text, a logical or an error value)
// and a variable cell that holds a formula.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "solve/model_structures.h"

struct InterpreterErrorRecord;
struct SolveContext;

// The interpreter's error codes whose texts the messages show.
inline constexpr int32_t kCellFaultTypeMismatch = 19;    // "Type mismatch": text or a logical
inline constexpr int32_t kCellFaultVariableFormula = 35; // "Decision variable with formula"
inline constexpr int32_t kCellFaultErrorValue = 40;      // "Excel error value returned"
// The result whose message is an error text with its cell.
inline constexpr int32_t kResultCellError = 12;

struct CellFault {
  IDSHEET sheet = 0;  // 0: no fault noted
  int32_t row = 0;
  int32_t column = 0;
  int32_t error = 0;
};

// After a read of the areas came up short: the first of their cells that holds no number becomes
// the context's cell fault, unless one was noted already in this solve.
void NoteUnreadableCell(SolveContext& context, IDSHEET sheet, std::span<const XLREF12> areas);

// The first variable cell that holds a formula, as a fault of code 35; false when none does.
bool FindFormulaVariable(const SolveContext& context, CellFault& found);

// Writes result buffer 3 for the result message: the error code and the cell's text ("X" when it
// is empty), no diagnostic and no function. Null when the buffer could not be written.
InterpreterErrorRecord* StoreErrorRecord(SolveContext& context, int32_t error, std::wstring_view cell);

// Writes the fault into result buffer 3 for the result message; false when it could not.
bool StoreCellFault(SolveContext& context, const CellFault& fault);

// A run that ended on a failed evaluation or read (result 9 or 13) while a cell fault was noted
// ended because of that cell: it is stored for the message and the result becomes 12. Results the
// interpreter already explained (buffer 3 written) and every other result come back unchanged.
int32_t NameFaultCell(SolveContext& context, int32_t result);
