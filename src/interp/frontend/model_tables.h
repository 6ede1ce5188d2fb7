// What the front end reads of the model's variable and function tables. The interpreter bridge
// fills them from the solve's model (decision-variable cells with their bounds; the objective and
// the constraints, each a cell with a right-hand side); the parser binds variable cells to their
// records and records each function's evaluation order; the evaluator sets the variables' values.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "interp/frontend/cell_node.h"
#include "interp/values/cell_ref.h"
#include "interp/values/typed_value.h"

namespace interp {

// One decision variable: its cell, its bounds and, through the binding's current range, the value
// (or interval) that the next evaluation reads.
struct VariableRecord : ValueBinding {
  CellRef cell;
  double lower = -1e30;
  double upper = 1e30;
  // Set by the transformation on a continuous variable that a big-M constraint switches; the
  // big-M pass then gives it the bounds of its value interval.
  bool transformMarker = false;
};

class VariableTable {
 public:
  // Adds a decision variable; its derivative slot is its 1-based position.
  VariableRecord& Add(const CellRef& cell, double value, double lower = -1e30, double upper = 1e30);
  VariableRecord* Find(const CellRef& cell) const;
  int32_t count() const { return static_cast<int32_t>(records_.size()); }
  VariableRecord& operator[](int32_t slot) const { return *records_[static_cast<size_t>(slot - 1)]; }
  // Every variable at a point (x[0] for slot 1), or within a box.
  void SetValues(const std::vector<double>& x);
  void SetIntervals(const std::vector<double>& lower, const std::vector<double>& upper);

 private:
  std::vector<std::unique_ptr<VariableRecord>> records_;
  std::unordered_map<uint64_t, VariableRecord*> byCell_;
};

// Relation of a problem function's cell to its right-hand side.
enum FunctionKind : int32_t {
  kFunctionObjective = 0,
  kFunctionEqual = 1,
  kFunctionLessEqual = 3,
  kFunctionGreaterEqual = 5,
};

struct ProblemFunction {
  CellRange cell;                  // the function's cell
  CellRange rightRange;            // the right-hand side's cells, or sheet 0 for none
  std::wstring rightText;          // a right-hand side given as a formula text
  double rightConstant = 0;        // a constant right-hand side
  int32_t kind = kFunctionObjective;
  bool automaticDerivatives = true;  // cleared for good after a failed automatic derivative
  bool tapeAllowed = true;           // may take the reverse (tape) roads
  bool structural = false;           // holds a construct no tape can carry (set by the first evaluation)
  bool circular = false;
  // The variables (1-based slots) the function depends on, in increasing order; filled by the
  // memory planning when sparse derivatives are on or wantsDependencies is set.
  std::vector<int32_t> dependencies;
  bool wantsDependencies = false;
  bool dependenciesKnown = false;
  bool reverseMeasured = false;  // every node's adjoint entry count is known (per-node storage)
  // A big-M record of the transformation: the function's M, computed by the big-M pass.
  bool hasBigM = false;
  double bigM = 0;
  CellNode* leftRoot = nullptr;
  CellNode* rightRoot = nullptr;
  NodeSet leftOrder;   // every node after its precedents, the root last
  NodeSet rightOrder;
};

struct FunctionTable {
  std::vector<ProblemFunction> functions;  // the constraints, then the objective
};

}  // namespace interp
