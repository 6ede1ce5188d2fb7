// Moving numbers between worksheet cells and the solve context's arrays through the C API, and
// the spreadsheet state a solve touches: calculation mode, recalculation (after the sibling
// notice), screen updating and the selection.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "solve/model_structures.h"

struct SolveContext;

// All cells of the areas into `out` row by row, area by area; stops at the first cell that is not
// a number. Answers the number read.
int32_t ReadAreaValues(IDSHEET sheet, std::span<const XLREF12> areas, double* out);
// As ReadAreaValues; when short, blank cells are set to 0 and the cells are read again.
int32_t ReadValuesWithBlanks(IDSHEET sheet, std::span<const XLREF12> areas, double* out);
// One xlSet per area; answers the number of cells written (stops at the first failed area).
int32_t WriteAreaValues(IDSHEET sheet, std::span<const XLREF12> areas, const double* values);
// ISBLANK per cell, then 0 into each blank one; answers the cells examined.
int32_t ZeroBlankCells(IDSHEET sheet, std::span<const XLREF12> areas);
// Each cell coerced to a number (0 when it does not convert) and written back; answers the cells
// written. Cells holding a formula keep it.
int32_t MakeCellsNumeric(IDSHEET sheet, std::span<const XLREF12> areas);
bool SetOneCell(IDSHEET sheet, int32_t row, int32_t column, double value);
// Whether the cell holds a formula (GET.FORMULA gives a text led by "="); false when it cannot be read.
bool HoldsFormula(IDSHEET sheet, int32_t row, int32_t column);

// Calculation mode: 1 automatic, 2 automatic except tables, 3 manual; 0 when it cannot be read.
int32_t GetCalculationMode();
bool SetCalculationMode(int32_t mode);  // any value but 1 to 3 sets 1
void SaveAndSetManual(SolveContext& context);
void RestoreCalculation(SolveContext& context);
// The sibling's notice of the variable cells (when a sibling holds a window), then CALCULATE.NOW.
bool Recalculate(SolveContext& context);
// The same for cells outside the problem's variable area (a restore after the problem ended).
bool RecalculateAfterWriting(SolveContext& context, const std::vector<SheetAreas>& changed);

// GET.WORKSPACE(40) and ECHO: sets screen updating, answers the old state.
bool SetScreenUpdating(bool on, bool& previous);
XlValuePtr GetSelection();
bool SelectReference(const XLOPER12& reference);
IDSHEET ActiveSheetId();
// "[Book]Sheet" of a sheet id (xlSheetNm); empty when the sheet is gone.
std::wstring SheetNameOf(IDSHEET sheet);
// The parts of "[Book]Sheet": the book's name without its brackets, and the sheet's name. A text
// without a "]" is all sheet. A book's name may hold brackets, a sheet's never: the book ends at
// the last "]".
struct BookSheet {
  std::wstring book, sheet;
};
BookSheet SplitBookSheet(std::wstring_view text);

// The variable cells' original values (problem set-up), their restore (Solve action 2) and discard.
bool SaveOriginalValues(SolveContext& context);
int32_t RestoreOriginalValues(SolveContext& context);
void DiscardOriginalValues(SolveContext& context);
