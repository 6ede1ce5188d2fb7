// The branch-and-bound tree against the fake engine host: the real simplex engine under the tree
// on small integer programs whose integer points can all be listed, every snapshot accounted for
// (released once by its owner, never lent after its release, none left at the end), and scripted
// engines for the protocol's corners (status 14 answered again and again, stops, failures).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "engines/host/fake_host_client.h"
#include "engines/simplex/simplex_engine.h"
#include "engines/simplex/simplex_snapshot.h"
#include "solve/branch_and_bound.h"

namespace {

constexpr double kInf = 1e30;

enum Feature : int {
  kProbing = 0x10000,
  kOptimalityFixing = 0x20000,
  kReordering = 0x40000,
  kBoundsImprovement = 0x80000,
  kUseDual = 0x100000,
  kHeuristic = 0x800000,
  kEveryNode = 0x1000000,
};

// Every snapshot the engine handed out, by pointer, with the faults of its handling.
struct Ledger {
  std::set<void*> live;
  int handedOut = 0, released = 0, doubleReleases = 0, staleLends = 0;
  void (*engineRelease)(void*) = nullptr;
  int solveCalls = 0;
};
Ledger g_ledger;

void LedgerRelease(void* snapshot) {
  if (g_ledger.live.erase(snapshot) == 0) {
    ++g_ledger.doubleReleases;
    return;
  }
  ++g_ledger.released;
  if (g_ledger.engineRelease) g_ledger.engineRelease(snapshot);
}

// The simplex engine's solve entry, watched: a lent snapshot must still be live, and each new
// snapshot is released through the ledger.
int TrackedSimplexSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  ++g_ledger.solveCalls;
  void* lent = run->snapshot;
  if (lent && g_ledger.live.count(lent) == 0) ++g_ledger.staleLends;
  const int result = SimplexSolve(record);
  if (run->snapshot && run->snapshot != lent) {
    g_ledger.live.insert(run->snapshot);
    ++g_ledger.handedOut;
    g_ledger.engineRelease = run->releaseSnapshot;
    run->releaseSnapshot = &LedgerRelease;
  }
  return result;
}

std::wstring FakeHostPath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  path = path.substr(0, path.find_last_of('/') + 1) + "ambrel_fake_engine_host.so";
  return std::wstring(path.begin(), path.end());
}

struct TreeResult {
  int result = 0, status = 0;
  double objective = 0;
  std::vector<double> point;
  bool wordsClear = true;
  int setupProgressCalls = 0;  // progress calls of the engine's set-up
};

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = &fakehost::FreshHost();
    // The whole-road tests of this program point the engines at the add-in's module; these
    // point them at the fake host.
    module_ = LoadLibraryW(FakeHostPath().c_str());
    ASSERT_NE(module_, nullptr);
    SetEngineCallbackModule(module_);
    ASSERT_TRUE(BindEngineCallbacks(callbacks_));
    baseline_ = simplex::SimplexLiveSnapshots();
    g_ledger = Ledger{};
  }
  void TearDown() override {
    EXPECT_EQ(simplex::SimplexLiveSnapshots(), baseline_) << "a snapshot leaked";
    SetEngineCallbackModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  fakehost::State& host() { return *host_; }

  // Sets the simplex engine up on the fake host's problem and runs the tree with `solve`.
  TreeResult Run(EngineEntryPoint solve = &TrackedSimplexSolve) {
    TreeResult r;
    EngineSlot slot{};
    slot.context = fakehost::HostContext();
    EXPECT_TRUE(SimplexLoad(&slot));
    EngineRunRecord run{};
    run.context = fakehost::HostContext();
    run.flags = kRunBranchAndBound | kRunSolvesMoreThanOnce;
    run.info = slot.info;
    std::vector<int32_t> types(host().problem.varTypes.begin(), host().problem.varTypes.end());
    types.resize(static_cast<size_t>(host().problem.n), 0);
    run.varTypes = types.data();
    if (SimplexSetup(&run)) {
      r.setupProgressCalls = host().progressCalls;
      r.result = bnb::Search(callbacks_, solve, &run);
      r.status = r.result == -2 ? run.status : r.result;
      r.objective = run.objective;
      r.point.assign(run.point, run.point + run.variables);
      r.wordsClear = run.snapshot == nullptr && run.releaseSnapshot == nullptr && run.reducedCosts == nullptr;
    } else {
      r.status = run.status;
    }
    SimplexFinish(&run);
    BuiltinEngineFree(&slot);
    return r;
  }

  void ExpectLedgerClean(const std::string& what) {
    EXPECT_EQ(g_ledger.doubleReleases, 0) << what;
    EXPECT_EQ(g_ledger.staleLends, 0) << what;
    EXPECT_TRUE(g_ledger.live.empty()) << what << ": " << g_ledger.live.size() << " snapshots never released";
  }

  fakehost::State* host_ = nullptr;
  HMODULE module_ = nullptr;
  EngineCallbacks callbacks_{};
  int baseline_ = 0;
};

// Every integer point of the box, all variables integer.
std::vector<std::vector<double>> BoxPoints(const std::vector<double>& lower, const std::vector<double>& upper) {
  std::vector<std::vector<double>> points;
  std::vector<double> x(lower);
  for (;;) {
    points.push_back(x);
    size_t j = 0;
    while (j < x.size() && x[j] + 1 > upper[j]) {
      x[j] = lower[j];
      ++j;
    }
    if (j == x.size()) return points;
    x[j] += 1;
  }
}

