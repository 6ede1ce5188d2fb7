// Branch and bound over the integer variables, around the engine's solve entry. The tree starts
// depth-first and turns best-first once an incumbent exists. A node's bounds are reached from
// those of the node restored before it, through their common ancestor, so nodes keep only their
// branching decision (and the bound it replaced), objective, status and the engine's snapshot. The
// open nodes are also kept in the two orders of the selection, so that the next node is found in
// logarithmic time, not by a walk over the whole tree. Node and solution limits, time and the
// break key act through the progress callback, which is asked before every subproblem.
#include "solve/branch_and_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numeric>
#include <set>
#include <unordered_set>

#include "solve/engine_callbacks.h"
#include "solve/point_check.h"
#include "solve/run_driver.h"
#include "solve/solve_context.h"

namespace bnb {

void NodeSnapshot::Release() {
  if (snapshot && !borrowed) {
    if (release)
      release(snapshot);
    else
      std::free(snapshot);
  }
  snapshot = nullptr;
  release = nullptr;
  borrowed = false;
}

void NodeSnapshot::TakeFrom(EngineRunRecord& run) {
  Release();
  snapshot = run.snapshot;
  release = run.releaseSnapshot;
  run.snapshot = nullptr;
  run.releaseSnapshot = nullptr;
}

namespace {

constexpr double kNoCutoff = 1e30;
constexpr int32_t kStatusHeuristicPoint = 14;
constexpr int32_t kPrimalHeuristicFeature = 0x800000;  // the feature word's bit for the primal heuristic
constexpr int32_t kStatusInfeasible = 5;
constexpr int32_t kStatusUnbounded = 4;
constexpr int32_t kStatusNoProgress = 2;
// The least precision to which a point found by a solve must meet the model to become the
// incumbent: the one to which the run's kept point is judged at the end (point_check).
constexpr double kLeastIncumbentPrecision = 1e-6;
// Live-node counts at which the search turns depth-first (memory) and back to best-first.
constexpr int32_t kBestFirstMostLive = 1024, kDepthFirstMostLive = 512;

// Whether an engine's capability word gives it a class of nonlinear models: nibble 4 (smooth) or
// 5 (non-smooth). Nibbles 3 and 2 say nothing of them: the smooth nonlinear engine has both 0.
bool HandlesNonlinearModels(int32_t capabilityWord) {
  return ((static_cast<uint32_t>(capabilityWord) >> 16) & 0xFF) != 0;
}

bool Usable(int32_t status) {
  return status == 0 || status == 1 || status == 2 || status == 17;
}

// A solve whose objective bounds its subproblem: the engine says the optimality conditions hold
// (or multistart's search converged). A solve that stopped on small changes (1), that could not
// improve its point (2) or that called a bounded subproblem unbounded (4) leaves a feasible point
// at best, whose objective may lie far above the subproblem's optimum: pruning on it loses the
// subtrees that hold better integer points.
bool Certified(int32_t status) { return status == 0 || status == 17; }

// The best integer point so far. It keeps its own copies of the point and the node's bounds, so
// that pruning may delete its node; `node` is null for a point found outside the tree (the start
// point or the engine's heuristic) or once the node is gone.
struct Incumbent {
  bool exists = false;
  BranchNode* node = nullptr;
  double objective = 0;
  int32_t status = 0;
  std::vector<double> point, lower, upper;
};

// The open nodes under the cutoff, ordered as the selection prefers them: while diving the deepest,
// then the smallest objective; in best-first mode the smallest objective. Ties go to the node met
// first by a walk that visits down subtrees first, which is the text order of the paths (no open
// node's path is a prefix of another's, as open nodes are leaves). Nodes whose objective exceeds
// the cutoff wait apart until the cutoff is lifted. Keys never change while a node is open.
class OpenNodes {
 public:
  void Add(BranchNode* node, double cutoff) {
    if (node->doubted) {
      doubted_.insert(node);
      return;
    }
    if (node->objective > cutoff) {
      waiting_.insert(node);
      return;
    }
    diving_.insert(node);
    bestFirst_.insert(node);
  }
  void Remove(BranchNode* node) {
    if (waiting_.erase(node) || doubted_.erase(node)) return;
    diving_.erase(node);
    bestFirst_.erase(node);
  }
  BranchNode* Best(bool bestFirst) const {
    if (bestFirst) return bestFirst_.empty() ? nullptr : *bestFirst_.begin();
    return diving_.empty() ? nullptr : *diving_.begin();
  }
  // The doubted node of least objective, taken once no other node is left.
  BranchNode* BestDoubted() const { return doubted_.empty() ? nullptr : *doubted_.begin(); }
  void LiftCutoff() {
    for (BranchNode* node : waiting_) Add(node, kNoCutoff);
    waiting_.clear();
  }

 private:
  struct BestFirstOrder {
    bool operator()(const BranchNode* a, const BranchNode* b) const {
      if (a->objective < b->objective) return true;
      if (b->objective < a->objective) return false;
      return a->path < b->path;
    }
  };
  struct DivingOrder {
    bool operator()(const BranchNode* a, const BranchNode* b) const {
      if (a->depth != b->depth) return a->depth > b->depth;
      return BestFirstOrder()(a, b);
    }
  };
  std::set<BranchNode*, DivingOrder> diving_;
  std::set<BranchNode*, BestFirstOrder> bestFirst_;
  std::unordered_set<BranchNode*> waiting_;
  std::set<BranchNode*, BestFirstOrder> doubted_;
};

class Tree {
 public:
  Tree(const EngineCallbacks& host, EngineEntryPoint solve, EngineRunRecord& run)
      : host_(host),
        solve_(solve),
        run_(run),
        context_(run.context),
        judgeContext_(host.evalFunctions == &HostEvalFunctions ? run.context : nullptr),
        n_(run.variables) {}
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  int32_t Run();

 private:
  double UserObjective(double objective) const { return maximise_ ? -objective : objective; }
  int32_t IntInfo(int32_t code) const { return host_.getIntInfo ? host_.getIntInfo(context_, code) : 0; }
  double DoubleOption(int32_t code, double fallback) const;

  void ReadOptions();
  int32_t ReadGroups();
  void SetUpReducedCostFixing();
  void SetUpObjectiveStep();
  bool MeasureObjectiveCoefficients(int32_t objectiveRow, int32_t functions, std::vector<double>& coefficients);
  bool ObjectiveAffineAt(const std::vector<double>& point, double objective) const;
  double PruneLevel() const;
  // How a point's rows are held to their bounds: measured as the kept point is, or widened by the
  // precision alone (the start point).
  enum class RowJudgement { kMeasured, kWidened };
  bool MeetsModel(const std::vector<double>& x, double precision, double* objective = nullptr,
                  RowJudgement judgement = RowJudgement::kMeasured) const;
  void TryStartPoint();
  bool SolveNode(const NodeSnapshot* lent);
  bool SolveAgain(NodeSnapshot& own, bool root);
  bool Proven() const;
  bool CallEngine();
  void OfferHeuristicPoint();
  void TakeSnapshot(NodeSnapshot& out, const NodeSnapshot* lent);
  void Restore(BranchNode& node);
  void MovePath(BranchNode* target);
  void TakeStep(BranchNode& child, bool forward);
  void FixByReducedCosts();
  BranchNode* CreateChild(BranchNode& parent, bool up, double bound, NodeSnapshot& snapshot);
  int32_t SplitVariable() const;
  void NewIncumbent(BranchNode* node, double objective, int32_t status, const std::vector<double>& point,
                    const std::vector<double>& lower, const std::vector<double>& upper);
  bool ReportProgress();
  bool Expand(BranchNode& node);
  bool ResolveDoubted(BranchNode& node);
  bool Dive(const BranchNode& root);
  void RoundDiveVariable(int32_t i, double value, bool up);
  void UpdateBranchingCosts(const BranchNode& node, bool downNoted, double down, bool upNoted, double up);
  BranchNode* Select();
  void Prune();
  void Delete(BranchNode* node);
  void DestroySubtree(std::unique_ptr<BranchNode> node);
  int32_t Finish(bool stoppedEarly, bool gapStop);
  void CountIncumbents();

