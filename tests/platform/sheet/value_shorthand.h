// Short names for the values the formula tests expect: a number, a text, a logical, an error.
#pragma once

#include "sheet/workbook.h"

namespace sheet {

inline Value N(double v) { return Value::Num(v); }
inline Value S(const wchar_t* s) { return Value::Str(s); }
inline Value B(bool b) { return Value::Bool(b); }
inline Value E(ErrorCode e) { return Value::Err(e); }

}  // namespace sheet
