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

// Types of a decision variable, which are also the value kinds (Boolean, Integer, Real) that a
// formula reads from its cell.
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
  int32_t type = kVariableContinuous;  // the value kind a bound cell takes
  // Added without a cell (numbered after the cell variables); `owner` is who added it.
  bool generated = false;
  const void* owner = nullptr;
  TransformOrigin origin;
  // Set by the transformation on a continuous variable that a big-M constraint switches; the
  // big-M pass then gives it the bounds of its value interval.
  bool transformMarker = false;
};

// A cell bound as a constant of the model: formulas read its current value as a plain number.
struct ParameterRecord : ValueBinding {
  CellRef cell;
};

// Cells of a list of ranges numbered from 1 in list order, each range row by row, and the
// lookups the binding walk needs: the numbers of a cell (one per range that covers it) and the
// cells of a range list inside a reference.
class CellNumbering {
 public:
  // Appends the range (kept whole, overlaps included); false when it is invalid or too large.
  bool Add(const CellRange& range);
  int32_t count() const { return count_; }
  const std::vector<CellRange>& ranges() const { return ranges_; }
  // Cell n (from 1), or false beyond the last.
  bool CellOf(int32_t n, CellRef& cell) const;
  // The first number of a cell, 0 when it is not listed.
  int32_t FirstNumber(const CellRef& cell) const;
  // Calls visit(n, row, column) for every numbered cell inside the reference, in increasing n.
  template <class Visit>
  void ForEachInside(const CellRange& reference, Visit visit) const;
  void Clear();

 private:
  void NumbersOf(uint64_t key, std::vector<int32_t>& out) const;
  std::vector<CellRange> ranges_;
  std::vector<int32_t> firstNumbers_;  // the number of each range's first cell
  std::unordered_map<uint64_t, int32_t> first_;
  std::unordered_multimap<uint64_t, int32_t> repeated_;  // later numbers of cells listed twice
  int32_t count_ = 0;
};

class UncertaintyModel;

// The decision variables of the interpreter model: the variable cells as a range list with their
// records in cell order, variables added without a cell behind them, the parameter cells, the
// owned uncertainty model and the numbering of derivative slots.
class VariableTable {
 public:
  VariableTable();
  ~VariableTable();
  VariableTable(VariableTable&&) noexcept;
  VariableTable& operator=(VariableTable&&) noexcept;

  // One record of the kind per cell of the block, row by row; false for an invalid block. A cell
  // listed in two blocks gets two records, and binding it reports error 36.
  bool AddVariableRange(uint8_t book, uint8_t sheet, int32_t firstColumn, int32_t firstRow, int32_t lastColumn,
                        int32_t lastRow, int32_t kind);
  bool AddVariableRangeFromCellRange(const CellRange& range, int32_t kind);
  // A one-cell variable at a value within bounds, as the convention readers add them.
  VariableRecord& Add(const CellRef& cell, double value, double lower = -1e30, double upper = 1e30);
  // A variable without a cell: bounds [0, 1] for kind 2; numbered after the cell variables.
  VariableRecord& AddVariable(int32_t kind, const void* owner);
  // A variable added by the transformation: no cell, so never found by Find.
  VariableRecord& AddGenerated(int32_t type, const TransformOrigin& origin, double lower, double upper);
  int32_t generatedCount() const { return generated_; }
  // Cells bound as constants (binding kind 4); nothing in the solve road adds them yet.
  bool AddParameterRange(const CellRange& range);

  // Checks that the records agree with the ranges and the added variables.
  bool BuildIndex() const;
  // Cell n in cell order; all zero beyond the last.
  void GetVariableCell(int32_t n, CellRef& cell) const;
  VariableRecord* Find(const CellRef& cell) const;
  int32_t count() const { return static_cast<int32_t>(records_.size()); }
  int32_t parameterCount() const { return static_cast<int32_t>(parameters_.size()); }
  VariableRecord& operator[](int32_t slot) const { return *records_[static_cast<size_t>(slot - 1)]; }
  const ParameterRecord& Parameter(int32_t i) const { return *parameters_[static_cast<size_t>(i - 1)]; }
  const std::vector<CellRange>& VariableRanges() const { return cells_.ranges(); }

  // Where binding records its errors when the value has no context of its own.
  InterpreterContext* context = nullptr;

  // Binding of a new cell value (a node's value with a cell reference) to the model's records.
  // Each answers whether the value is bound; BindCell runs all three.
  bool BindDecisionVariable(TypedValue& value);
  bool BindParameterCell(TypedValue& value);
  bool BindCell(TypedValue& value);

  // Setters over the variable cells inside a range; false for an invalid range. SetRangeBound
  // answers whether every cell of the range is a variable.
  bool SetVariableKind(const CellRange& range, int32_t kind);
  bool SetRangeBound(const CellRange& range, double x, bool isUpper);
  // Every record's bound; false at the first record left with lower > upper (or a NaN bound).
  bool SetAllBounds(double x, bool isUpper);

  // Marks and numbers the derivative slots: the variables, then the uncertain variables, then the
  // uncertain functions, each group taking slots when its flag is set. Answers the count. Until
  // it runs every variable has the slot of its position. Variables added later take the same scope.
  int32_t SetDerivativeScope(bool variables, bool uncertainVariables, bool uncertainFunctions);
  int32_t GetDerivativeLength() const { return scopeSet_ ? derivativeLength_ : count(); }

  UncertaintyModel& Uncertainty() const { return *uncertainty_; }
  int32_t GetUncertainVariableCount() const;
  int32_t GetUncertainFunctionCount() const;
  double** GetSampleArrays() const;
  double* GetSampleArray(int32_t i) const;
  double* GetTrialBuffer(int32_t i) const;

  // Every variable at a point (x[0] for slot 1), or within a box.
  void SetValues(const std::vector<double>& x);
  void SetIntervals(const std::vector<double>& lower, const std::vector<double>& upper);

 private:
  VariableRecord& Append(std::unique_ptr<VariableRecord> record);
  void Renumber();

  CellNumbering cells_;
  CellNumbering parameterCells_;
  std::vector<std::unique_ptr<VariableRecord>> records_;  // list order: the variables' numbering
  std::vector<VariableRecord*> cellRecords_;              // record of cell n at n - 1
  std::vector<std::unique_ptr<ParameterRecord>> parameters_;
  int32_t generated_ = 0;  // records without a cell
  std::unique_ptr<UncertaintyModel> uncertainty_;
  bool scopeSet_ = false;
  bool scope_[3] = {true, false, false};
  int32_t derivativeLength_ = 0;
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
  bool reverseGradientFailed = false;  // its gradient takes the forward road (a refused function)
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
