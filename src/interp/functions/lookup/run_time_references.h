// The front end's answer to INDIRECT and OFFSET: the node of the cell or range they name, found in
// or added to the model's node table as a precedent of the cell being evaluated. A node that is
// new is compiled at once and reported pending, so that the evaluator computes the calling cell
// again after it. A formula that changes with the variables is read the same way on every
// evaluation, since it is no part of the order the model was compiled in: the first read waits,
// the read after its evaluation takes its value.
#pragma once

#include <set>
#include <utility>

#include "interp/functions/core/function_library.h"

namespace interp {

class CellFormulaParser;
class CellNode;
class WorkbookReader;

class ParserReferences : public ReferenceResolver {
 public:
  ParserReferences(InterpreterContext* context, CellFormulaParser* parser, WorkbookReader* reader)
      : context_(context), parser_(parser), reader_(reader) {}

  Outcome ResolveText(std::wstring_view text, TypedValue& value) override;
  Outcome ResolveRange(const CellRange& range, TypedValue& value) override;

 private:
  CellNode* CallingNode();
  Outcome Settle(CellNode* caller, CellNode* node, bool compiled, TypedValue& value);

  InterpreterContext* context_;
  CellFormulaParser* parser_;
  WorkbookReader* reader_;
  CellNode* lastCaller_ = nullptr;
  std::set<std::pair<const CellNode*, const CellNode*>> waiting_;  // (caller, cell) read once, pending
};

// "b3", "$b$3:c4" (without a sheet) as a range on the given sheet; false for anything else.
bool ParseA1Range(std::wstring_view text, uint8_t book, uint8_t sheet, CellRange& range);

}  // namespace interp
