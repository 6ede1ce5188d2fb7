// How an evolutionary run ends on the whole road: convergence of the population, time without
// improvement on the stand-in's clock, the host's limits, a restart asked for at a pause, a
// model without a feasible point, bad input, and the repeatability of a seeded run.
#include <cmath>

#include "road_evolutionary/road_fixture.h"

namespace evoroad {
namespace {

class StoppingRoad : public EvoRoad {
 protected:
  // min (x - 1)^2 + (y + 2)^2 + |x - y| on [-5, 5]^2 with x + y >= lowest.
  void Bowl(double lowest = -10) {
    NewModel();
    wb.Number(L"B2", 3);
    wb.Number(L"C2", 3);
    wb.Formula(L"D1", L"=(B2-1)^2+(C2+2)^2+ABS(B2-C2)");
    wb.Formula(L"E2", L"=B2+C2");
    Variables({L"$B$2:$C$2"});
    Objective(L"$D$1", 2);
    Constraint(L"$E$2", 3, L"=" + std::to_wstring(lowest));
    Constraint(L"$B$2:$C$2", 3, L"=-5");
    Constraint(L"$B$2:$C$2", 1, L"=5");
  }
};

// A loose convergence option ends the run by convergence (1); with none the population never
// counts as converged and the time without improvement ends it (2).
TEST_F(StoppingRoad, ConvergenceOrTimeWithoutImprovement) {
  struct Case {
    double convergence;
    int result;
  };
  for (const Case c : {Case{0.5, 1}, Case{0, 2}}) {
    SCOPED_TRACE(c.convergence);
    Bowl();
    RoadOptions o;
    o.convergence = c.convergence;
    Apply(o);
    EXPECT_EQ(Solve(), c.result);
    EXPECT_LT(Value(L"D1"), 8);  // a point of the search, not the start's 34
  }
}

// The time without improvement is counted on the host's clock: at 1 ms per recalculation and
// solver_mni = 2, the last 2000 recalculations bring nothing, so a run makes more than that;
// twice the clock's step halves what the same time allows.
TEST_F(StoppingRoad, TimeWithoutImprovementRunsOnTheHostsClock) {
  Bowl();
  RoadOptions o;
  o.convergence = 0;
  o.noImprovement = 2;
  Apply(o);
  ASSERT_EQ(Solve(), 2);
  const long slow = recalcs;
  EXPECT_GT(slow, 2000);
  o.millisecondsPerRecalc = 4;
  Apply(o);
  ASSERT_EQ(Solve(), 2);
  EXPECT_LT(recalcs, slow);
}

TEST_F(StoppingRoad, NoFeasiblePointGivesFive) {
  Bowl(30);  // x + y >= 30 in [-5, 5]^2
  RoadOptions o;
  Apply(o);
  EXPECT_EQ(Solve(), 5);
}

// Without the trial-solution display every limit's pause answers Stop: the run ends with the
// limit's result.
TEST_F(StoppingRoad, HostLimitsEndTheRunWithTheirResults) {
  struct Case {
    const char* name;
    int RoadOptions::*limit;
    int value;
    int result;
  };
  const Case cases[] = {
      {"time", &RoadOptions::seconds, 1, 10},
      // The engine counts subproblems and feasible solutions, not integer ones: 24 and 23, whose
      // messages say so.
      {"subproblems", &RoadOptions::subproblems, 30, 24},
      {"feasible solutions", &RoadOptions::solutions, 5, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bowl();
    RoadOptions o;
    o.convergence = 0;
    o.noImprovement = 100;
    o.*c.limit = c.value;
    Apply(o);
    EXPECT_EQ(Solve(), c.result);
  }
}

// In gradient mode every pass mutates, so iterations run on between subproblem reports and the
// iteration limit is reached: result 3.
TEST_F(StoppingRoad, IterationLimitGivesThree) {
  Bowl();
  RoadOptions o;
  o.convergence = 0;
  o.noImprovement = 100;
  o.localSearch = 3;
  o.iterations = 40;
  Apply(o);
  EXPECT_EQ(Solve(), 3);
}

// A restart chosen at the iteration limit's pause thins the population and refills it; the limit
// is disarmed after its pause, so the run then ends as usual.
TEST_F(StoppingRoad, RestartAtAPauseRunsOnToAnOrdinaryEnd) {
  Bowl();
  RoadOptions o;
  o.localSearch = 3;
  o.iterations = 40;
  Apply(o);
  wb.engine().SetPauseAnswer(2);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  const SolveTestPauseLog log = wb.engine().PauseLog();
  EXPECT_EQ(log.count, 1);
  EXPECT_EQ(log.lastReason, 3);  // the iteration limit
  EXPECT_LT(Value(L"D1"), 8);
}

// Every local-search choice runs to an ordinary end on the road; the automatic choice, without
// the interpreter's analysis, settles on the randomized search.
TEST_F(StoppingRoad, EveryLocalSearchChoiceEndsNormally) {
  for (int localSearch : {1, 2, 3, 4}) {
    SCOPED_TRACE(localSearch);
    Bowl();
    RoadOptions o;
    o.localSearch = localSearch;
    o.fixNonSmooth = 1;
    Apply(o);
    const int result = Solve();
    EXPECT_TRUE(result == 1 || result == 2) << result;
    // By hand: on the side x > y the gradient 2(x - 1) + 1, 2(y + 2) - 1 vanishes at (0.5, -1.5),
    // value 2.5; the kink x = y is no better (4.5 at best).
    EXPECT_NEAR(Value(L"D1"), 2.5, 1e-2);
  }
}

// "Value of": the objective cell driven to a target, here |x| + x^3 = 10 on [-5, 5], whose one
// root is x = 2. The engine meets the target as an equality, within its acceptance.
TEST_F(StoppingRoad, ValueOfATargetIsMet) {
  wb.Number(L"B2", -4);
  wb.Formula(L"D1", L"=ABS(B2)+B2^3");
  Variables({L"$B$2"});
  wb.Name(L"solver_opt", L"=Model!$D$1");
  wb.Name(L"solver_typ", L"=3");
  wb.Name(L"solver_val", L"=10");
  Constraint(L"$B$2", 3, L"=-5");
  Constraint(L"$B$2", 1, L"=5");
  RoadOptions o;
  o.localSearch = 2;
  o.fixNonSmooth = 1;
  Apply(o);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_NEAR(Value(L"D1"), 10, 1e-3);
  EXPECT_NEAR(Value(L"B2"), 2, 1e-3);
}

TEST_F(StoppingRoad, ASeededRunIsRepeatable) {
  Bowl();
  RoadOptions o;
  o.seed = 777;
  Apply(o);
  const int first = Solve();
  const double x = Value(L"B2"), y = Value(L"C2");
  const long made = recalcs;
  wb.Number(L"B2", 3);
  wb.Number(L"C2", 3);
  EXPECT_EQ(Solve(), first);
  EXPECT_EQ(Value(L"B2"), x);
  EXPECT_EQ(Value(L"C2"), y);
  EXPECT_EQ(recalcs, made);
}

// Bad input ends set-up with the engine's status and leaves the cells as they were.
TEST_F(StoppingRoad, VariableWithoutBoundsWhileBoundsAreRequiredGivesEighteen) {
  wb.Number(L"B2", 3);
  wb.Number(L"C2", 3);
  wb.Formula(L"D1", L"=ABS(B2)+ABS(C2)");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$B$2:$C$2", 3, L"=-5");
  Constraint(L"$B$2", 1, L"=5");  // C2 has no upper bound
  RoadOptions o;
  Apply(o);
  EXPECT_EQ(Solve(), 18);
  EXPECT_EQ(Value(L"B2"), 3);
  EXPECT_EQ(Value(L"C2"), 3);
  EXPECT_EQ(messageBoxes, 0);
  o.requireBounds = 0;  // the same model runs when bounds are not required
  Apply(o);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_LT(Value(L"D1"), 1e-2);
}

TEST_F(StoppingRoad, ContradictoryBoundsOnAnAlldifferentBlockGiveNineteen) {
  for (int k = 0; k < 4; ++k) wb.Number(Cell(2, 2 + k).c_str(), k + 1);
  wb.Formula(L"D1", L"=B2+2*B3+3*B4+4*B5");
  Variables({L"$B$2:$B$5"});
  Objective(L"$D$1", 2);
  Constraint(L"$B$2:$B$5", 6, L"=0");
  Constraint(L"$B$2:$B$5", 1, L"=3");  // a block of four cannot hold 1..4 below 3
  RoadOptions o;
  Apply(o);
  const int result = Solve();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Value(Cell(2, 2 + k).c_str()), k + 1);
  EXPECT_EQ(messageBoxes, 0);
  // The contradiction belongs to the bound query (ordinal 19), which the engine answers with 19.
  EXPECT_EQ(result, 19);
}

}  // namespace
}  // namespace evoroad