bool Feasible(const fakehost::Problem& p, const std::vector<double>& x, double tol = 1e-6) {
  std::vector<double> f(static_cast<size_t>(p.m) + 1, 0.0);
  fakehost::EvaluateModel(p, x.data(), f.data());
  for (int i = 0; i < p.m; ++i)
    if (f[i] < p.rowLower[i] - tol || f[i] > p.rowUpper[i] + tol) return false;
  for (int j = 0; j < p.n; ++j)
    if (x[j] < p.lower[j] - tol || x[j] > p.upper[j] + tol) return false;
  for (const auto& group : p.alldifferent)
    for (size_t a = 0; a < group.size(); ++a)
      for (size_t b = a + 1; b < group.size(); ++b)
        if (std::fabs(x[group[a]] - x[group[b]]) < 0.5) return false;
  return true;
}

double UserObjective(const fakehost::Problem& p, const std::vector<double>& x) {
  std::vector<double> f(static_cast<size_t>(p.m) + 1, 0.0);
  fakehost::EvaluateModel(p, x.data(), f.data());
  return f[static_cast<size_t>(p.m)];
}

// The best user objective over every feasible integer point; NaN when there is none.
double Enumerated(const fakehost::Problem& p) {
  double best = std::nan("");
  for (const auto& z : BoxPoints(p.lower, p.upper)) {
    if (!Feasible(p, z)) continue;
    const double v = UserObjective(p, z);
    if (std::isnan(best) || (p.maximise ? v > best : v < best)) best = v;
  }
  return best;
}

// A random small integer program: binary knapsack-like rows, or general integers with a '>='
// row and a mix of signs.
fakehost::Problem RandomProgram(unsigned seed, bool binary, bool maximise) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int n = binary ? 6 : 3, m = binary ? 2 : 3;
  const double ub = binary ? 1 : 4;
  std::vector<std::vector<double>> a(m, std::vector<double>(n));
  std::vector<double> rlo(m, -kInf), rhi(m), c(n);
  for (int i = 0; i < m; ++i) {
    double sum = 0;
    for (int j = 0; j < n; ++j) sum += a[i][j] = pick(binary ? 1 : -2, 9);
    rhi[i] = std::floor(sum * ub * pick(3, 7) / 10.0) + (binary ? 0 : 0.5);
    if (!binary && i == m - 1) {
      rlo[i] = pick(1, 6) + 0.5;
      rhi[i] = kInf;
      for (double& v : a[i]) v = std::fabs(v) + 1;
    }
  }
  for (double& v : c) v = pick(maximise ? 1 : -3, 12);
  auto p = fakehost::MakeProblem(a, rlo, rhi, std::vector<double>(n, 0.0), std::vector<double>(n, ub), c, maximise);
  p.varTypes.assign(n, binary ? 2 : 1);
  return p;
}

struct Aids {
  const char* name;
  int features;
  bool scaling;  // cuts are made only with scaling on
};

const Aids kAidSets[] = {
    {"none", 0, false},
    {"dual simplex, root snapshot only", kUseDual, false},
    {"dual simplex, every node", kUseDual | kEveryNode, false},
    {"presolve", kProbing | kOptimalityFixing | kBoundsImprovement | kReordering, false},
    {"heuristic", kHeuristic, false},
    {"cuts", kUseDual | kEveryNode, true},
    {"all", kUseDual | kEveryNode | kProbing | kOptimalityFixing | kBoundsImprovement | kHeuristic, true},
};

// The tree's optimum equals the enumerated one whatever the engine's aids, and every snapshot is
// released exactly once by its owner.
TEST_F(TreeTest, SmallProgramsReachTheEnumeratedOptimumWithEveryAid) {
  int solvedWithTree = 0;
  for (const Aids& aids : kAidSets)
    for (unsigned seed = 1; seed <= 12; ++seed) {
      const bool binary = seed % 2 == 0, maximise = seed % 3 != 0;
      host().Reset();
      host().problem = RandomProgram(seed, binary, maximise);
      host().features = aids.features;
      host().intInfo[13] = aids.scaling ? 1 : 0;
      host().intLimits[6] = 7;  // the heuristic's seed
      g_ledger = Ledger{};
      const std::string what = std::string(aids.name) + ", seed " + std::to_string(seed);
      const double best = Enumerated(host().problem);
      TreeResult r = Run();
      EXPECT_TRUE(r.wordsClear) << what;
      ExpectLedgerClean(what);
      if (std::isnan(best)) {
        EXPECT_EQ(r.status, 5) << what;
        continue;
      }
      ASSERT_EQ(r.status, 0) << what;
      EXPECT_TRUE(Feasible(host().problem, r.point)) << what;
      for (double v : r.point) EXPECT_NEAR(v, std::round(v), 1e-6) << what;
      EXPECT_NEAR(UserObjective(host().problem, r.point), best, 1e-6) << what;
      if (g_ledger.solveCalls > 1) ++solvedWithTree;
    }
  EXPECT_GT(solvedWithTree, 20) << "the programs should need branching";
}

// An engine that stalls as a nonlinear engine does at a degenerate vertex: its answer for a
// subproblem (by its bounds) is "cannot improve" (status 2) at an objective 1000 worse than the
// subproblem's optimum, the first time (g_stallAlways: every time; the relaxation is answered
// truly). Such an objective bounds nothing.
bool g_stallAlways = false;
std::set<std::vector<double>> g_stalled;
int StallingSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  const int result = TrackedSimplexSolve(record);
  std::vector<double> bounds(run->lower, run->lower + run->variables);
  bounds.insert(bounds.end(), run->upper, run->upper + run->variables);
  const bool root = g_stalled.empty();
  if (result && run->status == 0 && (g_stalled.insert(bounds).second || g_stallAlways) && !root) {
    run->status = 2;
    run->objective += 1000;
  }
  return result;
}

