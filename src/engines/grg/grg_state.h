// The GRG engine's record: the problem as the engine keeps it (variables, then one slack
// position per row holding the row's value), its options, and the state of the iteration,
// direction and line search. Arrays are 1-based; entry 0 is unused. All sizes come from n and m
// at set-up, so no list can be overrun whatever the run flags.
#pragma once

#include <vector>

#include "engineapi/engine_api.h"
#include "engines/grg/grg_factor.h"

namespace grg {

enum Status : int {
  kKuhnTucker = 0,
  kConverged = 1,
  kNoProgress = 2,
  kIterationLimit = 3,
  kUnbounded = 4,
  kInfeasible = 5,
  kUserStop = 6,
  kNotLinear = 7,
  kBadProblem = 8,
  kEvaluationFailed = 9,
  kTimeLimit = 10,
  kOutOfMemory = 11,
  kNoBounds = 19,
  kCrossedBounds = 20,
  kDerivativesFailed = 21,
};

inline constexpr int kRestart = -3;  // stop code: the host asked for the iteration to restart
inline constexpr double kInf = 1e30;
inline constexpr double kZero = 1e-15;
// A step to the blocking basic variable's bound this short, that moves no superbasic variable
// further than this either, is degenerate: the basis changes in place of a line search.
inline constexpr double kDegenerateStep = 1e-6;
// A variable whose size its start sets this many times over its size where the run ends started far.
inline constexpr double kFarStart = 100;

enum RowType : int { kFreeRow = 0, kEqualityRow = 1, kInequalityRow = 2 };

struct GrgState {
  SolveContext* context = nullptr;
  EngineCallbacks host{};
  int runFlags = 0;

  int stop = 0;    // pending stop code
  int status = 0;  // the algorithm's verdict
  int n = 0, m = 0;  // m counts the objective row, always the last
  bool maximise = false;
  bool addedObjective = false;  // the host's rows hold no objective: row m reads 0
  int derivativeMode = 0;
  bool quadraticEstimates = false;
  bool recognizeLinear = false;
  int qnCapacity = 0;  // -1: conjugate gradients only
  bool scalingRequested = false, scalingActive = false;
  bool showIterations = false;
  int newtonLimit = 10, smallChangeLimit = 5;
  double pre = 1e-6, floor = 1e-5, pivotTol = 1e-4, stp = 1e-6, cvg = 1e-4;

  // Problem: combined positions 1..n (variables) and n+1..n+m (row values, the slacks).
  std::vector<double> x, lo, hi, scale;
  std::vector<double> varLo, varHi, base;   // as the host gave them; the start point
  std::vector<double> rowLo, rowHi;         // rows as the host gave them (row m: objective)
  std::vector<double> rows, rowsPert, rowsBase;
  // The last few points the host evaluated whole or by two variables, and its rows there as it gave
  // them: a Jacobian taken where a search ended finds its base rows here.
  std::vector<std::vector<double>> recentPoints, recentRows;
  std::vector<int> rowType;
  std::vector<char> fixed;

  // Derivatives: one row per function row; the objective row also kept as the objective gradient.
  std::vector<std::vector<double>> jac;
  std::vector<double> objGrad;
  std::vector<int> linearCount;
  bool jacobianAvailable = false, firstJacobianDone = false;
  // The last Jacobian was taken by forward differences; after a failed step the run's later ones are
  // central (GrgIterate's RetryOnce).
  bool forwardDifferences = false, centralFallback = false;
  int lastPerturbed = 1;  // the variable the host still holds perturbed (evaluation by two)
  // The point of the last Jacobian, the variables' sizes its difference steps read, and whether it
  // was central: a basis built again at that very point with the same sizes, as after a failed
  // search, would take the same derivatives again (GrgBuildBasis).
  std::vector<double> jacobianPoint, jacobianSizes;
  bool jacobianCentral = false;
  // Per row and variable (as jac): a longer difference step left the row's value unchanged, so a
  // change the ordinary step loses in the row's rounding is no hidden derivative.
  std::vector<std::vector<char>> flat;

