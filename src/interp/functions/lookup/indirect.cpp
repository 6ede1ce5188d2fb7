/*
 * Writes and reads reference texts and moves ranges, with results going to the context's result
 * slot. ADDRESS builds its text from numbers alone, while INDIRECT and OFFSET check their
 * arguments and then hand a text or a range to the library's resolver, whose outcome Resolved
 * turns into the final value or error. INDIRECT rewrites an R1C1 text as A1 first, so the resolver
 * reads one notation. The same converter tells ADDRESS when a sheet name could be mistaken for a
 * reference. Arguments are range-checked as doubles before they are narrowed to row and column
 * integers.
 */
#include "interp/functions/lookup/indirect.h"

#include <cmath>
#include <cwctype>

#include "interp/frontend/workbook_reader.h"
#include "interp/functions/lookup/run_time_references.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/operand_rules.h"
#include "interp/values/value_text.h"

namespace interp {

namespace {

// These limits bound the rows and columns that ADDRESS, OFFSET and the R1C1 reader accept. The
// last column also fits the 16-bit column fields of a CellRange, which the casts in EvalOffset
// rely on.
constexpr int32_t kLastRow = 1048576;
constexpr int32_t kLastColumn = 16384;

// A number argument truncated toward zero: plain kinds by their real, a written text by its
// number. False for anything else and for values beyond the sheet's reach.
bool WholeNumber(const TypedValue& v, double& out) {
  double x = 0;
  // The limit of 1e9 is tested before truncation, and out is written only on success, so a
  // caller's default survives a refusal. Truncation goes toward zero: 2.9 gives 2 and -2.9 gives
  // -2.
  if (!ScalarOrTextNumber(v, x) || std::fabs(x) > 1e9) return false;
  out = std::trunc(x);
  return true;
}

std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Whether a sheet name must be written between apostrophes: empty, a leading digit, a character
// other than letters, digits, "_" and ".", a name that reads as a reference, TRUE or FALSE.
bool NeedsQuotes(std::wstring_view s) {
  if (s.empty() || IsAsciiDigit(s[0])) return true;
  for (wchar_t c : s)
    if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == L'_' || c == L'.' || c > 0x7F)) return true;
  // The comparisons below use lower-case literals, so the name is folded first. A sheet called
  // "R1C1" or "True" passes the character test above and is caught here.
  std::wstring lower(s);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  CellRange r;
  std::wstring a1;
  if (ParseA1Range(lower, 0, 1, r) || R1C1ToA1(lower, 1, 1, a1) || lower == L"r" || lower == L"c") return true;
  return lower == L"true" || lower == L"false";
}

std::wstring SheetPrefix(const std::wstring& sheet) {
  // Callers pass a name that is not empty, since the first character is read below; EvalAddress
  // writes a bare "!" for an empty one.
  bool quote = NeedsQuotes(sheet);
  // "[Book]Sheet": the book part does not need quotes by itself.
  if (sheet[0] == L'[') {
    const size_t close = sheet.rfind(L']');  // a book's name may hold brackets, a sheet's never
    if (close != std::wstring::npos) {
      quote = NeedsQuotes(std::wstring_view(sheet).substr(close + 1));
      // The book part can only add the need for quotes, never remove it: "[Book1]Data" stays bare,
      // while "[My Book]Data" is quoted because of the space.
      for (size_t i = 1; i < close; ++i)
        if (!(IsAsciiLetter(sheet[i]) || IsAsciiDigit(sheet[i]) || sheet[i] == L'_' || sheet[i] == L'.' ||
              sheet[i] > 0x7F))
          quote = true;
    }
  }
  if (!quote) return sheet + L"!";
  std::wstring out = L"'";
  // An apostrophe inside the name is doubled so that it does not end the quoted part: it's becomes
  // 'it''s'!.
  for (wchar_t c : sheet) {
    out += c;
    if (c == L'\'') out += c;
  }
  return out + L"'!";
}

// Settles a resolver's outcome in the result slot.
const TypedValue& Resolved(const FunctionCall& call, ReferenceResolver::Outcome outcome) {
  InterpreterContext* ctx = call.context;
  TypedValue& slot = ctx->Result();
  switch (outcome) {
    // The resolver was given this same slot and has already written the value there.
    case ReferenceResolver::Outcome::Value:
      return slot;
    case ReferenceResolver::Outcome::Pending:
      return slot.SetError(kSheetErrorPending);
    case ReferenceResolver::Outcome::Refused:
      return slot.SetError(kSheetErrorRef);
    // An error recorded earlier is kept as it is; a new one is added only when the count is still
    // zero.
    case ReferenceResolver::Outcome::Failed:
      // The evaluation ends at the recorded error instead of waiting on a cell that never comes.
      if (ctx->errorCount == 0) RecordError(ctx, kInterpTypeMismatch, {}, ctx->currentCell);
      return slot.SetError(kSheetErrorRef);
  }
  return slot.SetError(kSheetErrorRef);
}

