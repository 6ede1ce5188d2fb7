// Grid coordinates of the stand-in spreadsheet: cell positions and rectangular areas.
// Rows and columns are 0-based everywhere in the C++ API (row 0 is row "1", column 0 is "A").
#pragma once
#include <cstdint>

namespace sheet {

inline constexpr int32_t kMaxRows = 1048576;
inline constexpr int32_t kMaxCols = 16384;

struct CellPos {
  int32_t row = 0;
  int32_t col = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

// An inclusive rectangle; a single cell has row1 == row2 and col1 == col2.
struct Area {
  int32_t row1 = 0, col1 = 0, row2 = 0, col2 = 0;

  static Area Cell(int32_t row, int32_t col) { return {row, col, row, col}; }
  static Area Cell(CellPos p) { return {p.row, p.col, p.row, p.col}; }
  int32_t Rows() const { return row2 - row1 + 1; }
  int32_t Cols() const { return col2 - col1 + 1; }
  int64_t Count() const { return int64_t(Rows()) * Cols(); }
  bool IsCell() const { return row1 == row2 && col1 == col2; }
  bool Contains(int32_t r, int32_t c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
  bool Contains(const Area& o) const { return o.row1 >= row1 && o.row2 <= row2 && o.col1 >= col1 && o.col2 <= col2; }
  bool Valid() const {
    return row1 >= 0 && col1 >= 0 && row1 <= row2 && col1 <= col2 && row2 < kMaxRows && col2 < kMaxCols;
  }
  CellPos TopLeft() const { return {row1, col1}; }
  friend bool operator==(const Area&, const Area&) = default;
};

// The overlap of two areas; false when they do not overlap.
inline bool Intersect(const Area& a, const Area& b, Area& out) {
  out.row1 = a.row1 > b.row1 ? a.row1 : b.row1;
  out.col1 = a.col1 > b.col1 ? a.col1 : b.col1;
  out.row2 = a.row2 < b.row2 ? a.row2 : b.row2;
  out.col2 = a.col2 < b.col2 ? a.col2 : b.col2;
  return out.row1 <= out.row2 && out.col1 <= out.col2;
}

}  // namespace sheet
