// SimplexEngine: the engine object of one run, from set-up to finish. It holds the problem as the
// host describes it, the dense condensed tableau every method pivots on, and the results.
// Vectors are 1-based with a spare element 0; vectors over rows have m+2 elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engineapi/engine_api.h"

namespace simplex {

struct SimplexSnapshot;
// Frees a snapshot the engine still holds (one not yet handed to the host).
struct SnapshotDeleter {
  void operator()(SimplexSnapshot* snapshot) const;
};
using SnapshotPtr = std::unique_ptr<SimplexSnapshot, SnapshotDeleter>;

using Vector = std::vector<double>;
using IntVector = std::vector<int>;
using Matrix = std::vector<Vector>;  // row-pointer array: each row its own vector

// Column status of a nonbasic variable.
enum ColumnStatus : int { kAtLower = 'L', kAtUpper = 'U', kFreeAtZero = 'X', kFixed = 'F' };

// Relation of a row; a row with both bounds infinite is free and never constrains.
enum Relation : char { kLess = '<', kEqual = '=', kGreater = '>', kFreeRow = 'N' };

// State of the Bays-Durham shuffle: 32 entries and the last output (0 until filled).
struct ShuffleTable {
  int table[32] = {};
  int last = 0;
};

struct RowKind {
  int flips = 0;              // how often the row was negated; odd: stored opposite to the model
  char relation = kFreeRow;
};

// LU factors of a square matrix with row pivoting: row k of the pivoted matrix is row order[k]
// of the original; the unit lower factor's multipliers and the upper factor share `lu`.
struct DenseLu {
  Matrix lu;
  std::vector<size_t> order;
  bool valid = false;
};

inline constexpr double kInf = kEngineInfinity;
inline constexpr double kTiny = 1e-15;  // entries at or below this magnitude count as zero

struct SimplexEngine {
  SolveContext* context = nullptr;
  EngineCallbacks host;
  int runFlags = 0;

  // Sizes and options.
  // Variables; active rows (model rows plus the cuts added so far); model rows; rows allocated
  // (model rows plus the rows reserved for cuts).
  int n = 0, m = 0, m0 = 0, rowCapacity = 0;
  int problemClass = 0;
  int maximise = 0, noObjective = 0, showIterations = 0, slackMode = 0, features = 0;
  double precision = 1e-8, feasibilityTol = 1e-8, reducedCostTol = 1e-5, pivotTol = 1e-6;
  // The options' feasibility, reduced-cost and pivot tolerances, read from the host once per run
  // (the options do not change while a run lasts; a tree solves thousands of nodes).
  struct OptionTolerances {
    double feasibility = 1e-8, reducedCost = 1e-5, pivot = 1e-6;
    bool read = false;
  } optionTolerances;
  int heuristicDone = 1, plainRatio = 1, primalWeighted = 1, dualWeighted = 1;
  int gomoryLimit = 0, gomoryPasses = 1, coverLimit = 0, coverPasses = 1;
  int verified = 0;
  // How the coefficients were read, which decides how closely the cells must follow them at the
  // answer: from the structure of formulas whose linearity is known (the cells' own formula
  // shapes, or the interpreter's diagnosis of a linear or quadratic model), from the interpreter's
  // gradients of a model it could not classify, or by differences at steps `differenceSteps`
  // (model units, one per column) from x = 0.
  enum class Coefficients { kKnownStructure, kInterpreterGradients, kDifferences } coefficients =
      Coefficients::kKnownStructure;
  Vector differenceSteps;
  // The interpreter's class of the model (ordinal 28 code 37; 0 without a diagnosis).
  int diagnosedClass = 0;
  // The classification's last evaluation was at x = 0 and baseValues holds its values: the
  // coefficients' values at zero are taken from it instead of writing and computing them again.
  bool zeroValuesHeld = false;
  double savedObjective = 0;

  // Problem vectors.
  IntVector columnStatus, artificial, columnHeading, rowHeading;
  Vector functionValues, baseValues, rowLower, rowUpper, scratchValues;
  Vector point, startPoint, lower, upper, displayPoint, rowRange, savedPoint, objectiveCoefficients, rightHandSide;
  Vector primalWeights, dualWeights;

  // Tableau and its set-up copy; row kinds and theirs.
  Matrix tableau, savedTableau;
  // The nonzero columns of the set-up tableau's objective and model rows (rows 0 to m0, which stay
  // as set up for the whole run), row i's from modelTermStart[i] to modelTermStart[i + 1]: every
  // node's answer is checked on those rows, and a sparse model's row holds few of its columns.
  IntVector modelTermStart, modelTermColumn;
  std::vector<RowKind> kinds, savedKinds;
  // What a row's slack means, fixed by the primal start: activity = base + sign x slack,
  // with the activity measured as the set-up tableau's right-hand side column measures it.
  Vector activityBase, activitySign;

