/*
 * Small helpers for convention readers: they check ranges, clean and search formula text, parse
 * numbers, and write to the function table or error record. Name searches compare case exactly, so
 * both texts must be lowered beforehand. A failed number parse is reported as NaN, which callers
 * must test for with isnan, not by equality.
 */
#include "interp/frontend/convention_reader.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <limits>

#include "interp/frontend/model_tables.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

bool IsValidRange(const CellRange& r) {
  return r.sheet >= 1 && r.firstRow >= 1 && r.firstColumn >= 1 && r.lastRow >= r.firstRow &&
         r.lastColumn >= r.firstColumn;
}

std::wstring LowerText(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

double ParseRealStrict(std::wstring_view text) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  size_t a = 0, b = text.size();
  while (a < b && (text[a] == L' ' || text[a] == L'\t')) ++a;
  while (b > a && (text[b - 1] == L' ' || text[b - 1] == L'\t')) --b;
  // Without this, wcstod would stop at the end of an empty string and blank text would read as 0.
  if (a == b) return nan;
  const std::wstring s(text.substr(a, b - a));
  // Hexadecimal, "inf" and "nan" are not decimal reals.
  for (wchar_t c : s)
    if (!(std::iswdigit(c) || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E')) return nan;
  wchar_t* end = nullptr;
  const double v = std::wcstod(s.c_str(), &end);
  // A partial parse is refused: "1e" stops after the 1 and gives NaN. "1e999" is consumed whole
  // and gives infinity.
  return end == s.c_str() + s.size() ? v : nan;
}

bool CallsName(std::wstring_view text, std::wstring_view name) { return CountCalls(text, {std::wstring(name)}) > 0; }

int32_t CountCalls(std::wstring_view text, const std::vector<std::wstring>& names) {
  int32_t count = 0;
  for (const std::wstring& name : names) {
    // An empty name would match at each position.
    if (name.empty()) continue;
    for (size_t at = text.find(name); at != std::wstring_view::npos; at = text.find(name, at + 1)) {
      const size_t after = at + name.size();
      // Rejects longer names: in "sum(a1)+summary" the name "sum" counts once. The character
      // before a match is not examined.
      if (after < text.size() && std::iswalnum(text[after])) continue;
      ++count;
    }
  }
  return count;
}

std::wstring_view SkipNameTextLead(std::wstring_view text, bool braces) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'"' || text[i] == L'=' || (braces && text[i] == L'{'))) ++i;
  // The result views the caller's text, which must outlive it. Closing quotes or braces remain.
  return text.substr(i);
}

void AddCellFunction(FunctionTable& functions, const CellRef& cell, int32_t kind, double rhs) {
  ProblemFunction f;
  f.cell = CellRange{cell.book, cell.sheet, cell.row, cell.column, cell.row, cell.column};
  f.kind = kind;
  f.rightConstant = rhs;
  functions.functions.push_back(std::move(f));
}

bool ReaderFailure(InterpreterContext* context, std::wstring_view detail) {
  RecordError(context, kInterpInvalidExpression, detail, nullptr);
  return false;
}

}  // namespace interp
