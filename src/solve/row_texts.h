// Texts and positions of the problem's rows and cells for result records, model checks and names:
// reference texts through REFTEXT, definition texts of formula names, the text of a right-side
// element, the worksheet place of a function row, and the per-problem cache of sheet names.
#pragma once

#include <windows.h>

#include "xlcall.h"

#include <cstdint>
#include <optional>
#include <string>

#include "solve/model_structures.h"

struct SolveContext;

// REFTEXT of a reference, in A1 style when asked (else R1C1); nullopt when the call fails.
std::optional<std::wstring> ReferenceText(const XLOPER12& reference, bool a1);
std::optional<std::wstring> CellText(IDSHEET sheet, int32_t row, int32_t column, bool a1);
std::optional<std::wstring> ActiveCellText(int32_t row, int32_t column, bool a1);

// A text beginning with "=" loses it; otherwise the text is taken as a name and its definition
// (international GET.NAME) is given without its "="; failing that, the text itself. nullopt for an
// empty result or a value that is not a text.
std::optional<std::wstring> DefinitionText(const XLOPER12& value);

// The text of element `element` of a right side: a number as the spreadsheet writes it, a formula
// name's key as its definition, a reference as "R<row>C<column>" of that element's cell (1-based;
// a one-cell right side serves every element), led by its quoted sheet name ("'Data'!R1C1") when
// the cell lies on another sheet than `rowSheet`, the sheet of the row's left side. Empty when it
// cannot be told.
std::wstring RightSideText(const XLOPER12& rightSide, int32_t element, IDSHEET rowSheet);

// The worksheet place of function row `row` (the objective row included, as the objective cell
// with number 0 and kind 2); false past the rows.
struct RowInfo {
  uint16_t number = 0;
  int32_t kind = 0;
  IDSHEET sheet = 0;
  int32_t row = 0, column = 0;
  std::wstring text;  // the right side's text for this row
  const ConstraintEntry* entry = nullptr;  // the constraint of a constraint row, and its element
  int32_t element = 0;
};
bool GetRowInfo(SolveContext& context, int32_t row, RowInfo& out);

// "[Book]Sheet" of a sheet id through the context's cache (filled on first use of an id, emptied
// at problem set-up and end); empty when the sheet is gone.
std::wstring CachedSheetName(SolveContext& context, IDSHEET sheet);
void FreeSheetNameCache(SolveContext& context);
