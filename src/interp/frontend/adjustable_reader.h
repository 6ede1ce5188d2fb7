// Reader of another optimiser's workbook convention: decision variables are the cells of the style
// "Adjustable"; names containing "wbbin", "wbint" and "wbfree" list binary, integer and free
// variables; constraints are formulas calling WB(lhs, "relation", rhs); the objective is the cell
// of the name WBMIN or WBMAX.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "interp/frontend/convention_reader.h"

namespace interp {

class AdjustableReader {
 public:
  AdjustableReader(ConventionSource& source, const ConventionTarget& target);
  // sense -1 minimise, 1 maximise, 0 no objective.
  bool Read(int32_t& sense, int32_t& constraints, int32_t& variables);

  // One WB(...) call: lhs and rhs ranges (sheet 0 when not references), the relation (a
  // FunctionKind), the rhs as a number (NaN when not one) and, when neither, as text.
  struct Constraint {
    CellRange lhs, rhs;
    int32_t relation = 0;
    double number = 0;
    std::wstring text;
  };
  bool ParseConstraintCall(std::wstring_view formula, Constraint& out) const;

 private:
  bool ReadVariables(int32_t& count);
  bool ReadConstraints(int32_t& count);
  bool ReadObjective(int32_t& sense);
  // The valid ranges listed by names whose lower-cased name contains key.
  bool ListedRanges(std::wstring_view key, std::vector<CellRange>& out);
  bool Reference(std::wstring_view text, CellRange& out) const;

  ConventionSource& source_;
  ConventionTarget target_;
  int32_t defaultSheet_;
};

}  // namespace interp
