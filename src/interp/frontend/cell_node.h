// The nodes of a compiled model: every worksheet cell, range, defined name, literal and function
// call the interpreter knows is one CellNode of the model's NodeTable. Byte-code operands are node
// ids; a node holds its current value, the nodes its formula names (its precedents) and the
// compiled formula.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interp/frontend/build_host.h"
#include "interp/frontend/byte_code.h"
#include "interp/values/adjoint_entry.h"
#include "interp/values/typed_value.h"

namespace interp {

class CellNode;

// The nodes named by a formula, in first-use order without repeats (also a problem function's
// evaluation order).
class NodeSet {
 public:
  bool AddUnique(CellNode* node);
  bool Contains(const CellNode* node) const;
  bool RemoveById(int32_t id);
  bool Remove(const CellNode* node);
  void Clear() { nodes_.clear(); }
  void Append(CellNode* node) { nodes_.push_back(node); }
  void ClearVisited();
  size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  CellNode* operator[](size_t i) const { return nodes_[i]; }
  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }

 private:
  std::vector<CellNode*> nodes_;
};

struct DataTable;

struct CellFormula {
  std::wstring formulaText;  // as read from the workbook; cleared once compiled
  bool hasText = false;
  std::unique_ptr<ByteCodeBuffer> code;
  bool arrayFormula = false;
  bool isVolatile = false;
  bool runTimeReferences = false;  // calls INDIRECT or OFFSET
  bool definedName = false;        // a defined name's definition: computed as an array
  int32_t namesBelow = 0;          // of a defined name: the most names deep its definition reads
  DataTable* dataTable = nullptr;  // the data table a TABLE call of this formula expands (not owned)
};

class CellNode {
 public:
  CellNode(std::wstring key, InterpreterContext* context);

  const std::wstring& key() const { return key_; }
  const std::wstring& displayName() const { return displayName_; }
  int32_t id() const { return id_; }

  TypedValue value;
  bool dependsOnVariables = false;
  bool visited = false;
  bool onParseStack = false;
  bool inProgress = false;
  bool inputMark = false;
  bool hasBoundElements = false;  // a range with decision-variable cells among its elements
  int32_t callSite = 0;           // a random-sampling call's instance number
  // A node bound to the model, in the kind of the evaluation mode, and the pass it was made for.
  TypedValue converted;
  uint64_t convertedPass = 0;
  // Node-value cache: the pass whose value the node holds (0: none), and for a node whose value
  // cannot change during a solve, the cache generation it was computed in.
  uint64_t evaluatedPass = 0;
  uint64_t cacheEpoch = 0;
  int8_t varying = -1;  // whether the value can change during a solve; -1 until known
  // The adjoint entries the node's latest reverse-mode evaluation appended, kept with the node so
  // that a cached value keeps its entries.
  NodeReverseStorage reverse;
  // An array formula is one node over its whole area (arrayArea, with the formula's array flag);
  // each cell of the area is a node of its own that shows its element of that node's result.
  CellRange arrayArea;
  CellNode* arraySource = nullptr;
  int32_t arrayRow = 0;
  int32_t arrayColumn = 0;
  NodeSet precedents;
  std::unique_ptr<CellFormula> formula;

  // The worksheet cell of a single-cell node, else null.
  const CellRef* Cell() const { return hasCell_ ? &cell_ : nullptr; }
  bool IsSingleCell() const;
  void SetFormulaText(std::wstring_view text);
  void SetCode(std::unique_ptr<ByteCodeBuffer> code);
  ByteCodeBuffer* Code() const { return formula ? formula->code.get() : nullptr; }
  bool HasFormulaText() const { return formula && formula->hasText; }
  // Called whenever the node's cell reference is set: keeps the single-cell record of errors.
  void SetCellReference(const CellRange& range);

 private:
  friend class NodeTable;
  std::wstring key_;
  std::wstring displayName_;
  int32_t id_ = 0;
  CellRef cell_;
  bool hasCell_ = false;
};

class NodeTable {
 public:
  explicit NodeTable(InterpreterContext* context) : context_(context) {}

  CellNode* Find(std::wstring_view key) const;
  // The node with that key, else a new one (error 22 when the table is full).
  CellNode* FindOrAdd(std::wstring_view key, std::wstring_view displayName = {});
  // For a node whose cell reference covers more than one cell: every node of the cell list inside
  // its range becomes a precedent.
  void LinkRangeMembers(CellNode* node);
  bool BuildIndex();
  void ClearVisited();
  // Marks the nodes whose value can change during a solve: bound to the model, or input cells.
  void MarkVariableNodes();
  // Refuses a decision-variable cell that holds a formula (error 35).
  bool CheckVariableFormulas();
  // Formula cells (1 per compiled node, the area of an array formula) and the distinct worksheet
  // cells the nodes' ranges cover; shows the share of nodes done and polls for a user break
  // (error 1). False when an error was recorded.
  bool CountModelCells(int64_t& formulaCells, int64_t& coveredCells, BuildHost* host = nullptr);

  CellNode* ById(int32_t id) const {
    return id >= 1 && id < static_cast<int32_t>(index_.size()) ? index_[static_cast<size_t>(id)] : nullptr;
  }
  int32_t count() const { return static_cast<int32_t>(nodes_.size()); }
  // The nodes read from worksheet cells, in reading order.
  std::vector<CellNode*> cellList;
  InterpreterContext* context() const { return context_; }
  // Lowest id that the next node gets, for tests of the full table.
  void SetCountLimitForTesting(int64_t limit) { limit_ = limit; }

 private:
  InterpreterContext* context_;
  std::map<std::wstring, std::unique_ptr<CellNode>, std::less<>> nodes_;
  std::vector<CellNode*> index_{nullptr};
  int64_t limit_ = 2147483646;
};

// Key texts of literal nodes: each kind has its own prefix so that literals never meet cells,
// names or calls, and numbers are keyed by their exact bits.
std::wstring NumberLiteralKey(int32_t kind, double value);
std::wstring StringLiteralKey(std::wstring_view text);
std::wstring ConstantLiteralKey(int32_t kind, double value);
std::wstring ArrayLiteralKey(const TypedValue& array);

// CellRange predicates the function library uses.
bool RangeContainsCell(const CellRange& range, uint8_t sheet, int32_t row, int16_t column, uint8_t book);
bool RangeIsRowVector(const CellRange& range);
bool RangeIsColumnVector(const CellRange& range);

}  // namespace interp
