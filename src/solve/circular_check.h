// Whether a model's objective or constraint cells are caught in a circular reference: such a cell
// keeps a stale value whatever the trial point, so a model built on it cannot be solved, and the
// spreadsheet's own circular-reference warning would have stopped the user before solving.
#pragma once

#include <span>

#include "solve/model_structures.h"

// A cell of one of the entries' left sides is among its own precedents (of all levels). The left
// sides of the entries of a sheet are asked about together first, so that few queries are made.
bool AnyInCircularReference(std::span<const ConstraintEntry* const> entries);