TEST_F(TreeTest, SubproblemsWithoutOptimalityAreSolvedAgainAndNeverPrune) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const bool binary = seed % 2 == 0, maximise = seed % 3 != 0;
    const double best = [&] {
      host().Reset();
      host().problem = RandomProgram(seed, binary, maximise);
      return Enumerated(host().problem);
    }();
    if (std::isnan(best)) continue;
    for (bool always : {false, true}) {
      host().Reset();
      host().problem = RandomProgram(seed, binary, maximise);
      g_ledger = Ledger{};
      g_stalled.clear();
      g_stallAlways = always;
      const std::string what = "seed " + std::to_string(seed) + (always ? ", always stalling" : "");
      TreeResult r = Run(&StallingSolve);
      EXPECT_TRUE(r.wordsClear) << what;
      ExpectLedgerClean(what);
      if (!always) {
        // Solved again, each subproblem answers truly: the search proves the optimum.
        ASSERT_EQ(r.status, 0) << what;
        EXPECT_NEAR(UserObjective(host().problem, r.point), best, 1e-6) << what;
        continue;
      }
      // Nothing below the relaxation is certified: the answer is an integer point, and it is not
      // called optimal unless it is.
      EXPECT_TRUE(r.status == 0 || r.status == 2) << what << ": " << r.status;
      if (r.status == 0) EXPECT_NEAR(UserObjective(host().problem, r.point), best, 1e-6) << what;
      EXPECT_TRUE(Feasible(host().problem, r.point)) << what;
    }
  }
}

// Assignment of positions 1..k to k tasks (alldifferent) with an objective linear in the
// positions and a side row, against enumeration of the permutations.
TEST_F(TreeTest, AlldifferentGroupsGiveTheBestPermutation) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int k = 4 + static_cast<int>(seed % 2);
    std::vector<double> c(k), row(k);
    for (double& v : c) v = pick(-9, 9);
    for (double& v : row) v = pick(0, 5);
    // The side row keeps the weighted positions below their average, so it binds.
    std::vector<int> perm(k);
    for (int i = 0; i < k; ++i) perm[i] = i + 1;
    double average = 0;
    for (int i = 0; i < k; ++i) average += row[i] * (k + 1) / 2.0;
    const bool maximise = seed % 2 == 0;
    host().Reset();
    host().problem = fakehost::MakeProblem({row}, {-kInf}, {std::floor(average)}, std::vector<double>(k, 1.0),
                                           std::vector<double>(k, static_cast<double>(k)), c, maximise);
    host().problem.varTypes.assign(k, 3);
    host().problem.alldifferent = {{}};
    for (int i = 0; i < k; ++i) host().problem.alldifferent[0].push_back(i);
    host().features = seed % 3 == 0 ? kUseDual : kUseDual | kEveryNode;
    double best = std::nan("");
    do {
      std::vector<double> x(perm.begin(), perm.end());
      if (!Feasible(host().problem, x)) continue;
      const double v = UserObjective(host().problem, x);
      if (std::isnan(best) || (maximise ? v > best : v < best)) best = v;
    } while (std::next_permutation(perm.begin(), perm.end()));
    g_ledger = Ledger{};
    TreeResult r = Run();
    const std::string what = "seed " + std::to_string(seed);
    ExpectLedgerClean(what);
    if (std::isnan(best)) {
      EXPECT_EQ(r.status, 5) << what;
      continue;
    }
    ASSERT_EQ(r.status, 0) << what;
    EXPECT_TRUE(Feasible(host().problem, r.point)) << what << " gives no permutation";
    EXPECT_NEAR(UserObjective(host().problem, r.point), best, 1e-6) << what;
  }
}

// A feasible integral start point is the first incumbent, with the objective evaluated at it:
// a poor start point must not stop the search from reaching the optimum.
TEST_F(TreeTest, StartPointIncumbentIsPrunedAgainstItsOwnObjective) {
  // min 5x1 + 4x2 + 3x3  s.t.  2x1 + 2x2 + 2x3 >= 3,  x in {0..3}: optimum 6 at (0, 0, 2).
  host().problem = fakehost::MakeProblem({{2, 2, 2}}, {3}, {kInf}, {0, 0, 0}, {3, 3, 3}, {5, 4, 3}, false);
  host().problem.varTypes = {1, 1, 1};
  for (const std::vector<double>& start : {std::vector<double>{3, 3, 3}, std::vector<double>{1, 1, 0},
                                           std::vector<double>{0, 0, 2}, std::vector<double>{0.5, 0, 0}}) {
    host().problem.start = start;
    TreeResult r = Run();
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(UserObjective(host().problem, r.point), 6, 1e-9) << start[0] << start[1] << start[2];
    EXPECT_NEAR(r.objective, 6, 1e-9);
  }
}

// The start point is an incumbent only where every row lies within its bounds widened by the
// integrality tolerance itself, not by the tolerance relative to the size of the row's terms:
// min x1 + x2 + x3 with x1 - x2 >= 50, x2 >= 1E10, 2 x3 >= 1, integers, from (1E10, 1E10, 1), a
// point that misses the first row by 50 (1E-8 of terms of 2E10 would allow 200). The optimum is
// (1E10 + 50, 1E10, 1), 20000000051.
TEST_F(TreeTest, StartPointRowsAreWidenedByTheToleranceOnly) {
  host().problem = fakehost::MakeProblem({{1, -1, 0}, {0, 1, 0}, {0, 0, 2}}, {50, 1e10, 1}, {kInf, kInf, kInf},
                                         {0, 0, 0}, {1e11, 1e11, 10}, {1, 1, 1}, false);
  host().problem.varTypes = {1, 1, 1};
  host().problem.start = {1e10, 1e10, 1};
  TreeResult r = Run();
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.point, (std::vector<double>{1e10 + 50, 1e10, 1}));
  EXPECT_EQ(r.objective, 20000000051.0);
}