  // Basis: binding rows, basic positions (one per binding row), the inverse (row k belongs to
  // basic k, column i to binding row i), inactive rows, the superbasic and nonbasic order.
  std::vector<int> binding, previousBinding, inactive, basic;
  std::vector<std::vector<double>> binv;
  std::vector<int> order;  // non-basic positions: the first `superbasics` are superbasic
  std::vector<int> previousSuperbasic;
  int superbasics = 0;
  std::vector<int> boundStatus;  // per position: -1 lower, 1 upper, 0 between, 2 fixed/basic
  std::vector<double> distance;  // to the nearer bound, 0 when within pre
  std::vector<double> prices;    // per binding row
  std::vector<double> reduced;   // per position
  std::vector<double> reducedOut, multipliersOut;  // in the user's sense, for reports
  // Sizes in the user's units (GrgUpdateSizes): per position, and the objective's. Empty until the
  // first Jacobian of a run.
  std::vector<double> size;
  // Per variable, in the user's units: the size its rows or the objective gave at the run's first
  // sizes to a variable whose own numbers said nothing of it then (0 elsewhere; GrgUpdateSizes
  // says when they say nothing). It stands for the start such a variable lacks, for the whole run,
  // as a start of 1000 does for one that has it.
  std::vector<double> startSize;
  // Per variable: automatic scaling found nothing to scale it by (free, at 0, and no fellow with a
  // size of its own), so its scale is taken from its first size (GrgUpdateSizes).
  std::vector<char> scaleFromSize;
  double objectiveSize = 0, objectiveRounding = 0;
  double startObjective = 0;  // the objective row at the start of the run (engine's units)
  bool basisChanged = true, rebuildRequested = true;

  // Iteration.
  int iteration = 0, violatedRows = 0;
  double trueObjective = 0, referenceObjective = kInf, lastTestedObjective = kInf;
  double kuhnTuckerObjective = kInf;  // the objective at the optimality test's last call
  // The sum of violations where the current stretch of phase one began: the base against which
  // the convergence test measures that sum's changes.
  double phaseOneStart = 0;
  bool convergenceChecked = false;  // a steepest-descent step tried since the last significant change
  bool steepestAsked = false;       // the convergence test asked for that step; not yet taken
  int smallChanges = 0, degenerateSteps = 0, failedSearches = 0, failedDirections = 0;
  int roundingTests = 0;  // convergence tests in a row whose objective moved within its rounding
  bool restartRequested = false, noDirection = false;
  std::vector<double> previousPoint;
  int builds = 0, evaluations = 0, newtonCalls = 0, newtonFailures = 0, newtonIterations = 0, lineSearches = 0;
  int degenerateTotal = 0;
  // The farthest a value handed to the host was taken back onto a bound, relative to the bound
  // (at least 1): the rounding the engine's points carry beyond their bounds.
  double boundCorrection = 0;

  // Direction (indexed by superbasic slot 1..s).
  std::vector<double> d, g, gPrevious;
  ReducedHessianFactor factor;
  // The identity's level that the factor's start was moved to at its first update (1 until then),
  // and whether that update is still to come.
  double factorLevel = 1;
  bool factorFresh = false;
  bool resetFlag = false;
  int cgSteps = 0;
  std::vector<double> tangent;  // per basic
  double stepToBasicBound = kInf;
  int blockingBasic = 0;
  bool degenerate = false;

  // Line search.
  double alpha = 1, bestAlpha = 0, bestObjective = 0, largestStep = kInf, lastBestStep = 0;
  std::vector<double> x0;  // positions at the start of the search
  std::vector<double> bestX, bestRows;
  int bestViolated = 0;
  double bestTrue = 0;
  // Quadratic estimates of the basic variables: 0 no recorded point beyond step 0, 1 one, 2 three.
  int estimateState = 0;
  double estSteps[3] = {0, 0, 0};
  std::vector<double> estValues[3];  // basic values (per basic) at the recorded steps
  // A basic position or inactive row that a trial carried through a bound: Newton solves for the
  // step at which it sits on that bound.
  int pinnedPosition = 0;
  // In phase one, the slot of a basic variable that every failed trial of the search met at the
  // search's start (its step solved to 0): on its bound within the rows' rounding and moving out.
  int stuckBasic = -1;
  double pinnedBound = 0, pinnedStep = 0, pinnedRate = 0;  // rate: d value / d step
  bool newtonFailed = false, superbasicAtBound = false, pinned = false, phaseOneEnded = false;
  bool endedNormally = true, searchSucceeded = true, unbounded = false;
  int lastNewtonIterations = 0;
};

}  // namespace grg