// One part of an R1C1 cell: "R", "R5" or "R[-2]" (letter already matched); relative to base.
bool ReadR1C1Part(std::wstring_view s, size_t& pos, wchar_t letter, int32_t base, int32_t last, int32_t& out) {
  // The letter must be passed in lower case, since only the text's side is folded. The position
  // moves past what was read, so the caller can read the column part right after the row part.
  if (pos >= s.size() || std::towlower(s[pos]) != static_cast<wint_t>(letter)) return false;
  ++pos;
  int64_t n = 0;
  if (pos < s.size() && s[pos] == L'[') {
    ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == L'-' || s[pos] == L'+')) negative = s[pos++] == L'-';
    // At most eight digits are taken, so the number cannot overflow. A ninth digit is left unread
    // and makes the closing bracket test fail.
    size_t digits = 0;
    while (pos < s.size() && IsAsciiDigit(s[pos]) && digits < 8) n = n * 10 + (s[pos++] - L'0'), ++digits;
    if (digits == 0 || pos >= s.size() || s[pos] != L']') return false;
    ++pos;
    // The offset counts from the base: with base 5, "[-2]" gives 3 and "[+2]" gives 7.
    n = base + (negative ? -n : n);
  } else if (pos < s.size() && IsAsciiDigit(s[pos])) {
    size_t digits = 0;
    while (pos < s.size() && IsAsciiDigit(s[pos]) && digits < 8) n = n * 10 + (s[pos++] - L'0'), ++digits;
  } else {
    n = base;
  }
  // This also refuses relative parts that leave the sheet, such as "R[-2]" seen from row 2, which
  // gives 0.
  if (n < 1 || n > last) return false;
  out = static_cast<int32_t>(n);
  return true;
}

std::wstring A1Cell(int32_t row, int32_t column) { return ColumnLetters(column) + std::to_wstring(row); }

}  // namespace

bool R1C1ToA1(std::wstring_view text, int32_t row, int32_t column, std::wstring& a1) {
  // The last "!" splits off the sheet, so one inside a quoted sheet name stays in the prefix. The
  // prefix is copied unchanged, with its "!".
  const size_t bang = text.rfind(L'!');
  const std::wstring_view prefix = bang == std::wstring_view::npos ? std::wstring_view() : text.substr(0, bang + 1);
  const std::wstring_view body = bang == std::wstring_view::npos ? text : text.substr(bang + 1);
  size_t pos = 0;
  std::wstring out(prefix);
  // One pass reads one cell, and a second follows only after ":". Seen from row 4, column 2,
  // "R[1]C:R3C2" names rows 5 and 3 of column 2, in the order written. A row or column part alone
  // is refused.
  for (int part = 0; part < 2; ++part) {
    int32_t r = 0, c = 0;
    if (!ReadR1C1Part(body, pos, L'r', row, kLastRow, r) || !ReadR1C1Part(body, pos, L'c', column, kLastColumn, c))
      return false;
    out += A1Cell(r, c);
    if (pos == body.size()) {
      // The output is set only once the whole text has been read, so a refused text leaves it
      // untouched.
      a1 = out;
      return true;
    }
    if (part == 1 || body[pos] != L':') return false;
    ++pos;
    out += L':';
  }
  return false;
}

const TypedValue& EvalAddress(const FunctionCall& call) {
  TypedValue& slot = call.context->Result();
  // A true answer means that the slot already holds the result.
  if (MergeStructureOrTakeError(call)) return slot;
  double row = 0, column = 0, type = 1;
  if (!WholeNumber(call.arg(0), row) || !WholeNumber(call.arg(1), column)) return slot.SetError(kSheetErrorValue);
  if (ArgumentGiven(call, 2) && !WholeNumber(call.arg(2), type)) return slot.SetError(kSheetErrorValue);
  bool a1 = true;
  if (ArgumentGiven(call, 3)) {
    const TypedValue& style = call.arg(3);
    if (!IsScalarKind(style.kind())) return slot.SetError(kSheetErrorValue);
    a1 = style.real() != 0;
  }
  if (row < 1 || row > kLastRow || column < 1 || column > kLastColumn || type < 1 || type > 4)
    return slot.SetError(kSheetErrorValue);
  // Type 1 fixes both parts, 2 the row, 3 the column and 4 neither. Row 3, column 2 with type 2
  // gives "B$3", or "R3C[2]" in the other style.
  const bool rowAbsolute = type == 1 || type == 2, columnAbsolute = type == 1 || type == 3;
  const int32_t r = static_cast<int32_t>(row), c = static_cast<int32_t>(column);
  std::wstring text;
  if (a1) {
    text = (columnAbsolute ? L"$" : L"") + Upper(ColumnLetters(c)) + (rowAbsolute ? L"$" : L"") + std::to_wstring(r);
  } else {
    // Relative parts keep the number: they count from the cell the text is used in.
    const std::wstring rs = std::to_wstring(r), cs = std::to_wstring(c);
    text = L"R" + (rowAbsolute ? rs : L"[" + rs + L"]") + L"C" + (columnAbsolute ? cs : L"[" + cs + L"]");
  }
  if (ArgumentGiven(call, 4)) {
    const TypedValue& sheet = call.arg(4);
    std::wstring name;
    if (sheet.kind() != kKindEmpty && !AppendValueText(sheet, name)) return slot.SetError(kSheetErrorValue);
    // An empty sheet name still writes the "!".
    text = (name.empty() ? std::wstring(L"!") : SheetPrefix(name)) + text;
  }
  return slot.SetString(text);
}

