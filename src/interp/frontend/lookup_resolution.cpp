#include "interp/frontend/lookup_resolution.h"

#include <cmath>
#include <vector>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/functions/lookup/lookup_search.h"

namespace interp {

namespace {

constexpr int64_t kSheetRows = 1048576, kSheetColumns = 16384;
constexpr int32_t kIdHlookup = 806, kIdVlookup = 816, kIdIndex = 808, kIdLookup = 810, kIdMatch = 811,
                  kIdOffset = 812;

// One argument of the call: its node when its code is a single instruction naming a literal or a
// precedent of the formula; else null.
struct Argument {
  CellNode* node = nullptr;
  int32_t opcode = 0;
};

class Call {
 public:
  Call(CellFormulaParser& parser, const ParsedCall& call) : parser_(parser), call_(call) {
    const int32_t end = parser.code()->Position();
    const uint8_t* data = parser.code()->data();
    for (size_t i = 0; i < call.argumentStarts.size(); ++i) {
      const int32_t to = i + 1 < call.argumentStarts.size() ? call.argumentStarts[i + 1] : end;
      Argument a;
      int32_t count = 0;
      ForEachInstruction(data + call.argumentStarts[i], data + to, [&](int32_t opcode, int32_t operand) {
        ++count;
        a.opcode = opcode;
        a.node = HasOperand(opcode) ? parser.nodes().ById(operand) : nullptr;
      });
      if (count != 1) a.node = nullptr;
      // A reference must name a precedent; literals are constants wherever they stand.
      if (a.node && a.opcode == kOpReference && !parser.currentNode()->precedents.Contains(a.node)) a.node = nullptr;
      if (a.opcode == kOpCall) a.node = nullptr;
      arguments_.push_back(a);
    }
  }
  int32_t count() const { return static_cast<int32_t>(arguments_.size()); }
  CellNode* Node(int32_t i) const { return arguments_[static_cast<size_t>(i)].node; }

  // A constant: no range, not bound to the model, no formula; a number when asked for one.
  const TypedValue* Constant(int32_t i, bool number) const {
    const CellNode* n = arguments_[static_cast<size_t>(i)].node;
    if (!n || n->value.binding() || n->formula || n->dependsOnVariables || !n->precedents.empty()) return nullptr;
    const int32_t kind = n->value.kind();
    if (kind == kKindRange || kind == kKindOmitted) return nullptr;
    if (number ? (kind < kKindBoolean || kind > kKindReal) : (kind > kKindReal && kind != kKindString)) return nullptr;
    return &n->value;
  }
  bool Integer(int32_t i, int32_t& out) const {
    const TypedValue* v = Constant(i, true);
    if (!v || !(std::fabs(v->real()) < 2147483647.0)) return false;
    out = static_cast<int32_t>(std::trunc(v->real()));
    return true;
  }
  // A range (a worksheet block or an array constant); searched: nothing in it may change during a
  // solve, so no variable and no formula cell.
  CellNode* Range(int32_t i, bool searched) const {
    CellNode* n = arguments_[static_cast<size_t>(i)].node;
    if (!n || n->value.kind() != kKindRange) return nullptr;
    if (searched && (n->value.binding() || n->hasBoundElements || n->formula || !n->precedents.empty())) return nullptr;
    return n;
  }
  static int32_t Rows(const CellNode* range) {
    const CellRange* r = range->value.cellReference();
    return r ? r->lastRow - r->firstRow + 1 : range->value.Rows();
  }
  static int32_t Columns(const CellRange* r, const CellNode* range) {
    return r ? r->lastColumn - r->firstColumn + 1 : range->value.Columns();
  }
  static int32_t Columns(const CellNode* range) { return Columns(range->value.cellReference(), range); }

