// Copies between the two record forms of the spreadsheet's C API (XLOPER12 and XLOPER) and the
// release of such copies. The Excel 4 road of the bridge and the add-in's entry points that exist
// in both forms use them.
#pragma once

#include "xlcall.h"

// Fills `dest` as a copy of `source` in the Excel 4 form. A value that the Excel 4 form cannot hold
// (a row beyond 65,535 or a column beyond 255, a count or integer beyond 16 bits, a text longer than
// 255 bytes) is refused: the result is xlretInvXloper and `dest` owns nothing (an Err record).
// xlretSuccess otherwise. The copy owns its payload; release it with FreeXLOperCopy.
int ConvertXLOper12ToXLOper(const XLOPER12* source, XLOPER* dest);

// Fills `dest` as a copy of `source` in the Excel 2007 form (every Excel 4 value fits; invalid UTF-8
// bytes become U+FFFD). The copy owns its payload; release it with FreeXLOper12Copy. Returns
// xlretSuccess, or xlretInvXloper for a malformed source (a negative count), leaving `dest` an Err.
int ConvertXLOperToXLOper12(const XLOPER* source, XLOPER12* dest);

// Release what a copy made by the converters owns; the record itself stays with its holder and
// reads as Nil afterwards.
void FreeXLOper12Copy(XLOPER12* oper);
void FreeXLOperCopy(XLOPER* oper);
