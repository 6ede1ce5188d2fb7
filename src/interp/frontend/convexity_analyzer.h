// The convexity analyser of the model diagnosis: whether each problem function is convex, concave
// or neither over the box of the variables' bounds, so that the user learns whether a local
// optimum is global. PrepareBox first narrows the box by interval constraint propagation over the
// rows (and proves a model infeasible when a row cannot hold anywhere in it); TestFunction then
// classifies one function from its interval Hessian over the box. Every answer is proven or "not
// determined": an enclosure that cannot decide never yields a class.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "interp/frontend/model_tables.h"
#include "interp/values/sign_class.h"

namespace interp {

class FormulaEvaluator;
struct InterpreterContext;

// The classes TestFunction answers (the sign-class numbers of the curvature).
enum CurvatureClass : int32_t {
  kCurvatureConcave = SignClass::kNegative,
  kCurvatureLinear = SignClass::kZero,
  kCurvatureConvex = SignClass::kPositive,
  kCurvatureNeither = SignClass::kNeither,
  kCurvatureNotDetermined = SignClass::kUnknown,
};

class ConvexityAnalyzer {
 public:
  ConvexityAnalyzer(InterpreterContext* context, FormulaEvaluator* evaluator, FunctionTable* functions,
                    VariableTable* variables, uint64_t seed = 1);

  // Narrows every variable's bounds by up to four rounds of contraction over the rows. feasible
  // is false only when some row is proven to fail everywhere in the box; touches is true when some
  // row's enclosure reaches its bound (or an evaluation failed). The objective narrows the box only
  // at a point known to satisfy every row: start when it does, else one of a few points drawn from
  // the analyser's own generator; the box then keeps the points no worse than that one. sense is
  // 1 for a minimised objective, -1 for a maximised one, 0 to leave the objective out.
  bool PrepareBox(bool& feasible, bool& touches, int32_t sense = 0, const std::vector<double>* start = nullptr);

  // The curvature class of function index over the box: linear, convex, concave, neither (proven
  // indefinite everywhere) or not determined. False when the evaluation fails with an error that
  // says nothing about curvature (the error stays recorded).
  bool TestFunction(int32_t index, int32_t& curvature);

 private:
  // Whether every row holds at x (within 1e-9 relative).
  bool SatisfiesRows(const std::vector<double>& x);
  std::vector<double> DrawPoint();

  InterpreterContext* context_;
  FormulaEvaluator* evaluator_;
  FunctionTable* functions_;
  VariableTable* variables_;
  std::mt19937_64 random_;
};

}  // namespace interp