// The LP of max x1 + x2 + x3 over [lower, upper] with x1 + x2 + x3 <= 1.5, by hand (equal costs):
// the lower bounds, then the room left filled in index order; status 5 when the lower bounds
// exceed the room.
void AnswerThreeItemsByHand(EngineRunRecord& run) {
  double room = 1.5 - run.lower[0] - run.lower[1] - run.lower[2], total = 1.5 - room;
  for (int j = 0; j < 3; ++j) {
    const double extra = std::max(0.0, std::min(run.upper[j] - run.lower[j], room));
    run.point[j] = run.lower[j] + extra;
    room -= extra;
    total += extra;
  }
  run.status = room < -1e-12 ? 5 : 0;
  run.objective = -total;
}

// A scripted engine: each call is answered by the function, which sees the call's number.
std::function<void(EngineRunRecord&, int)> g_script;
int g_calls = 0;
int ScriptedSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  g_script(*run, g_calls++);
  return 1;
}

// An engine that answers status 14 to every re-entry: each node gets at most three calls, its
// integer point is taken as the node's solution, and nothing is dropped.
TEST_F(TreeTest, RepeatedHeuristicAnswersAreSolvedOnceMoreThenTaken) {
  host().problem = fakehost::MakeProblem({}, {}, {}, {0}, {1}, {5}, false);
  host().problem.varTypes = {1};
  host().problem.start = {0.5};  // not integral: no incumbent from the start point
  g_calls = 0;
  g_script = [](EngineRunRecord& run, int call) {
    if (call == 0) {  // the root's relaxation
      run.point[0] = 0.5;
      run.objective = 0;
      run.status = 0;
    } else {
      run.point[0] = 1;
      run.objective = 5;
      run.status = 14;
    }
  };
  TreeResult r = Run(&ScriptedSolve);
  EXPECT_EQ(g_calls, 7) << "the root, then three calls for each child";
  EXPECT_EQ(r.result, -2);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.point, std::vector<double>{1});
  EXPECT_EQ(r.objective, 5);
  // At the root: three answers of 14, then the point is integral and stands.
  g_calls = 0;
  g_script = [](EngineRunRecord& run, int) {
    run.point[0] = 1;
    run.objective = 5;
    run.status = 14;
  };
  r = Run(&ScriptedSolve);
  EXPECT_EQ(g_calls, 3);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.point, std::vector<double>{1});
}

// Snapshots of a scripted engine: a new one per call, sometimes none, sometimes the lent one
// handed back; every one is released once, none is lent after its release.
TEST_F(TreeTest, ScriptedSnapshotsAreReleasedOnceByTheirOwners) {
  // max x1 + x2 + x3 over binaries with x1 + x2 + x3 <= 1.5: the scripted engine answers the
  // LP optimum of each node by hand.
  host().problem = fakehost::MakeProblem({{1, 1, 1}}, {-kInf}, {1.5}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, true);
  host().problem.varTypes = {2, 2, 2};
  for (int pattern = 0; pattern < 3; ++pattern) {
    g_ledger = Ledger{};
    g_calls = 0;
    g_script = [pattern](EngineRunRecord& run, int call) {
      void* lent = run.snapshot;
      if (lent && g_ledger.live.count(lent) == 0) ++g_ledger.staleLends;
      AnswerThreeItemsByHand(run);
      const int kind = pattern == 0 ? 0 : pattern == 1 ? call % 3 : (call % 2) * 2;
      if (kind == 0) {  // a fresh snapshot
        void* s = std::malloc(16);
        g_ledger.live.insert(s);
        ++g_ledger.handedOut;
        run.snapshot = s;
        run.releaseSnapshot = &LedgerRelease;
        g_ledger.engineRelease = &std::free;
      } else if (kind == 1) {  // none
        run.snapshot = nullptr;
        run.releaseSnapshot = nullptr;
      }  // kind 2: the lent words stay as they were
    };
    TreeResult r = Run(&ScriptedSolve);
    const std::string what = "pattern " + std::to_string(pattern);
    EXPECT_TRUE(r.wordsClear) << what;
    ExpectLedgerClean(what);
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_NEAR(r.objective, -1, 1e-12) << what;
    EXPECT_GT(g_ledger.handedOut, 1) << what;
  }
}

// A stop answered by the progress callback (to the engine or to the tree) keeps the best
// integer point found so far.
TEST_F(TreeTest, StopKeepsTheBestIntegerPoint) {
  host().problem = RandomProgram(4, true, true);
  const int setupCalls = Run().setupProgressCalls;
  for (int stopAfter : {1, 2, 4, 8, 16}) {
    host().Reset();
    host().problem = RandomProgram(4, true, true);
    host().problem.start.assign(6, 0.0);  // feasible: every row is a '<=' row with positive sides
    host().features = kUseDual;
    host().progress.stopAfterCalls = setupCalls + stopAfter;
    host().progress.stopAnswer = 3;
    g_ledger = Ledger{};
    TreeResult r = Run();
    const std::string what = "stop after " + std::to_string(stopAfter);
    ExpectLedgerClean(what);
    EXPECT_TRUE(r.wordsClear) << what;
    EXPECT_TRUE(Feasible(host().problem, r.point)) << what;
    for (double v : r.point) EXPECT_NEAR(v, std::round(v), 1e-9) << what;
  }
}

