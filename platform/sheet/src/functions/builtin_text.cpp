// Text built-in functions. TEXT renders through the number-format engine when it is built in.
#include <cmath>

#include "functions/builtins.h"

#if __has_include("sheet/numfmt.h")
#include "sheet/numfmt.h"
#define SHEET_HAVE_NUMFMT 1
#endif

namespace sheet::builtin {

Operand Len(CallContext& c) { return Value::Num(double(c.Text(0).size())); }

Operand Left(CallContext& c) {
  double n = c.IsMissing(1) ? 1 : c.Number(1);
  if (n < 0) return Err(ErrorCode::Value);
  size_t k = n >= double(c.Text(0).size()) ? c.Text(0).size() : size_t(n);
  return Value::Str(c.Text(0).substr(0, k));
}

Operand Right(CallContext& c) {
  double n = c.IsMissing(1) ? 1 : c.Number(1);
  if (n < 0) return Err(ErrorCode::Value);
  const std::wstring& t = c.Text(0);
  size_t k = n >= double(t.size()) ? t.size() : size_t(n);
  return Value::Str(t.substr(t.size() - k));
}

Operand Mid(CallContext& c) {
  double start = std::trunc(c.Number(1)), count = std::trunc(c.Number(2));
  if (start < 1 || count < 0) return Err(ErrorCode::Value);
  const std::wstring& t = c.Text(0);
  if (start > double(t.size())) return Value::Str(L"");
  size_t s = size_t(start) - 1;
  size_t k = count >= double(t.size() - s) ? t.size() - s : size_t(count);
  return Value::Str(t.substr(s, k));
}

Operand Concatenate(CallContext& c) {
  std::wstring s;
  for (size_t i = 0; i < c.ArgCount(); ++i) s += c.Text(i);
  return Value::Str(std::move(s));
}

Operand ValueFn(CallContext& c) {
  if (auto d = ParseNumberText(c.Text(0))) return Num(*d);
  return Err(ErrorCode::Value);
}

Operand Text(CallContext& c) {
  const Value& v = c.Scalar(0);
  if (v.IsError()) return v;
  double d = 0;
  bool numeric = v.IsNumber() || v.IsBlank() || v.IsBoolean();
  if (v.IsNumber()) d = v.number();
  if (v.IsBoolean()) numeric = false;
  if (v.IsText()) {
    if (auto p = ParseNumberText(v.text())) { d = *p; numeric = true; }
  }
#ifdef SHEET_HAVE_NUMFMT
  if (numeric) return Value::Str(FormatNumber(d, c.Text(1)));
  return Value::Str(FormatText(ValueToText(v), c.Text(1)));
#else
  return Value::Str(numeric ? NumberToText(d) : ValueToText(v));
#endif
}

}  // namespace sheet::builtin
