// Multistart: a local engine run from many start points drawn in the variables' box, keeping the
// best local optimum. Multi-level single linkage decides which sample points are worth a local
// search (optionally only topographic minima among the samples), and a Bayesian estimate of the
// number of local minima decides when to stop. The search sees the engine and the host only
// through MultistartServices, so that it runs the same on the run record and on a test's stub.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The minimal standard generator (multiplier 16807, modulus 2^31 - 1, Schrage's factorisation)
// with a Bays-Durham shuffle table of 32 entries. A state of 0 or less (re)starts the sequence
// from seed max(-state, 1).
class ShuffledMinimalStandard {
 public:
  explicit ShuffledMinimalStandard(int32_t state) : state_(state) {}
  // Uniform in (0, 1), at most 1 - 1.2e-7.
  double Next();

 private:
  int32_t Step();
  int32_t state_;
  int32_t last_ = 0;
  std::array<int32_t, 32> table_{};
};

// Everything the search needs to know of the problem, read once before it starts.
struct MultistartSettings {
  int32_t variables = 0;
  int32_t rows = 0;          // constraint rows (the objective row excluded)
  int32_t functionRows = 0;  // values one evaluation gives: the rows, then the objective when present
  bool hasObjectiveRow = false;
  bool maximise = false;   // the objective row is in the user's sense
  int32_t sampleSize = 0;  // N of the first iteration (DefaultSampleSize)
  double duplicateTolerance = 1e-8;
  bool topographic = false;
  bool integerMode = false;                // under branch and bound: polls only, result 1 instead of 17
  std::vector<double> lower, upper;        // the box the samples are drawn in
  std::vector<double> rowLower, rowUpper;  // one per constraint row
};

struct LocalSearchResult {
  int32_t answer = 0;    // the engine's solve entry's own answer
  int32_t status = 0;    // the engine's status
  double objective = 0;  // in the minimising sense
};

// The engine and the host as the search uses them.
class MultistartServices {
 public:
  virtual ~MultistartServices() = default;
  // All function rows at x (ordinal 17); false when the evaluation failed.
  virtual bool Evaluate(const double* x, double* values) = 0;
  // One local search from `start`; the local optimum goes to `point` and the engine's row
  // multipliers (one per constraint row) to `multipliers`.
  virtual LocalSearchResult LocalSearch(const double* start, double* point, double* multipliers) = 0;
  // Ordinal 35.
  virtual int32_t Progress(int32_t flags, int32_t count, double value) = 0;
  // Ordinal 52: one feasible local optimum, objective in the user's sense.
  virtual void StoreSolution(const double* x, double objective) = 0;
};

struct MultistartOutcome {
  int32_t result = -2;
  bool found = false;         // some local minimum was found
  std::vector<double> point;  // the local minimum with the smallest merit
  double objective = 1e30;    // its objective in the minimising sense
  int32_t minima = 0;
  int32_t iterations = 0;
  std::vector<int32_t> samplesPerIteration;  // points drawn (evaluated successfully) per iteration
  std::vector<int32_t> minimaPerIteration;   // local minima known at the end of each iteration
  int32_t localSearches = 0;
};

// N of the first iteration: `solver_ssz`, or min(10 n, 200) when that is below 10.
int32_t DefaultSampleSize(int32_t requested, int32_t variables);
// The sample size once no new minimum turns up: min((w (2w + 3) + 2) / k, 200), at least 1; with
// it, k N reaches the count at which the Bayesian estimate stops the search.
int32_t ReducedSampleSize(int32_t minima, int32_t iteration);
// Critical distance r(k) of single linkage for kN samples in a box of the given volume.
double CriticalDistance(int32_t variables, double volume, double samples);
// The stopping rule after iteration k with w minima and N points per iteration.
bool MultistartStops(int32_t minima, int32_t iteration, int32_t sampleSize);

// Runs the search from the engine's start point `start`; the result is 1 (integer mode) or 17
// when the stopping rule ends it, 5 when no local minimum was found, 9 when too many samples
// could not be evaluated, or the progress answer that ended the run.
MultistartOutcome RunMultistartSearch(MultistartServices& services, const MultistartSettings& settings,
                                      ShuffledMinimalStandard& random, const std::vector<double>& start);