  // Replaces the call by element (row, column) of the range: the cell's node, or the constant of
  // an array's number. False (the call kept) when it cannot be.
  bool SelectElement(CellNode* range, int32_t row, int32_t column) {
    if (row < 0 || column < 0 || row >= Rows(range) || column >= Columns(range)) return false;
    if (const CellRange* r = range->value.cellReference()) {
      const CellRange at{r->book, r->sheet, r->firstRow + row, static_cast<int16_t>(r->firstColumn + column),
                         r->firstRow + row, static_cast<int16_t>(r->firstColumn + column)};
      return ReplaceByCell(at);
    }
    const TypedValue& e = range->value.Element(row, column);
    if (e.kind() != kKindInteger && e.kind() != kKindReal) return false;
    CellNode* constant = parser_.nodes().FindOrAdd(NumberLiteralKey(e.kind(), e.real()));
    if (!constant) return false;
    if (constant->value.kind() == kKindEmpty) constant->value.SetScalar(e.kind(), e.real());
    Replace(kOpNumber, constant);
    return true;
  }
  bool ReplaceByCell(const CellRange& at) {
    bool compiled = false;
    CellNode* node = parser_.GetCellNode(at, nullptr, compiled);
    if (!node) return false;
    Replace(kOpReference, node);
    return true;
  }
  bool ReplaceByInteger(int32_t value) {
    CellNode* constant = parser_.nodes().FindOrAdd(NumberLiteralKey(kKindInteger, value));
    if (!constant) return false;
    if (constant->value.kind() == kKindEmpty) constant->value.SetScalar(kKindInteger, value);
    Replace(kOpNumber, constant);
    return true;
  }
  // A node stops being a precedent unless the formula names it before the call (a later mention
  // adds it again as it is compiled).
  void DropPrecedent(CellNode* node) {
    const uint8_t* data = parser_.code()->data();
    bool named = false;
    ForEachInstruction(data, data + call_.codeStart, [&](int32_t opcode, int32_t operand) {
      named = named || (HasOperand(opcode) && operand == node->id());
    });
    if (!named) parser_.currentNode()->precedents.Remove(node);
  }
  void DropArgumentPrecedents() {
    for (const Argument& a : arguments_)
      if (a.node && a.node != kept_) DropPrecedent(a.node);
  }

 private:
  void Replace(int32_t opcode, CellNode* node) {
    kept_ = node;
    DropArgumentPrecedents();
    ByteCodeBuffer& code = *parser_.code();
    code.SetPosition(call_.codeStart);
    code.EmitOpcode(opcode);
    code.EmitOperand(node->id());
    if (opcode == kOpReference) parser_.currentNode()->precedents.AddUnique(node);
  }

