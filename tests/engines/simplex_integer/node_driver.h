// A test driver that calls the simplex engine as the host's branch and bound does: one run
// record for the whole tree, a node's bounds written into the engine's bound arrays, the
// parent's snapshot lent through words 16 and 17, and each snapshot released once by its owner.
#pragma once

#include <vector>

#include "engines/host/fake_host_client.h"
#include "engines/simplex/simplex_engine.h"

namespace simplex_int_test {

inline constexpr double kInf = 1e30;

// Feature bits of ordinal 15 that switch the integer toolbox on.
enum Feature : int {
  kProbing = 0x10000,
  kOptimalityFixing = 0x20000,
  kReordering = 0x40000,
  kBoundsImprovement = 0x80000,
  kUseDual = 0x100000,
  kPlainRatio = 0x400000,
  kHeuristic = 0x800000,
  kEveryNode = 0x1000000,
};

// The fake host's state, as loaded by the host client (its context is the state).
inline fakehost::State& HostState() { return *reinterpret_cast<fakehost::State*>(fakehost::HostContext()); }

// A snapshot a node owns; released through its routine when the node goes.
struct OwnedSnapshot {
  void* snapshot = nullptr;
  void (*release)(void*) = nullptr;
  OwnedSnapshot() = default;
  OwnedSnapshot(void* s, void (*r)(void*)) : snapshot(s), release(r) {}
  OwnedSnapshot(OwnedSnapshot&& o) noexcept : snapshot(o.snapshot), release(o.release) { o.snapshot = nullptr; }
  OwnedSnapshot& operator=(OwnedSnapshot&& o) noexcept;
  OwnedSnapshot(const OwnedSnapshot&) = delete;
  OwnedSnapshot& operator=(const OwnedSnapshot&) = delete;
  ~OwnedSnapshot() { Release(); }
  void Release();
};

struct NodeResult {
  int result = 0, status = 0;
  double objective = 0;
  std::vector<double> point, lower, upper;  // as the engine left them
  int heuristicPoint = 0;                   // the first call answered 14
  std::vector<double> heuristic;            // that point
  double heuristicObjective = 0;
  OwnedSnapshot snapshot;
  int iterations = 0;  // iterations the host counted during the solve
};

class NodeDriver {
 public:
  // Loads and sets up the engine on the fake host's current problem.
  explicit NodeDriver(int runFlags = kRunBranchAndBound | kRunSolvesMoreThanOnce);
  ~NodeDriver();
  NodeDriver(const NodeDriver&) = delete;
  NodeDriver& operator=(const NodeDriver&) = delete;

  int setupResult() const { return setupResult_; }
  EngineRunRecord& run() { return run_; }
  // Solves one node with these bounds, starting from the lent snapshot (may be null). A status of
  // 14 is taken as the heuristic's point and the node is solved again, as the host does.
  NodeResult Solve(const std::vector<double>& lower, const std::vector<double>& upper,
                   const OwnedSnapshot* parent = nullptr);
  const std::vector<double>& rootLower() const { return rootLower_; }
  const std::vector<double>& rootUpper() const { return rootUpper_; }

 private:
  EngineSlot slot_{};
  EngineRunRecord run_{};
  std::vector<int32_t> types_;
  std::vector<double> rootLower_, rootUpper_, start_;
  int setupResult_ = 0;
};

// A cold primal solve of the problem with these bounds, in a run of its own without snapshots.
NodeResult ColdSolve(const std::vector<double>& lower, const std::vector<double>& upper);

// Every integer point within the bounds (integer variables only; all must be integer-typed).
std::vector<std::vector<double>> IntegerPoints(const std::vector<double>& lower, const std::vector<double>& upper);
// True when x satisfies every row of the fake host's problem within tol.
bool Feasible(const std::vector<double>& x, double tol = 1e-7);
double Objective(const std::vector<double>& x);

}  // namespace simplex_int_test
