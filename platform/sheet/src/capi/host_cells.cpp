// Cells and reference texts through the C API: GET.CELL, GET.FORMULA, FORMULA.CONVERT, REFTEXT,
// TEXTREF and VALUE. Texts come in the user's language and separators, or in English with the
// international form of the function.
#include <cmath>

#include "capi/host_call.h"
#include "functions/date_serial.h"
#include "sheet/capi/records.h"

namespace sheet::capi::host {
namespace {

// The top-left cell of a reference argument, or of the active cell when it is missing.
std::optional<CellRef> CellOf(Call& c, std::size_t index) {
  // The active cell stands in for a missing reference. With no active sheet there is no cell at
  // all, and the handlers turn the nullopt into xlretInvXloper.
  if (!c.Has(index)) {
    Sheet* s = c.app.activeSheet();
    if (s == nullptr) return std::nullopt;
    return CellRef{s, s->activeCell()};
  }
  auto areas = AreasOf(c.app, c.Arg(index));
  if (!areas) return std::nullopt;
  // Of a reference with several areas only the first counts, so B2:C5 together with A1 gives B2.
  return CellRef{areas->front().sheet, areas->front().area.TopLeft()};
}

// A cell's formula (or constant) in a dialect; relative references stay relative to the cell.
std::wstring FormulaIn(const CellRef& cell, const FormulaDialect& d) {
  const std::wstring english = cell.sheet->GetFormula(cell.pos.row, cell.pos.col, d.style);
  if (english.empty()) return english;
  if (english.front() == L'=') {
    if (IsEnglishForm(d)) return english;
    std::wstring local;
    // Should the translation fail, the English text is handed out rather than an error.
    if (TranslateFormula(english, FormulaDialect::English(d.style), d, cell.pos, local)) return local;
    return english;
  }
  const Value v = cell.sheet->GetValue(cell.pos);
  // A numeric constant is written anew with the dialect's decimal character: 1.5 becomes "1,5"
  // where that is a comma. Other constants keep the text GetFormula gave.
  if (v.IsNumber()) return NumberToText(v.number(), d.decimal);
  return english;
}

// The codes are powers of two, as in the worksheet's TYPE function; a blank cell counts as a
// number.
int TypeCode(const Value& v) {
  switch (v.type()) {
    case Value::Type::Number: return 1;
    case Value::Type::Text: return 2;
    case Value::Type::Boolean: return 4;
    case Value::Type::Error: return 16;
    case Value::Type::Array: return 64;
    case Value::Type::Blank: return 1;
  }
  return 1;
}

int GetCell(Call& c) {
  const std::optional<double> type = NumberOf(c.Arg(0));
  // Two kinds of failure are kept apart here: an unreadable or unknown type is a successful call
  // whose result is #VALUE!, while a bad reference fails the call itself and writes no result.
  if (!type) return c.Return(MakeErr(xlerrValue));
  auto cell = CellOf(c, 1);
  if (!cell) return xlretInvXloper;
  Sheet& s = *cell->sheet;
  const int32_t row = cell->pos.row, col = cell->pos.col;
  const RefStyle style = c.app.international.referenceStyle;
  // The cast drops any fraction, so 5.9 asks for type 5.
  switch (static_cast<int>(*type)) {
    case 1: return c.Return(MakeStr(FormatArea(RefArea::Absolute(Area::Cell(row, col)), style, {}, c.Dialect(style).letters)));
    // Positions count from 0 inside the model and from 1 for the add-in: the cell in row 0 is
    // reported as row 1.
    case 2: return c.Return(MakeNum(row + 1));
    case 3: return c.Return(MakeNum(col + 1));
    case 4: return c.Return(MakeNum(TypeCode(s.GetValue(row, col))));
    case 5: return c.Return(RecordOf(s.GetValue(row, col)));
    case 6: return c.Return(MakeStr(FormulaIn(*cell, c.Dialect(style))));
    case 7: return c.Return(MakeStr(s.NumberFormat(row, col)));
    case 32:
    case 62: return c.Return(MakeStr(BookSheetName(s)));
    case 46: return c.Return(MakeBool(!s.Comment(row, col).empty()));
    case 48: return c.Return(MakeBool(s.HasFormula(row, col)));
    case 49: return c.Return(MakeBool(s.ArrayArea(row, col).has_value()));
    case 53: return c.Return(MakeStr(s.GetText(row, col)));
    case 66: return c.Return(MakeStr(s.workbook().name()));
    default: return c.Return(MakeErr(xlerrValue));
  }
}

int GetFormula(Call& c) {
  auto cell = CellOf(c, 0);
  // CellOf would fall back to the active cell, so a missing reference has to be refused
  // separately.
  if (!cell || !c.Has(0)) return xlretInvXloper;
  return c.Return(MakeStr(FormulaIn(*cell, c.Dialect(RefStyle::R1C1))));
}

// to_ref_type: 1 absolute, 2 absolute row, 3 absolute column, 4 relative.
void SetReferenceType(RefArea& ref, int type) {
  // For a reference to A1, type 2 gives A$1 and type 3 gives $A1; type 4 leaves both flags false.
  const bool rowAbs = type == 1 || type == 2;
  const bool colAbs = type == 1 || type == 3;
  ref.row1Abs = ref.row2Abs = rowAbs;
  ref.col1Abs = ref.col2Abs = colAbs;
}

// Reads the text into tokens in one dialect and prints the same tokens in the other, so words,
// operators and references are converted without compiling the formula.
int FormulaConvert(Call& c) {
  auto text = TextOf(c.Arg(0));
  if (!text || BaseType(c.Arg(0).xltype) != xltypeStr) return c.Return(MakeErr(xlerrValue));
  const std::optional<bool> fromA1 = BooleanOf(c.Arg(1));
  if (!fromA1) return c.Return(MakeErr(xlerrValue));
  // When the target style is missing or not readable as a truth value, the source style is kept,
  // and the call can still change the reference type.
  const bool toA1 = c.Has(2) ? BooleanOf(c.Arg(2)).value_or(*fromA1) : *fromA1;
  // 0 means that no type was given and each reference keeps its own. A given argument that cannot
  // be read also becomes 0, which the next check refuses along with 5 or -1.
  const int refType = c.Has(3) ? static_cast<int>(NumberOf(c.Arg(3)).value_or(0)) : 0;
  if (c.Has(3) && (refType < 1 || refType > 4)) return c.Return(MakeErr(xlerrValue));
  // The cell from which relative references are counted. The same base goes to Tokenize and to
  // PrintTokens; with two different ones R[1]C would come out pointing to another cell.
  CellPos base;
  if (c.Has(4)) {
    auto areas = AreasOf(c.app, c.Arg(4));
    if (!areas) return c.Return(MakeErr(xlerrValue));
    base = areas->front().area.TopLeft();
  } else if (Sheet* s = c.app.activeSheet()) {
    base = s->activeCell();
  }
  const FormulaDialect from = c.Dialect(*fromA1 ? RefStyle::A1 : RefStyle::R1C1);
  const FormulaDialect to = c.Dialect(toA1 ? RefStyle::A1 : RefStyle::R1C1);
  std::wstring_view body = *text;
  // The equals sign is taken off for the tokenizer and put back at the end, so a text given
  // without it is returned without it.
  const bool formula = !body.empty() && body.front() == L'=';
  if (formula) body.remove_prefix(1);
  LexResult lexed = Tokenize(body, from, base);
  if (!lexed.ok) return c.Return(MakeErr(xlerrValue));
  // Parentheses must pair: the tokenizer reads the words, not the grammar.
  int depth = 0;
  bool operand = false;
  // A function token counts as an opening, so "SUM(A1" ends at depth 1 and is refused. For ")("
  // the first token brings the depth to -1 and the loop stops there, so the later opening cannot
  // balance it. A text of nothing but spaces leaves operand false.
  for (const LexToken& t : lexed.tokens) {
    if (t.type == TokenType::Open || t.type == TokenType::Function) ++depth;
    else if (t.type == TokenType::Close && --depth < 0) break;
    if (t.type != TokenType::Space) operand = true;
  }
  if (depth != 0 || !operand) return c.Return(MakeErr(xlerrValue));
  if (refType != 0)
    for (LexToken& t : lexed.tokens)
      if (t.type == TokenType::Reference) SetReferenceType(t.ref.ref, refType);
  return c.Return(MakeStr((formula ? L"=" : L"") + PrintTokens(lexed.tokens, to, base)));
}

int RefText(Call& c) {
  auto areas = AreasOf(c.app, c.Arg(0));
  if (!areas) return xlretInvXloper;
  // Without the second argument, or with an unreadable one, the text is in R1C1.
  const bool a1 = c.Has(1) && BooleanOf(c.Arg(1)).value_or(false);
  const FormulaDialect d = c.Dialect(a1 ? RefStyle::A1 : RefStyle::R1C1);
  std::wstring text;
  for (std::size_t i = 0; i < areas->size(); ++i) {
    const RangeRef& r = (*areas)[i];
    if (i > 0) text += d.listSeparator;
    text += SheetPrefix(r.sheet->workbook().name(), r.sheet->name());
    text += FormatArea(RefArea::Absolute(r.area), d.style, {}, d.letters);
  }
  return c.Return(MakeStr(text));
}

int TextRef(Call& c) {
  if (BaseType(c.Arg(0).xltype) != xltypeStr) return xlretInvXloper;
  const bool a1 = c.Has(1) && BooleanOf(c.Arg(1)).value_or(false);
  const FormulaDialect d = c.Dialect(a1 ? RefStyle::A1 : RefStyle::R1C1);
  Sheet* current = CurrentSheet(c.app);
  if (current == nullptr) return c.Return(MakeErr(xlerrRef));
  std::vector<QualifiedRef> refs;
  // Relative references in the text are counted from the active cell of the current sheet.
  if (!ParseReferenceList(Text(c.Arg(0)), d.style, current->activeCell(), d.listSeparator, refs, nullptr, d.letters))
    return c.Return(MakeErr(xlerrRef));
  std::vector<RangeRef> areas;
  for (const QualifiedRef& q : refs) {
    Sheet* s = current;
    if (q.hasSheet) {
      // A sheet without a book is looked up in the current sheet's workbook, not among all open
      // ones.
      Workbook* wb = q.book.empty() ? &current->workbook() : c.app.FindWorkbook(q.book);
      s = wb ? wb->FindSheet(q.sheet) : nullptr;
    }
    // One area whose sheet is not found fails the whole reference; no partial list is returned.
    if (s == nullptr) return c.Return(MakeErr(xlerrRef));
    areas.push_back({s, q.ref.area});
  }
  auto ref = RefRecordOf(areas);
  return c.Return(ref ? *ref : MakeErr(xlerrRef));
}

int ValueOfText(Call& c) {
  XLOPER12 given = c.Arg(0);
  // Declared outside the block below because given, a plain copy of the record, borrows its
  // contents until the function returns.
  Record12 dereferenced;
  if (auto areas = AreasOf(c.app, given)) {
    dereferenced.Reset(RecordOfAreas(*areas));
    given = dereferenced.get();
  }
  switch (BaseType(given.xltype)) {
    case xltypeNum: return c.Return(MakeNum(given.val.num));
    case xltypeInt: return c.Return(MakeNum(given.val.w));
    case xltypeErr: return c.Return(MakeErr(given.val.err));
    // Empty and missing values read as 0, while an error above is passed through unchanged.
    case xltypeNil:
    case xltypeMissing: return c.Return(MakeNum(0));
    case xltypeStr: {
      const wchar_t decimal = c.intl ? L'.' : c.app.international.decimalSeparator;
      const wchar_t thousands = c.intl ? L',' : c.app.international.thousandsSeparator;
      // Plain numbers are tried first; only a text that is not one is read as a date or time.
      if (auto n = ParseNumberText(Text(given), decimal, thousands)) return c.Return(MakeNum(*n));
      // As the worksheet's VALUE: a date, a time or both in the current workbook's date system.
      const Sheet* current = CurrentSheet(c.app);
      const bool date1904 = current != nullptr && current->workbook().date1904();
      if (auto serial = ParseDateTimeText(Text(given), date1904, CurrentYear())) return c.Return(MakeNum(*serial));
      return c.Return(MakeErr(xlerrValue));
    }
    default: return c.Return(MakeErr(xlerrValue));
  }
}

// CallHost checks the argument counts given here before it runs a handler. None of these functions
// needs a macro context.
const HandlerEntry kCells[] = {
    {xlfGetCell, GetCell, 1, 2, false},         {xlfGetFormula, GetFormula, 1, 1, false},
    {xlfFormulaConvert, FormulaConvert, 2, 5, false}, {xlfReftext, RefText, 1, 2, false},
    {xlfTextref, TextRef, 1, 2, false},         {xlfValue, ValueOfText, 1, 1, false},
};

}  // namespace

std::span<const HandlerEntry> CellHandlers() { return kCells; }

}  // namespace sheet::capi::host
