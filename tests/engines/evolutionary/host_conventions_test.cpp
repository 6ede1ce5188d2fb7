// The engine's side of the host's structure callbacks: the dependency enumeration of ordinal 47
// (callback (context, caller data, function, variable, class bit, user data)) and the Jacobian of
// ordinal 46 (entry callback (context, caller data, function, variable, value, other value)), as
// the interpreter behind the host calls them.
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engines/evolutionary/evo_fixture.h"
#include "engines/evolutionary/evo_run.h"
#include "engines/evolutionary/evo_structure.h"

namespace evotest {
namespace {

// A scripted interpreter behind ordinals 28 and 47: the model information codes and a list of
// dependencies (function, variable, class bit).
struct Dependency {
  int function, variable, kind;
};
struct ScriptedAnalysis {
  HostGetIntInfoFn fallback = nullptr;
  int modelClass = 4, smoothOnly = 0, linearOnly = 0;
  std::vector<Dependency> dependencies;
  intptr_t flagsSeen = -1;
  int answered = 0;
  bool pollStops = false;
};
ScriptedAnalysis g_analysis;

int32_t ScriptedIntInfo(SolveContext* context, int32_t code) {
  switch (code) {
    case 37:
      return g_analysis.modelClass;
    case 33:
      return g_analysis.smoothOnly;
    case 31:
      return g_analysis.linearOnly;
    default:
      return g_analysis.fallback(context, code);
  }
}

using DependencyFn = int32_t (*)(SolveContext*, void*, int32_t, int32_t, int32_t, void*);

int32_t ScriptedEnumeration(SolveContext* context, void* caller, void* callback, void* user, intptr_t flags) {
  g_analysis.flagsSeen = flags;
  auto note = reinterpret_cast<DependencyFn>(callback);
  for (const Dependency& d : g_analysis.dependencies) {
    ++g_analysis.answered;
    if (!note(context, caller, d.function, d.variable, d.kind, user)) return 13;  // a refusing callback
  }
  return 1;
}

int32_t StoppingPoll(SolveContext*, int32_t, int32_t, double) {
  return 3;
}

class HostConventions : public EvoTest {};

// Row 0 = x0 + x1 (linear), objective x1^2 + |x2|; x3 appears only in a dependency of unknown
// class, and a slack column (n + 0) is reported as the host does in slack mode.
TEST_F(HostConventions, DependenciesFillTheMatrixByFunctionAndVariable) {
  HostWith(
      4, 1,
      [](const double* x, double* f) {
        f[0] = x[0] + x[1];
        f[1] = x[1] * x[1] + std::fabs(x[2]) + x[3];
      },
      {0, 0, 0, 0}, {1, 1, 1, 1}, {-kInf}, {kInf}, {}, false);
  auto s = Prepared();
  g_analysis = ScriptedAnalysis{};
  g_analysis.fallback = s->host.getIntInfo;
  g_analysis.smoothOnly = 2;
  g_analysis.linearOnly = 1;
  g_analysis.dependencies = {{0, 0, 1}, {0, 1, 1}, {0, 4, 1}, {1, 1, 4}, {1, 2, 8}, {1, 3, 128}};
  s->host.getIntInfo = ScriptedIntInfo;
  s->host.enumDependents = ScriptedEnumeration;
  ASSERT_EQ(evo::EvAnalyseDependencies(*s), 0);
  EXPECT_EQ(g_analysis.flagsSeen, 256);  // the objective's dependencies too
  EXPECT_EQ(g_analysis.answered, 6);
  EXPECT_EQ(s->linear.dependencies, (std::vector<std::string>{"LLZZ", "ZSNN"}));
  EXPECT_EQ(s->varClass, (std::vector<int>{1, 2, 3, 3}));
  EXPECT_EQ(s->modelClass, 4);
  EXPECT_TRUE(s->dependencyKnown);
  // The counts come from the host's analysis (n - smooth-only, smooth-only - linear-only, linear-only).
  EXPECT_EQ(s->countN, 2);
  EXPECT_EQ(s->countS, 1);
  EXPECT_EQ(s->countL, 1);
  EXPECT_EQ(s->classOrder, (std::vector<int>{2, 3, 1, 0}));
}

// Row 0 = x0 + x1 + x2, row 1 = x2^2 + |x3|, objective |x0 - 3| + x1^2 + x3. The linear submodel takes
// x0, which the objective makes non-smooth but every row holds linearly (a repair onto row 0 can
// move it, as on the road without the analysis, where probing finds it), and no other: x1 and x2
// are smooth, x3 enters row 1 non-smoothly. Its rows are those x0 enters.
TEST_F(HostConventions, NonSmoothVariablesThatTheRowsHoldLinearlyJoinTheLinearSubmodel) {
  HostWith(
      4, 2,
      [](const double* x, double* f) {
        f[0] = x[0] + x[1] + x[2];
        f[1] = x[2] * x[2] + std::fabs(x[3]);
        f[2] = std::fabs(x[0] - 3) + x[1] * x[1] + x[3];
      },
      {0, 0, 0, 0}, {10, 10, 10, 10}, {5, -kInf}, {5, 50}, {}, false);
  auto s = Prepared();
  g_analysis = ScriptedAnalysis{};
  g_analysis.fallback = s->host.getIntInfo;
  g_analysis.smoothOnly = 2;  // x1 and x2; none linear only
  g_analysis.dependencies = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 2, 4}, {1, 3, 8}, {2, 0, 8}, {2, 1, 4}, {2, 3, 1}};
  s->host.getIntInfo = ScriptedIntInfo;
  s->host.enumDependents = ScriptedEnumeration;
  ASSERT_EQ(evo::EvAnalyseDependencies(*s), 0);
  EXPECT_EQ(s->varClass, (std::vector<int>{3, 2, 2, 3}));
  ASSERT_EQ(evo::EvBuildLinearModel(*s), 0);
  EXPECT_EQ(s->linear.variables, (std::vector<int>{0}));
  EXPECT_EQ(s->linear.rows, (std::vector<int>{0}));
  EXPECT_EQ(s->linear.isVariable, (std::vector<char>{1, 0, 0, 0}));
  // Its slope in row 0 is measured (by differences: the host offers no Jacobian), and a repair
  // moves it onto the row: from (1, 1, 1, 0), x0 = 5 - 1 - 1.
  EXPECT_DOUBLE_EQ(s->linear.derivative[0][0], 1);
  std::vector<double> candidate = {1, 1, 1, 0};
  ASSERT_EQ(evo::EvLinearFeasibility(*s, candidate.data()), 0);
  EXPECT_NEAR(candidate[0], 3, 1e-12);
  EXPECT_EQ((std::vector<double>{candidate[1], candidate[2], candidate[3]}), (std::vector<double>{1, 1, 0}));
}

