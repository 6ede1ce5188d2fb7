// Whether a model's objective or constraint cells are caught in a circular reference: such a cell
// keeps a stale value whatever the trial point, so a model built on it cannot be solved, and the
// spreadsheet's own circular-reference warning would have stopped the user before solving.
#pragma once

#include "solve/model_structures.h"

// A cell of the entry's left side is among its own precedents (of all levels).
bool InCircularReference(const ConstraintEntry& entry);
