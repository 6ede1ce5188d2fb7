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

}  // namespace

void NoteUnreadableCell(SolveContext& context, IDSHEET sheet, std::span<const XLREF12> areas) {
  if (context.cellFault.sheet != 0) return;
  for (const XLREF12& area : areas)
    for (int32_t k = 0; k < AreaCells(area); ++k) {
      int32_t row = 0, column = 0;
      CellOfIndex(area, k, row, column);
      XlValuePtr ref = OneCellReference(sheet, row, column);
      ExcelAnswer value;
      if (!ref || !value(xlCoerce, ref.get())) continue;
      const uint32_t type = value.type();
      if (type == xltypeNum || type == xltypeNil || type == xltypeMissing) continue;
      context.cellFault = CellFault{sheet, row, column, type == xltypeErr ? kCellFaultErrorValue : kCellFaultTypeMismatch};
      return;
    }
}

bool FindFormulaVariable(const SolveContext& context, CellFault& found) {
  for (const SheetAreas& s : context.variables.sheets)
    for (const XLREF12& area : s.areas)
      for (int32_t k = 0; k < AreaCells(area); ++k) {
        int32_t row = 0, column = 0;
        CellOfIndex(area, k, row, column);
        if (!HoldsFormula(s.sheet, row, column)) continue;
        found = CellFault{s.sheet, row, column, kCellFaultVariableFormula};
        return true;
      }
  return false;
}

InterpreterErrorRecord* StoreErrorRecord(SolveContext& context, int32_t error, std::wstring_view cell) {
  auto* record = static_cast<InterpreterErrorRecord*>(
      WriteResultBuffer(context, 3, sizeof(InterpreterErrorRecord), ResultBufferKind::InterpreterError));
  if (!record) return nullptr;
  record->error = error;
  record->diagnostic = 0;
  const std::wstring_view text = cell.empty() ? std::wstring_view(L"X") : cell;
  const size_t n = std::min(text.size(), std::size(record->cell) - 1);
  std::copy_n(text.data(), n, record->cell);
  record->cell[n] = L'\0';
  record->function[0] = L'\0';
  return record;
}

bool StoreCellFault(SolveContext& context, const CellFault& fault) {
  const std::wstring text = CellText(fault.sheet, fault.row, fault.column, true).value_or(L"");
  return StoreErrorRecord(context, fault.error, text) != nullptr;
}

int32_t NameFaultCell(SolveContext& context, int32_t result) {
  if (result != kResultErrorValue && result != kResultModelError) return result;
  if (context.cellFault.sheet == 0 || context.buffers[3]) return result;
  return StoreCellFault(context, context.cellFault) ? kResultCellError : result;
}
