#include "interp/frontend/convexity_analyzer.h"

#include <algorithm>
#include <cmath>

#include "interp/frontend/formula_evaluator.h"
#include "interp/values/convexity_tests.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

constexpr double kInfiniteBound = 1e30;

bool Finite(double bound) { return std::abs(bound) < kInfiniteBound; }

// A 1-based interval matrix for the sign tests, freed with its owner.
class OwnedMatrix {
 public:
  explicit OwnedMatrix(int32_t n) : n_(n) { ok_ = AllocIntervalMatrix(n, n, &m_); }
  ~OwnedMatrix() {
    if (m_) FreeIntervalMatrix(n_, &m_);
  }
  OwnedMatrix(const OwnedMatrix&) = delete;
  OwnedMatrix& operator=(const OwnedMatrix&) = delete;
  bool ok() const { return ok_; }
  IntervalMatrix get() const { return m_; }

 private:
  int32_t n_;
  IntervalMatrix m_ = nullptr;
  bool ok_ = false;
};

}  // namespace

ConvexityAnalyzer::ConvexityAnalyzer(InterpreterContext* context, FormulaEvaluator* evaluator,
                                     FunctionTable* functions, VariableTable* variables, uint64_t seed)
    : context_(context), evaluator_(evaluator), functions_(functions), variables_(variables), random_(seed) {}

std::vector<double> ConvexityAnalyzer::DrawPoint() {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> x;
  for (int32_t j = 1; j <= variables_->count(); ++j) {
    const VariableRecord& v = (*variables_)[j];
    const double r = unit(random_);
    // A side without a bound: a point one unit inside the other, or in [0, 1) without either.
    if (Finite(v.lower) && Finite(v.upper)) x.push_back(v.lower + r * (v.upper - v.lower));
    else if (Finite(v.lower)) x.push_back(v.lower + r);
    else if (Finite(v.upper)) x.push_back(v.upper - r);
    else x.push_back(r);
  }
  return x;
}

bool ConvexityAnalyzer::SatisfiesRows(const std::vector<double>& x) {
  for (size_t i = 0; i < functions_->functions.size(); ++i) {
    const ProblemFunction& f = functions_->functions[i];
    if (f.kind == kFunctionObjective) continue;
    double g = 0;
    const bool ok = evaluator_->EvalReal(static_cast<int32_t>(i), x, g);
    ResetFirstError(context_);
    if (!ok || !std::isfinite(g)) return false;
    const double tol = 1e-9 * (1 + std::abs(f.rightConstant));
    if ((f.kind == kFunctionLessEqual && g > tol) || (f.kind == kFunctionGreaterEqual && g < -tol) ||
        (f.kind == kFunctionEqual && std::abs(g) > tol))
      return false;
  }
  return true;
}

bool ConvexityAnalyzer::PrepareBox(bool& feasible, bool& touches, int32_t sense, const std::vector<double>* start) {
  feasible = true;
  touches = false;
  const int32_t n = variables_->count();
  const size_t m = functions_->functions.size();
  std::vector<double> lower(static_cast<size_t>(n)), upper(static_cast<size_t>(n));
  for (int32_t j = 1; j <= n; ++j) {
    lower[static_cast<size_t>(j - 1)] = (*variables_)[j].lower;
    upper[static_cast<size_t>(j - 1)] = (*variables_)[j].upper;
  }
  // The objective's cut: at a point that satisfies every row, the box keeps the points whose
  // objective is no worse. A point that may be infeasible could cut the optimum away.
  bool cut = false;
  double cutValue = 0;
  int32_t objective = -1;
  for (size_t i = 0; i < m; ++i)
    if (functions_->functions[i].kind == kFunctionObjective) objective = static_cast<int32_t>(i);
  if (sense != 0 && objective >= 0) {
    std::vector<std::vector<double>> candidates;
    if (start && static_cast<int32_t>(start->size()) == n) candidates.push_back(*start);
    for (int k = 0; k < 4; ++k) candidates.push_back(DrawPoint());
    for (const std::vector<double>& x : candidates) {
      double value = 0;
      const bool ok = SatisfiesRows(x) && evaluator_->EvalReal(objective, x, value) && std::isfinite(value);
      ResetFirstError(context_);
      if (ok) {
        cut = true;
        cutValue = value;
        break;
      }
    }
  }
  // Rounds over every row while some bound moves: a row narrowed by another may narrow again.
  for (int round = 0; round < 4 && feasible; ++round) {
    bool any = false;
    for (size_t i = 0; i < m && feasible; ++i) {
      ProblemFunction& f = functions_->functions[i];
      const int32_t savedKind = f.kind;
      const double savedConstant = f.rightConstant;
      if (f.kind == kFunctionObjective) {
        if (!cut) continue;
        f.kind = sense > 0 ? kFunctionLessEqual : kFunctionGreaterEqual;
        f.rightConstant = cutValue;
      }
      std::vector<double> lo = lower, up = upper;
      Interval g;
      const bool ok = evaluator_->Contraction(static_cast<int32_t>(i), lo, up, g);
      f.kind = savedKind;
      f.rightConstant = savedConstant;
      if (!ok) {
        // An argument outside every function's domain over the whole box: no point can satisfy it.
        if (context_->firstErrorCode == kInterpUnfeasibleArgument && f.kind != kFunctionObjective) feasible = false;
        else touches = true;
        ResetFirstError(context_);
        continue;
      }
      for (size_t j = 0; j < lower.size(); ++j) {
        if (lo[j] > up[j]) {
          feasible = false;
          break;
        }
        if (lo[j] > lower[j] || up[j] < upper[j]) any = true;
        lower[j] = std::max(lower[j], lo[j]);
        upper[j] = std::min(upper[j], up[j]);
      }
      if (!feasible || savedKind == kFunctionObjective) continue;
      if (savedKind == kFunctionEqual ? !g.Contains(0) : g.lower > 0) feasible = false;
      else if (g.Contains(0)) touches = true;
    }
    if (!any) break;
  }
  if (feasible)
    for (int32_t j = 1; j <= n; ++j) {
      VariableRecord& v = (*variables_)[j];
      v.lower = lower[static_cast<size_t>(j - 1)];
      v.upper = upper[static_cast<size_t>(j - 1)];
      v.currentLower = v.lower;
      v.currentUpper = v.upper;
    }
  if (context_->errorCount != 0) touches = true;
  return true;
}

