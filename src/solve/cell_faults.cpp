// The cell faults of a solve (see cell_faults.h).
#include "solve/cell_faults.h"

#include <algorithm>
#include <iterator>

#include "solve/cell_transfer.h"
#include "solve/interpreter_error_record.h"
#include "solve/reference_geometry.h"
#include "solve/row_texts.h"
#include "solve/solve_context.h"

namespace {

constexpr int32_t kResultErrorValue = 9;  // an evaluation failed
constexpr int32_t kResultModelError = 13;  // the model, or a value it needs, could not be read

XlValuePtr OneCellReference(IDSHEET sheet, int32_t row, int32_t column) {
  const XLREF12 cell{row, row, column, column};
  return NewXlRef(sheet, std::span<const XLREF12>(&cell, 1));
}

// The first cell of the area that shows an error value, read in one xlCoerce, as a fault of code 40.
bool FirstErrorValueCell(IDSHEET sheet, const XLREF12& area, CellFault& found) {
  // The value is asked for as an array, so one call covers the whole area and the position of the
  // first error value in it is enough to find the cell. A reference or a call that fails answers
  // false, the same as an area without errors.
  XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&area, 1));
  XlValuePtr multi = NewXlInt(static_cast<int32_t>(xltypeMulti));
  ExcelAnswer value;
  if (!ref || !multi || !value(xlCoerce, ref.get(), multi.get())) return false;
  const int32_t at = XlFirstOfType(value.value(), xltypeErr);
  if (at < 0) return false;
  int32_t row = 0, column = 0;
  // The array runs row by row, so index 3 in an area two columns wide is the second row's second
  // cell.
  CellOfIndex(area, at, row, column);
  found = CellFault{sheet, row, column, kCellFaultErrorValue};
  return true;
}

// The fault code of a variable cell's value: 0 for a number or a blank.
int32_t VariableValueFault(IDSHEET sheet, int32_t row, int32_t column) {
  XlValuePtr ref = OneCellReference(sheet, row, column);
  ExcelAnswer value;
  // A cell that cannot be read answers 0 too, so a failed call is not reported as a fault of the
  // cell.
  if (!ref || !value(xlCoerce, ref.get())) return 0;
  switch (value.type()) {
    case xltypeStr: return kCellFaultVariableText;
    case xltypeErr: return kCellFaultVariableErrorValue;
    // A logical gets 32, the code NoteUnreadableCell gives a model cell that holds text or a
    // logical.
    case xltypeBool: return kCellFaultTypeMismatch;
    default: return 0;
  }
}

}  // namespace

void NoteUnreadableCell(SolveContext& context, IDSHEET sheet, std::span<const XLREF12> areas) {
  // Sheet 0 marks "nothing noted". The first fault of a solve is kept, so a later short read
  // cannot replace the cell that NameFaultCell will name.
  if (context.cellFault.sheet != 0) return;
  for (const XLREF12& area : areas)
    for (int32_t k = 0; k < AreaCells(area); ++k) {
      int32_t row = 0, column = 0;
      CellOfIndex(area, k, row, column);
      XlValuePtr ref = OneCellReference(sheet, row, column);
      ExcelAnswer value;
      // A cell whose coercion fails has no type to judge, so the search goes on to the next one.
      // If no cell qualifies, the context stays as it was.
      if (!ref || !value(xlCoerce, ref.get())) continue;
      const uint32_t type = value.type();
      // Blanks pass along with numbers, so an empty cell is not blamed for the short read.
      if (type == xltypeNum || type == xltypeNil || type == xltypeMissing) continue;
      context.cellFault = CellFault{sheet, row, column, type == xltypeErr ? kCellFaultErrorValue : kCellFaultTypeMismatch};
      return;
    }
}

