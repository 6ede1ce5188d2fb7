// The cell a failed solve is about, named in its message the way the interpreter names the cells of
// its errors (result 12, "%s at cell %s." from result buffer 3), so that both evaluation roads tell
// the user the same thing: a model cell whose value is no number (text, a logical or an error value),
// a variable cell that holds a formula, text or an error value, and an objective or constraint cell
// that shows an error value at the point a run kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "solve/model_structures.h"

struct InterpreterErrorRecord;
struct SolveContext;

// The interpreter's error codes whose texts the messages show.
// "Type mismatch": text or a logical where a number is needed, which both evaluation roads refuse
// alike (the interpreter's code for a model cell's value, not its own type fault 19).
inline constexpr int32_t kCellFaultTypeMismatch = 32;
inline constexpr int32_t kCellFaultVariableFormula = 35; // "Decision variable with formula"
inline constexpr int32_t kCellFaultErrorValue = 40;      // "Excel error value returned"
// The solve's own codes, past the interpreter's: what a variable cell holds in place of a number.
inline constexpr int32_t kCellFaultVariableText = 101;        // "Decision variable with text"
inline constexpr int32_t kCellFaultVariableErrorValue = 102;  // "Decision variable with error value"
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

// The first variable cell that holds a formula (code 35) or, with `values`, a value that is no
// number: text (101), an error value (102) or a logical (19). A blank cell is 0 and no fault; a
// number stored as text is text, as the sheet's own functions take it. False when none is found.
bool FindVariableFault(const SolveContext& context, bool values, CellFault& found);

// Writes result buffer 3 for the result message: the error code and the cell's text ("X" when it
// is empty), no diagnostic and no function. Null when the buffer could not be written.
InterpreterErrorRecord* StoreErrorRecord(SolveContext& context, int32_t error, std::wstring_view cell);

// Writes the fault into result buffer 3 for the result message; false when it could not.
bool StoreCellFault(SolveContext& context, const CellFault& fault);

// A run that ended on a failed evaluation or read (result 9 or 13) while a cell fault was noted
// ended because of that cell: it is stored for the message and the result becomes 12. Results the
// interpreter already explained (buffer 3 written) and every other result come back unchanged.
int32_t NameFaultCell(SolveContext& context, int32_t result);

// After a run's kept point was written to the cells: the first cell of a constraint's left side, of
// a right side's reference or of the objective (in the order the rows are evaluated) that the
// sheet shows as an error value ends the run with 12 naming it ("Excel error value returned at
// cell ..."), whatever road computed the point; `result` comes back when there is none. A program's
// own evaluator answers for its functions itself: its runs come back unchanged.
int32_t RefuseErrorValueCells(SolveContext& context, int32_t result);