// A time limit that runs out inside a node's solve (the engine's own iteration reports, not the
// tree's report before a subproblem) keeps the incumbent of that moment: the last integer point the
// tree stored, else the feasible start. The cells show it too: the engine's finish evaluates the
// kept point last. Stopped at every progress call the engine makes during the search.
TEST_F(TreeTest, ATimeStopInsideANodesSolveKeepsTheIncumbent) {
  int inside = 0, afterStoredPoint = 0;
  for (unsigned seed : {2u, 4u, 8u, 10u, 14u, 16u}) {
    auto fresh = [&] {
      host().Reset();
      host().problem = RandomProgram(seed, true, true);
      host().problem.start.assign(6, 0.0);  // feasible: every row is a '<=' row with positive sides
      host().features = kUseDual | kEveryNode;
    };
    fresh();
    const TreeResult full = Run();
    ASSERT_EQ(full.status, 0) << seed;
    const std::vector<int> flags = host().progressFlags;
    for (int call = full.setupProgressCalls + 1; call < static_cast<int>(flags.size()); ++call) {
      const int f = flags[static_cast<size_t>(call - 1)];
      if ((f & 0x10) || !(f & 0x48)) continue;  // the tree's report, or no poll of the engine's
      fresh();
      host().progress.stopAfterCalls = call;
      host().progress.stopAnswer = 4;  // the time limit
      g_ledger = Ledger{};
      TreeResult r = Run();
      const std::string what = "seed " + std::to_string(seed) + ", stop at call " + std::to_string(call);
      ExpectLedgerClean(what);
      ASSERT_EQ(r.status, 10) << what;
      std::vector<double> incumbent = host().problem.start;
      for (const fakehost::StoredSolutions& stored : host().storedSolutions)
        if (stored.count == 1 && stored.points.size() == 6) incumbent = stored.points;
      EXPECT_EQ(r.point, incumbent) << what;
      EXPECT_EQ(host().cells, incumbent) << what << ": the cells";
      ++inside;
      if (incumbent != host().problem.start) ++afterStoredPoint;
    }
  }
  EXPECT_GT(inside, 40);
  EXPECT_GT(afterStoredPoint, 10);
}

// An engine's "optimal" integral point that breaks a row (a tableau grown inexact deep in a search)
// is no incumbent: max x1 + x2 + x3 over binaries with x1 + x2 + x3 <= 1.5, where the engine answers
// the first child with (1, 1, 1), objective 3. The search goes on to the optimum 1, and only
// points that meet the row are stored.
TEST_F(TreeTest, AnIntegralPointThatBreaksARowIsNoIncumbent) {
  host().problem = fakehost::MakeProblem({{1, 1, 1}}, {-kInf}, {1.5}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, true);
  host().problem.varTypes = {2, 2, 2};
  host().problem.start = {0.5, 0.5, 0.5};  // no start-point incumbent
  g_calls = 0;
  g_script = [](EngineRunRecord& run, int call) {
    run.snapshot = nullptr;
    run.releaseSnapshot = nullptr;
    if (call != 1) return AnswerThreeItemsByHand(run);
    for (int j = 0; j < 3; ++j) run.point[j] = 1;
    run.objective = -3;
    run.status = 0;
  };
  TreeResult r = Run(&ScriptedSolve);
  EXPECT_GT(g_calls, 2);
  EXPECT_EQ(r.status, 0);
  EXPECT_NEAR(r.objective, -1, 1e-12);
  EXPECT_TRUE(Feasible(host().problem, r.point));
  for (const fakehost::StoredSolutions& stored : host().storedSolutions)
    if (stored.count == 1) {
      EXPECT_TRUE(Feasible(host().problem, stored.points)) << stored.objectives[0];
    }
}

// Infeasible integer models: the relaxation is feasible but no integer point is.
TEST_F(TreeTest, IntegerInfeasibleModelEndsInfeasibleAtTheStartPoint) {
  // 2x1 - 2x2 = 1 with integers: the relaxation has points, no integer point does.
  host().problem = fakehost::MakeProblem({{2, -2}}, {1}, {1}, {0, 0}, {3, 3}, {1, 1}, false);
  host().problem.varTypes = {1, 1};
  host().problem.start = {2, 2};
  host().features = kUseDual | kEveryNode;
  TreeResult r = Run();
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.point, (std::vector<double>{2, 2}));
  ExpectLedgerClean("infeasible");
  // An infeasible relaxation: no tree.
  host().problem = fakehost::MakeProblem({{1, 1}}, {9}, {kInf}, {0, 0}, {3, 3}, {1, 1}, false);
  host().problem.varTypes = {1, 1};
  g_ledger = Ledger{};
  r = Run();
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(g_ledger.solveCalls, 1);
}

// An engine that answers the relaxation truly and every subproblem below it as unbounded (as GRG
// does where free variables carry the objective to the engine's infinity along a ray).
int UnboundedBelowRootSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  const int result = TrackedSimplexSolve(record);
  if (result && g_ledger.solveCalls > 1) run->status = 4;
  return result;
}

// Subproblems answered as unbounded are no infeasible model: without an integer point the run ends
// unbounded (4) at the first such subproblem's point, not infeasible (5) at the start.
TEST_F(TreeTest, SubproblemsAnsweredUnboundedEndTheRunUnboundedWithoutAnIntegerPoint) {
  // max x1 + x2 with 2 x1 + 2 x2 <= 3: the relaxation ends at a total of 1.5.
  host().problem = fakehost::MakeProblem({{2, 2}}, {-kInf}, {3}, {0, 0}, {3, 3}, {1, 1}, true);
  host().problem.varTypes = {1, 1};
  host().problem.start = {3, 3};  // breaks the row: no incumbent from the start
  TreeResult r = Run(&UnboundedBelowRootSolve);
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.point, (std::vector<double>{3, 3}));
  EXPECT_TRUE(r.wordsClear);
  ExpectLedgerClean("unbounded subproblems");
}

