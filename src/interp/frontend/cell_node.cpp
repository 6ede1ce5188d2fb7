/*
 * Stores the model's nodes under text keys and answers questions about them. The table owns each
 * node through its map and hands out plain pointers, while a second vector, indexed by id, gives
 * byte code and the passes below a walk in creation order. Node sets hold unowned pointers and
 * keep insertion order, since they also serve as evaluation order. Once nodes exist, the table can
 * link ranges to their member cells, mark what the variables can change, refuse variables that
 * carry formulas and measure the model's size. The key builders at the end make equal literals
 * share one node.
 */
#include "interp/frontend/cell_node.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

// The search is linear, so the cost of building a set grows with the square of its size. False
// means null or already present; the first position is kept.
bool NodeSet::AddUnique(CellNode* node) {
  if (!node || Contains(node)) return false;
  nodes_.push_back(node);
  return true;
}

bool NodeSet::Contains(const CellNode* node) const {
  return std::find(nodes_.begin(), nodes_.end(), node) != nodes_.end();
}

// Table ids start at 1 and a node outside a table has id 0, so smaller ids are refused before the
// search rather than matching such a node.
bool NodeSet::RemoveById(int32_t id) {
  if (id < 1) return false;
  auto it = std::find_if(nodes_.begin(), nodes_.end(), [id](const CellNode* n) { return n->id() == id; });
  if (it == nodes_.end()) return false;
  nodes_.erase(it);
  return true;
}

bool NodeSet::Remove(const CellNode* node) {
  auto it = std::find(nodes_.begin(), nodes_.end(), node);
  if (it == nodes_.end()) return false;
  nodes_.erase(it);
  return true;
}

void NodeSet::ClearVisited() {
  for (CellNode* n : nodes_) n->visited = false;
}

CellNode::CellNode(std::wstring key, InterpreterContext* context)
    : value(context), converted(context), key_(std::move(key)) {}

// Reads the reference held in the value, not the stored cell_, so a range of several cells gives
// false even though Cell() is set for it.
bool CellNode::IsSingleCell() const {
  const CellRange* r = value.cellReference();
  return r && r->sheet != 0 && r->firstRow > 0 && r->firstRow == r->lastRow && r->firstColumn == r->lastColumn;
}

// Creating the formula record has a side effect: MarkVariableNodes and CheckVariableFormulas test
// the record for null, so from here on the input mark alone no longer makes this node depend on
// the variables.
void CellNode::SetFormulaText(std::wstring_view text) {
  if (!formula) formula = std::make_unique<CellFormula>();
  formula->formulaText.assign(text);
  formula->hasText = true;
}

void CellNode::SetCode(std::unique_ptr<ByteCodeBuffer> code) {
  if (!formula) formula = std::make_unique<CellFormula>();
  formula->code = std::move(code);
}

// cell_ takes the top-left corner, for a range of several cells too. Cell() is therefore not proof
// of a single cell, which is why LinkRangeMembers also asks IsSingleCell.
void CellNode::SetCellReference(const CellRange& range) {
  value.SetCellReference(range);
  cell_ = CellRef{range.book, range.sheet, range.firstRow, range.firstColumn};
  hasCell_ = range.sheet != 0 && range.firstRow > 0 && range.firstColumn > 0;
}

CellNode* NodeTable::Find(std::wstring_view key) const {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second.get();
}

CellNode* NodeTable::FindOrAdd(std::wstring_view key, std::wstring_view displayName) {
  if (CellNode* found = Find(key)) return found;
  // The limit is tested only for a new key, so a full table still finds the nodes it has. Null
  // comes back with the error recorded.
  if (static_cast<int64_t>(nodes_.size()) >= limit_) {
    RecordError(context_, kInterpSymbolTableFull, {}, context_ ? context_->currentCell : nullptr);
    return nullptr;
  }
  auto node = std::make_unique<CellNode>(std::wstring(key), context_);
  // The id is taken before the insertion, so it equals the new size, and the push_back below puts
  // the node at exactly that slot of index_. Slot 0 stays null because ids start at 1.
  node->id_ = static_cast<int32_t>(nodes_.size()) + 1;
  node->displayName_.assign(displayName);
  CellNode* raw = node.get();
  nodes_.emplace(std::wstring(key), std::move(node));
  index_.push_back(raw);
  return raw;
}

