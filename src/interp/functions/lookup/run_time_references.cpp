#include "interp/functions/lookup/run_time_references.h"

#include <cwctype>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/cell_node.h"
#include "interp/frontend/workbook_reader.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

constexpr int32_t kLastRow = 1048576;
constexpr int32_t kLastColumn = 16384;

// One cell of an A1 text at pos: optional "$", letters, optional "$", digits.
bool ReadA1Cell(std::wstring_view s, size_t& pos, int32_t& row, int32_t& column) {
  if (pos < s.size() && s[pos] == L'$') ++pos;
  int64_t c = 0;
  size_t letters = 0;
  while (pos < s.size() && std::iswalpha(s[pos]) && s[pos] < 0x80 && letters < 4) {
    c = c * 26 + (std::towlower(s[pos]) - L'a' + 1);
    ++pos, ++letters;
  }
  if (letters == 0 || letters > 3) return false;
  if (pos < s.size() && s[pos] == L'$') ++pos;
  int64_t r = 0;
  size_t digits = 0;
  while (pos < s.size() && std::iswdigit(s[pos]) && digits < 8) {
    r = r * 10 + (s[pos] - L'0');
    ++pos, ++digits;
  }
  if (digits == 0 || r < 1 || r > kLastRow || c > kLastColumn) return false;
  row = static_cast<int32_t>(r);
  column = static_cast<int32_t>(c);
  return true;
}

}  // namespace

bool ParseA1Range(std::wstring_view text, uint8_t book, uint8_t sheet, CellRange& range) {
  size_t pos = 0;
  int32_t r1 = 0, c1 = 0;
  if (!ReadA1Cell(text, pos, r1, c1)) return false;
  int32_t r2 = r1, c2 = c1;
  if (pos < text.size() && text[pos] == L':') {
    ++pos;
    if (!ReadA1Cell(text, pos, r2, c2)) return false;
  }
  if (pos != text.size()) return false;
  if (r2 < r1) std::swap(r1, r2);
  if (c2 < c1) std::swap(c1, c2);
  range = CellRange{book, sheet, r1, static_cast<int16_t>(c1), r2, static_cast<int16_t>(c2)};
  return true;
}

// The node being evaluated is the one whose cell is the context's current cell.
CellNode* ParserReferences::CallingNode() {
  const CellRef* cell = context_->currentCell;
  if (!cell) return nullptr;
  if (lastCaller_ && lastCaller_->Cell() == cell) return lastCaller_;
  NodeTable& nodes = parser_->nodes();
  for (int32_t id = 1; id < nodes.count() + 1; ++id) {
    CellNode* n = nodes.ById(id);
    if (n && n->Cell() == cell) return lastCaller_ = n;
  }
  return nullptr;
}

ReferenceResolver::Outcome ParserReferences::Settle(CellNode* caller, CellNode* node, bool compiled,
                                                   TypedValue& value) {
  const bool changes = node->Code() && (node->dependsOnVariables || node->formula->isVolatile ||
                                        node->formula->runTimeReferences);
  if (compiled && changes && caller) {
    // Pending once per evaluation, so that the evaluator computes the cell before the caller.
    if (waiting_.insert({caller, node}).second) return Outcome::Pending;
    waiting_.erase({caller, node});
  }
  if (compiled) {
    value.Assign(node->value);
    if (const CellRange* r = node->value.cellReference()) value.SetCellReference(*r);
    else value.ResetCellReference();
    return Outcome::Value;
  }
  if (!parser_->ParseCellAtRunTime(node, true)) return Outcome::Failed;
  if (caller) waiting_.insert({caller, node});
  return Outcome::Pending;
}

ReferenceResolver::Outcome ParserReferences::ResolveRange(const CellRange& range, TypedValue& value) {
  if (!parser_ || range.sheet == 0) return Outcome::Refused;
  CellNode* caller = CallingNode();
  bool compiled = false;
  CellNode* node = parser_->GetCellNode(range, caller, compiled);
  if (!node) return Outcome::Failed;
  return Settle(caller, node, compiled, value);
}

ReferenceResolver::Outcome ParserReferences::ResolveText(std::wstring_view text, TypedValue& value) {
  const CellRef* cell = context_->currentCell;
  if (!parser_ || !reader_ || !cell || cell->sheet == 0) return Outcome::Refused;
  CellRange range;
  if (ParseA1Range(text, cell->book, cell->sheet, range)) return ResolveRange(range, value);
  // A text with a sheet or a defined name: the reader finds what it names; a reference becomes
  // the node of its range, so that a variable cell is bound as anywhere else.
  const bool clean = context_->errorCount == 0;
  CellNode* named = reader_->ReadCellNode(cell->book, cell->sheet, text);
  if (!named) {
    // A text that names nothing is #REF! in its cell, as the spreadsheet has it, which IFERROR may
    // catch: no error of the model.
    if (clean && context_->firstErrorCode == kInterpUndefinedIdentifier) {
      const std::wstring noted = context_->firstErrorFunction;
      ResetFirstError(context_);
      context_->firstErrorFunction = noted;
      return Outcome::Refused;
    }
    return Outcome::Failed;
  }
  if (const CellRange* r = named->value.cellReference(); r && r->sheet > 0 && r->firstRow > 0)
    return ResolveRange(*r, value);
  CellNode* caller = CallingNode();
  if (caller) caller->precedents.AddUnique(named);
  return Settle(caller, named, named->Code() || !named->formula, value);
}

}  // namespace interp
