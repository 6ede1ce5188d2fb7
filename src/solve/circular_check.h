// Whether a model's objective or constraint cells depend on a circular chain of cells: unless the
// spreadsheet iterates such chains, a cell of one keeps a stale value whatever the trial point, so
// a model built on it cannot be solved, and the spreadsheet's own circular-reference warning would
// have stopped the user before solving. Both solve roads read the model through this check, so both
// refuse the same models.
#pragma once

#include <span>

#include "solve/model_structures.h"

struct CircularCell {
  IDSHEET sheet = 0;
  int32_t row = 0;     // 0-based
  int32_t column = 0;  // 0-based
};

// True, with the first cell (by sheet, row, column) of a chain, when a cell of the entries' left
// sides or one of their precedents on the same sheet is among its own precedents.
bool FindCircularCell(std::span<const ConstraintEntry* const> entries, CircularCell& found);

// Whether the spreadsheet computes circular chains by iteration (its iterative-calculation
// setting); false when the setting cannot be read.
bool CircularChainsIterate();
