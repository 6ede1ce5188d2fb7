// The fake engine host: an in-memory problem behind the callback exports 11 to 53, for engine
// tests. The module answers the callbacks as the real host would from a linear, quadratic or
// smooth nonlinear model, and records what the engine hands back. This header is shared by the
// module and tests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engineapi/records.h"

namespace fakehost {

// minimise or maximise c0 + c.x + 1/2 x'Qx subject to rowLower <= A x + rowConstant <= rowUpper
// and lower <= x <= upper; 1e30 stands for an infinite bound.
struct Problem {
  int n = 0;
  int m = 0;
  std::vector<std::vector<double>> a;  // m rows of n
  std::vector<double> rowConstant;     // m, may be empty
  std::vector<double> rowLower, rowUpper;
  std::vector<double> lower, upper, start;
  std::vector<double> c;
  double c0 = 0;
  std::vector<std::vector<double>> q;  // n x n, empty for a linear objective
  bool hasObjective = true;
  bool maximise = false;
  std::vector<int> varTypes;  // empty: all continuous
  // Alldifferent groups: each group's member variables (0-based indices), answered by ordinal 22
  // and counted by ordinal 28 codes 3 (groups) and 4 (members).
  std::vector<std::vector<int>> alldifferent;
  // Replaces the model's evaluation (nonlinear functions, failures); false fails the callback.
  // It fills all rows at once (constraint rows, then the objective): one call is one evaluation.
  std::function<bool(const double* x, double* f)> evaluator;
  // Exact first derivatives, as the interpreter would give them: (m + 1) x n entries row by
  // row, constraint rows then the objective's gradient (in the model's own sense; the host
  // negates it for a maximised model when asked). Empty: ordinals 43, 46 and (for nonlinear
  // problems) 44 are refused, as the real host refuses without an interpreter model.
  std::function<bool(const double* x, double* jacobian)> jacobian;
};

// The engine the host runs on behalf of a calling engine through ordinal 49 (the built-in GRG
// engine in the add-in); tests name its entry points. Null entries make ordinal 49 answer 13.
struct LocalEngine {
  EngineEntryPoint setup = nullptr, solve = nullptr, finish = nullptr;
};

// The host side of ordinal 49: the run record kept from the first local solve of a problem to
// its end (ordinal 12), and the caller's items answered while a local solve runs.
struct LocalSolveState {
  std::shared_ptr<EngineRunRecord> run;
  bool active = false;
  double tolerance1 = 0, tolerance2 = 0;  // answered by ordinal 29 codes 0 and 2
  int features = 0;                       // answered by ordinal 15 (without 0x1000 and 0x2000)
  int scalingBit = 0, bit2000 = 0;        // ordinal 28 codes 13 and 8
  int a = 0, b = 0;                       // ordinal 28 codes 40 and 42
  void* caller = nullptr;                 // ordinal 28 code 41
  int calls = 0, setups = 0, finishes = 0;
  int warmStartsFreed = 0;                // arrays solve left behind, freed by the host
};

// One hand-over of report data (ordinal 36), copied.
struct Report {
  int code1 = 0, code2 = 0;
  int variables = 0, rows = 0;
  bool arraysGiven = false;  // the first record carried its arrays
  std::vector<double> lower, point, upper, variableValues, rowLower, functionValues, rowUpper, rowValues;
  bool hasRanging = false;
  std::vector<double> objectiveCoefficients, costIncrease, costDecrease, downDistance, downIndicator, upIndicator,
      upDistance, rightHandSides, rhsIncrease, rhsDecrease;
};

// One call of ordinal 52 (store solutions), copied: `count` objectives and count x n values.
struct StoredSolutions {
  int count = 0;
  std::vector<double> objectives;
  std::vector<double> points;
};

struct ProgressPolicy {
  int iterationLimit = 1000000;  // answers as the host's iteration limit does
  int pauseAnswer = 2;           // the user's answer at the limit's pause: 2 stop, 0 continue
  int stopAfterCalls = -1;       // after this many progress calls, answer `stopAnswer` (-1 never)
  int stopAnswer = 3;            // 3 user stop, 4 time limit
};

struct State {
  Problem problem;
  // Answers by code that replace the defaults of ordinals 28, 29 and 30.
  std::map<int, int> intInfo;
  std::map<int, double> doubleOptions;
  std::map<int, int> intLimits;
  std::map<std::string, int> namedInts;
  int features = 0;                 // ordinal 15
  bool offerStructure = true;       // ordinal 44 passes the linear coefficients
  bool offerQuadratic = false;      // ordinal 45 passes c and Q
  int reserved25Answer = 1;
  bool boundsFail = false;
  ProgressPolicy progress;
  LocalEngine localEngine;

  // What the engine did.
  std::vector<double> cells;        // the point last written by an evaluation
  int evaluations = 0;               // ordinals 17, 18, 41, 42 and 43: one per point
  std::vector<std::vector<double>> evaluatedPoints;  // the cells of each of those, in order
  int jacobianEvaluations = 0;       // ordinal 46 calls answered
  int gradientEvaluations = 0;       // ordinal 43 calls answered
  int jacobianRefusals = 0;          // entries the engine's callback refused
  std::vector<int> jacobianFlags;    // the flags of every ordinal 46 call
  int allocations = 0, frees = 0;    // ordinals 50 and 51
  LocalSolveState local;
  int progressCalls = 0;
  int iterationsCounted = 0;
  int lastIteration = -1;
  int stopCode = 0;
  bool suspended = false;
  bool limitArmed = true;
  std::vector<int> progressFlags;
  std::vector<Report> reports;
  std::vector<StoredSolutions> storedSolutions;  // every ordinal 52 call, size queries included
  int groupCalls = 0;                             // ordinal 22 calls
  std::map<int, int> doubleOptionCalls;           // ordinal 29 calls by code
  int contextMismatches = 0;

  void Reset() { *this = State{}; }
};

// The problem's function values at x: constraint rows, then the objective (when there is one).
void EvaluateModel(const Problem& p, const double* x, double* f);

}  // namespace fakehost

// Exported by name from the module.
extern "C" fakehost::State* FakeEngineHostState();
