// The branch-and-bound test driver over the engine's entry points.
#include "node_driver.h"

#include <gtest/gtest.h>

namespace simplex_int_test {

// Whatever this object still holds is released before the other's pair is taken, and the source's
// pointer is nulled so that one owner remains. The self-check keeps Release from dropping the very
// snapshot being moved.
OwnedSnapshot& OwnedSnapshot::operator=(OwnedSnapshot&& o) noexcept {
  if (this != &o) {
    Release();
    snapshot = o.snapshot;
    release = o.release;
    o.snapshot = nullptr;
  }
  return *this;
}

// Clearing both words makes a repeated call, such as the destructor's, do nothing. With no release
// routine the pointer is just dropped.
void OwnedSnapshot::Release() {
  if (snapshot && release) release(snapshot);
  snapshot = nullptr;
  release = nullptr;
}

NodeDriver::NodeDriver(int runFlags) {
  fakehost::State& s = HostState();
  slot_.context = fakehost::HostContext();
  if (!SimplexLoad(&slot_)) return;
  run_.context = fakehost::HostContext();
  run_.flags = runFlags;
  run_.info = slot_.info;
  types_.assign(s.problem.n, 0);
  for (size_t j = 0; j < s.problem.varTypes.size(); ++j) types_[j] = s.problem.varTypes[j];
  run_.varTypes = s.problem.varTypes.empty() ? nullptr : types_.data();
  setupResult_ = SimplexSetup(&run_);
  if (setupResult_) {
    // Solve overwrites the engine's bound and point arrays, so the root's values are copied while
    // they are still as set up.
    rootLower_.assign(run_.lower, run_.lower + run_.variables);
    rootUpper_.assign(run_.upper, run_.upper + run_.variables);
    start_.assign(run_.point, run_.point + run_.variables);
  }
}

NodeDriver::~NodeDriver() {
  SimplexFinish(&run_);
  BuiltinEngineFree(&slot_);
}

NodeResult NodeDriver::Solve(const std::vector<double>& lower, const std::vector<double>& upper,
                             const OwnedSnapshot* parent) {
  NodeResult r;
  const int n = run_.variables;
  std::copy(lower.begin(), lower.end(), run_.lower);
  std::copy(upper.begin(), upper.end(), run_.upper);
  // The point array still holds the previous node's answer; each node begins from the set-up point
  // instead.
  std::copy(start_.begin(), start_.end(), run_.point);
  run_.status = 0;
  run_.objective = 0;
  // Lent, not given: the words carry the parent's snapshot, which the parent keeps owning.
  run_.snapshot = parent ? parent->snapshot : nullptr;
  run_.releaseSnapshot = parent ? parent->release : nullptr;
  fakehost::State& s = HostState();
  // The host's counter runs on across solves, so the difference covers this node, including a
  // re-entry after status 14.
  const int before = s.iterationsCounted;
  r.result = SimplexSolve(&run_);
  if (run_.status == 14) {
    r.heuristicPoint = 1;
    // Copied before the second call, which writes the relaxation's point and objective into the
    // same record.
    r.heuristic.assign(run_.point, run_.point + n);
    r.heuristicObjective = run_.objective;
    r.result = SimplexSolve(&run_);
  }
  r.iterations = s.iterationsCounted - before;
  r.status = run_.status;
  r.objective = run_.objective;
  r.point.assign(run_.point, run_.point + n);
  r.lower.assign(run_.lower, run_.lower + n);
  r.upper.assign(run_.upper, run_.upper + n);
  // The engine clears the lent words on entry: a snapshot in them now is new and ours, even at
  // the address of a parent freed earlier.
  if (run_.snapshot) r.snapshot = OwnedSnapshot(run_.snapshot, run_.releaseSnapshot);
  // The words are cleared before anything else happens to the run record.
  run_.snapshot = nullptr;
  run_.releaseSnapshot = nullptr;
  return r;
}

NodeResult ColdSolve(const std::vector<double>& lower, const std::vector<double>& upper) {
  fakehost::State& s = HostState();
  const int features = s.features;
  // The driver reads the host's shared features, so they are masked for this run and put back
  // afterwards; bits outside the mask, such as kPlainRatio, stay on.
  s.features = features & ~(kUseDual | kProbing | kOptimalityFixing | kBoundsImprovement | kHeuristic);
  NodeResult r;
  {
    NodeDriver cold(kRunSolvesMoreThanOnce);
    if (cold.setupResult()) r = cold.Solve(lower, upper);
    else r.status = cold.run().status;
  }
  s.features = features;
  return r;
}

// Counts like an odometer with the first variable fastest: bounds (0,0) to (1,2) give 00, 10, 01,
// 11, 02, 12. Lower must not exceed upper, since the starting point is stored unchecked.
std::vector<std::vector<double>> IntegerPoints(const std::vector<double>& lower, const std::vector<double>& upper) {
  std::vector<std::vector<double>> points;
  std::vector<double> x(lower);
  const size_t n = lower.size();
  for (;;) {
    points.push_back(x);
    size_t j = 0;
    while (j < n && x[j] + 1 > upper[j]) {
      x[j] = lower[j];
      ++j;
    }
    if (j == n) break;
    x[j] += 1;
  }
  return points;
}

// Bounds tested are the host problem's, not a node's tighter ones, and integrality is not
// examined. The tolerance is absolute.
bool Feasible(const std::vector<double>& x, double tol) {
  const auto& p = HostState().problem;
  std::vector<double> f(p.m + 1, 0.0);
  fakehost::EvaluateModel(p, x.data(), f.data());
  for (int i = 0; i < p.m; ++i)
    if (f[i] < p.rowLower[i] - tol || f[i] > p.rowUpper[i] + tol) return false;
  for (int j = 0; j < p.n; ++j)
    if (x[j] < p.lower[j] - tol || x[j] > p.upper[j] + tol) return false;
  return true;
}

double Objective(const std::vector<double>& x) {
  const auto& p = HostState().problem;
  std::vector<double> f(p.m + 1, 0.0);
  fakehost::EvaluateModel(p, x.data(), f.data());
  // The objective follows the m row values, in the model's own sense; for a maximisation the
  // engine's value has the opposite sign.
  return f[p.m];
}

}  // namespace simplex_int_test