// A maximisation whose cutoff lies above the optimum: every node is deferred, the cutoff is
// lifted and the optimum still found (reduced-cost fixing must not use the cutoff as a bound).
TEST_F(TreeTest, CutoffOnlyOrdersTheSearch) {
  // max 9a + 7b + 7c with 6a + 5b + 5c <= 10: the relaxation takes a whole and 4/5 of b, but
  // the optimum 14 = b + c moves a and c off the root's bounds.
  for (double cutoff : {5.0, 15.0, 1000.0}) {
    host().Reset();
    host().problem = fakehost::MakeProblem({{6, 5, 5}}, {-kInf}, {10}, {0, 0, 0}, {1, 1, 1}, {9, 7, 7}, true);
    host().problem.varTypes = {2, 2, 2};
    host().doubleOptions[8] = cutoff;
    TreeResult r = Run();
    ASSERT_EQ(r.status, 0) << cutoff;
    EXPECT_EQ(r.point, (std::vector<double>{0, 1, 1})) << cutoff;
  }
  for (double cutoff : {5.0, 20.0, 1000.0}) {
    host().Reset();
    host().problem = RandomProgram(6, true, true);
    host().doubleOptions[8] = cutoff;
    const double best = Enumerated(host().problem);
    TreeResult r = Run();
    ASSERT_EQ(r.status, 0) << cutoff;
    EXPECT_NEAR(UserObjective(host().problem, r.point), best, 1e-9) << cutoff;
  }
}

// The gap stop: result 14 once the incumbent is within the tolerance of the best bound, and
// the incumbent satisfies that tolerance.
TEST_F(TreeTest, GapStopAnswersFourteenWithinTheTolerance) {
  host().problem = RandomProgram(8, true, true);
  host().problem.start.assign(6, 0.0);
  host().doubleOptions[1] = 0.99;
  TreeResult r = Run();
  EXPECT_EQ(r.result, 14);
  EXPECT_TRUE(Feasible(host().problem, r.point));
  host().doubleOptions[1] = 0;
  r = Run();
  EXPECT_EQ(r.result, -2);
  EXPECT_NEAR(UserObjective(host().problem, r.point), Enumerated(host().problem), 1e-9);
}

// An engine whose own class is linear models (capability nibble 0 at level 2).
int32_t LinearEngineInfo(SolveContext*, int32_t, int32_t code) { return code == 8 ? 2 : 0; }

// With a linear engine and an objective whose coefficients are integers on integer variables, a
// node is pruned once its bound comes within one step of the incumbent: the enumerated optimum in
// fewer solves. Half-integral coefficients move in half steps: a step taken as 1 there would
// prune better points away.
TEST_F(TreeTest, IntegralObjectiveStepsPruneNodesWithinOneStepOfTheIncumbent) {
  struct Outcome {
    TreeResult result;
    int solves;
  };
  const HostGetEngineInfoFn plainInfo = callbacks_.getEngineInfo;
  auto solve = [&](const fakehost::Problem& p, bool linearEngine, int features, const std::string& what) {
    host().Reset();
    host().problem = p;
    host().features = features;
    callbacks_.getEngineInfo = linearEngine ? &LinearEngineInfo : plainInfo;
    g_ledger = Ledger{};
    Outcome o{Run(), 0};
    o.solves = g_ledger.solveCalls;
    ExpectLedgerClean(what);
    return o;
  };
  for (double costScale : {1.0, 0.5}) {
    int plainSolves = 0, steppedSolves = 0;
    for (unsigned seed = 1; seed <= 24; ++seed)
      for (int features : {0, kUseDual | kEveryNode}) {
        const bool binary = seed % 2 == 0, maximise = seed % 3 != 0;
        fakehost::Problem p = RandomProgram(seed, binary, maximise);
        for (double& c : p.c) c = c * costScale + (costScale < 1 && seed % 4 == 1 ? 0.5 : 0.0);
        const std::string what = "costs x" + std::to_string(costScale) + ", seed " + std::to_string(seed) +
                                 ", features " + std::to_string(features);
        const double best = Enumerated(p);
        const Outcome plain = solve(p, false, features, what);
        const Outcome stepped = solve(p, true, features, what);
        if (std::isnan(best)) {
          EXPECT_EQ(stepped.result.status, 5) << what;
          continue;
        }
        ASSERT_EQ(stepped.result.status, 0) << what;
        EXPECT_TRUE(stepped.result.wordsClear) << what;
        EXPECT_TRUE(Feasible(p, stepped.result.point)) << what;
        EXPECT_NEAR(UserObjective(p, stepped.result.point), best, 1e-6) << what;
        plainSolves += plain.solves;
        steppedSolves += stepped.solves;
      }
    callbacks_.getEngineInfo = plainInfo;
    if (costScale == 1.0) {
      EXPECT_LT(steppedSolves, plainSolves) << "integral costs should prune more";
    }
  }
}

// The capability word of the smooth nonlinear engine, whose own class is smooth models: nibbles
// 2 and 3 are 0 as a linear engine's are.
int32_t SmoothEngineInfo(SolveContext*, int32_t, int32_t code) {
  constexpr int32_t kWord = 0x1020011;
  if (code == 7) return kWord;
  return code >= 8 && code <= 12 ? (kWord >> (4 * (code - 8))) & 0xF : 0;
}