  const EngineCallbacks& host_;
  EngineEntryPoint solve_;
  EngineRunRecord& run_;
  SolveContext* context_;
  // The context whose cell fault the point check's measuring takes back: only behind the solve
  // core's own callbacks is the run's context a SolveContext (a stand-in host has a context of its own).
  SolveContext* judgeContext_;
  const int32_t n_;

  BranchingData data_;
  double incumbentPrecision_ = kLeastIncumbentPrecision;
  bool maximise_ = false;
  bool bestFirst_ = false;
  bool diving_ = false;  // the user asked for the primal heuristic
  double optimalityTolerance_ = 0;
  double cutoff_ = kNoCutoff;
  int32_t live_ = 0, mostLive_ = 0, created_ = 0, expanded_ = 0, integerSolutions_ = 0, incumbents_ = 0;
  std::vector<double> rootLower_, rootUpper_, startPoint_, rootPoint_;
  std::vector<double> lower_, upper_;  // the bounds of the node being solved
  BranchNode* pathNode_ = nullptr;  // the node whose path bounds these are
  std::vector<double> pathLower_, pathUpper_;
  std::vector<BranchNode*> descent_;  // MovePath's steps down, kept to save the allocation
  bool reducedCostFixing_ = false;
  // An engine with no class of nonlinear models (capability nibbles 4 and 5, smooth and
  // non-smooth, both 0): its "infeasible" is a proof; a nonlinear engine's is where its first phase
  // stopped.
  bool linearEngine_ = false;
  std::vector<double> reducedCosts_;
  double rootObjective_ = 0;
  // With a linear objective whose coefficients are integral multiples of a step on integer
  // variables only, any two integer points' objectives differ by a multiple of the step.
  double objectiveStep_ = 0;
  std::vector<double> objectiveCoefficients_;  // in the minimising sense
  double objectiveConstant_ = 0;
  double bestBound_ = 0;
  // The least bound among subproblems the search could neither certify nor branch on (an integral
  // point of a solve that ended without optimality, a subproblem no solve answered): while one lies
  // below the incumbent, the run does not say that the incumbent is optimal.
  double openHoles_ = kNoCutoff;
  bool newIncumbent_ = false;
  bool resolvingDoubt_ = false;  // a doubted node's subproblem is solved again: no new doubt
  // The first subproblem answered as unbounded: a search that ends without an integer point ends
  // there, unbounded, rather than calling a model with points all along a ray infeasible.
  Incumbent unbounded_;
  OpenNodes open_;
  std::unique_ptr<BranchNode> root_;
  Incumbent incumbent_;
};

Tree::~Tree() {
  // The engine's finish entry must never see a snapshot the tree released, nor the tree's arrays.
  run_.snapshot = nullptr;
  run_.releaseSnapshot = nullptr;
  if (!reducedCosts_.empty() && run_.reducedCosts == reducedCosts_.data()) run_.reducedCosts = nullptr;
  DestroySubtree(std::move(root_));
}

double Tree::DoubleOption(int32_t code, double fallback) const {
  double value = fallback;
  if (!host_.getDoubleOption || !host_.getDoubleOption(context_, &value, code) || std::isnan(value)) return fallback;
  return value;
}

void Tree::ReadOptions() {
  maximise_ = IntInfo(11) != 0;
  data_.integralityTolerance = DoubleOption(0, 1e-8);
  if (data_.integralityTolerance < 0) data_.integralityTolerance = 1e-8;
  incumbentPrecision_ = std::max(data_.integralityTolerance, kLeastIncumbentPrecision);
  optimalityTolerance_ = std::max(0.0, DoubleOption(1, 0));
  double cutoff = DoubleOption(8, 2e30);
  if (maximise_) cutoff = -cutoff;
  cutoff_ = std::fabs(cutoff) >= kNoCutoff ? kNoCutoff : cutoff;
  diving_ = host_.getFeatureFlags && (host_.getFeatureFlags(context_, 0) & kPrimalHeuristicFeature) != 0;
}

int32_t Tree::ReadGroups() {
  const int32_t groups = IntInfo(3), members = IntInfo(4);
  if (groups <= 0 || members <= 0) return 0;
  AllDifferentGroups& g = data_.groups;
  g.starts.assign(static_cast<size_t>(groups) + 1, 0);
  g.members.assign(static_cast<size_t>(members), -1);
  if (!host_.getAlldifferentGroups || !host_.getAlldifferentGroups(context_, g.starts.data(), g.members.data()))
    return 19;
  g.starts.back() = members;
  return g.Index(n_) ? 0 : 19;
}

void Tree::SetUpReducedCostFixing() {
  const int32_t diagnosis = IntInfo(37);
  bool on = diagnosis == 1 || diagnosis == 2;
  if (host_.getEngineInfo) {
    const int32_t engine = host_.getEngineIndex ? host_.getEngineIndex(context_) : 0;
    on = on || (diagnosis == 0 && host_.getEngineInfo(context_, engine, 11) == 0 &&
                host_.getEngineInfo(context_, engine, 10) == 0);
    linearEngine_ = !HandlesNonlinearModels(host_.getEngineInfo(context_, engine, 7));
  }
  reducedCostFixing_ = on;
  if (!on) return;
  reducedCosts_.assign(static_cast<size_t>(n_), 0.0);
  run_.reducedCosts = reducedCosts_.data();
}

// What the coefficient sinks collect: the objective row's linear coefficients, and whether the
// objective has any quadratic term.
struct ObjectiveTerms {
  int32_t objectiveRow = -1;
  std::vector<double> coefficients;
  bool quadratic = false;
};

int LinearTermSink(SolveContext*, void* user, int32_t row, int32_t column, double value, intptr_t) {
  auto& terms = *static_cast<ObjectiveTerms*>(user);
  if (row == -1 && column == -1) {  // the host starts over
    std::fill(terms.coefficients.begin(), terms.coefficients.end(), 0.0);
  } else if (row == terms.objectiveRow && column >= 0 && static_cast<size_t>(column) < terms.coefficients.size()) {
    terms.coefficients[static_cast<size_t>(column)] = value;
  }
  return 1;
}

int QuadraticTermSink(SolveContext*, void* user, int32_t row, int32_t column, double value, intptr_t) {
  auto& terms = *static_cast<ObjectiveTerms*>(user);
  if (row == -2 && column == -2)
    terms.quadratic = false;
  else if (row >= 0 && value != 0)
    terms.quadratic = true;
  return 1;
}

// The objective step: when the objective's linear coefficients are integral (their greatest common
// divisor the step) on integer variables and zero on every continuous variable that is not fixed,
// a better integer point lies at least one step below the incumbent. An engine whose own class is
// linear models has them read by the host (with no quadratic term) or measured on the cells; for
// an engine of nonlinear models (capability nibble 4 or 5) the model may be nonlinear, and the
// coefficients the host reads would be a gradient at a point, so they are measured, which proves
// the objective affine. The affine form is anchored at the root's point and checked again at every
// incumbent; a mismatch drops the step.
// Without it a smooth engine's search cannot end where the relaxation's bound lies within one step
// of the incumbent (min A1 + A2 over integers with A1 + A2 >= 1234567.4 splits the row between the
// two variables at the relaxation's value, 1234567.4, in every node).
void Tree::SetUpObjectiveStep() {
  if (!data_.types || !host_.getEngineInfo) return;
  const int32_t engine = host_.getEngineIndex ? host_.getEngineIndex(context_) : 0;
  const int32_t functions = IntInfo(1);
  if (IntInfo(10) == 0 || functions < 1) return;
  const bool linearClass = host_.getEngineInfo(context_, engine, 8) == 2;
  if (!linearClass && !HandlesNonlinearModels(host_.getEngineInfo(context_, engine, 7))) return;
  ObjectiveTerms terms;
  terms.objectiveRow = functions - 1;
  terms.coefficients.assign(static_cast<size_t>(n_), 0.0);
  if (linearClass && host_.getLinearCoefficients &&
      host_.getLinearCoefficients(context_, &terms, &LinearTermSink, 0)) {
    if (host_.getQuadraticObjective && host_.getQuadraticObjective(context_, &terms, &QuadraticTermSink, 0) &&
        terms.quadratic)
      return;
  } else if (!MeasureObjectiveCoefficients(terms.objectiveRow, functions, terms.coefficients)) {
    return;
  }
  long long step = 0;
  for (size_t j = 0; j < static_cast<size_t>(n_); ++j) {
    const double c = terms.coefficients[j];
    if (!std::isfinite(c)) return;
    if (c == 0) continue;
    if (data_.types[j] == 0) {
      if (rootLower_[j] == rootUpper_[j]) continue;
      return;
    }
    const double r = std::round(c);
    if (r == 0 || std::fabs(r) > 1e9 || std::fabs(c - r) > 1e-9 * std::fabs(r)) return;
    step = std::gcd(step, static_cast<long long>(std::fabs(r)));
  }
  if (step == 0) return;
  objectiveCoefficients_ = terms.coefficients;
  if (maximise_)
    for (double& c : objectiveCoefficients_) c = -c;
  objectiveConstant_ = rootObjective_;
  for (size_t j = 0; j < static_cast<size_t>(n_); ++j) objectiveConstant_ -= objectiveCoefficients_[j] * rootPoint_[j];
  objectiveStep_ = static_cast<double>(step);
  if (incumbent_.exists && !ObjectiveAffineAt(incumbent_.point, incumbent_.objective)) objectiveStep_ = 0;
}

// Without the formulas' structure the coefficients are measured on the cells around the root's
// point: each variable moved by one and two steps of max(1, |x|) (a whole number, so that a
// variable at an integer stays at one), and all of them moved at once. The objective must be affine
// along every move within the rounding of its values, or there is no step: a curve or a product of
// variables shows in the second differences or the joint move.
bool Tree::MeasureObjectiveCoefficients(int32_t objectiveRow, int32_t functions, std::vector<double>& coefficients) {
  if (!host_.evalFunctions) return false;
  constexpr double kAffine = 1e-9;
  std::vector<double> x = rootPoint_, values(static_cast<size_t>(functions), 0.0);
  auto objectiveAt = [&](const std::vector<double>& point, double& value) {
    if (!host_.evalFunctions(context_, point.data(), values.data())) return false;
    value = values[static_cast<size_t>(objectiveRow)];
    return std::isfinite(value);
  };
  auto affine = [&](double difference, double size) { return std::fabs(difference) <= kAffine * (size + 1); };
  double base = 0;
  bool measured = objectiveAt(x, base);
  std::vector<double> all = x;
  double predicted = base, size = std::fabs(base);
  for (size_t j = 0; measured && j < static_cast<size_t>(n_); ++j) {
    const double h = std::round(std::max(1.0, std::fabs(x[j])));
    double one = 0, two = 0;
    x[j] = rootPoint_[j] + h;
    measured = objectiveAt(x, one);
    x[j] = rootPoint_[j] + 2 * h;
    measured = measured && objectiveAt(x, two);
    x[j] = rootPoint_[j];
    measured = measured && affine(two - 2 * one + base, std::fabs(two) + 2 * std::fabs(one) + std::fabs(base));
    coefficients[j] = (one - base) / h;
    all[j] += h;
    predicted += one - base;
    size += std::fabs(one - base);
  }
  double joint = 0;
  measured = measured && objectiveAt(all, joint) && affine(joint - predicted, size + std::fabs(joint));
  host_.evalFunctions(context_, rootPoint_.data(), values.data());  // the cells show the root's point again
  return measured;
}

bool Tree::ObjectiveAffineAt(const std::vector<double>& point, double objective) const {
  double value = objectiveConstant_, scale = std::fabs(objectiveConstant_);
  for (size_t j = 0; j < objectiveCoefficients_.size(); ++j) {
    value += objectiveCoefficients_[j] * point[j];
    scale += std::fabs(objectiveCoefficients_[j] * point[j]);
  }
  return std::fabs(value - objective) <= 1e-7 * (1 + scale);
}

// A node whose objective lies above this level holds no better integer point than the incumbent:
// the incumbent's objective, or one objective step below it (less a margin for the engine's
// rounding) when the objective moves in steps. A nonlinear engine certifies an objective to its
// precision only (the assignment of 12 jobs: a node whose relaxation is 245, the optimum, certified
// at 245.0000976 beside an incumbent of 246): its margin is a quarter of a step, which any better
// integer point still lies beyond, and which still prunes a relaxation at 1234567.4 beside an
// incumbent of 1234568.
double Tree::PruneLevel() const {
  const double best = incumbent_.objective;
  if (objectiveStep_ <= 0) return best;
  const double margin = std::max(1e-6, 1e-7 * std::fabs(best));
  if (margin >= 0.5 * objectiveStep_) return best;
  return best - objectiveStep_ + (linearEngine_ ? margin : 0.25 * objectiveStep_);
}

// Evaluates the model at x through the host: true when every row and variable bound holds, and
// every integer variable is whole, to `precision` relative to each bound's size, a row that misses
// measured against its terms (as the run's kept point is judged), with the objective in the
// minimising sense. An incumbent is only ever such a point, whatever a solve reported: an engine's
// "optimal" point may break a row it never checked. Widened: only the rows are judged, each
// within its bounds widened by `precision` itself.
bool Tree::MeetsModel(const std::vector<double>& x, double precision, double* objective,
                      RowJudgement judgement) const {
  if (!host_.getBounds || !host_.evalFunctions) return false;
  const int32_t functions = IntInfo(1), hasObjective = IntInfo(10) != 0 ? 1 : 0;
  const int32_t rows = functions - hasObjective;
  if (functions < 0 || rows < 0) return false;
  const size_t n = static_cast<size_t>(n_), m = static_cast<size_t>(functions);
  std::vector<double> lower(n), upper(n), rowLower(m + 1), rowUpper(m + 1), f(m + 1, 0.0);
  if (!host_.getBounds(context_, lower.data(), upper.data(), rowLower.data(), rowUpper.data())) return false;
  const FunctionEvaluator evaluate = [this](const double* point, double* values) {
    return host_.evalFunctions(context_, point, values) != 0;
  };
  if (!evaluate(x.data(), f.data())) return false;
  const double value = hasObjective ? f[static_cast<size_t>(rows)] : 0.0;
  if (!std::isfinite(value)) return false;
  if (objective) *objective = maximise_ ? -value : value;
  if (judgement == RowJudgement::kWidened) {
    for (size_t r = 0; r < static_cast<size_t>(rows); ++r)
      if (!(f[r] >= rowLower[r] - precision && f[r] <= rowUpper[r] + precision)) return false;
    return true;
  }
  return PointMeetsModelMeasured(judgeContext_, evaluate, rows, f, rowLower.data(), rowUpper.data(), n_, x.data(),
                                 lower.data(), upper.data(), data_.types, precision, precision);
}

// The start point becomes the first incumbent when it is integral, within its bounds and within
// every row's bounds, each widened by the integrality tolerance and no more. Its objective is
// evaluated here, in the minimising sense, because every later node is pruned against it.
void Tree::TryStartPoint() {
  const double tol = data_.integralityTolerance;
  std::vector<double> x = startPoint_;
  for (int32_t i = 0; i < n_; ++i)
    if (!std::isfinite(x[static_cast<size_t>(i)]) ||
        x[static_cast<size_t>(i)] < rootLower_[static_cast<size_t>(i)] - tol ||
        x[static_cast<size_t>(i)] > rootUpper_[static_cast<size_t>(i)] + tol)
      return;
  if (ChooseBranchingVariable(data_, n_, x.data(), rootLower_.data(), rootUpper_.data()) != kNoCandidate) return;
  double objective = 0;
  if (!MeetsModel(x, tol, &objective, RowJudgement::kWidened)) return;
  NewIncumbent(nullptr, objective, 0, x, rootLower_, rootUpper_);
}

bool Tree::CallEngine() {
  if (run_.flags & kRunMultistart) {
    const int32_t result = RunMultistart(solve_, &run_);
    if (result != -2) run_.status = result;
    return Usable(run_.status) || run_.status == kStatusInfeasible;
  }
  return solve_(&run_) != 0;
}

// One subproblem with the bounds in the run record, re-entered while the engine reports an
// integer point of its heuristic (status 14). An engine that answers 14 a third time gets no
// further call: its point is offered and the node is taken as solved at that point.
bool Tree::SolveNode(const NodeSnapshot* lent) {
  for (int attempt = 0;; ++attempt) {
    if (lent) lent->LendTo(run_);
    if (!CallEngine()) return false;
    if (run_.status != kStatusHeuristicPoint) return true;
    OfferHeuristicPoint();
    if (attempt == 2) {
      run_.status = 0;
      return true;
    }
    // A snapshot handed back with the heuristic's point is not the node's.
    NodeSnapshot stray;
    TakeSnapshot(stray, lent);
    run_.status = kStatusHeuristicPoint;
  }
}

// A subproblem whose solve did not certify its objective is solved again from other points: from
// where that solve ended (a fresh basis often passes the vertex where it stalled), then from the
// root relaxation's point rounded into the node's bounds (for the root itself, its start point
// moved a little towards the middle of each box). The first certified answer stands; without one
// the best feasible answer, which the caller keeps as uncertified. A retry's "infeasible" beside a
// feasible point of another solve is not believed.
// A nonlinear engine's "infeasible" is where its first phase stopped, no proof. The relaxation is
// tried once more from its start point moved a little. A subproblem that holds the incumbent is
// feasible whatever the engine said: it is solved again from the incumbent, and if that solve
// certifies nothing either, the incumbent is its feasible, uncertified answer, so that its subtree
// stays open. (Lot sizing in thousands with scaling: 16 of 1428 subproblems called infeasible have
// a feasible relaxation, one of them the optimum's; from the parent's point the first phase stops
// short.) Other subproblems called infeasible are not solved again: a retry from the rounded root
// point rescued 9 of those 16 at the price of a second solve for each of the 560 truly infeasible
// ones, twice the run's time. False when the search has to stop.
bool Tree::SolveAgain(NodeSnapshot& own, bool root) {
  if (Certified(run_.status) || (run_.status == kStatusInfeasible && linearEngine_)) return true;
  const size_t n = static_cast<size_t>(n_);
  const bool holdsIncumbent =
      !root && incumbent_.exists && [&] {
        for (size_t j = 0; j < n; ++j)
          if (!(incumbent_.point[j] >= lower_[j] && incumbent_.point[j] <= upper_[j])) return false;
        return true;
      }();
  const bool calledInfeasible = !root && run_.status == kStatusInfeasible;
  if (calledInfeasible && !holdsIncumbent) return true;
  int32_t status = run_.status;
  double objective = run_.objective;
  std::vector<double> point(run_.point, run_.point + n);
  auto inBox = [&](std::vector<double> x, bool round, bool perturb) {
    for (size_t j = 0; j < n; ++j) {
      const double lo = lower_[j], hi = upper_[j];
      if (!std::isfinite(x[j])) x[j] = std::clamp(0.0, lo, hi);
      if (perturb) {
        const double centre = std::fabs(lo) < kNoCutoff && std::fabs(hi) < kNoCutoff ? 0.5 * (lo + hi)
                              : std::fabs(lo) < kNoCutoff                            ? lo + 1 + std::fabs(lo)
                              : std::fabs(hi) < kNoCutoff                            ? hi - 1 - std::fabs(hi)
                                                                                     : x[j];
        x[j] += 1e-3 * (centre - x[j]);
      }
      if (round && data_.types && data_.types[j] != 0) x[j] = std::round(x[j]);
      x[j] = std::clamp(x[j], lo, hi);
    }
    return x;
  };
  std::vector<std::vector<double>> starts;
  if (Usable(status)) starts.push_back(inBox(point, false, false));
  if (root)
    starts.push_back(inBox(startPoint_, false, true));
  else if (calledInfeasible)
    starts.push_back(incumbent_.point);
  else
    starts.push_back(inBox(rootPoint_, true, false));
  for (const std::vector<double>& start : starts) {
    if (!ReportProgress()) return false;
    std::copy(lower_.begin(), lower_.end(), run_.lower);
    std::copy(upper_.begin(), upper_.end(), run_.upper);
    std::copy(start.begin(), start.end(), run_.point);
    run_.snapshot = nullptr;
    run_.releaseSnapshot = nullptr;
    const bool solved = SolveNode(nullptr);
    NodeSnapshot again;
    TakeSnapshot(again, nullptr);
    if (!solved) return false;
    const bool feasible = Usable(run_.status) && std::isfinite(run_.objective);
    if (Certified(run_.status) && std::isfinite(run_.objective)) {
      own.MoveFrom(again);
      return true;
    }
    // The relaxation's own "unbounded" or "infeasible" stands against a retry that certifies
    // nothing: it is the run's answer, where a subproblem's is only a subtree's.
    if (feasible && (Usable(status) ? run_.objective < objective : !root)) {
      status = run_.status;
      objective = run_.objective;
      point.assign(run_.point, run_.point + n);
      own.MoveFrom(again);
    }
  }
  if (calledInfeasible && !Usable(status)) {
    status = kStatusNoProgress;
    objective = incumbent_.objective;
    point = incumbent_.point;
  }
  run_.status = status;
  run_.objective = objective;
  std::copy(point.begin(), point.end(), run_.point);
  return true;
}

// Whether every subproblem left unresolved lies above the incumbent, or within the optimality
// tolerance of it.
bool Tree::Proven() const {
  if (openHoles_ >= kNoCutoff || !incumbent_.exists || openHoles_ > PruneLevel()) return true;
  return (incumbent_.objective - openHoles_) / (std::fabs(openHoles_) + 1) <= optimalityTolerance_;
}

// Takes the snapshot the engine left in the words; the lent one handed back is not new.
void Tree::TakeSnapshot(NodeSnapshot& out, const NodeSnapshot* lent) {
  out.Release();
  if (run_.snapshot && (!lent || run_.snapshot != lent->snapshot)) out.TakeFrom(run_);
  run_.snapshot = nullptr;
  run_.releaseSnapshot = nullptr;
}

void Tree::OfferHeuristicPoint() {
  std::vector<double> x(run_.point, run_.point + n_);
  if (ChooseBranchingVariable(data_, n_, x.data(), rootLower_.data(), rootUpper_.data()) != kNoCandidate) return;
  const double objective = run_.objective;
  if (!std::isfinite(objective)) return;
  if (incumbent_.exists && objective > incumbent_.objective) return;
  if (!MeetsModel(x, incumbentPrecision_)) return;
  NewIncumbent(nullptr, objective, 0, x, rootLower_, rootUpper_);
}

void Tree::NewIncumbent(BranchNode* node, double objective, int32_t status, const std::vector<double>& point,
                        const std::vector<double>& lower, const std::vector<double>& upper) {
  if (objectiveStep_ > 0 && !ObjectiveAffineAt(point, objective)) objectiveStep_ = 0;
  if (incumbent_.node) incumbent_.node->state = kNodePruned;
  incumbent_.exists = true;
  incumbent_.node = node;
  incumbent_.objective = objective;
  incumbent_.status = status;
  incumbent_.point = point;
  incumbent_.lower = lower;
  incumbent_.upper = upper;
  newIncumbent_ = true;
  ++incumbents_;
}

// One step of a path, taken (the child's bound on its parent's branching variable) or taken back
// (the parent's bound that the child's replaced).
void Tree::TakeStep(BranchNode& child, bool forward) {
  const size_t i = static_cast<size_t>(child.parent->branchVariable);
  std::vector<double>& bounds = child.parent->down.get() == &child ? pathUpper_ : pathLower_;
  bounds[i] = forward ? child.bound : child.replacedBound;
  child.onPath = forward;
}

// Turns the path bounds from pathNode_'s into target's: up to their common ancestor, taking each
// step back, then down to target. Consecutive nodes lie close in the tree, so the walk is short
// where one from the root would take the whole depth.
void Tree::MovePath(BranchNode* target) {
  BranchNode* from = pathNode_;
  BranchNode* to = target;
  descent_.clear();
  while (to->depth > from->depth) {
    descent_.push_back(to);
    to = to->parent;
  }
  while (from->depth > to->depth) {
    TakeStep(*from, false);
    from = from->parent;
  }
  while (from != to) {
    TakeStep(*from, false);
    from = from->parent;
    descent_.push_back(to);
    to = to->parent;
  }
  for (auto it = descent_.rbegin(); it != descent_.rend(); ++it) TakeStep(**it, true);
  pathNode_ = target;
}

// Sets the run record to the node: its status, objective, path bounds with reduced-cost fixing,
// and the incumbent (else the start point) as the point.
void Tree::Restore(BranchNode& node) {
  run_.status = node.status;
  run_.objective = node.objective;
  if (&node != pathNode_) MovePath(&node);
  lower_ = pathLower_;
  upper_ = pathUpper_;
  FixByReducedCosts();
  std::copy(lower_.begin(), lower_.end(), run_.lower);
  std::copy(upper_.begin(), upper_.end(), run_.upper);
  const std::vector<double>& start = incumbent_.exists ? incumbent_.point : startPoint_;
  std::copy(start.begin(), start.end(), run_.point);
}

// Reduced-cost fixing against the incumbent: moving a variable off the root bound it sits at
// costs at least |r| per unit, so no better point lies further away than gap / |r|. The user's
// cutoff only orders the search and is no bound on the optimum, so it takes no part. A reduced
// cost whose sign does not match the bound the root point sits at is not used.
void Tree::FixByReducedCosts() {
  if (!reducedCostFixing_ || !incumbent_.exists || !data_.types) return;
  const double gap = std::max(0.0, PruneLevel() - rootObjective_);
  for (size_t i = 0; i < static_cast<size_t>(n_); ++i) {
    const double r = reducedCosts_[i];
    if (data_.types[i] == 0 || r == 0 || !std::isfinite(r)) continue;
    const double lo = rootLower_[i], hi = rootUpper_[i], x = rootPoint_[i];
    if (r < 0 && std::fabs(hi) < kNoCutoff && x >= hi - 1e-9 * (1 + std::fabs(hi))) {
      const double fixed = hi - std::ceil(gap / -r);
      if (fixed > lower_[i]) lower_[i] = std::min(fixed, upper_[i]);  // never past the path's own bound
    } else if (r > 0 && std::fabs(lo) < kNoCutoff && x <= lo + 1e-9 * (1 + std::fabs(lo))) {
      const double fixed = lo + std::floor(gap / r + 1e-9);
      if (fixed < upper_[i]) upper_[i] = std::max(fixed, lower_[i]);
    }
  }
}

// The first integer variable, outside alldifferent groups, whose bounds in the node being solved
// still leave it room to move; -1 when there is none.
int32_t Tree::SplitVariable() const {
  if (!data_.types) return -1;
  for (int32_t j = 0; j < n_; ++j) {
    const size_t k = static_cast<size_t>(j);
    const bool member = !data_.groups.Empty() && k < data_.groups.groupsOf.size() && !data_.groups.groupsOf[k].empty();
    if (data_.types[j] != 0 && !member && lower_[k] < upper_[k]) return j;
  }
  return -1;
}

BranchNode* Tree::CreateChild(BranchNode& parent, bool up, double bound, NodeSnapshot& snapshot) {
  // A subproblem no solve answered (a bounded one called unbounded, a failure) may still hold the
  // optimum: it is no reason to drop its subtree without a word.
  if (!Usable(run_.status)) {
    if (run_.status == kStatusInfeasible && !linearEngine_ && !resolvingDoubt_) {
      if (incumbent_.exists && parent.objective > PruneLevel()) return nullptr;
      auto node = std::make_unique<BranchNode>();
      node->parent = &parent;
      node->depth = parent.depth + 1;
      node->status = run_.status;
      node->objective = parent.objective;
      node->bound = bound;
      const size_t i = static_cast<size_t>(parent.branchVariable);
      node->replacedBound = up ? pathLower_[i] : pathUpper_[i];
      node->doubted = true;
      node->path = parent.path;
      node->path += up ? '1' : '0';
      BranchNode* child = node.get();
      (up ? parent.up : parent.down) = std::move(node);
      open_.Add(child, cutoff_);
      ++live_;
      ++created_;
      mostLive_ = std::max(mostLive_, live_);
      return child;
    }
    if (run_.status != kStatusInfeasible) openHoles_ = std::min(openHoles_, parent.objective);
    if (run_.status == kStatusUnbounded && !unbounded_.exists)
      unbounded_ = {true, nullptr, run_.objective, kStatusUnbounded, std::vector<double>(run_.point, run_.point + n_),
                    rootLower_, rootUpper_};
    return nullptr;
  }
  // Without optimality the solve's objective is that of a feasible point, no bound on the
  // subproblem: the parent's bound stands for it.
  const bool certified = Certified(run_.status);
  double objective = certified ? run_.objective : parent.objective;
  if (!(objective >= parent.objective) || std::fabs(objective - parent.objective) <= data_.integralityTolerance)
    objective = parent.objective;
  std::vector<double> x(run_.point, run_.point + n_);
  int32_t variable = ChooseBranchingVariable(data_, n_, x.data(), lower_.data(), upper_.data());
  if (variable == kAllDifferentClash) return nullptr;
  bool integral = variable == kNoCandidate;
  const bool pruned = incumbent_.exists && objective > PruneLevel();
  // A point whose rounding the model's rows do not bear out is no integer point. A nonlinear
  // engine's point before the rounding may meet them (a setup at 3E-11 beside the amount of 3E-6 it
  // caps: lot sizing in thousands, the optimum's node): it stands as found. Else its subproblem
  // is split below like one solved without optimality; dropping it lost the optimum.
  bool unborne = false;
  if (integral && certified && !pruned && !linearEngine_ && !MeetsModel(x, incumbentPrecision_)) {
    std::vector<double> found(run_.point, run_.point + n_);
    if (MeetsModel(found, incumbentPrecision_))
      x = std::move(found);
    else
      unborne = true;
  }
  if (integral && (!certified || unborne)) {
    // An integer point, but the subproblem may hold better ones: it is offered as an incumbent,
    // and the subproblem is split on an integer variable that may still move, half a unit from
    // its value, so that the search goes on below it. With every integer variable fixed, the
    // subproblem stays unresolved.
    if (pruned) return nullptr;
    const double value = run_.objective;
    if (std::isfinite(value) && (!incumbent_.exists || value <= PruneLevel()) && MeetsModel(x, incumbentPrecision_)) {
      ++integerSolutions_;
      NewIncumbent(nullptr, value, run_.status, x, lower_, upper_);
      if (host_.storeSolutions) {
        const double user = UserObjective(value);
        host_.storeSolutions(context_, 1, &user, x.data());
      }
    }
    variable = SplitVariable();
    if (variable < 0) {
      openHoles_ = std::min(openHoles_, objective);
      return nullptr;
    }
    const size_t k = static_cast<size_t>(variable);
    x[k] += x[k] < upper_[k] ? 0.5 : -0.5;
    integral = false;
  }
  // With a linear engine such a point is left as a subproblem without a usable solution. (MIPLIB
  // noswot: integral "optimal" points of nodes re-optimised from an inexact tableau broke a row by
  // whole units, at objectives better than the optimum.)
  if (integral && linearEngine_ && !pruned && !MeetsModel(x, incumbentPrecision_)) return nullptr;
  if (integral) ++integerSolutions_;
  if (pruned) return nullptr;
  auto node = std::make_unique<BranchNode>();
  node->parent = &parent;
  node->depth = parent.depth + 1;
  node->status = run_.status;
  node->objective = objective;
  node->bound = bound;
  // The parent is the path node while its children are solved.
  const size_t i = static_cast<size_t>(parent.branchVariable);
  node->replacedBound = up ? pathLower_[i] : pathUpper_[i];
  node->branchVariable = integral ? -1 : variable;
  node->branchValue = integral ? 0 : x[static_cast<size_t>(variable)];
  node->state = integral ? kNodeInteger : kNodeOpen;
  // An integral node is never expanded, so its snapshot has no use.
  if (!integral) {
    node->snapshot.MoveFrom(snapshot);
    node->path.reserve(parent.path.size() + 1);
    node->path = parent.path;
    node->path += up ? '1' : '0';
  }
  BranchNode* child = node.get();
  (up ? parent.up : parent.down) = std::move(node);
  if (!integral) open_.Add(child, cutoff_);
  ++live_;
  ++created_;
  mostLive_ = std::max(mostLive_, live_);
  if (integral) {
    NewIncumbent(child, objective, run_.status, x, lower_, upper_);
    if (host_.storeSolutions) {
      const double user = UserObjective(objective);
      host_.storeSolutions(context_, 1, &user, x.data());
    }
  }
  return child;
}

// Reports progress before a subproblem; false when the answer stops the search.
bool Tree::ReportProgress() {
  if (!host_.progress) return true;
  const int32_t answer = host_.progress(context_, incumbent_.exists ? 0x210 : 0x10, integerSolutions_,
                                        incumbent_.exists ? UserObjective(incumbent_.objective) : 0.0);
  return answer == 0 || answer == 1;
}

// Expands one node into its two children; false when the search has to stop (a stop answer of
// the progress callback, or a failed solve).
bool Tree::Expand(BranchNode& node) {
  if (node.doubted) return ResolveDoubted(node);
  ++expanded_;
  Restore(node);
  open_.Remove(&node);
  node.state = kNodeExpanded;
  newIncumbent_ = false;
  const size_t i = static_cast<size_t>(node.branchVariable);
  const double v = node.branchValue;
  const double frac = v - std::floor(v);
  bool upFirst;
  if (data_.count[i] > 0)
    upFirst = !(data_.upSum[i] < data_.downSum[i]);
  else
    upFirst = frac < 0.5;
  bool noted[2] = {false, false};  // down, up
  double notedObjective[2] = {node.objective, node.objective};
  for (int k = 0; k < 2; ++k) {
    const bool up = k == 0 ? upFirst : !upFirst;
    if (!ReportProgress()) return false;
    if (k == 1) Restore(node);
    double bound = 0;
    if (!ChildBound(data_, static_cast<int32_t>(i), v, up, lower_.data(), upper_.data(), bound)) continue;
    if (up)
      lower_[i] = run_.lower[i] = bound;
    else
      upper_[i] = run_.upper[i] = bound;
    const bool solved = SolveNode(&node.snapshot);
    NodeSnapshot own;
    TakeSnapshot(own, &node.snapshot);
    if (!solved || !SolveAgain(own, false)) return false;
    if (Usable(run_.status) && std::isfinite(run_.objective)) {
      noted[up ? 1 : 0] = true;
      notedObjective[up ? 1 : 0] = run_.objective;
    }
    BranchNode* child = CreateChild(node, up, bound, own);
    if (child && child->state == kNodeOpen && !child->snapshot.snapshot && node.snapshot.snapshot) {
      child->snapshot.snapshot = node.snapshot.snapshot;
      child->snapshot.release = node.snapshot.release;
      child->snapshot.borrowed = true;
      node.childBorrowed = true;
    }
  }
  // A snapshot no child borrowed has no further use; a borrowed one only leaves the words.
  if (!node.childBorrowed) node.snapshot.Release();
  std::string().swap(node.path);  // the children have theirs
  UpdateBranchingCosts(node, noted[0], notedObjective[0], noted[1], notedObjective[1]);
  // Last: pruning may delete this node.
  if (newIncumbent_) Prune();
  return true;
}

// A doubted node, selected once no answered node is left: its subproblem is solved again from the
// root relaxation's point rounded into its bounds, then from that point as it is, and the node is
// made again from the answer as its parent's child, or dropped when the engine still finds no
// feasible point. Doubts are resolved this late because most of them never need to be: the
// incumbent prunes them first (lot sizing in thousands: 553 of 1428 subproblems called
// infeasible, 16 of them wrongly, one of those the optimum's; solving each again at once took
// twice the run's time). False when the search has to stop.
bool Tree::ResolveDoubted(BranchNode& node) {
  BranchNode& parent = *node.parent;
  const bool up = parent.up.get() == &node;
  const double bound = node.bound;
  Restore(node);
  const std::vector<double> lower = lower_, upper = upper_;
  Delete(&node);  // the path steps back to the parent
  MovePath(&parent);
  lower_ = lower;
  upper_ = upper;
  newIncumbent_ = false;
  std::vector<double> rounded = rootPoint_, plain = rootPoint_;
  for (size_t j = 0; j < static_cast<size_t>(n_); ++j) {
    if (data_.types && data_.types[j] != 0) rounded[j] = std::round(rounded[j]);
    rounded[j] = std::clamp(rounded[j], lower_[j], upper_[j]);
    plain[j] = std::clamp(plain[j], lower_[j], upper_[j]);
  }
  NodeSnapshot own;
  for (const std::vector<double>* start : {&rounded, &plain}) {
    if (!ReportProgress()) return false;
    std::copy(lower_.begin(), lower_.end(), run_.lower);
    std::copy(upper_.begin(), upper_.end(), run_.upper);
    std::copy(start->begin(), start->end(), run_.point);
    run_.snapshot = nullptr;
    run_.releaseSnapshot = nullptr;
    const bool solved = SolveNode(nullptr);
    TakeSnapshot(own, nullptr);
    if (!solved) return false;
    if (run_.status != kStatusInfeasible) break;
  }
  if (!SolveAgain(own, false)) return false;
  resolvingDoubt_ = true;
  CreateChild(parent, up, bound, own);
  resolvingDoubt_ = false;
  if (newIncumbent_) Prune();
  return true;
}

void Tree::UpdateBranchingCosts(const BranchNode& node, bool downNoted, double down, bool upNoted, double up) {
  const size_t i = static_cast<size_t>(node.branchVariable);
  const double v = node.branchValue;
  const double frac = v - std::floor(v), rest = std::ceil(v) - v;
  if (downNoted && frac != 0) data_.downSum[i] += std::fabs(down - node.objective) / frac;
  if (upNoted && rest != 0) data_.upSum[i] += std::fabs(up - node.objective) / rest;
  ++data_.count[i];
}

// Moves one bound of variable i to the integer next to `value` above it (up) or below it.
void Tree::RoundDiveVariable(int32_t i, double value, bool up) {
  const size_t k = static_cast<size_t>(i);
  if (up)
    lower_[k] = std::min(std::ceil(value), upper_[k]);
  else
    upper_[k] = std::max(std::floor(value), lower_[k]);
}

// The diving heuristic, run once from the root when the user asks for the primal heuristic and
// the search has expanded as many nodes as there are variables without finding an integer point
// (general integers with wide ranges, which the search narrows one unit per level): the integer
// variable nearest an integer is rounded to it (one of its bounds moved there) and the relaxation
// solved again, warm from the last solve, until the point is integral (a new incumbent). A
// rounding that leaves no better point is tried the other way once; when that fails too the dive
// ends. MIPLIB bell5: the dive gives 8,991,826 in 28 solves, where the search's first point is
// 9,540,079 after a thousand levels; the search then proves the optimum in 268,672 nodes instead
// of stopping at the time limit. Where the search finds points early (all-binary problems) a
// dive only changes which incumbent comes first: mas76 needed 58% more nodes with it.
// False when the search has to stop.
bool Tree::Dive(const BranchNode& root) {
  NodeSnapshot last;
  const NodeSnapshot* basis = &root.snapshot;
  std::vector<double> x = rootPoint_;
  lower_ = rootLower_;
  upper_ = rootUpper_;
  int32_t chosen = -1;
  double value = 0, chosenLower = 0, chosenUpper = 0;
  bool flipped = false;  // the last rounding failed and goes the other way now
  for (int32_t step = 0; step < 4 * n_ + 100; ++step) {
    if (!flipped) {
      chosen = -1;
      double nearest = 0.5;
      for (int32_t i = 0; i < n_; ++i) {
        const double d = std::fabs(x[static_cast<size_t>(i)] - std::round(x[static_cast<size_t>(i)]));
        if (data_.types[i] != 0 && d >= data_.integralityTolerance && (chosen < 0 || d < nearest)) {
          chosen = i;
          nearest = d;
        }
      }
      if (chosen < 0) return true;
      value = x[static_cast<size_t>(chosen)];
      chosenLower = lower_[static_cast<size_t>(chosen)];
      chosenUpper = upper_[static_cast<size_t>(chosen)];
      RoundDiveVariable(chosen, value, std::round(value) > value);
    }
    if (!ReportProgress()) return false;
    std::copy(lower_.begin(), lower_.end(), run_.lower);
    std::copy(upper_.begin(), upper_.end(), run_.upper);
    std::copy(x.begin(), x.end(), run_.point);
    run_.status = root.status;
    run_.objective = root.objective;
    const bool solved = SolveNode(basis);
    NodeSnapshot next;
    TakeSnapshot(next, basis);
    if (!solved) return false;
    if (!Usable(run_.status) || !std::isfinite(run_.objective) ||
        (incumbent_.exists && run_.objective > PruneLevel())) {
      if (flipped) return true;
      const bool wentUp = lower_[static_cast<size_t>(chosen)] > chosenLower;
      lower_[static_cast<size_t>(chosen)] = chosenLower;
      upper_[static_cast<size_t>(chosen)] = chosenUpper;
      RoundDiveVariable(chosen, value, !wentUp);
      flipped = true;
      continue;
    }
    flipped = false;
    x.assign(run_.point, run_.point + n_);
    const int32_t variable = ChooseBranchingVariable(data_, n_, x.data(), lower_.data(), upper_.data());
    if (variable == kAllDifferentClash) return true;
    if (variable == kNoCandidate) {
      if (!MeetsModel(x, incumbentPrecision_)) return true;
      NewIncumbent(nullptr, run_.objective, run_.status, x, lower_, upper_);
      if (host_.storeSolutions) {
        const double user = UserObjective(run_.objective);
        host_.storeSolutions(context_, 1, &user, x.data());
      }
      return true;
    }
    if (next.snapshot) {
      last.MoveFrom(next);
      basis = &last;
    }
  }
  return true;
}

// The best open node under the cutoff; one that the incumbent beats is pruned on the way.
BranchNode* Tree::Select() {
  for (;;) {
    BranchNode* p = open_.Best(bestFirst_);
    if (!p) p = open_.BestDoubted();
    if (!p) return nullptr;
    if (incumbent_.exists && p->objective > PruneLevel()) {
      open_.Remove(p);
      p->state = kNodePruned;
      continue;
    }
    return p;
  }
}

// Deletes every node that can no longer hold a better point, and former incumbents.
void Tree::Prune() {
  if (!incumbent_.exists || !root_) return;
  const double best = PruneLevel();
  std::vector<std::pair<BranchNode*, bool>> stack{{root_.get(), false}};
  while (!stack.empty()) {
    auto [p, childrenDone] = stack.back();
    stack.pop_back();
    if (childrenDone) {
      if (p != root_.get() && !p->down && !p->up) Delete(p);
      continue;
    }
    switch (p->state) {
      case kNodeOpen:
        if (p->objective > best) Delete(p);
        break;
      case kNodeExpanded:
        if (p->objective > best) {
          Delete(p);
        } else {
          stack.push_back({p, true});
          if (p->up) stack.push_back({p->up.get(), false});
          if (p->down) stack.push_back({p->down.get(), false});
        }
        break;
      case kNodeInteger:
        if (p != incumbent_.node && p->objective > best) Delete(p);
        break;
      case kNodePruned:
        Delete(p);
        break;
      default:
        break;
    }
  }
}

// Unlinks a node and frees its subtree; the root stays, pruned and without children.
void Tree::Delete(BranchNode* node) {
  // The path bounds never belong to a deleted node: they step back to what stays.
  if (node == root_.get()) {
    MovePath(node);
    DestroySubtree(std::move(node->down));
    DestroySubtree(std::move(node->up));
    node->state = kNodePruned;
    node->snapshot.Release();
    return;
  }
  BranchNode* parent = node->parent;
  if (node->onPath) MovePath(parent);
  DestroySubtree(std::move(parent->down.get() == node ? parent->down : parent->up));
}

// Frees a subtree without recursion (a deep tree must not exhaust the stack). Snapshots are
// released by their owners only; borrowers just forget theirs.
void Tree::DestroySubtree(std::unique_ptr<BranchNode> node) {
  std::vector<std::unique_ptr<BranchNode>> pending;
  if (node) pending.push_back(std::move(node));
  while (!pending.empty()) {
    std::unique_ptr<BranchNode> p = std::move(pending.back());
    pending.pop_back();
    if (p->down) pending.push_back(std::move(p->down));
    if (p->up) pending.push_back(std::move(p->up));
    if (p->state == kNodeOpen) open_.Remove(p.get());
    if (incumbent_.node == p.get()) incumbent_.node = nullptr;
    --live_;
  }
}

// Puts the incumbent into the run record: after a stop its status is the run's current one;
// without one the run ends unbounded where a subproblem was, else infeasible at the start point. The snapshot words are cleared, so
// that the engine's finish entry never receives a snapshot the tree frees.
// The run's record counts the incumbents found, the last one included: the progress callback only
// heard of those found before the last subproblem.
void Tree::CountIncumbents() {
  if (context_) context_->progress.solutionCount = std::max(context_->progress.solutionCount, incumbents_);
}

int32_t Tree::Finish(bool stoppedEarly, bool gapStop) {
  CountIncumbents();
  if (!incumbent_.exists && unbounded_.exists) incumbent_ = unbounded_;
  if (!incumbent_.exists) {
    incumbent_.exists = true;
    incumbent_.objective = root_ ? rootObjective_ : run_.objective;
    incumbent_.status = kStatusInfeasible;
    incumbent_.point = startPoint_;
    incumbent_.lower = rootLower_;
    incumbent_.upper = rootUpper_;
  }
  if (stoppedEarly) incumbent_.status = run_.status;
  // A complete search that left a subproblem unresolved below the incumbent has not proven it.
  if (!stoppedEarly && !Proven() && (incumbent_.status == 0 || gapStop)) {
    incumbent_.status = kStatusNoProgress;
    gapStop = false;
  }
  run_.status = incumbent_.status;
  run_.objective = incumbent_.objective;
  std::copy(incumbent_.lower.begin(), incumbent_.lower.end(), run_.lower);
  std::copy(incumbent_.upper.begin(), incumbent_.upper.end(), run_.upper);
  std::copy(incumbent_.point.begin(), incumbent_.point.end(), run_.point);
  run_.snapshot = nullptr;
  run_.releaseSnapshot = nullptr;
  return gapStop ? 14 : -2;
}

int32_t Tree::Run() {
  const size_t n = static_cast<size_t>(n_);
  ReadOptions();
  rootLower_.assign(run_.lower, run_.lower + n);
  rootUpper_.assign(run_.upper, run_.upper + n);
  startPoint_.assign(run_.point, run_.point + n);
  data_.types = run_.varTypes;
  data_.downSum.assign(n, 0.0);
  data_.upSum.assign(n, 0.0);
  data_.count.assign(n, 0);
  if (const int32_t failed = ReadGroups()) return failed;
  SetUpReducedCostFixing();
  TryStartPoint();

  // The root: the continuous relaxation.
  lower_ = rootLower_;
  upper_ = rootUpper_;
  run_.snapshot = nullptr;
  run_.releaseSnapshot = nullptr;
  bool solved = SolveNode(nullptr);
  NodeSnapshot rootSnapshot;
  TakeSnapshot(rootSnapshot, nullptr);
  if (solved) solved = SolveAgain(rootSnapshot, true);
  if (!solved) {
    run_.reducedCosts = nullptr;
    return incumbent_.exists ? Finish(true, false) : -2;
  }
  // Reduced costs of a relaxation solved without optimality fix nothing.
  if (reducedCostFixing_ && !Certified(run_.status)) {
    reducedCostFixing_ = false;
    run_.reducedCosts = nullptr;
  }
  if (reducedCostFixing_) {
    double threshold = DoubleOption(7, 1e-5);
    for (double& r : reducedCosts_) {
      if (std::fabs(r) < threshold)
        r = 0;
      else if (maximise_)
        r = -r;
    }
    run_.reducedCosts = nullptr;
  }
  if (!Usable(run_.status)) return -2;
  rootPoint_.assign(run_.point, run_.point + n);
  rootObjective_ = run_.objective;
  SetUpObjectiveStep();
  std::vector<double> x = rootPoint_;
  const int32_t variable = ChooseBranchingVariable(data_, n_, x.data(), lower_.data(), upper_.data());
  if (variable == kNoCandidate) {  // the relaxation is integral: its solution stands, the one incumbent
    ++incumbents_;
    CountIncumbents();
    return -2;
  }
  if (variable == kAllDifferentClash) {
    if (incumbent_.exists) return Finish(false, false);
    run_.status = kStatusInfeasible;
    return -2;
  }
  root_ = std::make_unique<BranchNode>();
  root_->status = run_.status;
  // An uncertified relaxation bounds nothing.
  root_->objective = Certified(run_.status) ? run_.objective : -kNoCutoff;
  root_->branchVariable = variable;
  root_->branchValue = x[static_cast<size_t>(variable)];
  root_->snapshot.MoveFrom(rootSnapshot);
  live_ = mostLive_ = created_ = 1;
  root_->onPath = true;
  pathNode_ = root_.get();
  pathLower_ = rootLower_;
  pathUpper_ = rootUpper_;
  bestBound_ = root_->objective;

  BranchNode* node = root_.get();
  bool dived = false;
  for (;;) {
    if (incumbent_.exists) {
      const double gap = incumbent_.objective - bestBound_;
      // No open node can do better than the incumbent: the search is complete. A zero gap is
      // a proof of optimality, not a stop within the tolerance.
      if (gap <= 0 || bestBound_ > PruneLevel()) return Finish(false, false);
      if (gap / (std::fabs(bestBound_) + 1) <= optimalityTolerance_) return Finish(false, true);
    }
    if (!Expand(*node)) return Finish(true, false);
    // The search's own descent has found no integer point so far: dive once from the root.
    if (diving_ && !dived && !incumbent_.exists && expanded_ >= n_ && data_.types) {
      dived = true;
      if (!Dive(*root_)) return Finish(true, false);
      if (incumbent_.exists) Prune();
    }
    if (bestFirst_) {
      if (live_ >= kBestFirstMostLive) bestFirst_ = false;
    } else if (incumbent_.exists && live_ < kDepthFirstMostLive) {
      bestFirst_ = true;
    }
    node = Select();
    if (!node && cutoff_ < kNoCutoff) {
      cutoff_ = kNoCutoff;
      open_.LiftCutoff();
      node = Select();
    }
    if (!node) return Finish(false, false);
    if (bestFirst_) {
      const BranchNode* doubted = open_.BestDoubted();
      bestBound_ = doubted ? std::min(node->objective, doubted->objective) : node->objective;
    }
  }
}

EngineCallbacks HostServices() {
  EngineCallbacks host;
  host.getEngineIndex = HostGetEngineIndex;
  host.getEngineInfo = HostGetEngineInfo;
  host.evalFunctions = HostEvalFunctions;
  host.getBounds = HostGetBounds;
  host.getAlldifferentGroups = HostGetAlldifferentGroups;
  host.getLinearCoefficients = HostGetLinearCoefficients;
  host.getQuadraticObjective = HostGetQuadraticObjective;
  host.getIntInfo = HostGetIntInfo;
  host.getDoubleOption = HostGetDoubleOption;
  host.getIntLimit = HostGetIntLimit;
  host.getFeatureFlags = HostGetFeatureFlags;
  host.progress = HostProgress;
  host.storeSolutions = HostStoreSolutions;
  return host;
}

}  // namespace

int32_t Search(const EngineCallbacks& host, EngineEntryPoint solve, EngineRunRecord* run) {
  if (!run || !solve || run->variables <= 0 || !run->lower || !run->upper || !run->point) return 13;
  try {
    Tree tree(host, solve, *run);
    return tree.Run();
  } catch (const std::bad_alloc&) {
    return 11;
  }
}

}  // namespace bnb

int32_t RunBranchAndBound(EngineEntryPoint solve, EngineRunRecord* run) {
  if (!run) return 13;
  if (!solve)
    return StrategyUnavailable(run, L"branch and bound over integer variables: the engine has no solve entry");
  if (!run->context || run->variables <= 0 || !run->lower || !run->upper || !run->point)
    return StrategyUnavailable(run, L"branch and bound over integer variables: the engine set up no bounds or point");
  static const EngineCallbacks host = bnb::HostServices();
  return bnb::Search(host, solve, run);
}