const TypedValue& EvalIndirect(const FunctionCall& call) {
  TypedValue& slot = call.context->Result();
  if (MergeStructureOrTakeError(call)) return slot;
  const TypedValue& ref = call.arg(0);
  if (ref.kind() != kKindString) return slot.SetError(kSheetErrorRef);
  bool a1 = true;
  if (ArgumentGiven(call, 1)) {
    if (!IsScalarKind(call.arg(1).kind())) return slot.SetError(kSheetErrorRef);
    a1 = call.arg(1).real() != 0;
  }
  std::wstring text = ref.text();
  for (wchar_t& ch : text) ch = static_cast<wchar_t>(std::towlower(ch));
  if (text.empty() || !call.library.references) return slot.SetError(kSheetErrorRef);
  if (!a1) {
    // Relative parts need a cell to count from, so an R1C1 text without a current cell gives
    // #REF!.
    const CellRef* cell = call.context->currentCell;
    std::wstring converted;
    if (!cell || !R1C1ToA1(text, cell->row, cell->column, converted)) return slot.SetError(kSheetErrorRef);
    text = converted;
  }
  return Resolved(call, call.library.references->ResolveText(text, slot));
}

const TypedValue& EvalOffset(const FunctionCall& call) {
  TypedValue& slot = call.context->Result();
  if (MergeStructureOrTakeError(call)) return slot;
  const CellRange* base = call.arg(0).cellReference();
  // OFFSET moves a reference, not a value, so an argument that does not name cells on a sheet
  // gives #VALUE!.
  if (!base || base->sheet == 0 || base->firstRow <= 0 || base->firstColumn <= 0) return slot.SetError(kSheetErrorValue);
  double rows = 0, columns = 0;
  // The size defaults to that of the base range and is replaced only by arguments that are given.
  double height = base->lastRow - base->firstRow + 1, width = base->lastColumn - base->firstColumn + 1;
  if (!WholeNumber(call.arg(1), rows) || !WholeNumber(call.arg(2), columns)) return slot.SetError(kSheetErrorValue);
  if ((ArgumentGiven(call, 3) && !WholeNumber(call.arg(3), height)) || (ArgumentGiven(call, 4) && !WholeNumber(call.arg(4), width)))
    return slot.SetError(kSheetErrorValue);
  // Sizes are already truncated here, so a height of 0.9 counts as 0 and is refused too.
  if (height == 0 || width == 0) return slot.SetError(kSheetErrorRef);
  // A negative height or width reaches up or left from the moved corner.
  double r1 = base->firstRow + rows, c1 = base->firstColumn + columns;
  // The corner itself counts as one row or column. From row 5, height 3 ends at row 7 and height
  // -3 ends at row 3; the swaps then put the smaller bound first.
  double r2 = r1 + height + (height > 0 ? -1 : 1), c2 = c1 + width + (width > 0 ? -1 : 1);
  if (r2 < r1) std::swap(r1, r2);
  if (c2 < c1) std::swap(c1, c2);
  if (r1 < 1 || c1 < 1 || r2 > kLastRow || c2 > kLastColumn) return slot.SetError(kSheetErrorRef);
  if (!call.library.references) return slot.SetError(kSheetErrorRef);
  // The casts must stay below the bounds test, which has confined all four corners to the sheet.
  const CellRange range{base->book, base->sheet, static_cast<int32_t>(r1), static_cast<int16_t>(c1),
                        static_cast<int32_t>(r2), static_cast<int16_t>(c2)};
  return Resolved(call, call.library.references->ResolveRange(range, slot));
}

}  // namespace interp
