// The evolutionary engine's record (one per run, from set-up to finish) and its population
// member. Vectors are indexed from 0: variables 0..n-1, rows 0..m-1 the constraints, row m the
// objective in the engine's minimising sense.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engineapi/engine_api.h"
#include "engines/evolutionary/evo_random.h"

namespace evo {

inline constexpr double kInf = 1e30;

// Variable types: 0 continuous, 1 integer, 2 binary, 3 + g member of alldifferent group g.
inline constexpr int kTypeContinuous = 0, kTypeInteger = 1, kTypeBinary = 2, kTypeGroupBase = 3;

// Local-search modes.
enum LocalMode : int { kLocalRandomized = 0, kLocalPattern = 1, kLocalLinear = 3, kLocalGradient = 4, kLocalAuto = 5 };

struct Member {
  double fitness = 0;
  double objective = 0;  // internal (minimising) sense
  double radius = 0;     // how far the local search that made it moved
  std::vector<double> x;
  // Feasible when no penalty applied.
  bool Feasible() const { return objective == fitness; }
};
using MemberPtr = std::unique_ptr<Member>;

// Members in ascending order of fitness; owned by the list.
struct MemberList {
  std::vector<MemberPtr> items;
  int capacity = 0;
  int Count() const { return static_cast<int>(items.size()); }
  Member* First() const { return items.empty() ? nullptr : items.front().get(); }
  Member* Last() const { return items.empty() ? nullptr : items.back().get(); }
  Member* At(int index) const { return index >= 0 && index < Count() ? items[index].get() : nullptr; }
};

// A dense tableau for the bounded simplex of the linear local steps: row 0 the objective (the
// gain per unit increase of each column, maximised), rows 1..R the constraints, row R + 1 the
// phase-one row; column 0 the right-hand side, columns 1..C the structural columns. Each row has
// a type pair: a count of sign flips and a sense '=', '<' or '>' (0 for a row without one).
struct DenseTableau {
  int rows = 0, columns = 0;  // R and C
  std::vector<double> cells;  // (R + 2) x (C + 1), row by row
  std::vector<char> flips, sense;

  void Reset(int r, int c) {
    rows = r;
    columns = c;
    cells.assign(static_cast<size_t>(r + 2) * static_cast<size_t>(c + 1), 0.0);
    flips.assign(r + 2, 0);
    sense.assign(r + 2, 0);
  }
  double& At(int i, int j) { return cells[static_cast<size_t>(i) * static_cast<size_t>(columns + 1) + j]; }
  double At(int i, int j) const { return cells[static_cast<size_t>(i) * static_cast<size_t>(columns + 1) + j]; }
};

// The linear submodel over the linear variables. Its tableau has a row per linear row (two for a
// row with two different finite bounds), then a row per linear variable k tying it to its two
// slack columns (x_k + up_k - down_k = target_k); columns 1..c are the variables, c + 1..3c the
// slacks. Row 0 is the objective's gain with -1 on every slack, so that the steps stay close to
// the point they start from.
struct LinearModel {
  bool exists = false;
  std::vector<int> variables;    // c linear variables
  std::vector<int> rows;         // b linear constraint rows
  std::vector<char> isVariable;  // per variable: one of the linear variables
  DenseTableau tableau;          // the stored tableau; every step works on a copy
  std::vector<int> tableauRow;   // per tableau row 1..: its constraint, or -1 for a variable row
  bool objectiveLinear = false;  // the host's analysis has the objective linear in these variables
  std::vector<double> baseValues;               // rows at x = 0
  std::vector<std::vector<double>> derivative;  // (m + 1) x n at the start point
  std::vector<std::string> dependencies;        // (m + 1) rows of n marks 'Z', 'L', 'S', 'N'
};

struct EvState {
  SolveContext* context = nullptr;
  EngineCallbacks host;
  int runFlags = 0;

  // sizes
  int n = 0, m = 0;
  bool noObjective = false, maximise = false;
  int groupCount = 0, groupMemberTotal = 0, largestGroup = 0;

  // options
  double pre = 1e-8, cvg = 1e-5, tol = 0, mrt = 0.075, xtc = 0.5;
  int populationOption = 0, seed = 0, nod = 8000, mni = 30, features = 0;
  bool scalingRequested = false, showIterations = false, reportsWanted = false;

  // penalties and acceptance
  double equalityWeight = 100, inequalityWeight = 10000, equalityTolerance = 0.01;
  int infeasibleLimit = 0, infeasibleCount = 0;

  // model structure
  std::vector<int> varClass;    // 3 non-smooth, 2 smooth, 1 linear, 0 none
  std::vector<int> classOrder;  // non-smooth, smooth, linear, unused
  int countN = 0, countS = 0, countL = 0;
  double shareN = 1, shareNS = 1;
  int modelClass = 5;
  int localMode = kLocalRandomized;
  bool dependencyKnown = false;

  // points and bounds
  std::vector<double> start, work, lower, upper, savedLower, savedUpper, best;
  double bestObjective = 0;
  std::vector<double> rowLower, rowUpper;
  std::vector<double> varScale, rowScale;
  std::vector<double> rows, baseRows, trialRows, spareRows;  // m + 2 each
  std::vector<int> types;
  std::vector<int> groupStart, groupMembers;
  bool boundsCross = false;

  // lists
  int populationSize = 10;
  MemberList population, localList;
  Member* bestFeasible = nullptr;
  Member* newest = nullptr;
  std::vector<int> mutationUsage, crossoverUsage;

  // counters
  long evaluations = 0;
  long crossovers = 0, crossoverOffspring = 0, mutations = 0, iterations = 0, membersMade = 0, feasibleCount = 0, failures = 0,
       duplicates = 0, localMembers = 0, linearRepairs = 0, localSearchCalls = 0;
  int progressScale = 1;

  // local search
  double localThreshold = kInf;
  int localRefusals = 0;

  // timing
  uint32_t improvementTick = 0;
  double improvementReference = kInf;

  LinearModel linear;
  int gradientConfirmations = 1;

  Random random;
  int finalStatus = 0;
  bool arraysReady = false;
};

}  // namespace evo
