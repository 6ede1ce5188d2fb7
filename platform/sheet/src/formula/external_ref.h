// Values of another workbook as a formula reads them from the cached copy the file keeps
// ("[1]Sheet1!A1", "[1]!Rate"): a cell gives its value, an area an array of its values.
#pragma once
#include "sheet/functions.h"
#include "sheet/workbook.h"

namespace sheet {

// The value of an area of sheet `sheet` of `book`; #REF! for a sheet the book lacks. An area
// reaching past the cells kept (whole columns, say) stops at the last row and column kept.
Value ExternalAreaValue(const ExternalBook& book, int32_t sheet, const Area& area);

// The value of a name of `book`: what its reference holds, or the number it stands for; #REF!
// for what cannot be read from the cached copy.
Value ExternalNameValue(const ExternalBook& book, const ExternalBook::Name& name);

}  // namespace sheet