TEST_F(HostConventions, AStopDuringTheEnumerationLeavesNoAnalysis) {
  HostWith(
      2, 0, [](const double* x, double* f) { f[0] = x[0] + x[1]; }, {0, 0}, {1, 1}, {}, {}, {}, false);
  auto s = Prepared();
  g_analysis = ScriptedAnalysis{};
  g_analysis.fallback = s->host.getIntInfo;
  g_analysis.smoothOnly = 2;
  g_analysis.linearOnly = 2;
  g_analysis.dependencies = {{0, 0, 1}, {0, 1, 1}};
  s->host.getIntInfo = ScriptedIntInfo;
  s->host.enumDependents = ScriptedEnumeration;
  s->host.progress = StoppingPoll;
  EXPECT_EQ(evo::EvAnalyseDependencies(*s), 5);
  EXPECT_EQ(g_analysis.answered, 1);  // the first function's poll stopped it
}

// rows: 2 x0 + 3 x1 (linear), x0 x1; objective |x0|, with its exact derivatives offered.
bool Rows(const double* x, double* f) {
  f[0] = 2 * x[0] + 3 * x[1];
  f[1] = x[0] * x[1];
  f[2] = std::fabs(x[0]);
  return true;
}
bool Derivatives(const double* x, double* j) {
  const double d[] = {2, 3, x[1], x[0], x[0] < 0 ? -1.0 : 1.0, 0};
  std::copy(d, d + 6, j);
  return true;
}