  int leavingBound = kAtLower;
  int activeColumns = 0;
  // What the last verdict rests on: the column whose ratio test found no row (unbounded), and the
  // row the dual method could not repair (infeasible; 0 when phase 1 decided).
  int rayColumn = 0, infeasibleRow = 0;
  // The options' tolerances are multiplied by this; below 1 while a verdict is being re-checked.
  // Then each variable's reduced cost is also judged against its own scale (by label; empty
  // otherwise): a model variable's cost, a slack's smallest cost over coefficient in its row.
  double toleranceFactor = 1;
  Vector priceScale;
  // The basis matrix of the last recomputation of the basic values (the binding rows over the
  // basic model variables), factored; valid until the next solve changes the basis.
  DenseLu basisFactor;
  int iterations = 0;
  // Work space kept between pivots: the pivot row's nonzero columns and their values (and the row
  // with only those entries, when dense), those of them whose pricing weights grow, the rows whose
  // dual weights grow, and the columns by the label of their nonbasic variable (0 for a basic one)
  // for tie-breaking.
  IntVector pivotColumns, weightedColumns, weightedRows;
  Vector pivotValues, pivotRowDense;
  std::vector<uint64_t> weightedMask;  // all ones in the weighted columns, 0 elsewhere
  IntVector columnOfLabel;
  // The dual ratio test's columns that may enter, with their ratios (kept to spare an allocation
  // at every iteration).
  struct DualCandidate {
    int column;
    double ratio;
  };
  std::vector<DualCandidate> dualCandidates;

  // Quadratic objective: Q from the structure callback (absent when empty) and the
  // decomposition's points and values.
  Matrix quadratic;
  // Whether the objective's quadratic form is convex in the direction of optimisation: -1 until the
  // first solve measures it, then 0 (it is) or 7 (it is not).
  int formCurvature = -1;
  Matrix decompositionPoints, midpointValues;
  int pointCount = 0;

  // Power-of-two scaling: column exponents 1..n and row exponents 0..m0+1; empty when off.
  // The column exponents' powers 2^-k and 2^k, which scale and unscale a point by one exact
  // multiplication per entry (each node scales its point and bounds in and out).
  IntVector columnExponents, rowExponents;
  Vector columnScaleDown, columnScaleUp;

  // Integer toolbox. Integer types per variable (1-based; 0 continuous) when integers are in play.
  IntVector integerType;
  int solveCalls = 0;
  // Node snapshots: switch, size in bytes, attempts, memory-check interval; a snapshot taken by
  // a solve that ended with the heuristic's point waits here for the re-entry call.
  unsigned long long runId = 0;  // tells this run's snapshots from those of earlier runs
  int snapshotsOn = 0, snapshotAttempts = 0;
  // Node snapshots are numbered from 1; tableauSnapshot is the one the tableau still equals (the
  // node's own, taken last, with no pivot since), else 0.
  unsigned long long snapshotSerial = 0, tableauSnapshot = 0;
  // The node snapshot taken last while its tableau is not yet copied (the engine's tableau is it).
  SimplexSnapshot* unsettledSnapshot = nullptr;
  unsigned long long unsettledSerial = 0;
  size_t snapshotBytes = 0, memoryCheckInterval = 1;
  SnapshotPtr pendingSnapshot;
  // Cuts: cover cuts live in the set-up tableau from row m0+1, Gomory cuts in the working tableau
  // (and the snapshots) after them.
  int coverCuts = 0, gomoryCuts = 0, cutsDone = 0;
  // Binary presolve: switches; each variable's unit (the scaled image of 1.0); the integer list
  // (binaries first, in priority order when reordering) and its published 0-based copy; one
  // state byte per binary ('-' free, '0' at 0, '1' at its unit); row activity bounds of the
  // non-binary part; row states (' ' active, '-' redundant).
  int probing = 0, optimalityFixing = 0, reordering = 0, boundsImprovement = 0, presolveOn = 0;
  // Presolves run so far, and whether any of them fixed, tightened or refuted a node.
  int presolveRuns = 0, presolveActed = 0;
  Vector unit;
  int unitsScaled = 0, integerCount = 0, binaryCount = 0;
  IntVector integerList, binaryIndex;  // binaryIndex: position in the list (0-based) or -1
  std::vector<int32_t> publishedList;
  std::vector<char> binaryState, rowState;
  Vector activityMax, activityMin;
  // The model rows' non-zero terms, indexed on the presolve's first run (the set-up tableau's model
  // rows never change after it): per row its binaries (list position, coefficient times unit) and
  // its other columns (index, coefficient); per column its rows (row, coefficient).
  struct Term {
    int index;
    double a;
  };
  std::vector<std::vector<Term>> rowBinaryTerms, rowOtherTerms, columnTerms;
  // Rounding heuristic: the generator's seed, and the shuffle table of a seeded run. Runs without a
  // seed of their own draw through the process-wide table; a run with a positive seed fills and
  // uses this one, so that it repeats itself and leaves the shared table as it found it.
  int seed = 0;
  ShuffleTable seededShuffle;
  bool seeded = false;

  // Sensitivity results.
  Vector reducedCost, costIncrease, costDecrease, downDistance, downIndicator, upIndicator, upDistance;
  Vector slackValue, dualValue, rhsIncrease, rhsDecrease;
};

}  // namespace simplex
