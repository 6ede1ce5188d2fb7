// Runs the compiled model: evaluates one problem function at the current values of the decision
// variables in one of the evaluation modes (real values, forward gradients, forward Hessians,
// intervals, dependency classes), every node after its precedents and each node's byte code on the
// value stack, and turns the result into the caller's numbers. Gradients fall back to forward
// differences, for good, once an automatic derivative of a function has failed.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/cell_node.h"
#include "interp/frontend/function_catalogue.h"
#include "interp/frontend/model_tables.h"
#include "interp/frontend/value_stack.h"
#include "interp/values/interval_arithmetic.h"

namespace interp {

enum EvaluationMode : int32_t {
  kModeReal = 4,
  kModeGradient = 6,
  kModeIntervalGradient = 9,
  kModeReverseGradient = 7,
  kModeHessian = 8,
  kModeInterval = 12,
  kModeLinearity = 15,
  kModeDependency = 16,
};

// The memory a derivative strategy needs, in KB, from the counts of the planning pass; every
// product is formed in 64 bits, so that no model size wraps it.
struct DerivativeMemoryPlan {
  int64_t forwardGradient = 0;  // (8w + 80) P bytes
  int64_t reverseGradient = 0;  // 40 S + 80 P
  int64_t forwardHessian = 0;   // (8w(w + 1) + 72) P
  int64_t reverseHessian = 0;   // S(16w + 104) + P(8w + 80)
};
DerivativeMemoryPlan PlanDerivativeMemory(int64_t w, int64_t peakValues, int64_t tapeSize);

// The big-M bound of a transformed constraint from the interval of its function: twice the larger
// magnitude plus one, capped at 1e10 (also when the interval is unbounded or not a number).
double BigMFromInterval(const Interval& range);

class FormulaEvaluator {
 public:
  FormulaEvaluator(InterpreterContext* context, CellFormulaParser* parser, FunctionTable* functions,
                   VariableTable* variables, uint64_t seed = 0);
  ~FormulaEvaluator();

  // Value of function index (0-based) at x (x[0] for variable 1); with subtractRight, the
  // right-hand side is subtracted. An Excel error value gives NaN and error 40, a non-finite
  // value error 26; the answer is false when an error was recorded.
  bool EvalReal(int32_t index, const std::vector<double>& x, double& value, bool subtractRight = true);
  // Value and gradient (gradient[j - 1] for variable j): automatic when the function allows it,
  // else forward differences with the given relative step. A function without variables gets its
  // value and an empty gradient.
  bool Gradient(int32_t index, const std::vector<double>& x, double& value, std::vector<double>& gradient,
                double step = 1e-8);
  // Value and gradient by reverse differentiation: every operation recorded on the flat adjoint
  // tape, then one reverse sweep per side. False, with an error recorded, when it cannot be done.
  bool ReverseGradient(int32_t index, const std::vector<double>& x, double& value, std::vector<double>& gradient);
  // Gradient takes the reverse road instead of forward gradients when set.
  bool preferReverse = false;

  // Value, gradient and the dense Hessian (row-major n x n) by forward second-order differentiation.
  bool Hessian(int32_t index, const std::vector<double>& x, double& value, std::vector<double>& gradient,
               std::vector<double>& hessian);
  // The enclosure of the function over a box of the variables.
  bool IntervalValue(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                     Interval& out);
  // The enclosure of the function and of each partial derivative (gradient[j - 1]) over a box.
  bool IntervalGradient(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                        Interval& value, std::vector<Interval>& gradient);
  // Per variable the class of its dependence (0 none, 1 linear, 2 quadratic, 3 smooth, 4 non-smooth).
  bool DependencyClassesOf(int32_t index, const std::vector<double>& x, std::vector<int32_t>& classes);
  // The same classes from the linearity tape: every operation recorded, then one backward pass.
  bool LinearityClassesOf(int32_t index, const std::vector<double>& x, std::vector<int32_t>& classes);

  // The value of function index's own cell at x in the real mode, of whatever kind (a number, text,
  // Boolean or error value, as the worksheet shows it); null when an error was recorded.
  const TypedValue* EvaluateCell(int32_t index, const std::vector<double>& x);

  // Evaluates a node's compiled code alone (its precedents as they stand); the result on the top.
  const TypedValue* RunByteCode(CellNode* node);
  // Evaluates the nodes of an order list in turn; false when an error was recorded.
  bool EvaluateTree(const NodeSet& order);
  // Evaluates a node after its precedents, depth first (pending values, nodes made at run time).
  void EvaluateWithPrecedents(CellNode* node, bool strict);

  ValueStack& stack() { return stack_; }
  std::mt19937_64& random() { return random_; }

 private:
  bool EvaluateSide(const ProblemFunction& f, bool right, TypedValue& out);
  bool PrepareMode(int32_t mode, int32_t n);
  ProblemFunction* FunctionAt(int32_t index) const;
  // Sets the mode and the variables at x for function index, and starts the pass.
  void StartPass(int32_t index, int32_t mode, const std::vector<double>& x);
  void StartBoxPass(int32_t index, int32_t mode, const std::vector<double>& lower, const std::vector<double>& upper);
  bool StructureClasses(int32_t index, int32_t mode, const std::vector<double>& x, std::vector<int32_t>& classes);
  // Starts a pass once the variables are set: a new mode or new variable values make the nodes
  // bound to the model convert again.
  void BeginPass();
  bool FiniteDifferences(int32_t index, const std::vector<double>& x, double value, std::vector<double>& gradient,
                         double step);
  void EvaluateNode(CellNode* node);
  void CallFunction(CellNode* callNode);
  void UnaryOperator(int32_t opcode);
  void BinaryOperator(int32_t opcode);
  bool ArrayMode() const;
  // A range reduced to one element by the current cell (implicit intersection).
  const TypedValue& Intersect(const TypedValue& range, TypedValue& scratch) const;

  InterpreterContext* context_;
  CellFormulaParser* parser_;
  FunctionTable* functions_;
  VariableTable* variables_;
  NodeTable* nodes_;
  ValueStack stack_;
  CellNode* node_ = nullptr;
  int32_t arrayArguments_ = 0;
  uint64_t pass_ = 1;
  int32_t passMode_ = -1;
  std::vector<double> passPoint_;
  std::mt19937_64 random_;
};

}  // namespace interp
