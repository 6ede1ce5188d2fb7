// The multistart strategy of the run driver: reads the problem and the options through the
// callbacks, runs the search with the engine's solve entry as the local solver on the run record,
// and leaves the best local optimum in the record.
#include "solve/multistart.h"

#include <algorithm>
#include <new>
#include <vector>

#include "solve/engine_callbacks.h"
#include "solve/progress.h"
#include "solve/run_driver.h"
#include "solve/solve_context.h"

namespace {

constexpr int32_t kFeatureTopographic = 0x80;     // solver_tms = 1
constexpr int32_t kFeatureRequireBounds = 0x400;  // solver_rbv = 1

// The engine's solve entry on the run record as the local solver, and the host's callbacks.
class RunRecordServices final : public MultistartServices {
 public:
  RunRecordServices(EngineEntryPoint solve, EngineRunRecord& run, int32_t rows)
      : solve_(solve),
        run_(run),
        c_(run.context),
        oneBased_(static_cast<size_t>(run.variables) + 1, 0.0),
        multipliers_(static_cast<size_t>(std::max(rows, 0)) + 2, 0.0),
        rows_(rows),
        callersDuals_(run.duals) {
    run_.duals = multipliers_.data();  // offered to the engine for its row multipliers
  }
  ~RunRecordServices() override {
    ReleaseRunSnapshot(run_, oneBased_.data());
    run_.duals = callersDuals_;  // a branch-and-bound node's own array, or none
  }
  RunRecordServices(const RunRecordServices&) = delete;
  RunRecordServices& operator=(const RunRecordServices&) = delete;

  bool Evaluate(const double* x, double* values) override { return HostEvalFunctions(c_, x, values) != 0; }

  LocalSearchResult LocalSearch(const double* start, double* point, double* multipliers) override {
    const int32_t n = run_.variables;
    std::copy(start, start + n, run_.point);
    // The start point in the engine's one-based form marks a warm start from it.
    std::copy(start, start + n, oneBased_.begin() + 1);
    std::fill(multipliers_.begin(), multipliers_.end(), 0.0);
    run_.snapshot = oneBased_.data();
    run_.releaseSnapshot = nullptr;
    LocalSearchResult r;
    r.answer = solve_(&run_);
    ReleaseRunSnapshot(run_, oneBased_.data());  // the start marker is ours
    r.status = run_.status;
    r.objective = run_.objective;
    std::copy(run_.point, run_.point + n, point);
    std::copy(multipliers_.begin(), multipliers_.begin() + rows_, multipliers);
    return r;
  }

  int32_t Progress(int32_t flags, int32_t count, double value) override {
    return HostProgress(c_, flags, count, value);
  }

  void StoreSolution(const double* x, double objective) override { HostStoreSolutions(c_, 1, &objective, x); }

 private:
  EngineEntryPoint solve_;
  EngineRunRecord& run_;
  SolveContext* c_;
  std::vector<double> oneBased_;
  std::vector<double> multipliers_;
  int32_t rows_;
  double* callersDuals_;
};

int32_t Multistart(EngineEntryPoint solve, EngineRunRecord& run) {
  SolveContext* c = run.context;
  MultistartSettings cfg;
  const int32_t n = HostGetIntInfo(c, 0);
  if (n <= 0 || n != run.variables || !run.point) return 13;
  cfg.variables = n;
  cfg.functionRows = HostGetIntInfo(c, 1);
  cfg.hasObjectiveRow = HostGetIntInfo(c, 10) != 0;
  cfg.rows = std::max(cfg.functionRows - (cfg.hasObjectiveRow ? 1 : 0), 0);
  cfg.maximise = HostGetIntInfo(c, 11) != 0;
  cfg.sampleSize = DefaultSampleSize(HostGetIntLimit(c, 4), n);
  HostGetDoubleOption(c, &cfg.duplicateTolerance, 0);
  const int32_t features = HostGetFeatureFlags(c, 0);
  cfg.topographic = (features & kFeatureTopographic) != 0;
  const bool hostIntegers = HostGetEngineInfo(c, HostGetEngineIndex(c), 15) != 0;
  cfg.integerMode =
      hostIntegers && run.varTypes && std::any_of(run.varTypes, run.varTypes + n, [](int32_t t) { return t != 0; });

  // The box: the model's bounds, narrowed by the run record's (a branch-and-bound node's).
  const size_t rowArrays = static_cast<size_t>(std::max(cfg.functionRows, 0)) + 1;
  cfg.lower.assign(static_cast<size_t>(n), 0.0);
  cfg.upper.assign(static_cast<size_t>(n), 0.0);
  cfg.rowLower.assign(rowArrays, 0.0);
  cfg.rowUpper.assign(rowArrays, 0.0);
  if (!HostGetBounds(c, cfg.lower.data(), cfg.upper.data(), cfg.rowLower.data(), cfg.rowUpper.data())) return 19;
  for (size_t j = 0; j < cfg.lower.size(); ++j) {
    if (run.lower) cfg.lower[j] = std::max(cfg.lower[j], run.lower[j]);
    if (run.upper) cfg.upper[j] = std::min(cfg.upper[j], run.upper[j]);
  }
  if (features & kFeatureRequireBounds)
    for (size_t j = 0; j < cfg.lower.size(); ++j)
      if (!(cfg.lower[j] > -kEngineInfinity && cfg.upper[j] < kEngineInfinity)) return 18;
  cfg.rowLower.resize(static_cast<size_t>(cfg.rows));
  cfg.rowUpper.resize(static_cast<size_t>(cfg.rows));

  int32_t seed = HostGetIntLimit(c, 6);
  if (seed == 0) seed = static_cast<int32_t>(GetTickCount() & 0x7FFFFFFF);
  if (seed > 0) seed = -seed;
  ShuffledMinimalStandard random(seed);

  const std::vector<double> start(run.point, run.point + n);
  MultistartOutcome out;
  {
    RunRecordServices services(solve, run, cfg.rows);
    out = RunMultistartSearch(services, cfg, random, start);
  }
  run.objective = kEngineInfinity;
  if (out.found) {
    std::copy(out.point.begin(), out.point.end(), run.point);
    run.objective = out.objective;
  }
  return out.result;
}

}  // namespace

int32_t RunMultistart(EngineEntryPoint solve, EngineRunRecord* run) {
  if (!solve || !run || !run->context) return 13;
  try {
    return Multistart(solve, *run);
  } catch (const std::bad_alloc&) {
    run->snapshot = nullptr;
    run->releaseSnapshot = nullptr;
    return 11;
  }
}
