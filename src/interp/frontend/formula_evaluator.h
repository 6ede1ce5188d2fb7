// Runs the compiled model: evaluates one problem function at the current values of the decision
// variables in one of the evaluation modes (real values, forward gradients, forward Hessians,
// intervals, dependency classes), every node after its precedents and each node's byte code on the
// value stack, and turns the result into the caller's numbers. A worksheet function that has no
// exact derivative is differenced alone, inside the automatic pass; a problem function whose
// automatic derivative fails otherwise falls back to forward differences, for good.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/cell_node.h"
#include "interp/frontend/function_catalogue.h"
#include "interp/values/sign_class.h"
#include "interp/frontend/model_tables.h"
#include "interp/frontend/value_stack.h"
#include "interp/values/interval_arithmetic.h"

namespace interp {

enum EvaluationMode : int32_t {
  kModeReal = 4,
  kModeGradient = 6,
  kModeReverseGradient = 7,
  kModeHessian = 8,
  kModeIntervalGradient = 9,
  kModeIntervalAdjoint = 10,
  kModeIntervalHessian = 11,
  kModeInterval = 12,
  kModeContraction = 13,
  kModeAffine = 14,
  kModeLinearity = 15,
  kModeDependency = 16,
};

// Which derivative strategies fit in memory, as the planning found them. Until a plan is made the
// evaluator takes the forward modes, whose memory needs no measured tape size.
struct DerivativeSwitches {
  bool planned = false;
  bool forwardGradient = false;
  bool reverseGradient = true;  // fits and is cheaper than forward
  bool forwardHessian = false;
  bool reverseHessian = true;   // fits and is cheaper than forward
  bool trialVectors = true;
  // The same four tests with twice the memory (the interval derivatives).
  bool forwardGradient2 = true;
  bool reverseGradient2 = true;
  bool forwardHessian2 = true;
  bool reverseHessian2 = true;
};

// The numbers the memory planning reports, in KB: the free physical memory (plus 1) and the
// estimates of each strategy.
struct MemoryReport {
  int64_t available = 0;
  int64_t forwardGradient = 0;
  int64_t forwardHessian = 0;
  int64_t reverseGradient = 0;
  int64_t reverseHessian = 0;
  int64_t trialVectors = 0;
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
  // With caching, once a flat recording has measured the entries of every node, each node keeps its
  // own entries and cached node values are swept where they stand.
  bool ReverseGradient(int32_t index, const std::vector<double>& x, double& value, std::vector<double>& gradient,
                       bool caching = true);
  // Gradient takes the reverse road instead of forward gradients when set.
  bool preferReverse = false;
  // Worksheet-function calls whose derivative was taken by differences of that function alone
  // (each call of each pass counts), and problem functions differenced whole.
  int64_t differencedCalls = 0;
  int64_t differencedFunctions = 0;

  // Value, gradient and the dense Hessian (row-major n x n): by the reverse sweep of the operation
  // tape when the plan finds it cheaper and the function allows the tape, else by forward
  // second-order differentiation.
  bool Hessian(int32_t index, const std::vector<double>& x, double& value, std::vector<double>& gradient,
               std::vector<double>& hessian);
  // The same by the tape road: each side recorded in the gradient mode, then swept backwards.
  bool ReverseHessian(int32_t index, const std::vector<double>& x, double& value, std::vector<double>& gradient,
                      std::vector<double>& hessian);
  bool ForwardHessian(int32_t index, const std::vector<double>& x, double& value, std::vector<double>& gradient,
                      std::vector<double>& hessian);
  // Enclosures of the function, its gradient and its Hessian (row-major) over a box: through the
  // interval-gradient tape when the plan finds it cheaper, else by the forward interval Hessian.
  bool IntervalHessian(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                       Interval& value, std::vector<Interval>& gradient, std::vector<Interval>& hessian);
  bool TapeIntervalHessian(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                           Interval& value, std::vector<Interval>& gradient, std::vector<Interval>& hessian);
  bool ForwardIntervalHessian(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                              Interval& value, std::vector<Interval>& gradient, std::vector<Interval>& hessian);
  // The enclosure of the gradient over a box by one reverse sweep of interval adjoints.
  bool IntervalAdjointGradient(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                               Interval& value, std::vector<Interval>& gradient);
  // The enclosure of the function over a box by affine forms (tighter where terms cancel).
  bool AffineValue(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper, Interval& out);
  // The interval of the constraint function g (g <= 0, or g = 0 for an equality; a >= row is
  // turned round) over the box, and the box narrowed to the points where the constraint can hold.
  bool Contraction(int32_t index, std::vector<double>& lower, std::vector<double>& upper, Interval& g,
                   bool subtractRight = true);