// The host's Jacobian gives the submodel's derivatives in the engine's scale: the same as the
// differences give without it, with and without scaling.
TEST_F(HostConventions, JacobianEntriesAgreeWithDifferences) {
  for (int scaling : {0, 1}) {
    SCOPED_TRACE(scaling);
    std::vector<std::vector<double>> byHost, byDifferences;
    for (bool offer : {true, false}) {
      fakehost::State& host = HostWith(
          2, 2, [](const double* x, double* f) { Rows(x, f); }, {-5, -5}, {5, 5}, {1, -kInf}, {1, 4}, {2, 4}, false);
      host.intInfo[13] = scaling;
      if (offer) host.problem.jacobian = Derivatives;
      auto s = Prepared();
      ASSERT_EQ(evo::EvBuildLinearModel(*s), 0);
      EXPECT_EQ(s->linear.rows, (std::vector<int>{0}));
      if (offer) {
        EXPECT_EQ(host.jacobianFlags, (std::vector<int>{0x100}));  // constraints and objective
        EXPECT_EQ(host.jacobianRefusals, 0);
        byHost = s->linear.derivative;
      } else {
        byDifferences = s->linear.derivative;
      }
    }
    ASSERT_EQ(byHost.size(), 3u);
    ASSERT_EQ(byDifferences.size(), 3u);
    for (int i = 0; i < 2; ++i)  // the objective's kink at 0 is not crossed by either
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(byHost[i][j], byDifferences[i][j], 1e-9) << i << " " << j;
    const double rowScale = scaling ? 16 : 1, varScale0 = scaling ? 2 : 1;
    EXPECT_NEAR(byHost[0][0], 2 * varScale0 / rowScale, 1e-12);
  }
}

// A stop at the poll of an objective entry leaves no submodel, and no entry is refused (a refusal
// would show the host's Jacobian message box).
TEST_F(HostConventions, AStopDuringTheJacobianLeavesNoSubmodel) {
  fakehost::State& host = HostWith(
      2, 2, [](const double* x, double* f) { Rows(x, f); }, {-5, -5}, {5, 5}, {1, -kInf}, {1, 4}, {2, 4}, false);
  host.problem.jacobian = Derivatives;
  auto s = Prepared();
  s->host.progress = StoppingPoll;
  EXPECT_EQ(evo::EvBuildLinearModel(*s), 5);
  EXPECT_FALSE(s->linear.exists);
  EXPECT_EQ(host.jacobianRefusals, 0);
}

// Ordinal 22 as a host may answer it: two groups (0..2 and 3..4) with their start offsets, the end
// entry left unwritten or written wrong.
int32_t GroupsWithoutEnd(SolveContext*, int32_t* starts, int32_t* members) {
  starts[0] = 0;
  starts[1] = 3;
  for (int32_t j = 0; j < 5; ++j) members[j] = j;
  return 1;
}
int32_t GroupsWithWrongEnd(SolveContext* context, int32_t* starts, int32_t* members) {
  GroupsWithoutEnd(context, starts, members);
  starts[2] = 4;
  return 1;
}

// The end entry of the group starts is the member total that ordinal 28 code 4 gives: a host that
// leaves it unwritten is read the same, one that contradicts it is refused (19).
TEST_F(HostConventions, GroupEndEntryIsTheMemberTotal) {
  const std::pair<HostGetAlldifferentGroupsFn, int> cases[] = {{GroupsWithoutEnd, 1}, {GroupsWithWrongEnd, 19}};
  for (auto [groups, status] : cases) {
    fakehost::State& host = HostWith(
        5, 0, [](const double* x, double* f) { f[0] = x[0] + x[3]; }, {1, 1, 1, 1, 1}, {3, 3, 3, 2, 2}, {}, {}, {},
        false);
    UseGroups(host, {0, 3, 5}, {0, 1, 2, 3, 4});
    evo::EvState s;
    s.context = fakehost::HostContext();
    ASSERT_TRUE(BindEngineCallbacks(s.host));
    s.host.getAlldifferentGroups = groups;
    EngineRunRecord run{};
    run.context = s.context;
    EXPECT_EQ(evo::EvSetupProblem(run, s), status);
    if (status == 1) {
      EXPECT_EQ(s.groupStart, (std::vector<int>{0, 3, 5}));
      EXPECT_EQ(s.types, (std::vector<int>{3, 3, 3, 4, 4}));
    }
  }
}

}  // namespace
}  // namespace evotest
