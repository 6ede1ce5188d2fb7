// Logical and information built-in functions.
#include "functions/builtins.h"
#include "model/cell_store.h"
#include "sheet/workbook.h"

namespace sheet::builtin {

namespace {

enum class Combine { And, Or, Xor };

// AND/OR/XOR over their arguments: booleans and numbers from references and arrays (texts
// ignored), scalars coerced; errors propagate; no logical value at all is #VALUE!. XOR is TRUE
// when an odd number of values are TRUE.
Operand Logical(CallContext& c, Combine how) {
  bool any = false, acc = how == Combine::And;
  auto take = [&](bool b) {
    any = true;
    acc = how == Combine::And ? (acc && b) : how == Combine::Or ? (acc || b) : (acc != b);
  };
  for (size_t i = 0; i < c.ArgCount(); ++i) {
    const Operand& o = c.Raw(i);
    if (o.missing) continue;
    if (o.IsRef() || o.value.IsArray()) {
      std::optional<ErrorCode> err;
      auto visit = [&](const Value& v) {
        if (err) return;
        if (v.IsError()) err = v.error();
        else if (v.IsNumber() || v.IsBoolean()) take(v.number() != 0);
      };
      if (o.IsRef()) {
        for (size_t k = 0; k < o.AreaCount(); ++k) {
          const RangeRef& r = o.area(k);
          const CellStore& store = r.sheet->store();
          store.ForEachStored(r.area, [&](int32_t row, int32_t col) { visit(store.Get(row, col)); });
        }
      } else {
        for (const Value& v : o.value.array().items) visit(v);
      }
      if (err) return Err(*err);
      continue;
    }
    bool b;
    ErrorCode e;
    if (!CoerceToBoolean(o.value, b, e)) return Err(e);
    take(b);
  }
  if (!any) return Err(ErrorCode::Value);
  return Value::Bool(acc);
}

}  // namespace

Operand If(CallContext& c) {
  if (c.Boolean(0)) return c.IsMissing(1) ? Value::Num(0) : c.Scalar(1);
  if (c.ArgCount() < 3) return Value::Bool(false);
  return c.IsMissing(2) ? Value::Num(0) : c.Scalar(2);
}
Operand IfError(CallContext& c) { return c.Scalar(0).IsError() ? c.Scalar(1) : c.Scalar(0); }
Operand And(CallContext& c) { return Logical(c, Combine::And); }
Operand Or(CallContext& c) { return Logical(c, Combine::Or); }
Operand Xor(CallContext& c) { return Logical(c, Combine::Xor); }
Operand Not(CallContext& c) { return Value::Bool(!c.Boolean(0)); }
Operand True(CallContext&) { return Value::Bool(true); }
Operand False(CallContext&) { return Value::Bool(false); }
Operand IsBlank(CallContext& c) { return Value::Bool(c.Scalar(0).IsBlank() && !c.IsMissing(0)); }
Operand IsError(CallContext& c) { return Value::Bool(c.Scalar(0).IsError()); }
Operand IsNumber(CallContext& c) { return Value::Bool(c.Scalar(0).IsNumber()); }
Operand IsText(CallContext& c) { return Value::Bool(c.Scalar(0).IsText()); }
Operand Na(CallContext&) { return Err(ErrorCode::NA); }

}  // namespace sheet::builtin

namespace sheet::builtin {

Operand IsNa(CallContext& c) { return Value::Bool(c.Scalar(0).IsError() && c.Scalar(0).error() == ErrorCode::NA); }
Operand IsErr(CallContext& c) { return Value::Bool(c.Scalar(0).IsError() && c.Scalar(0).error() != ErrorCode::NA); }
Operand IsLogical(CallContext& c) { return Value::Bool(c.Scalar(0).IsBoolean()); }
Operand IsNonText(CallContext& c) { return Value::Bool(!c.Scalar(0).IsText()); }

// N: a number stays, TRUE is 1, an error passes through, anything else is 0.
Operand NFn(CallContext& c) {
  const Value& v = c.Scalar(0);
  if (v.IsNumber() || v.IsError()) return v;
  return Value::Num(v.IsBoolean() && v.boolean() ? 1 : 0);
}

// T: a text stays, an error passes through, anything else is the empty text.
Operand TFn(CallContext& c) {
  const Value& v = c.Scalar(0);
  if (v.IsText() || v.IsError()) return v;
  return Value::Str(L"");
}

}  // namespace sheet::builtin
