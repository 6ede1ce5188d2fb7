// The infeasibility filter: in slack mode the engine minimises the total slack of the elastic
// problem. The elastic phase holds every constraint that needed slack at zero slack until the held
// constraints alone are infeasible; the deletion phase then releases each held constraint in turn
// and keeps it released when the others stay infeasible without it; in slack mode 1 the variable
// bounds are filtered the same way. What stays held forms an irreducible infeasible set, which
// the engine's report shows (ordinal 36 turns the slack bounds into the set's flags).
#include "solve/infeasibility_filter.h"

#include <algorithm>
#include <vector>

#include "solve/engine_callbacks.h"
#include "solve/progress.h"
#include "solve/run_driver.h"
#include "solve/solve_context.h"

namespace {

bool Feasible(int32_t status) {
  return status == 0 || status == 1 || status == 4;
}

// One solve of the elastic problem; the engine's snapshot words are cleared before and released
// after, so that every solve starts from the set-up state with the changed bounds.
int32_t SolveOnce(EngineEntryPoint solve, EngineRunRecord& run) {
  run.snapshot = nullptr;
  run.releaseSnapshot = nullptr;
  solve(&run);
  ReleaseRunSnapshot(run);
  return run.status;
}

class Filter {
 public:
  Filter(EngineEntryPoint solve, EngineRunRecord& run) : solve_(solve), run_(run), c_(*run.context) {}

  void Run() {
    const int32_t mode = HostGetIntInfo(&c_, 9);
    const bool filterBounds = mode == 1;
    progress_ = filterBounds ? 10 : 20;
    const int32_t a = filterBounds ? 33 : 50;
    const int32_t first = c_.slack.first, slacks = c_.slack.count;
    const int32_t rows = HostGetIntInfo(&c_, 1) - HostGetIntInfo(&c_, 10);
    double tolerance = 1e-8;
    HostGetDoubleOption(&c_, &tolerance, 0);
    if (!(tolerance >= 0)) tolerance = 1e-8;

    if (!run_.upper || !run_.lower || !run_.point || run_.variables < first + slacks) return;
    if (HostProgress(&c_, kProgressSlackPercent, 1, 0) != 0) return;
    // The start point as the engine set it up from the cells, slacks at 0: put back at the end, so
    // that the engine's finish leaves the cells as they were.
    std::vector<double> start(run_.point, run_.point + run_.variables);
    for (int32_t k = 0; k < slacks; ++k) start[static_cast<size_t>(first + k)] = 0;
    struct RestoreStart {
      EngineRunRecord& run;
      const std::vector<double>& start;
      ~RestoreStart() {
        if (run.point) std::copy(start.begin(), start.end(), run.point);
      }
    } restore{run_, start};

    int32_t status = SolveOnce(solve_, run_);
    if (!Feasible(status)) return;
    // Elastic phase.
    bool held = false;
    while (HostProgress(&c_, kProgressSlackPercent, progress_, 0) == 0) {
      if (Feasible(status)) {
        bool fixedAny = false;
        for (int32_t k = 0; k < slacks; ++k)
          if (run_.point[first + k] > tolerance && run_.upper[first + k] != 0) {
            HostAdjustSlacks(&c_, first + k, -1, 0, run_.upper);
            fixedAny = true;
          }
        if (!fixedAny) {
          // No constraint needs slack: the model is feasible and the set is empty. (Solving the
          // same problem again would only repeat until a limit ends the run.)
          if (held)
            for (int32_t r = 0; r < rows; ++r) HostAdjustSlacks(&c_, -1, r, 0, run_.upper);
          run_.status = 0;
          return;
        }
        held = true;
        status = SolveOnce(solve_, run_);
        if (progress_ < a) ++progress_;
      } else if (status == 5) {
        break;
      } else {
        return;
      }
    }
    if (status != 5) return;  // the progress callback ended the run
    // Deletion phase over the constraints.
    for (int32_t j = 0; j < rows; ++j) {
      if (HostAdjustSlacks(&c_, -1, j, 0, run_.upper) == 0) continue;
      if (HostProgress(&c_, kProgressSlackPercent, a + (a * j) / rows, 0) != 0) {
        HostAdjustSlacks(&c_, -1, j, 1, run_.upper);
        return;
      }
      // Feasible without row j: it is needed and held again. Infeasible: it stays released. Any
      // other status ends the run with the row held, so that the held rows stay infeasible.
      status = SolveOnce(solve_, run_);
      if (status != 5) HostAdjustSlacks(&c_, -1, j, 1, run_.upper);
      if (status != 5 && !Feasible(status)) return;
    }
    // Slack mode 1: the variable bounds, each removed in turn and put back when it is needed.
    if (filterBounds) {
      for (int32_t k = 0; k < first; ++k) {
        if (!FilterBound(run_.lower[k], -kEngineInfinity, 2 * a + (a * k) / first)) return;
        if (!FilterBound(run_.upper[k], kEngineInfinity, 2 * a + (2 * a * k + a) / (2 * first))) return;
      }
    }
    run_.status = 0;
  }

 private:
  // False when the run is to end.
  bool FilterBound(double& bound, double none, int32_t value) {
    if (none < 0 ? bound <= none : bound >= none) return true;
    if (HostProgress(&c_, kProgressSlackPercent, value, 0) != 0) return false;
    const double kept = bound;
    bound = none;
    const int32_t status = SolveOnce(solve_, run_);
    if (status != 5) bound = kept;
    return status == 5 || Feasible(status) || status == 9;
  }

  EngineEntryPoint solve_;
  EngineRunRecord& run_;
  SolveContext& c_;
  int32_t progress_ = 0;
};

}  // namespace

int32_t RunInfeasibilityFilter(EngineEntryPoint solve, EngineRunRecord* run) {
  if (!solve || !run || !run->context) return 13;
  Filter(solve, *run).Run();
  return -2;
}
