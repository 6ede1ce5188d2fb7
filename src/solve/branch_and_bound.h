// Branch and bound over integer variables: the run driver's strategy for an engine that leaves
// integer variables to the host. The engine only ever sees repeated solves of one run record
// whose bounds, start point, status, objective and snapshot words the tree rewrites per node.
// All objectives inside the tree are in the engine's minimising sense.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engineapi/callbacks.h"
#include "engineapi/records.h"

namespace bnb {

// Node states.
enum NodeState : int32_t {
  kNodeOpen = 0,
  kNodeExpanded = 1,
  kNodeInteger = 2,
  kNodePruned = 3,
};

// The engine's snapshot of a node's final state (run-record words 16 and 17). A node owns the
// snapshot its own solve produced; a child that got none borrows its parent's and never
// releases it. The owner outlives every borrower, since a node is only deleted with its subtree.
struct NodeSnapshot {
  void* snapshot = nullptr;
  void (*release)(void*) = nullptr;
  bool borrowed = false;

  NodeSnapshot() = default;
  NodeSnapshot(const NodeSnapshot&) = delete;
  NodeSnapshot& operator=(const NodeSnapshot&) = delete;
  ~NodeSnapshot() { Release(); }
  // Frees an owned snapshot once (plain free without a routine) and clears the words either way.
  void Release();
  // Takes what the engine left in the run record; the words are cleared.
  void TakeFrom(EngineRunRecord& run);
  // Takes over another holder's snapshot, which is left empty.
  void MoveFrom(NodeSnapshot& other) {
    Release();
    snapshot = other.snapshot;
    release = other.release;
    borrowed = other.borrowed;
    other.snapshot = nullptr;
    other.release = nullptr;
    other.borrowed = false;
  }
  void LendTo(EngineRunRecord& run) const {
    run.snapshot = snapshot;
    run.releaseSnapshot = release;
  }
};

struct BranchNode {
  int32_t state = kNodeOpen;
  std::unique_ptr<BranchNode> down, up;
  BranchNode* parent = nullptr;
  int32_t depth = 0;
  int32_t status = 0;
  double objective = 0;
  NodeSnapshot snapshot;
  int32_t branchVariable = -1;
  double branchValue = 0;
  double bound = 0;  // the bound value that created this node
  double replacedBound = 0;  // the parent's bound on the same side, which `bound` replaced
  bool onPath = false;       // on the path from the root to the node whose bounds the tree holds
  bool childBorrowed = false;
  // A nonlinear engine called the subproblem infeasible, which proves nothing: the node keeps its
  // parent's bound and is solved again from other points when it is selected, after every node
  // whose subproblem was answered.
  bool doubted = false;
  // The steps from the root, '0' down and '1' up, while the node is open: in their text order
  // open nodes come as a walk that visits down subtrees first meets them.
  std::string path;
};

// The alldifferent groups of ordinal 22 with, per variable, the groups it belongs to.
struct AllDifferentGroups {
  std::vector<int32_t> starts;   // one per group, plus the end of the last
  std::vector<int32_t> members;  // variable indices, group after group
  std::vector<std::vector<int32_t>> groupsOf;

  bool Empty() const { return starts.size() < 2; }
  // False when a member index lies outside [0, n) or the offsets do not rise.
  bool Index(int32_t n);
};

// Branching costs and the alldifferent groups: what the choice of a branching variable reads.
struct BranchingData {
  double integralityTolerance = 1e-8;
  const int32_t* types = nullptr;
  AllDifferentGroups groups;
  std::vector<double> downSum, upSum;
  std::vector<int32_t> count;
};

// The result of ChooseBranchingVariable when no branching is needed or possible.
inline constexpr int32_t kNoCandidate = -1;        // the point is integral
inline constexpr int32_t kAllDifferentClash = -2;  // two fixed members of a group share a value

// Clamps the point into [lower, upper], rounds every integer variable within the tolerance of an
// integer, and picks the variable to branch on.
int32_t ChooseBranchingVariable(const BranchingData& data, int32_t n, double* point, const double* lower,
                                const double* upper);

// The bound of a child on variable i at value x (up: new lower bound, else new upper bound);
// false when the child is skipped because every value on its side is taken.
bool ChildBound(const BranchingData& data, int32_t i, double x, bool up, const double* lower, const double* upper,
                double& bound);

// The search over the host's services; RunBranchAndBound passes the host's own callbacks, tests
// may pass another host's.
int32_t Search(const EngineCallbacks& host, EngineEntryPoint solve, EngineRunRecord* run);

}  // namespace bnb
