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

// Types of a decision variable.
enum VariableType : int32_t {
  kVariableBinary = 2,
  kVariableInteger = 3,
  kVariableContinuous = 4,
};

// Where a variable or a row added by the nonsmooth transformation comes from: the construct it
// replaces (1 IF, 2 NOT, 3 AND, 4 OR, 5 MAX, 6 MIN, 7 ABS, 8 ">" or ">=", 9 "<" or "<=", 10 a
// product with a Boolean factor) and the cell whose formula held it.
struct TransformOrigin {
  int32_t construct = 0;
  uint8_t book = 0;
  uint8_t sheet = 0;
  int32_t row = 0;
  int32_t column = 0;
};

// One decision variable: its cell, its bounds and, through the binding's current range, the value
// (or interval) that the next evaluation reads.
struct VariableRecord : ValueBinding {
  CellRef cell;
  double lower = -1e30;
  double upper = 1e30;
  int32_t type = kVariableContinuous;
  // Added by the transformation (no cell; numbered after the model's own variables).
  bool generated = false;
  TransformOrigin origin;
  // Set by the transformation on a continuous variable that a big-M constraint switches; the
  // big-M pass then gives it the bounds of its value interval.
  bool transformMarker = false;
};

class VariableTable {
 public:
  // Adds a decision variable; its derivative slot is its 1-based position.
  VariableRecord& Add(const CellRef& cell, double value, double lower = -1e30, double upper = 1e30);
  // A variable added by the transformation: no cell, so never found by Find.
  VariableRecord& AddGenerated(int32_t type, const TransformOrigin& origin, double lower, double upper);
  int32_t generatedCount() const { return generated_; }
  VariableRecord* Find(const CellRef& cell) const;
  int32_t count() const { return static_cast<int32_t>(records_.size()); }
  VariableRecord& operator[](int32_t slot) const { return *records_[static_cast<size_t>(slot - 1)]; }
  // Every variable at a point (x[0] for slot 1), or within a box.
  void SetValues(const std::vector<double>& x);
  void SetIntervals(const std::vector<double>& lower, const std::vector<double>& upper);

 private:
  std::vector<std::unique_ptr<VariableRecord>> records_;
  std::unordered_map<uint64_t, VariableRecord*> byCell_;
  int32_t generated_ = 0;
};

// Relation of a problem function's cell to its right-hand side.
enum FunctionKind : int32_t {
  kFunctionObjective = 0,
  kFunctionEqual = 1,
  kFunctionLessEqual = 3,
  kFunctionGreaterEqual = 5,
  kFunctionOutput = 10,  // a simulation output: evaluated, never a constraint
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
  CellNode* bigMNode = nullptr;  // the constant node of M in the row's code
  // A row added by the transformation (after the model's own rows, the objective included).
  bool generated = false;
  TransformOrigin origin;
  CellNode* leftRoot = nullptr;
  CellNode* rightRoot = nullptr;
  NodeSet leftOrder;   // every node after its precedents, the root last
  NodeSet rightOrder;
};

struct FunctionTable {
  std::vector<ProblemFunction> functions;  // the constraints, the objective, then the rows the transformation adds
};

}  // namespace interp