  // Derivatives over each function's dependency list instead of every variable: gradients and
  // Hessians then have one entry per listed variable, in the list's order.
  void SetSparse(bool on) { sparse_ = on; }
  bool sparse() const { return sparse_; }
  // The variables (1-based) function index depends on; built by the planning or on first use.
  const std::vector<int32_t>* DependencyList(int32_t index);

  // Memory planning: counts each function's dependencies, tape size and peak number of live values
  // in the dependency mode, and sets the switches from the estimates. report gets the numbers.
  bool PlanMemory(MemoryReport* report = nullptr, int32_t trials = 0);
  // Once per model after parsing: restarts the random functions' sampler with seed and generator
  // (seed 0: the sampler's own choice) and, with a seed, the evaluator's generator; marks the
  // functions the tape cannot carry, plans memory and, unless quick, runs the big-M pass.
  bool FirstEvaluation(int32_t seed = 0, uint32_t generator = 0, MemoryReport* report = nullptr, bool quick = false);
  // For the functions with a big-M record: M from the function's interval with the marked variables
  // at [0, 0] and the others over their bounds; marked variables get their value interval widened
  // by one as bounds. True when some M is positive.
  bool BigMPass();
  DerivativeSwitches switches;
  // Free physical memory in KB for the planning; tests set it.
  int64_t availableMemoryOverride = -1;
  // Largest tape a side recorded in the counting pass, peak live values, largest dependency count.
  int32_t countedTapeSize() const { return countedTape_; }
  // The enclosure of the function over a box of the variables.
  bool IntervalValue(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                     Interval& out);
  // The enclosure of the function and of each partial derivative (gradient[j - 1]) over a box.
  // With curvature given, the operations also propagate the sign class of the curvature, which
  // receives the class of left side minus right side (6, unknown, when nothing is proven).
  bool IntervalGradient(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                        Interval& value, std::vector<Interval>& gradient, SignClass* curvature = nullptr);
  // Per variable the class of its dependence (0 none, 1 linear, 2 quadratic, 3 smooth, 4 non-smooth):
  // from the linearity tape where the function allows the tape, else from the class vectors.
  bool DependencyClassesOf(int32_t index, const std::vector<double>& x, std::vector<int32_t>& classes);
  // The classes by one road: a class vector in every value, or the linearity tape (every operation
  // recorded, then one backward pass).
  bool ClassVectorsOf(int32_t index, const std::vector<double>& x, std::vector<int32_t>& classes);
  bool LinearityClassesOf(int32_t index, const std::vector<double>& x, std::vector<int32_t>& classes);

  // The value of function index's own cell at x in the real mode, of whatever kind (a number, text,
  // Boolean or error value, as the worksheet shows it); null when an error was recorded.
  const TypedValue* EvaluateCell(int32_t index, const std::vector<double>& x);

  // Evaluates a node's compiled code alone (its precedents as they stand); the result on the top.
  const TypedValue* RunByteCode(CellNode* node);
  // Evaluates the nodes of an order list in turn; false when an error was recorded.
  bool EvaluateTree(const NodeSet& order);
  // Forgets every cached node value (the next evaluation of each node runs its code).
  void ClearCache();
  // Evaluates a node after its precedents, depth first (pending values, nodes made at run time).
  void EvaluateWithPrecedents(CellNode* node, bool strict);

