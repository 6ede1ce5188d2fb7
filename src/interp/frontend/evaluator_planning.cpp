// The evaluator's once-per-model passes: the counting pass that finds each function's variables,
// tape size and peak number of live values, the memory planning that picks the derivative roads
// from it, the first evaluation and the big-M pass of the transformed model.
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "interp/frontend/evaluator_support.h"
#include "interp/frontend/formula_evaluator.h"
#include "interp/values/derivative_state.h"
#include "interp/values/interval_state.h"

namespace interp {

namespace {

// Multiplies in doubles so that pages times page size cannot wrap. When the system gives no figure
// the answer is 1, below the smallest derivative estimate of 4, so PlanMemory then switches all
// derivative roads off.
int64_t FreePhysicalKilobytes() {
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return 1;
  return static_cast<int64_t>(static_cast<double>(pages) * static_cast<double>(size) / 1024.0) + 1;
}

int64_t TrialVectorKilobytes(int64_t trials, int64_t peakValues) {
  if (trials <= 0) return 0;
  const double bytes = (8.0 * static_cast<double>(trials) + 56.0) * static_cast<double>(peakValues);
  return static_cast<int64_t>((std::floor(bytes / 4096.0) + 1.0) * 4.0);
}

// A node that the tape cannot carry: references made at run time, or an array formula.
bool IsStructural(const CellNode* node) {
  return node->formula && (node->formula->runTimeReferences || node->formula->arrayFormula);
}

}  // namespace

// Evaluates both sides in dependency mode with caching off, so that shared nodes add their entries
// again. size is the longer side, enough for tapes that restart at each side; bothSides is the sum
// plus one for the difference that Contraction records. Sides of 10 and 4 entries give 10 and 15.
bool FormulaEvaluator::CountFunction(ProblemFunction& f, int32_t& size, int32_t& bothSides) {
  const int32_t n = variables_->count();
  // The index comes from pointer arithmetic, so f must be an element of the table's own vector,
  // not a copy.
  const int32_t index = static_cast<int32_t>(&f - functions_->functions.data());
  std::vector<double> x(static_cast<size_t>(n));
  for (int32_t j = 1; j <= n; ++j) x[static_cast<size_t>(j - 1)] = (*variables_)[j].currentLower;
  StartPass(index, kModeDependency, x);
  context_->nodeValueCaching = 0;
  context_->dependencyCounting = 1;
  context_->dependencyCounts.assign(static_cast<size_t>(n) + 1, 0);
  ++pass_;
  size = 0;
  bothSides = 1;
  TypedValue result(context_);
  for (int side = 0; side < 2; ++side) {
    CellNode* root = side ? f.rightRoot : f.leftRoot;
    if (!root) continue;
    context_->tapeLength = 0;
    // Leaves the loop rather than the method, so that the counting state below is still put back.
    if (!EvaluateSide(f, side == 1, result)) break;
    size = std::max(size, context_->tapeLength);
    bothSides += context_->tapeLength;
  }
  result.SetReal(0);  // a dependency value held here is no longer live
  context_->dependencyCounting = 0;
  ++pass_;
  if (context_->errorCount != 0) return false;
  f.dependencies.clear();
  for (int32_t j = 1; j <= n; ++j)
    if (context_->dependencyCounts[static_cast<size_t>(j)] > 0) f.dependencies.push_back(j);
  f.dependenciesKnown = true;
  return true;
}

// Counts the function on first use and keeps the list, in ascending variable order. The pointer
// leads into the function's own record; null means an unknown index or a failed count.
const std::vector<int32_t>* FormulaEvaluator::DependencyList(int32_t index) {
  ProblemFunction* f = FunctionAt(index);
  if (!f) return nullptr;
  if (!f->dependenciesKnown) {
    int32_t size = 0, both = 0;
    const bool sparse = sparse_;
    sparse_ = false;
    const bool ok = CountFunction(*f, size, both);
    sparse_ = sparse;
    if (!ok) return nullptr;
  }
  return &f->dependencies;
}

bool FormulaEvaluator::PlanMemory(MemoryReport* report, int32_t trials) {
  const int32_t n = variables_->count();
  try {
    context_->dependencyCounts.assign(static_cast<size_t>(n) + 1, 0);
  } catch (const std::bad_alloc&) {
    RecordError(context_, kInterpNoMemory, {}, nullptr);
    return false;
  }
  // Cleared once before the loop, not for each function, so the peak covers the whole model.
  context_->liveDependencyValues = context_->peakDependencyValues = 0;
  int32_t largestSide = 0, largestBoth = 0;
  int64_t largestDependents = 0;
  for (ProblemFunction& f : functions_->functions) {
    int32_t size = 0, both = 0;
    if (!CountFunction(f, size, both)) return false;
    largestSide = std::max(largestSide, size);
    largestBoth = std::max(largestBoth, both);
    largestDependents = std::max<int64_t>(largestDependents, static_cast<int64_t>(f.dependencies.size()));
  }
  countedTape_ = largestSide;
  // The tapes start at the measured sizes (and still grow should a later evaluation record more).
  Derivatives(context_).tapeCapacity = largestSide;
  Intervals(context_).tapeCapacity = largestBoth;
  context_->measuredOperationCount = largestSide;

  const int64_t w = sparse_ ? largestDependents : n;
  const auto P = static_cast<int64_t>(context_->peakDependencyValues);
  const int64_t available = availableMemoryOverride >= 0 ? availableMemoryOverride : FreePhysicalKilobytes();
  // With w = 1000, a peak of 50 and 200 tape entries, the gradient takes 396 KB forward and 12 KB
  // in reverse, the Hessian 391020 KB forward and 3540 KB in reverse. A reverse road must be
  // strictly smaller, so a tie goes to the forward one.
  const DerivativeMemoryPlan plan = PlanDerivativeMemory(w, P, largestSide);
  const int64_t E = TrialVectorKilobytes(trials, P);
  const int64_t A = plan.forwardGradient, B = plan.reverseGradient, C = plan.forwardHessian, D = plan.reverseHessian;
  // Doubling in doubles: an estimate near the top of the range must not wrap.
  auto twice = [](int64_t v) { return 2.0 * static_cast<double>(v); };
  const auto avail = static_cast<double>(available);
  switches.planned = true;
  switches.forwardGradient = A < available;
  switches.reverseGradient = B < available && B < A;
  switches.forwardHessian = C < available;
  switches.reverseHessian = D < available && D < C;
  switches.trialVectors = E < available;
  // The interval roads store two bounds for each number, hence the doubling: with 5000 KB free, a
  // reverse Hessian of 3540 KB passes above but fails here at 7080.
  switches.forwardGradient2 = twice(A) < avail;
  switches.reverseGradient2 = twice(B) < avail && B < A;
  switches.forwardHessian2 = twice(C) < avail;
  switches.reverseHessian2 = twice(D) < avail && D < C;
  if (report) *report = MemoryReport{available, A, C, B, D, E};
  context_->liveDependencyValues = context_->peakDependencyValues = 0;
  return context_->errorCount == 0;
}

// Structural functions are barred from the tape before anything is planned or evaluated. A seed of
// 0 still reaches the catalogue's sampler but leaves this evaluator's own generator as it is.
bool FormulaEvaluator::FirstEvaluation(int32_t seed, uint32_t generator, MemoryReport* report, bool quick) {
  parser_->catalogue()->ResetSampler(seed, generator);
  if (seed) random_.seed(static_cast<uint64_t>(seed));
  for (ProblemFunction& f : functions_->functions) {
    bool structural = f.circular;
    for (const NodeSet* order : {&f.leftOrder, &f.rightOrder})
      for (const CellNode* node : *order) structural = structural || IsStructural(node);
    f.structural = structural;
    if (structural) f.tapeAllowed = false;
  }
  if (!PlanMemory(report)) return false;
  if (!quick) BigMPass();
  return context_->errorCount == 0;
}

// Derives a big-M from each flagged function's interval and new bounds for the marked variables;
// true when some big-M is positive. A range of [-3, 5] gives (5 + 1) * 2 = 12 and widens a marked
// variable in that function from [0, 0] to [-3, 5].
bool FormulaEvaluator::BigMPass() {
  const int32_t n = variables_->count();
  bool marked = false;
  for (int32_t j = 1; j <= n; ++j) marked = marked || (*variables_)[j].transformMarker;
  if (!marked) return false;
  // Marked variables start at [0, 0]; the others range over their bounds.
  std::vector<double> lower(static_cast<size_t>(n)), upper(static_cast<size_t>(n));
  std::vector<Interval> values(static_cast<size_t>(n));
  for (int32_t j = 1; j <= n; ++j) {
    const VariableRecord& v = (*variables_)[j];
    const auto k = static_cast<size_t>(j - 1);
    values[k] = v.transformMarker ? Interval{0, 0} : Interval{v.lower, v.upper};
    lower[k] = values[k].lower;
    upper[k] = values[k].upper;
  }
  bool positive = false;
  for (int32_t i = 0; i < static_cast<int32_t>(functions_->functions.size()); ++i) {
    ProblemFunction& f = functions_->functions[static_cast<size_t>(i)];
    if (!f.hasBigM) continue;
    f.bigM = 0;
    Interval range;
    // A function that cannot be enclosed gets this huge range, which BigMFromInterval caps at
    // 1e10. The error is then cleared so that it does not count against the model.
    if (!IntervalValue(i, lower, upper, range)) range = Interval{0, 3.4e38};
    ResetFirstError(context_);
    f.bigM = BigMFromInterval(range);
    positive = positive || f.bigM > 0;
    // A marked variable this function drives must be able to take every value of the function:
    // its value interval becomes the hull of what it held and the function's interval.
    const std::vector<int32_t>* list = DependencyList(i);
    if (!list) continue;
    for (int32_t j : *list) {
      if (!(*variables_)[j].transformMarker) continue;
      Interval& v = values[static_cast<size_t>(j - 1)];
      v = Interval{std::min(v.lower, range.lower), std::max(v.upper, range.upper)};
    }
  }
  for (int32_t j = 1; j <= n; ++j) {
    VariableRecord& v = (*variables_)[j];
    if (!v.transformMarker) continue;
    const Interval& value = values[static_cast<size_t>(j - 1)];
    // Replaces the old bounds with a margin of 1 on each side: [-3, 5] becomes [-4, 6], and a
    // marked variable no flagged function touches ends at [-1, 1].
    v.lower = value.lower - 1;
    v.upper = value.upper + 1;
  }
  return positive;
}

}  // namespace interp