// A first phase that stops short: the first solve of each box after the root's that has a
// feasible point answers "infeasible"; later solves of that box answer truly.
std::set<std::vector<double>> g_boxesSeen;
int g_falseInfeasible = 0;
int FirstPhaseStopsShortSolve(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  std::vector<double> box(run->lower, run->lower + run->variables);
  box.insert(box.end(), run->upper, run->upper + run->variables);
  const bool first = g_boxesSeen.insert(box).second;
  const int result = TrackedSimplexSolve(record);
  if (result && first && g_boxesSeen.size() > 1 && (run->status == 0 || run->status == 1)) {
    run->status = 5;
    ++g_falseInfeasible;
  }
  return result;
}

// A smooth engine's "infeasible" proves nothing: with every subproblem called infeasible at its
// first solve, the search still ends at the enumerated optimum, never dropping a subtree that a
// false answer hid (the assignment of 12 jobs lost its optimum's subtree so).
TEST_F(TreeTest, ASmoothEnginesInfeasibleSubproblemsAreSolvedAgain) {
  const HostGetEngineInfoFn plainInfo = callbacks_.getEngineInfo;
  int falseAnswers = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const bool binary = seed % 2 == 0, maximise = seed % 3 != 0;
    host().Reset();
    host().problem = RandomProgram(seed, binary, maximise);
    callbacks_.getEngineInfo = &SmoothEngineInfo;
    g_ledger = Ledger{};
    g_boxesSeen.clear();
    g_falseInfeasible = 0;
    const TreeResult r = Run(&FirstPhaseStopsShortSolve);
    const std::string what = "seed " + std::to_string(seed);
    ExpectLedgerClean(what);
    falseAnswers += g_falseInfeasible;
    const double best = Enumerated(host().problem);
    if (std::isnan(best)) {
      EXPECT_EQ(r.status, 5) << what;
      continue;
    }
    ASSERT_EQ(r.status, 0) << what;
    EXPECT_TRUE(r.wordsClear) << what;
    EXPECT_TRUE(Feasible(host().problem, r.point)) << what;
    EXPECT_NEAR(UserObjective(host().problem, r.point), best, 1e-6) << what;
  }
  callbacks_.getEngineInfo = plainInfo;
  EXPECT_GT(falseAnswers, 24) << "the stand-in should have answered falsely";
}

// A knapsack whose relaxation is solved by hand (items by profit per weight, the last one taken
// in part), with many items of equal ratio so that nodes tie on objective and depth. Each call
// adds its bounds to a fingerprint: the order in which the subproblems are solved.
struct KnapsackScript {
  std::vector<double> profit, weight;
  double capacity = 0;
  std::vector<int> order;  // items by falling ratio, index order among equals
  uint64_t fingerprint = 1469598103934665603ull;
  int calls = 0;

