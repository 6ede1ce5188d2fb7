// Reference geometry: row-major cell walks and area tests used by the model reader and the
// evaluation road.
#include "solve/reference_geometry.h"

// Treats a reference as a list of rectangles whose first and last rows and columns both belong to
// them. Sizes build on each other from rows and columns up to whole lists, and an inverted
// rectangle counts as zero cells. The list tests compare corners or single cells and keep no
// state.
int32_t AreaRows(const XLREF12& a) { return a.rwLast >= a.rwFirst ? a.rwLast - a.rwFirst + 1 : 0; }
int32_t AreaColumns(const XLREF12& a) { return a.colLast >= a.colFirst ? a.colLast - a.colFirst + 1 : 0; }
int32_t AreaCells(const XLREF12& a) { return AreaRows(a) * AreaColumns(a); }

// A cell lying in two areas is counted twice.
int32_t CellCount(std::span<const XLREF12> areas) {
  int32_t n = 0;
  for (const XLREF12& a : areas) n += AreaCells(a);
  return n;
}

// Cells are numbered from 0 along each row: in an area three columns wide, k = 4 is the second
// row, second column. On false, row and column stay untouched.
bool CellOfIndex(const XLREF12& area, int32_t k, int32_t& row, int32_t& column) {
  const int32_t width = AreaColumns(area);
  if (k < 0 || width == 0 || k >= AreaCells(area)) return false;
  row = area.rwFirst + k / width;
  column = area.colFirst + k % width;
  return true;
}

bool IsOneCell(std::span<const XLREF12> areas) { return areas.size() == 1 && AreaCells(areas[0]) == 1; }

bool ContainsCell(std::span<const XLREF12> areas, int32_t row, int32_t column) {
  for (const XLREF12& a : areas)
    if (row >= a.rwFirst && row <= a.rwLast && column >= a.colFirst && column <= a.colLast) return true;
  return false;
}

bool HasArea(std::span<const XLREF12> areas, const XLREF12& area) {
  for (const XLREF12& a : areas)
    if (a.rwFirst == area.rwFirst && a.rwLast == area.rwLast && a.colFirst == area.colFirst &&
        a.colLast == area.colLast)
      return true;
  return false;
}

// Edges are inclusive, so sharing a single corner cell is an overlap.
bool AreasOverlap(const XLREF12& a, const XLREF12& b) {
  return a.rwFirst <= b.rwLast && b.rwFirst <= a.rwLast && a.colFirst <= b.colLast && b.colFirst <= a.colLast;
}

bool AnyOverlap(std::span<const XLREF12> a, std::span<const XLREF12> b) {
  for (const XLREF12& x : a)
    for (const XLREF12& y : b)
      if (AreasOverlap(x, y)) return true;
  return false;
}

bool ContainsAreas(std::span<const XLREF12> outer, std::span<const XLREF12> inner) {
  for (const XLREF12& a : inner) {
    // An identical area in the outer list spares the walk over its cells.
    if (HasArea(outer, a)) continue;
    // Going cell by cell lets several outer areas cover one inner area together, as A1:A2 and
    // A3:A4 cover A1:A4.
    for (int32_t r = a.rwFirst; r <= a.rwLast; ++r)
      for (int32_t c = a.colFirst; c <= a.colLast; ++c)
        if (!ContainsCell(outer, r, c)) return false;
  }
  return true;
}

// Order counts: the same areas listed differently are not the same.
bool SameAreas(std::span<const XLREF12> a, std::span<const XLREF12> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].rwFirst != b[i].rwFirst || a[i].rwLast != b[i].rwLast || a[i].colFirst != b[i].colFirst ||
        a[i].colLast != b[i].colLast)
      return false;
  return true;
}
