// Information functions beyond the IS tests of the core set: ERROR.TYPE, ISEVEN, ISODD, ISREF and
// TYPE.
#include <cmath>

#include "functions/builtins.h"
#include "functions/number_only.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;

Operand ErrorType(CallContext& c) {
  const Value& v = c.Scalar(0);
  if (!v.IsError()) return Err(ErrorCode::NA);
  switch (v.error()) {
    case ErrorCode::Null: return Value::Num(1);
    case ErrorCode::Div0: return Value::Num(2);
    case ErrorCode::Value: return Value::Num(3);
    case ErrorCode::Ref: return Value::Num(4);
    case ErrorCode::Name: return Value::Num(5);
    case ErrorCode::Num: return Value::Num(6);
    case ErrorCode::NA: return Value::Num(7);
  }
  return Err(ErrorCode::NA);
}

// ISEVEN and ISODD: the parity of the whole part of a number (a logical value is #VALUE!).
Operand Parity(CallContext& c, double remainder) {
  ErrorCode err;
  const std::optional<double> x = OnlyNumber(c.Scalar(0), err);
  if (!x) return Err(err);
  return Value::Bool(std::fmod(std::trunc(std::fabs(*x)), 2) == remainder);
}
Operand IsEven(CallContext& c) { return Parity(c, 0); }
Operand IsOdd(CallContext& c) { return Parity(c, 1); }
Operand IsRef(CallContext& c) { return Value::Bool(c.Raw(0).IsRef()); }

// TYPE: 1 number (and blank), 2 text, 4 boolean, 16 error, 64 array or a reference of several cells.
Operand TypeFn(CallContext& c) {
  const Operand& o = c.Raw(0);
  Value v;
  if (o.IsRef()) {
    if (o.AreaCount() > 1) return Value::Num(16);
    const RangeRef& r = o.area(0);
    if (!r.area.IsCell()) return Value::Num(64);
    v = c.CellValue(r.sheet, r.area.row1, r.area.col1);
  } else {
    v = o.value;
  }
  switch (v.type()) {
    case Value::Type::Text: return Value::Num(2);
    case Value::Type::Boolean: return Value::Num(4);
    case Value::Type::Error: return Value::Num(16);
    case Value::Type::Array: return Value::Num(64);
    default: return Value::Num(1);
  }
}

}  // namespace

std::span<const BuiltinDef> InfoFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"ERROR.TYPE", 1, 1, {K::Scalar}, false, ErrorType},
      {L"ISEVEN", 1, 1, {K::Scalar}, false, IsEven},
      {L"ISODD", 1, 1, {K::Scalar}, false, IsOdd},
      {L"ISREF", 1, 1, {K::Raw}, false, IsRef},
      {L"TYPE", 1, 1, {K::Raw}, false, TypeFn},
  };
  return table;
}

}  // namespace sheet::builtin