// Sees only the nodes already in cellList, so cells read later need another call. AddUnique makes
// a repeated call harmless.
void NodeTable::LinkRangeMembers(CellNode* node) {
  const CellRange* r = node ? node->value.cellReference() : nullptr;
  if (!r || (r->firstRow == r->lastRow && r->firstColumn == r->lastColumn)) return;
  for (CellNode* member : cellList) {
    const CellRef* c = member->Cell();
    if (member == node || !c || !member->IsSingleCell()) continue;
    if (RangeContainsCell(*r, c->sheet, c->row, c->column, c->book)) node->precedents.AddUnique(member);
  }
}

bool NodeTable::BuildIndex() {
  // Ids are given in creation order and never change, so the index grows with the table.
  index_.assign(1, nullptr);
  index_.resize(nodes_.size() + 1, nullptr);
  for (auto& [key, node] : nodes_) index_[static_cast<size_t>(node->id())] = node.get();
  return true;
}

void NodeTable::ClearVisited() {
  for (auto& [key, node] : nodes_) node->visited = false;
}

// Looks at the node's own binding and not at the elements of a range; CheckVariableFormulas adds
// the ranges that have bound elements.
void NodeTable::MarkVariableNodes() {
  for (auto& [key, node] : nodes_)
    node->dependsOnVariables = node->value.binding() != nullptr || (!node->formula && node->inputMark);
}

// Walks the nodes by id and stops at the first conflict, leaving the flags of later nodes as they
// were.
bool NodeTable::CheckVariableFormulas() {
  for (size_t id = 1; id < index_.size(); ++id) {
    CellNode* node = index_[id];
    if (!node) continue;
    const TypedValue& v = node->value;
    bool bound = v.binding() != nullptr;
    if (!bound && v.kind() == kKindRange && v.grid()) {
      // A blank row shared by blank cells (ValueGrid) binds nothing.
      for (int32_t i = v.UnsharedRowFrom(0); i < v.HeldRows() && !bound; i = v.UnsharedRowFrom(i + 1))
        for (int32_t j = 0; j < v.HeldColumns() && !bound; ++j) bound = v.HeldElement(i, j).binding() != nullptr;
    }
    if (!bound) {
      node->dependsOnVariables = !node->formula && node->inputMark;
      continue;
    }
    const CellRange* r = v.cellReference();
    if (r && node->Code()) {
      CellRef cell{r->book, r->sheet, r->firstRow, r->firstColumn};
      if (v.kind() == kKindRange) {
        bool found = false;
        for (int32_t i = 0; i < v.HeldRows() && !found; ++i)
          for (int32_t j = 0; j < v.HeldColumns() && !found; ++j)
            if (v.HeldElement(i, j).binding()) {
              // Element indices count from 0 and are added to the range's corner: in a range
              // starting at row 3, column 2, element (1, 0) is reported as row 4, column 2.
              cell.row = r->firstRow + i;
              cell.column = static_cast<int16_t>(r->firstColumn + j);
              found = true;
            }
      }
      RecordError(context_, kInterpVariableWithFormula, {}, &cell);
      return false;
    }
    node->dependsOnVariables = true;
  }
  return true;
}

