// The arguments of the functions that take numbers only (ISEVEN, ISODD, DELTA, GESTEP, CONVERT):
// declared as scalars and read here, because a logical value gives #VALUE! in them where the
// other functions read TRUE as 1.
#pragma once
#include <optional>

#include "sheet/value.h"

namespace sheet::builtin {

// A number, a blank (0) or a number text; err is #VALUE! for a logical value or another text, the
// error itself for an error.
inline std::optional<double> OnlyNumber(const Value& v, ErrorCode& err) {
  double d;
  if (v.IsBoolean()) {
    err = ErrorCode::Value;
    return std::nullopt;
  }
  if (!CoerceToNumber(v, d, err)) return std::nullopt;
  return d;
}

}  // namespace sheet::builtin
