// The hooks through which the model transformation rewrites formulas while they are compiled: the
// nonsmooth transform (comparisons and non-smooth calls rewritten into linear segments with new
// variables and big-M rows) and the lookup rewriter (lookup calls, and the TABLE of a data table,
// expanded into ordinary code). The parser offers each comparison and each call to them; a hook
// that takes one has written its code itself. The base classes take nothing, so that the parser
// compiles every formula as written, and a data table, which only the lookup rewriter can expand,
// is refused with error 19 rather than given a value it does not have.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "interp/frontend/model_tables.h"

namespace interp {

class CellFormulaParser;

// A compiled call offered to a hook: its arguments' code is written, the call's own is not yet.
struct ParsedCall {
  int32_t id = 0;
  int32_t argumentCount = 0;
  std::wstring_view name;
  int32_t codeStart = 0;                 // code position where the first argument began
  std::vector<int32_t> argumentStarts;   // the code position of each argument
};

class NonsmoothTransform {
 public:
  virtual ~NonsmoothTransform() = default;
  // Before the model is parsed; false fails PrepareModel.
  virtual bool Initialize(FunctionTable&, VariableTable&) { return true; }
  // A comparison (opcode 20 to 25) whose operands are compiled, the left one from leftStart; true
  // when the transform has written the code that replaces it.
  virtual bool TakeComparison(CellFormulaParser&, int32_t /*opcode*/, int32_t /*leftStart*/) { return false; }
  virtual bool TakeCall(CellFormulaParser&, const ParsedCall&) { return false; }
  // A product whose left factor (from leftStart) has the Boolean class and whose right factor (from
  // rightStart) is compiled; true when the transform has written the code that replaces it.
  virtual bool TakeProduct(CellFormulaParser&, int32_t /*leftStart*/, int32_t /*rightStart*/) { return false; }
  // After the last function is parsed (new variables and rows, big-M records); false fails ParseAll.
  virtual bool Finish(FunctionTable&, VariableTable&) { return true; }
};

class LookupRewriter {
 public:
  virtual ~LookupRewriter() = default;
  // Lookup calls, offered while lookup rewriting is on.
  virtual bool TakeCall(CellFormulaParser&, const ParsedCall&) { return false; }
  // The TABLE call of a data table; false when it cannot be expanded (the parser records error 19).
  // An expansion that writes no code leaves the parser to write the call as it stands.
  virtual bool ExpandTable(CellFormulaParser&, const ParsedCall&) { return false; }
};

}  // namespace interp
