// Pure geometry of C API references (a sheet id and a list of 0-based areas): counts, the k-th
// cell, containment and overlap. No call into the spreadsheet.
#pragma once

#include <cstdint>
#include <span>

#include "xlcall.h"

int32_t AreaCells(const XLREF12& area);
int32_t AreaRows(const XLREF12& area);
int32_t AreaColumns(const XLREF12& area);
int32_t CellCount(std::span<const XLREF12> areas);
// Row and column of the k-th cell of one area, row by row; false beyond the cells.
bool CellOfIndex(const XLREF12& area, int32_t k, int32_t& row, int32_t& column);
bool IsOneCell(std::span<const XLREF12> areas);
bool ContainsCell(std::span<const XLREF12> areas, int32_t row, int32_t column);
bool HasArea(std::span<const XLREF12> areas, const XLREF12& area);
bool AreasOverlap(const XLREF12& a, const XLREF12& b);
bool AnyOverlap(std::span<const XLREF12> a, std::span<const XLREF12> b);
// Every cell of `inner` lies in `outer` (areas that match exactly count whole).
bool ContainsAreas(std::span<const XLREF12> outer, std::span<const XLREF12> inner);
bool SameAreas(std::span<const XLREF12> a, std::span<const XLREF12> b);