bool FindVariableFault(const SolveContext& context, bool values, CellFault& found) {
  for (const SheetAreas& s : context.variables.sheets)
    for (const XLREF12& area : s.areas)
      for (int32_t k = 0; k < AreaCells(area); ++k) {
        int32_t row = 0, column = 0;
        CellOfIndex(area, k, row, column);
        // The formula test comes first and decides alone: a variable cell whose formula shows text
        // is reported with 35, not 101. Without `values` the cell's value is not read at all.
        int32_t error = HoldsFormula(s.sheet, row, column) ? kCellFaultVariableFormula : 0;
        if (error == 0 && values) error = VariableValueFault(s.sheet, row, column);
        if (error == 0) continue;
        // `found` is written just before answering true; after false it still holds what the
        // caller put there.
        found = CellFault{s.sheet, row, column, error};
        return true;
      }
  return false;
}

InterpreterErrorRecord* StoreErrorRecord(SolveContext& context, int32_t error, std::wstring_view cell) {
  // Slot 3 is also what NameFaultCell looks at, so once this record is written a later call there
  // leaves the result alone.
  auto* record = static_cast<InterpreterErrorRecord*>(
      WriteResultBuffer(context, 3, sizeof(InterpreterErrorRecord), ResultBufferKind::InterpreterError));
  if (!record) return nullptr;
  record->error = error;
  record->diagnostic = 0;
  const std::wstring_view text = cell.empty() ? std::wstring_view(L"X") : cell;
  // One element is held back for the terminator, so a text longer than the array is cut instead of
  // running into the next field.
  const size_t n = std::min(text.size(), std::size(record->cell) - 1);
  std::copy_n(text.data(), n, record->cell);
  record->cell[n] = L'\0';
  record->function[0] = L'\0';
  return record;
}

bool StoreCellFault(SolveContext& context, const CellFault& fault) {
  // When the cell's text cannot be built, the empty string passed on makes StoreErrorRecord write
  // "X", and the error code is still reported.
  const std::wstring text = CellText(fault.sheet, fault.row, fault.column, true).value_or(L"");
  return StoreErrorRecord(context, fault.error, text) != nullptr;
}

int32_t NameFaultCell(SolveContext& context, int32_t result) {
  if (result != kResultErrorValue && result != kResultModelError) return result;
  // A buffer 3 that is already filled holds an explanation of its own, which must not be
  // overwritten by the noted cell.
  if (context.cellFault.sheet == 0 || context.buffers[3]) return result;
  // The result becomes 12 only once the record exists, because that message is built from buffer
  // 3. With a noted fault, a 9 turns into 12 if the write works and stays 9 if it does not.
  return StoreCellFault(context, context.cellFault) ? kResultCellError : result;
}

int32_t RefuseErrorValueCells(SolveContext& context, int32_t result) {
  if (context.functionCallback) return result;
  CellFault found;
  // `found` is shared with the loop below: a hit fills it, and its sheet being other than 0 is the
  // sign that the loop stopped on an error value.
  auto shows = [&found](IDSHEET sheet, std::span<const XLREF12> areas) {
    for (const XLREF12& area : areas)
      if (FirstErrorValueCell(sheet, area, found)) return true;
    return false;
  };
  // The rows' order of evaluation: constraints, then the objective the table keeps last.
  for (const ConstraintEntry& e : context.functions.entries) {
    if (e.lhs && shows(e.sheet, std::span<const XLREF12>(&e.area, 1))) break;
    // A right side that is not a reference has no cell to name, so it is passed over.
    if (e.rhs && XlBaseType(*e.rhs) == xltypeRef && shows(e.rhs->val.mref.idSheet, XlAreas(*e.rhs))) break;
  }
  if (found.sheet == 0) return result;
  // Unlike NoteUnreadableCell, this replaces a fault noted earlier in the solve, since the error
  // is showing at the point just kept.
  context.cellFault = found;
  // If the record cannot be written the answer is 9, not the incoming `result`, so the run still
  // ends as a failure.
  return StoreCellFault(context, found) ? kResultCellError : kResultErrorValue;
}
