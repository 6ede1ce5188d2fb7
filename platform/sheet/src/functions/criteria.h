// The criteria of SUMIF, COUNTIF and AVERAGEIF: a value, or a text with a leading comparison
// ("<=5", "<>x", "=") whose rest is read as a number, a boolean, an error or a text (with
// wildcards for equality, case ignored).
#pragma once
#include <string>

#include "sheet/value.h"

namespace sheet {

class Criterion {
 public:
  explicit Criterion(const Value& criterion);
  bool Matches(const Value& cell) const;

 private:
  enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
  enum class Kind { Blank, Number, Boolean, Error, Text };
  bool Compare(int order) const;

  Op op_ = Op::Eq;
  Kind kind_ = Kind::Blank;
  double number_ = 0;
  bool boolean_ = false;
  ErrorCode error_ = ErrorCode::NA;
  std::wstring text_;
};

}  // namespace sheet
