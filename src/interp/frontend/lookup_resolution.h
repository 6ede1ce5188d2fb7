// Lookups resolved while formulas are compiled: a call of MATCH, HLOOKUP, VLOOKUP, LOOKUP, INDEX or
// OFFSET whose inputs are constant is replaced by a reference to the cell it selects, or by the
// constant it finds, so that the evaluator never runs the search and the derivative and linearity
// analyses see a plain cell. A call whose result could change during a solve is left as written:
// an argument that is a formula or a variable, a searched row or column holding a formula cell.
// The TABLE call of a data table is expanded here too: its input cells and the cells around the
// block become records of the table and precedents of the block.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "interp/frontend/data_table.h"

#include "interp/frontend/parse_rewriters.h"

namespace interp {

class ConstantLookupRewriter : public LookupRewriter {
 public:
  ConstantLookupRewriter() = default;
  // The formulas that point at its data tables forget them (the nodes outlive the rewriter).
  ~ConstantLookupRewriter() override;
  ConstantLookupRewriter(const ConstantLookupRewriter&) = delete;
  ConstantLookupRewriter& operator=(const ConstantLookupRewriter&) = delete;
  bool TakeCall(CellFormulaParser& parser, const ParsedCall& call) override;
  bool ExpandTable(CellFormulaParser& parser, const ParsedCall& call) override;
  // The data tables expanded so far; they live as long as the rewriter.
  const std::vector<std::unique_ptr<DataTable>>& dataTables() const { return tables_; }

 private:
  bool Match(CellFormulaParser& parser, const ParsedCall& call);
  bool TableLookup(CellFormulaParser& parser, const ParsedCall& call, bool vertical);
  bool Lookup(CellFormulaParser& parser, const ParsedCall& call);
  bool Index(CellFormulaParser& parser, const ParsedCall& call);
  bool Offset(CellFormulaParser& parser, const ParsedCall& call);
  std::vector<std::unique_ptr<DataTable>> tables_;
};

}  // namespace interp
