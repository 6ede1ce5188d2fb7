// Conversion between the two record forms, for the Excel 4 entry (Excel4v) and for worksheet
// functions that take or return XLOPER records.
//
// The destination is a host-owned copy (release it with FreeContents). Nothing is cut silently:
// a text longer than 255 bytes in UTF-8, a row, column, count or integer outside the Excel 4 range,
// or a text that is not valid UTF-8 (or holds no valid code point) fails the conversion; the
// destination is then the error value #VALUE! and owns nothing.
#pragma once

#include <string_view>

#include "xlcall.h"

namespace sheet::capi {

enum class ConvertCode {
  ok,
  textTooLong,      // more than 255 bytes (XLOPER) or 32767 characters (XLOPER12)
  invalidText,      // not UTF-8, or a wide character that is no Unicode scalar value
  outOfRange,       // a row, column, array size, area count or integer the target cannot hold
  malformedRecord,  // the source is not a well-formed record
  unsupportedType,  // a type the other form cannot express (big data)
};

std::string_view Describe(ConvertCode code);

// Excel 2007 form to Excel 4 form.
ConvertCode ConvertToXloper(const XLOPER12& source, XLOPER& destination);
// Excel 4 form to Excel 2007 form.
ConvertCode ConvertToXloper12(const XLOPER& source, XLOPER12& destination);

}  // namespace sheet::capi