namespace {

// The number of cells in the union of rectangles (rows and columns inclusive): over each band of
// columns between two consecutive edges, the merged length of the row spans that cover it.
int64_t UnionArea(std::vector<CellRange>& areas) {
  std::vector<int32_t> edges;
  for (const CellRange& a : areas) {
    edges.push_back(a.firstColumn);
    // Edges are half-open, one past the last column, so no range starts or ends inside a band. For
    // A1:B2 and B2:C3 the edges are 1, 2, 3, 4 and the bands cover 2, 3 and 2 rows: 7 cells, with
    // B2 counted once.
    edges.push_back(a.lastColumn + 1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // The single merging pass below needs the spans in order of first row. The caller's vector is
  // reordered.
  std::sort(areas.begin(), areas.end(), [](const CellRange& a, const CellRange& b) { return a.firstRow < b.firstRow; });
  int64_t total = 0;
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    const int32_t left = edges[e], width = edges[e + 1] - edges[e];
    int64_t covered = 0;
    int32_t runStart = 0, runEnd = -1;  // the current merged span of rows
    for (const CellRange& a : areas) {
      if (a.firstColumn > left || a.lastColumn < left) continue;
      // A new run starts on a gap or when there is no run yet. Touching spans such as rows 1-2 and
      // 3-4 join into one.
      if (a.firstRow > runEnd + 1 || runEnd < runStart) {
        if (runEnd >= runStart) covered += runEnd - runStart + 1;
        runStart = a.firstRow;
        runEnd = a.lastRow;
      } else {
        runEnd = std::max(runEnd, a.lastRow);
      }
    }
    if (runEnd >= runStart) covered += runEnd - runStart + 1;
    total += covered * width;
  }
  return total;
}

}  // namespace

bool NodeTable::CountModelCells(int64_t& formulaCells, int64_t& coveredCells, BuildHost* host) {
  formulaCells = coveredCells = 0;
  std::map<std::pair<int32_t, int32_t>, std::vector<CellRange>> bySheet;  // (book, sheet) -> ranges
  const size_t count = index_.size() > 1 ? index_.size() - 1 : 0;
  for (size_t id = 1; id < index_.size(); ++id) {
    const CellNode* node = index_[id];
    if (!node) continue;
    if (BuildInterrupted(host)) {
      RecordError(context_, kInterpInterrupt, {}, node->Cell());
      return false;
    }
    const bool array = node->formula && node->formula->arrayFormula;
    // An array formula is measured by its whole area, not by the reference in its value.
    const CellRange* range = array ? &node->arrayArea : node->value.cellReference();
    if (node->Code()) {
      formulaCells += array && range ? int64_t{range->lastRow - range->firstRow + 1} *
                                           (range->lastColumn - range->firstColumn + 1)
                                     : 1;
    }
    // Nodes without a proper worksheet rectangle, such as literals and calls, add nothing to the
    // covered cells.
    if (range && range->sheet > 0 && range->firstRow > 0 && range->firstColumn > 0 && range->lastRow >= range->firstRow &&
        range->lastColumn >= range->firstColumn)
      bySheet[{range->book, range->sheet}].push_back(*range);
    ShowBuildProgress(host, kBuildCountCells, static_cast<int32_t>(100 * id / count));
  }
  for (auto& [sheet, ranges] : bySheet) coveredCells += UnionArea(ranges);
  // Tests the context's total, so an error recorded before this call also gives false.
  return context_->errorCount == 0;
}

// The key uses the bit pattern, so 1.0 ends in 3ff0000000000000, and 0.0 and -0.0 get different
// nodes although they compare equal.
std::wstring NumberLiteralKey(int32_t kind, double value) {
  wchar_t buffer[48];
  std::swprintf(buffer, 48, L"#n%d:%016llx", kind, static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
  return buffer;
}

std::wstring StringLiteralKey(std::wstring_view text) { return L"#s:" + std::wstring(text); }

std::wstring ConstantLiteralKey(int32_t kind, double value) { return L"#c" + NumberLiteralKey(kind, value).substr(1); }

std::wstring ArrayLiteralKey(const TypedValue& array) {
  std::wstring key = L"#a" + std::to_wstring(array.Rows()) + L"x" + std::to_wstring(array.Columns());
  for (int32_t i = 0; i < array.Rows(); ++i)
    for (int32_t j = 0; j < array.Columns(); ++j) {
      const TypedValue& e = array.Element(i, j);
      // The length before the text keeps keys unambiguous when a string contains the separator:
      // "a|b" is written as |s3:a|b.
      if (e.kind() == kKindString) key += L"|s" + std::to_wstring(e.text().size()) + L":" + e.text();
      else key += L"|" + NumberLiteralKey(e.kind(), e.real());
    }
  return key;
}

bool RangeContainsCell(const CellRange& range, uint8_t sheet, int32_t row, int16_t column, uint8_t book) {
  return range.book == book && range.sheet == sheet && row >= range.firstRow && row <= range.lastRow &&
         column >= range.firstColumn && column <= range.lastColumn;
}

// A single cell is neither a row vector nor a column vector, since one dimension must be longer
// than 1.
bool RangeIsRowVector(const CellRange& range) {
  return range.firstRow == range.lastRow && range.firstColumn < range.lastColumn;
}

bool RangeIsColumnVector(const CellRange& range) {
  return range.firstRow < range.lastRow && range.firstColumn == range.lastColumn;
}

}  // namespace interp
