// The cell of an interpreter error or diagnostic, and the cell range a value was read from.
#pragma once
#include <cstdint>

namespace interp {

struct CellRef {
  uint8_t book = 0;   // 0 is the active book
  uint8_t sheet = 0;  // from 1; 0 means unknown
  int32_t row = 0;    // from 1
  int16_t column = 0; // from 1

  bool IsComplete() const { return sheet != 0 && row > 0 && column > 0; }
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

// The bounds of a rectangular cell range. The per-cell mask of the model reader is not carried here.
struct CellRange {
  uint8_t book = 0;
  uint8_t sheet = 0;
  int32_t firstRow = 0;
  int16_t firstColumn = 0;
  int32_t lastRow = 0;
  int16_t lastColumn = 0;

  friend bool operator==(const CellRange&, const CellRange&) = default;
};

}  // namespace interp
