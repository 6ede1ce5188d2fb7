// Text built-in functions. TEXT renders through the number-format engine when it is built in.
#include <cmath>

#include "functions/ansi_code_page.h"
#include "functions/builtins.h"
#include "functions/date_serial.h"
#include "sheet/locale_data.h"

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

// A number, else a date, a time or both ("12:00" is 0.5), as the spreadsheet reads them in a cell.
Operand ValueFn(CallContext& c) {
  const Value& v = c.Scalar(0);
  if (v.IsBlank()) return Num(0);  // an empty cell, not the text ""
  std::wstring text;
  ErrorCode error;
  if (!CoerceToText(v, text, error)) return Err(error);
  if (auto d = ParseNumberText(text)) return Num(*d);
  if (auto serial = ParseDateTimeText(text, c.Date1904(), CurrentYear())) return Num(*serial);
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
    // A text that reads as a number, a date or a time is formatted as that number ("[h]:mm" of
    // "1/2/1900 3:00" is "51:00").
    if (auto p = ParseNumberText(v.text())) { d = *p; numeric = true; }
    else if (auto serial = ParseDateTimeText(v.text(), c.Date1904(), CurrentYear())) { d = *serial; numeric = true; }
  }
#ifdef SHEET_HAVE_NUMFMT
  // An empty code shows nothing, unlike a cell's empty format, which is General.
  if (c.Text(1).empty()) return Value::Str(std::wstring());
  if (numeric) {
    FormatSymbols symbols;
    symbols.date1904 = c.Date1904();
    return Value::Str(FormatNumber(d, c.Text(1), symbols));
  }
  return Value::Str(FormatText(ValueToText(v), c.Text(1)));
#else
  return Value::Str(numeric ? NumberToText(d) : ValueToText(v));
#endif
}

namespace {

bool IsCased(wchar_t c) { return FoldCase(c) != c || LowerCaseLetter(c) != c; }

}  // namespace

Operand Upper(CallContext& c) {
  std::wstring t = c.Text(0);
  for (wchar_t& ch : t) ch = FoldCase(ch);
  return Value::Str(std::move(t));
}

Operand Lower(CallContext& c) {
  std::wstring t = c.Text(0);
  for (wchar_t& ch : t) ch = LowerCaseLetter(ch);
  return Value::Str(std::move(t));
}

// The first letter of every word upper case, the others lower case; any character that is not a
// letter (a digit, an apostrophe) starts a new word.
Operand Proper(CallContext& c) {
  std::wstring t = c.Text(0);
  bool afterLetter = false;
  for (wchar_t& ch : t) {
    ch = afterLetter ? LowerCaseLetter(ch) : FoldCase(ch);
    afterLetter = IsCased(ch);
  }
  return Value::Str(std::move(t));
}

// Spaces (U+0020 only) removed at both ends and runs of them inside cut to one.
Operand Trim(CallContext& c) {
  std::wstring out;
  bool pendingSpace = false;
  for (wchar_t ch : c.Text(0)) {
    if (ch == L' ') {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += L' ';
    pendingSpace = false;
    out += ch;
  }
  return Value::Str(std::move(out));
}

Operand Rept(CallContext& c) {
  const double n = std::trunc(c.Number(1));
  const std::wstring& t = c.Text(0);
  if (n < 0) return Err(ErrorCode::Value);
  if (t.empty() || n == 0) return Value::Str(L"");
  if (n * double(t.size()) > double(kMaxTextLength)) return Err(ErrorCode::Value);
  std::wstring out;
  out.reserve(t.size() * size_t(n));
  for (size_t i = 0; i < size_t(n); ++i) out += t;
  return Value::Str(std::move(out));
}

Operand Exact(CallContext& c) { return Value::Bool(c.Text(0) == c.Text(1)); }

Operand Char(CallContext& c) {
  const double n = std::trunc(c.Number(0));
  if (n < 1 || n > 255) return Err(ErrorCode::Value);
  return Value::Str(std::wstring(1, CharacterOfCode(int(n))));
}

Operand Code(CallContext& c) {
  if (c.Text(0).empty()) return Err(ErrorCode::Value);
  return Value::Num(CodeOfCharacter(c.Text(0)[0]));
}

}  // namespace sheet::builtin

#undef SHEET_HAVE_NUMFMT