  CellFormulaParser& parser_;
  const ParsedCall& call_;
  std::vector<Argument> arguments_;
  CellNode* kept_ = nullptr;
};

}  // namespace

bool ConstantLookupRewriter::TakeCall(CellFormulaParser& parser, const ParsedCall& call) {
  if (!parser.currentNode() || !parser.code()) return false;
  switch (call.id) {
    case kIdMatch: return Match(parser, call);
    case kIdHlookup: return TableLookup(parser, call, false);
    case kIdVlookup: return TableLookup(parser, call, true);
    case kIdLookup: return Lookup(parser, call);
    case kIdIndex: return Index(parser, call);
    case kIdOffset: return Offset(parser, call);
    default: return false;
  }
}

bool ConstantLookupRewriter::Match(CellFormulaParser& parser, const ParsedCall& parsed) {
  Call call(parser, parsed);
  if (call.count() < 2 || call.count() > 3) return false;
  const TypedValue* value = call.Constant(0, false);
  CellNode* range = call.Range(1, true);
  int32_t type = 1;
  if (!value || !range || (call.count() == 3 && !call.Integer(2, type))) return false;
  // A block of several rows and columns is no search vector: the call stays and gives #N/A.
  if (Call::Rows(range) > 1 && Call::Columns(range) > 1) return false;
  const bool vertical = Call::Rows(range) >= Call::Columns(range);
  int32_t position = 0;
  FindInVector(*value, range->value, vertical, type > 0 ? 1 : type < 0 ? -1 : 0, position, true);
  return position > 0 && call.ReplaceByInteger(position);
}

bool ConstantLookupRewriter::TableLookup(CellFormulaParser& parser, const ParsedCall& parsed, bool vertical) {
  Call call(parser, parsed);
  if (call.count() < 3 || call.count() > 4) return false;
  const TypedValue* value = call.Constant(0, false);
  CellNode* table = call.Range(1, true);
  int32_t index = 0;
  bool approximate = true;
  if (call.count() == 4) {
    const TypedValue* range = call.Constant(3, true);
    if (!range) return false;
    approximate = range->real() != 0;
  }
  if (!value || !table || !call.Integer(2, index)) return false;
  int32_t position = 0;
  FindInVector(*value, table->value, vertical, approximate ? 1 : 0, position, false);
  if (position <= 0 || index <= 0 || index > (vertical ? Call::Columns(table) : Call::Rows(table))) return false;
  return vertical ? call.SelectElement(table, position - 1, index - 1)
                  : call.SelectElement(table, index - 1, position - 1);
}

bool ConstantLookupRewriter::Lookup(CellFormulaParser& parser, const ParsedCall& parsed) {
  Call call(parser, parsed);
  if (call.count() < 2 || call.count() > 3) return false;
  const TypedValue* value = call.Constant(0, false);
  CellNode* vector = call.Range(1, true);
  if (!value || !vector) return false;
  const bool vertical = Call::Rows(vector) >= Call::Columns(vector);
  int32_t position = 0;
  FindInVector(*value, vector->value, vertical, 1, position, false);
  if (position <= 0) return false;
  if (call.count() == 2)
    return vertical ? call.SelectElement(vector, position - 1, Call::Columns(vector) - 1)
                    : call.SelectElement(vector, Call::Rows(vector) - 1, position - 1);
  CellNode* result = call.Range(2, false);
  if (!result) return false;
  const int32_t rows = Call::Rows(result), columns = Call::Columns(result);
  if (rows != 1 && columns != 1) return false;
  return rows == 1 ? call.SelectElement(result, 0, position - 1) : call.SelectElement(result, position - 1, 0);
}

bool ConstantLookupRewriter::Index(CellFormulaParser& parser, const ParsedCall& parsed) {
  Call call(parser, parsed);
  if (call.count() < 2 || call.count() > 3) return false;
  CellNode* array = call.Range(0, false);
  if (!array) return false;
  const int32_t r = Call::Rows(array), c = Call::Columns(array);
  int32_t row = 0, column = 0;
  if (call.count() == 3) {
    if (!call.Integer(1, row) || !call.Integer(2, column) || row > r) return false;
  } else {
    int32_t n = 0;
    // Index 0 of a row or column is the whole of it: the call stays.
    if ((r >= 2 && c >= 2) || !call.Integer(1, n) || n == 0) return false;
    if (r == 1) {
      row = 1;
      column = n;
    } else {
      row = n;
      column = 1;
      if (row > r) return false;
    }
  }
  if (row <= 0 || column <= 0 || column > c) return false;
  return call.SelectElement(array, row - 1, column - 1);
}

bool ConstantLookupRewriter::Offset(CellFormulaParser& parser, const ParsedCall& parsed) {
  Call call(parser, parsed);
  if (call.count() < 3 || call.count() > 5) return false;
  CellNode* anchor = call.Node(0);
  const CellRange* r = anchor ? anchor->value.cellReference() : nullptr;
  if (!r || r->sheet == 0) return false;
  int32_t rows = 0, columns = 0;
  int32_t height = r->lastRow - r->firstRow + 1, width = r->lastColumn - r->firstColumn + 1;
  const bool constant = call.Integer(1, rows) && call.Integer(2, columns) &&
                        (call.count() < 4 || call.Integer(3, height)) && (call.count() < 5 || call.Integer(4, width));
  const int64_t top = static_cast<int64_t>(r->firstRow) + rows, left = static_cast<int64_t>(r->firstColumn) + columns;
  if (constant && height > 0 && width > 0 && top >= 1 && left >= 1 && top + height - 1 <= kSheetRows &&
      left + width - 1 <= kSheetColumns) {
    const CellRange at{r->book, r->sheet, static_cast<int32_t>(top), static_cast<int16_t>(left),
                       static_cast<int32_t>(top + height - 1), static_cast<int16_t>(left + width - 1)};
    if (call.ReplaceByCell(at)) return true;
  }
  // Not resolved: the anchor only says where to start, so a cell without a formula stops being a
  // precedent; one with a formula stays, as the run-time OFFSET may answer that very cell.
  if (!anchor->formula) call.DropPrecedent(anchor);
  return false;
}

ConstantLookupRewriter::~ConstantLookupRewriter() {
  for (const auto& table : tables_)
    if (table->node && table->node->formula && table->node->formula->dataTable == table.get())
      table->node->formula->dataTable = nullptr;
}

bool ConstantLookupRewriter::ExpandTable(CellFormulaParser& parser, const ParsedCall& parsed) {
  CellNode* node = parser.currentNode();
  if (!node || !parser.code() || parsed.argumentCount < 1 || parsed.argumentCount > 2) return false;
  // The block: the array formula's area, or the one cell.
  CellRange block = node->arrayArea;
  if (block.sheet == 0) {
    const CellRef* cell = node->Cell();
    if (!cell) return false;
    block = CellRange{cell->book, cell->sheet, cell->row, cell->column, cell->row, cell->column};
  }
  // The row above and the column left of the block must exist.
  if (block.firstRow < 2 || block.firstColumn < 2) return false;
  Call call(parser, parsed);
  auto table = std::make_unique<DataTable>();
  table->node = node;
  table->rows = block.lastRow - block.firstRow + 1;
  table->columns = block.lastColumn - block.firstColumn + 1;
  // An input is a single cell; an omitted argument (or anything else written alone) gives none.
  auto input = [&](int32_t i, CellNode*& out) {
    CellNode* n = call.Node(i);
    if (!n) return false;  // not a single instruction
    const CellRange* r = n->value.cellReference();
    if (r && r->sheet > 0 && n->value.kind() != kKindRange && r->firstRow == r->lastRow &&
        r->firstColumn == r->lastColumn) {
      out = n;
      // Its value changes while the table is computed.
      n->inputMark = n->dependsOnVariables = true;
    }
    return true;
  };
  if (!input(0, table->rowInput) || (parsed.argumentCount == 2 && !input(1, table->columnInput))) return false;
  auto read = [&](int32_t row, int32_t column) -> CellNode* {
    const CellRange at{block.book, block.sheet, row, static_cast<int16_t>(column), row, static_cast<int16_t>(column)};
    bool compiled = false;
    return parser.GetCellNode(at, node, compiled);
  };
  if (table->rowInput && table->columnInput) {
    table->corner = read(block.firstRow - 1, block.firstColumn - 1);
    if (!table->corner) return false;
  }
  for (int32_t j = block.firstColumn; j <= block.lastColumn; ++j) {
    CellNode* top = read(block.firstRow - 1, j);
    if (!top) return false;
    table->topRow.push_back(top);
  }
  for (int32_t i = block.firstRow; i <= block.lastRow; ++i) {
    CellNode* left = read(i, block.firstColumn - 1);
    if (!left) return false;
    // A formula beside a row-input table is computed once per column of the block.
    if (left->formula) left->formula->isVolatile = true;
    table->leftColumn.push_back(left);
  }
  if (!node->formula) node->formula = std::make_unique<CellFormula>();
  node->formula->dataTable = table.get();
  tables_.push_back(std::move(table));
  return true;
}

}  // namespace interp