bool ConvexityAnalyzer::TestFunction(int32_t index, int32_t& curvature) {
  curvature = kCurvatureNotDetermined;
  const int32_t n = variables_->count();
  if (n == 0) return true;
  std::vector<double> lower(static_cast<size_t>(n)), upper(static_cast<size_t>(n)), middle(static_cast<size_t>(n));
  for (int32_t j = 1; j <= n; ++j) {
    const VariableRecord& v = (*variables_)[j];
    lower[static_cast<size_t>(j - 1)] = v.lower;
    upper[static_cast<size_t>(j - 1)] = v.upper;
    middle[static_cast<size_t>(j - 1)] =
        Finite(v.lower) && Finite(v.upper) ? 0.5 * (v.lower + v.upper) : Finite(v.lower) ? v.lower : Finite(v.upper) ? v.upper : 0;
  }
  // A function with a nonsmooth dependence has no Hessian that speaks for all of it.
  // ABS, SIGN and comparisons count as nonsmooth here even where the evaluation tolerates them.
  std::vector<int32_t> classes;
  const int32_t tolerated = context_->nonsmoothComparisonsAllowed;
  context_->nonsmoothComparisonsAllowed = 0;
  const bool classified = evaluator_->DependencyClassesOf(index, middle, classes);
  context_->nonsmoothComparisonsAllowed = tolerated;
  if (!classified) {
    ResetFirstError(context_);
    return true;
  }
  int32_t highest = 0;
  for (int32_t c : classes) highest = std::max(highest, c);
  if (highest >= 4) return true;
  if (highest <= 1) {
    curvature = kCurvatureLinear;
    return true;
  }
  Interval value;
  std::vector<Interval> gradient, hessian;
  // First the sign class of the curvature, propagated through the operations with the interval
  // gradient: a proven class is final.
  SignClass propagated = SignClass::kUnknown;
  if (evaluator_->IntervalGradient(index, lower, upper, value, gradient, &propagated)) {
    if (propagated.code != SignClass::kUnknown && propagated.code != SignClass::kNeither) {
      curvature = propagated.code;
      return true;
    }
  }
  ResetFirstError(context_);
  if (!evaluator_->IntervalHessian(index, lower, upper, value, gradient, hessian)) {
    // A division by an interval holding 0, or an overflow, proves nothing about the curvature.
    const int32_t error = context_->firstErrorCode;
    if (error == kInterpDivisionByZero || error == kInterpFloatOverflow) {
      ResetFirstError(context_);
      return true;
    }
    return false;
  }
  const int32_t k = static_cast<int32_t>(gradient.size());
  if (k == 0 || hessian.size() != static_cast<size_t>(k) * static_cast<size_t>(k)) return true;
  OwnedMatrix h(k);
  if (!h.ok()) {
    RecordError(context_, kInterpNoMemory, {}, nullptr);
    return false;
  }
  for (int32_t r = 0; r < k; ++r)
    for (int32_t c = 0; c < k; ++c) h.get()[r + 1][c + 1] = hessian[static_cast<size_t>(r * k + c)];
  int32_t sign = kHessianUndecided;
  IntervalHessianSignTest(k, h.get(), &sign, OutwardIntervalArithmetic());
  if (sign == kHessianConvex || sign == kHessianConcave || sign == kHessianIndefinite) {
    curvature = sign;
    return true;
  }
  // Positive definite for every member proves convexity; of the negated matrix, concavity.
  if (MidpointInverseTest(k, h.get()) || MidpointEigenvalueTest(k, h.get())) {
    curvature = kCurvatureConvex;
    return true;
  }
  for (int32_t r = 1; r <= k; ++r)
    for (int32_t c = 1; c <= k; ++c) h.get()[r][c] = Interval{-h.get()[r][c].upper, -h.get()[r][c].lower};
  if (MidpointInverseTest(k, h.get()) || MidpointEigenvalueTest(k, h.get())) curvature = kCurvatureConcave;
  return true;
}

}  // namespace interp