  KnapsackScript(unsigned seed, int n) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    double total = 0;
    for (int j = 0; j < n; ++j) {
      const int w = 2 * pick(1, 3);
      weight.push_back(w);
      profit.push_back(w * 2 + (j % 7 == 0 ? 1 : 0));
      total += w;
    }
    capacity = std::floor(total / 2) + 0.5;
    for (int j = 0; j < n; ++j) order.push_back(j);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return profit[a] * weight[b] > profit[b] * weight[a];
    });
  }
  void Answer(EngineRunRecord& run) {
    ++calls;
    const size_t n = profit.size();
    for (size_t j = 0; j < n; ++j) {
      const char bounds[2] = {static_cast<char>('0' + run.lower[j]), static_cast<char>('0' + run.upper[j])};
      for (char c : bounds) fingerprint = (fingerprint ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    double room = capacity, value = 0;
    for (size_t j = 0; j < n; ++j) {
      run.point[j] = run.lower[j];
      room -= weight[j] * run.lower[j];
      value += profit[j] * run.lower[j];
    }
    run.snapshot = nullptr;
    run.releaseSnapshot = nullptr;
    if (room < 0) {
      run.status = 5;
      return;
    }
    for (int j : order) {
      if (run.upper[j] <= run.lower[j]) continue;
      const double part = std::min(1.0, room / weight[j]);
      run.point[j] = part;
      room -= part * weight[j];
      value += part * profit[j];
      if (room <= 0) break;
    }
    run.status = 0;
    run.objective = -value;  // the engine's minimising sense of a maximisation
  }
};
KnapsackScript* g_knapsack = nullptr;
int KnapsackSolve(void* record) {
  g_knapsack->Answer(*static_cast<EngineRunRecord*>(record));
  return 1;
}

// The order of exploration is a contract of the tree (deepest node first while diving, then the
// smallest objective; ties to the node a walk down subtrees first meets first): the same
// subproblems in the same order as recorded from a plain walk over the whole tree at every
// choice. The largest tree holds over a thousand open nodes, so the search turns from best-first
// to depth-first and back; a cutoff defers nodes until it is lifted.
TEST_F(TreeTest, NodesAreExploredInTheRecordedOrder) {
  struct Case {
    unsigned seed;
    int items;
    double cutoff;  // in the user's (maximising) sense; 2e30 for none
    int calls;
    uint64_t fingerprint;
  };
  const Case cases[] = {
      {1, 12, 2e30, 1149, 0x9f86c9e1892a092full},  {2, 13, 2e30, 3487, 0x1c6c579cddace5a2ull},
      {3, 14, 2e30, 4143, 0x1377c244d65819a9ull},  {4, 16, 2e30, 29505, 0x49fdce113d097cb7ull},
      {5, 14, 40, 8833, 0x24aca93cff53f87bull},    {6, 15, 1000, 10359, 0x9c13027f61d96c42ull},
  };
  for (const Case& c : cases) {
    KnapsackScript script(c.seed, c.items);
    g_knapsack = &script;
    host().Reset();
    std::vector<double> ones(static_cast<size_t>(c.items), 1.0);
    host().problem = fakehost::MakeProblem({script.weight}, {-kInf}, {script.capacity},
                                           std::vector<double>(ones.size(), 0.0), ones, script.profit, true);
    host().problem.varTypes.assign(ones.size(), 2);
    host().problem.start.assign(ones.size(), 0.5);
    host().doubleOptions[8] = c.cutoff;
    TreeResult r = Run(&KnapsackSolve);
    const std::string what = "seed " + std::to_string(c.seed);
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(script.calls, c.calls) << what;
    EXPECT_EQ(script.fingerprint, c.fingerprint) << what;
  }
  g_knapsack = nullptr;
}

// A scripted engine over binaries x0..x3 and a key binary x4, minimising the number of x0..x3 at
// 0: the relaxation leaves a free x0..x3 at 0.4 and a free x4 at 0.9; x4 at 0 is infeasible, and
// so is any point with x0..x3 all fixed and one of them at 1. The one integer point is x0..x3 at 0
// with x4 at 1, objective 4. Rounding to the nearest value reaches it in five solves; the search
// first explores x0 = 1 (the smaller objective), where every leaf is infeasible.
struct TrapScript {
  static constexpr int kItems = 5;
  int calls = 0, callsAtFirstStore = -1;
  void Answer(EngineRunRecord& run) {
    ++calls;
    run.snapshot = nullptr;
    run.releaseSnapshot = nullptr;
    bool allFixed = true, anyOne = false;
    int atZero = 0;
    for (int j = 0; j + 1 < kItems; ++j) {
      const bool fixed = run.lower[j] == run.upper[j];
      allFixed = allFixed && fixed;
      anyOne = anyOne || run.lower[j] == 1;
      atZero += fixed && run.upper[j] == 0;
      run.point[j] = fixed ? run.lower[j] : 0.4;
    }
    run.point[kItems - 1] = run.lower[kItems - 1] == 1 ? 1 : 0.9;
    run.objective = atZero;
    run.status = run.upper[kItems - 1] < 1 || (allFixed && anyOne) ? 5 : 0;
  }
};
TrapScript* g_trap = nullptr;
int TrapSolve(void* record) {
  g_trap->Answer(*static_cast<EngineRunRecord*>(record));
  return 1;
}
HostStoreSolutionsFn g_plainStore = nullptr;
int32_t StoreAndNoteTheCall(SolveContext* context, int32_t count, const double* objectives, const double* points) {
  if (g_trap->callsAtFirstStore < 0 && count > 0) g_trap->callsAtFirstStore = g_trap->calls;
  return g_plainStore ? g_plainStore(context, count, objectives, points) : 1;
}

// When the search has expanded as many nodes as there are variables without an integer point, and
// the user asked for the primal heuristic, a dive from the root rounds the variable nearest an
// integer at each solve: the trap's point comes in five solves after those expansions, well
// before the plain search (the heuristic off) finds it, and both end at the one optimum.
TEST_F(TreeTest, ADiveFromTheRootFindsThePointTheSearchIsSlowToReach) {
  g_plainStore = callbacks_.storeSolutions;
  callbacks_.storeSolutions = &StoreAndNoteTheCall;
  int firstStore[2] = {0, 0};
  for (int heuristic : {0, 1}) {
    TrapScript script;
    g_trap = &script;
    host().Reset();
    const int n = TrapScript::kItems;
    host().problem = fakehost::MakeProblem({}, {}, {}, std::vector<double>(n, 0.0), std::vector<double>(n, 1.0),
                                           {-1, -1, -1, -1, 0}, false);
    host().problem.varTypes.assign(static_cast<size_t>(n), 2);
    host().problem.start.assign(static_cast<size_t>(n), 0.5);  // no start-point incumbent
    host().features = heuristic ? kHeuristic : 0;
    TreeResult r = Run(&TrapSolve);
    const std::string what = heuristic ? "heuristic on" : "heuristic off";
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.objective, 4) << what;
    EXPECT_EQ(r.point, (std::vector<double>{0, 0, 0, 0, 1})) << what;
    firstStore[heuristic] = script.callsAtFirstStore;
  }
  // Five expansions of two solves after the root's solve, then the dive's five.
  EXPECT_EQ(firstStore[1], 1 + 2 * TrapScript::kItems + 5);
  EXPECT_GT(firstStore[0], firstStore[1]);
  callbacks_.storeSolutions = g_plainStore;
  g_trap = nullptr;
}

TEST_F(TreeTest, BadRunRecordsAreRefused) {
  EngineRunRecord run{};
  EXPECT_EQ(bnb::Search(callbacks_, &TrackedSimplexSolve, nullptr), 13);
  EXPECT_EQ(bnb::Search(callbacks_, nullptr, &run), 13);
  EXPECT_EQ(bnb::Search(callbacks_, &TrackedSimplexSolve, &run), 13) << "no variables, no arrays";
  // Alldifferent groups the host cannot give: 19.
  host().problem = fakehost::MakeProblem({}, {}, {}, {1, 1}, {2, 2}, {1, 2}, false);
  host().problem.varTypes = {3, 3};
  host().problem.alldifferent = {{0, 7}};  // a member that is no variable
  TreeResult r = Run();
  EXPECT_EQ(r.result, 19);
}

}  // namespace
