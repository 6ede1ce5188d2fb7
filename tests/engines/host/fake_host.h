// The fake engine host: an in-memory problem behind the callback exports 11 to 53, for engine
// tests. The module answers the callbacks as the real host would from a linear or quadratic
// model, and records what the engine hands back. This header is shared by the module and tests.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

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
  // Replaces the model's evaluation (nonlinear functions, failures); false fails the callback.
  std::function<bool(const double* x, double* f)> evaluator;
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

  // What the engine did.
  std::vector<double> cells;        // the point last written by an evaluation
  int evaluations = 0;
  int progressCalls = 0;
  int iterationsCounted = 0;
  int lastIteration = -1;
  int stopCode = 0;
  bool suspended = false;
  bool limitArmed = true;
  std::vector<int> progressFlags;
  std::vector<Report> reports;
  int contextMismatches = 0;

  void Reset() { *this = State{}; }
};

// The problem's function values at x: constraint rows, then the objective (when there is one).
void EvaluateModel(const Problem& p, const double* x, double* f);

}  // namespace fakehost

// Exported by name from the module.
extern "C" fakehost::State* FakeEngineHostState();