  ValueStack& stack() { return stack_; }
  std::mt19937_64& random() { return random_; }

 private:
  bool EvaluateSide(const ProblemFunction& f, bool right, TypedValue& out);
  // The derivative count of the current pass: the function's dependency list when sparse, else
  // every variable; also points the context at that list.
  int32_t DerivativeCount(int32_t index);
  void StartSparsePass(int32_t index, int32_t mode, const std::vector<double>& x);
  // After the pass has started: the sparse settings of DerivativeCount kept for n listed variables.
  void KeepSparse(bool sparse, int32_t n);
  // Makes a recorded result the last entry of its recording (a multiply by one), so that a sweep
  // that starts at the last entry starts at the result.
  void SealRecording(TypedValue& result);
  bool CountFunction(ProblemFunction& f, int32_t& size, int32_t& bothSides);
  void StartSparseBoxPass(int32_t index, int32_t mode, const std::vector<double>& lower,
                          const std::vector<double>& upper);
  // One side of a function in the current mode: no tree (the constant), failed, a result of the
  // mode's kind (in result), or a scalar (in scalar).
  enum class SideOutcome { kConstant, kFailed, kPayload, kScalar };
  SideOutcome RunSide(const ProblemFunction& f, int side, int32_t kind, TypedValue& result, double& scalar);
  // The start of the interval derivative entry points: outputs cleared and sized for the function's
  // derivative count n, the pass started in mode. Null when there is no such function, or when it
  // has no variables (its interval value alone is computed; ok holds the answer).
  const ProblemFunction* StartIntervalDerivatives(int32_t index, int32_t mode, const std::vector<double>& lower,
                                                  const std::vector<double>& upper, Interval& value,
                                                  std::vector<Interval>& gradient, std::vector<Interval>* hessian,
                                                  int32_t& n, bool& ok);
  // Subtracts the right side's interval derivatives and checks every bound; the value in lastInterval_.
  bool FinishIntervalDerivatives(const ProblemFunction& f, const Interval (&sides)[2], std::vector<Interval>& gradient,
                                 const std::vector<Interval>& right, std::vector<Interval>& hessian);
  Interval lastInterval_;
  // Whether a node's value can change during a solve (bound to a variable, references made at run
  // time, an array formula, or a precedent that can) and whether it is volatile (itself or a
  // precedent); cached on the node.
  static constexpr int32_t kVaries = 1, kVolatile = 2;
  int32_t CacheClass(CellNode* node);
  bool CachingOn() const;
  bool ReverseSweeps(int32_t index, const std::vector<double>& x, double& value, std::vector<double>& gradient);
  uint64_t epoch_ = 1;
  std::array<int64_t, 5> passSettings_{};
  bool nodeStorage_ = false;  // reverse-mode nodes append to their own blocks
  bool sparse_ = false;
  int32_t countedTape_ = -1;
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
  // One call of the catalogue; in the forward gradient mode a call that refuses its derivative
  // arguments is differenced alone (DifferencedCall).
  const TypedValue& Call(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite);
  // The call's value at the arguments' plain values and its gradient: the function's partial
  // derivative in each argument (or range element) that carries a gradient, by a forward
  // difference of the function alone, times that gradient. False when the function has no
  // number there (the refusal then stands as the model's error).
  bool DifferencedCall(int32_t id, int32_t count, const TypedValue* const* arguments, int32_t callSite);
  void UnaryOperator(int32_t opcode);
  void WrapDerivativeText();
  void BinaryOperator(int32_t opcode);
  bool ArrayMode() const;
  // Pushes #NUM!, the value of an element-wise result past the array limit.
  void PushPastArrayLimit();
  class RangeResult;
  // The value element-wise results are built in, kept from one operation to the next.
  TypedValue rangeScratch_;
  bool rangeScratchBusy_ = false;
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
  double differenceStep_ = 1e-8;  // the relative step of the gradient pass under way
  TypedValue differenced_;        // the last differenced call's value and gradient
  TypedValue refused_;            // the refusal of a call that could not be differenced
};

}  // namespace interp
