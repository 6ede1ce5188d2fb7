// Reference functions beyond the core set: ADDRESS, AREAS, INDIRECT, OFFSET and LOOKUP.
// INDIRECT reads its text as a reference (or a defined name that is one) and nothing else.
#include <cmath>

#include "functions/builtins.h"
#include "functions/lookup_search.h"
#include "sheet/reference.h"
#include "sheet/workbook.h"

namespace sheet::builtin {

namespace {

using K = ArgKind;

Operand Address(CallContext& c) {
  const double row = std::trunc(c.Number(0)), col = std::trunc(c.Number(1));
  const double abs = c.IsMissing(2) ? 1 : std::trunc(c.Number(2));
  const bool a1 = c.IsMissing(3) || c.Boolean(3);
  if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols || abs < 1 || abs > 4) return Err(ErrorCode::Value);
  const bool rowAbs = abs == 1 || abs == 2, colAbs = abs == 1 || abs == 3;
  std::wstring text;
  if (a1) {
    text = (colAbs ? L"$" : L"") + ColumnName(int32_t(col) - 1) + (rowAbs ? L"$" : L"") + NumberToText(row);
  } else {
    // Relative R1C1 parts count from the cell the text will be used in, so they keep the number.
    text = L"R" + (rowAbs ? NumberToText(row) : L"[" + NumberToText(row) + L"]") + L"C" +
           (colAbs ? NumberToText(col) : L"[" + NumberToText(col) + L"]");
  }
  if (c.ArgCount() > 4 && !c.IsMissing(4)) {
    const std::wstring& sheet = c.Text(4);
    // "[Book1]Sheet1" names a sheet of a book: quoted only when the book or sheet name needs it.
    const size_t close = !sheet.empty() && sheet[0] == L'[' ? sheet.rfind(L']') : std::wstring::npos;
    if (close != std::wstring::npos) {
      text = SheetPrefix(std::wstring_view(sheet).substr(1, close - 1), std::wstring_view(sheet).substr(close + 1)) + text;
    } else if (sheet.empty() || !SheetNameNeedsQuotes(sheet)) {
      text = sheet + L"!" + text;  // an empty name still gives "!$A$1"
    } else {
      std::wstring quoted = L"'";
      for (wchar_t ch : sheet) quoted += ch == L'\'' ? L"''" : std::wstring(1, ch);
      text = quoted + L"'!" + text;
    }
  }
  return Value::Str(std::move(text));
}

Operand Areas(CallContext& c) { return Value::Num(double(c.Raw(0).AreaCount())); }

Operand Indirect(CallContext& c) {
  const std::wstring& text = c.Text(0);
  const bool a1 = c.IsMissing(1) || c.Boolean(1);
  Workbook* book = c.Book();
  Sheet* own = c.CallerSheet();
  if (!book || text.empty()) return Err(ErrorCode::Ref);
  std::vector<QualifiedRef> refs;
  if (ParseReferenceList(text, a1 ? RefStyle::A1 : RefStyle::R1C1, c.Caller(), L',', refs) && refs.size() == 1) {
    const QualifiedRef& q = refs[0];
    Workbook* target = q.book.empty() ? book : c.app().FindWorkbook(q.book);
    if (!target) return Err(ErrorCode::Ref);
    Sheet* sheet = q.hasSheet ? target->FindSheet(q.sheet) : (target == book ? own : nullptr);
    if (!sheet || !q.ref.area.Valid()) return Err(ErrorCode::Ref);
    return Operand::Ref(sheet, q.ref.area);
  }
  // A defined name that is a reference.
  if (DefinedName* name = book->ResolveName(text, own)) {
    if (auto areas = name->RefersToRange(); areas && !areas->empty()) return Operand::Refs(*areas);
  }
  return Err(ErrorCode::Ref);
}

Operand Offset(CallContext& c) {
  const Operand& base = c.Raw(0);
  if (base.AreaCount() != 1) return Err(ErrorCode::Value);
  const RangeRef& r = base.area(0);
  const double dr = std::trunc(c.Number(1)), dc = std::trunc(c.Number(2));
  const double h = c.IsMissing(3) ? r.area.Rows() : std::trunc(c.Number(3));
  const double w = c.IsMissing(4) ? r.area.Cols() : std::trunc(c.Number(4));
  if (h == 0 || w == 0) return Err(ErrorCode::Ref);
  // A negative height or width reaches up or left from the moved corner.
  double r1 = r.area.row1 + dr, c1 = r.area.col1 + dc;
  double r2 = r1 + h + (h > 0 ? -1 : 1), c2 = c1 + w + (w > 0 ? -1 : 1);
  if (r2 < r1) std::swap(r1, r2);
  if (c2 < c1) std::swap(c1, c2);
  if (r1 < 0 || c1 < 0 || r2 >= kMaxRows || c2 >= kMaxCols) return Err(ErrorCode::Ref);
  return Operand::Ref(r.sheet, Area{int32_t(r1), int32_t(c1), int32_t(r2), int32_t(c2)});
}

// LOOKUP, vector form (key, vector, result vector) and array form (key, array): the array form
// searches the first row of a wider than tall array and the first column otherwise, and answers
// from the last row or column. The search is the sorted one.
Operand LookupFn(CallContext& c) {
  const Value& key = c.Scalar(0);
  LookupTable t;
  if (auto error = OpenLookup(key, c.Raw(1), t)) return *error;
  const bool alongRow = t.Cols() > t.Rows();
  const int64_t n = alongRow ? t.UsedCols() : t.UsedRows();
  const int64_t pos = FindSorted(key, n, [&](int64_t i) { return alongRow ? t.At(0, i) : t.At(i, 0); }, false);
  if (pos < 0) return Err(ErrorCode::NA);
  if (c.ArgCount() < 3 || c.IsMissing(2)) {
    return alongRow ? t.Result(t.Rows() - 1, pos) : t.Result(pos, t.Cols() - 1);
  }
  LookupTable result;
  ErrorCode err = ErrorCode::Value;
  if (!result.Init(c.Raw(2), err)) return Err(err);
  if (result.Rows() != 1 && result.Cols() != 1) return Err(ErrorCode::NA);
  // A result vector shorter than the position reads on past its end, as a reference would.
  if (result.Cols() == 1) return pos < result.Rows() || c.Raw(2).IsRef() ? result.Result(pos, 0) : Err(ErrorCode::NA);
  return pos < result.Cols() || c.Raw(2).IsRef() ? result.Result(0, pos) : Err(ErrorCode::NA);
}

}  // namespace

std::span<const BuiltinDef> ReferenceFunctions() {
  static constexpr BuiltinDef table[] = {
      {L"ADDRESS", 2, 5, {K::Number, K::Number, K::Number, K::Boolean, K::Text}, false, Address},
      {L"AREAS", 1, 1, {K::Reference}, false, Areas},
      {L"INDIRECT", 1, 2, {K::Text, K::Boolean}, true, Indirect},
      {L"LOOKUP", 2, 3, {K::Scalar, K::Raw, K::Raw}, false, LookupFn},
      {L"OFFSET", 3, 5, {K::Reference, K::Number}, true, Offset},
  };
  return table;
}

}  // namespace sheet::builtin
