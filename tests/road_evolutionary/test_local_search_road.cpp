// The evolutionary engine's gradient local search on the whole road: each local solve is the
// built-in GRG engine, run by the host through ordinal 49 on the live workbook. Without the
// interpreter's analysis every variable counts as non-smooth, so solver_fns = 1 is what lets the
// local solves move them; with solver_fns = 0 they get fixed bounds and must leave the point alone.
#include <algorithm>
#include <cmath>

#include "road_evolutionary/road_fixture.h"

namespace evoroad {
namespace {

class GradientRoad : public EvoRoad, public ::testing::WithParamInterface<int> {};

// min (x - 1)^2 + (y - 2)^2 subject to x + y <= 2: the projection of (1, 2), (0.5, 1.5), 0.5.
TEST_P(GradientRoad, ConstrainedQuadraticToGradientPrecision) {
  wb.Number(L"B2", -3);
  wb.Number(L"C2", 4);
  wb.Formula(L"D1", L"=(B2-1)^2+(C2-2)^2");
  wb.Formula(L"E2", L"=B2+C2");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$E$2", 1, L"=2");
  Constraint(L"$B$2:$C$2", 3, L"=-5");
  Constraint(L"$B$2:$C$2", 1, L"=5");
  RoadOptions o;
  o.seed = GetParam();
  o.localSearch = 3;
  o.fixNonSmooth = 1;
  Apply(o);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_NEAR(Value(L"D1"), 0.5, 1e-6);
  EXPECT_NEAR(Value(L"B2"), 0.5, 1e-3);
  EXPECT_NEAR(Value(L"C2"), 1.5, 1e-3);
  EXPECT_LE(Value(L"E2"), 2 + 1e-6);
  EXPECT_EQ(messageBoxes, 0);
}

// A two-dimensional Rastrigin function: 120 local minima in the box, the global one 0 at the
// origin. The genetic search finds the basin, the GRG local solves its bottom.
TEST_P(GradientRoad, MultimodalFunctionReachesTheGlobalMinimum) {
  wb.Number(L"B2", 3.3);
  wb.Number(L"C2", -2.7);
  wb.Formula(L"D1", L"=20+B2^2+C2^2-10*(COS(2*PI()*B2)+COS(2*PI()*C2))");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$B$2:$C$2", 3, L"=-5.12");
  Constraint(L"$B$2:$C$2", 1, L"=5.12");
  RoadOptions o;
  o.seed = GetParam();
  o.localSearch = 3;
  o.fixNonSmooth = 1;
  Apply(o);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_NEAR(Value(L"D1"), 0, 1e-6);
  EXPECT_NEAR(Value(L"B2"), 0, 1e-4);
  EXPECT_NEAR(Value(L"C2"), 0, 1e-4);
}

// With every variable fixed for the local solves, each GRG run sees lower = upper; the run still
// ends normally, on the genetic search alone, inside the box.
TEST_P(GradientRoad, FixedBoundsForEveryLocalSolve) {
  wb.Number(L"B2", 2);
  wb.Number(L"C2", 2);
  wb.Formula(L"D1", L"=(B2-1)^2+(C2-2)^2");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$B$2:$C$2", 3, L"=-5");
  Constraint(L"$B$2:$C$2", 1, L"=5");
  RoadOptions o;
  o.seed = GetParam();
  o.localSearch = 3;
  o.fixNonSmooth = 0;
  Apply(o);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_LT(Value(L"D1"), 0.05);
  EXPECT_GE(Value(L"B2"), -5);
  EXPECT_LE(Value(L"C2"), 5);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GradientRoad, ::testing::Values(1, 11, 12345));

// Local search on a mixed model: the GRG solves move the continuous variable while the integer
// one is rounded afterwards. min (x - 0.3)^2 + (n - 2.4)^2 + x n, n integer in 0..5, x in [-3, 3]:
// for each n the best x is 0.3 - n / 2; enumerating n gives the optimum.
TEST_F(EvoRoad, GradientSearchOnAMixedIntegerModel) {
  wb.Number(L"B2", 0);
  wb.Number(L"C2", 0);
  wb.Formula(L"D1", L"=(B2-0.3)^2+(C2-2.4)^2+B2*C2");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$C$2", 4, L"=0");
  Constraint(L"$B$2", 3, L"=-3");
  Constraint(L"$B$2", 1, L"=3");
  Constraint(L"$C$2", 3, L"=0");
  Constraint(L"$C$2", 1, L"=5");
  RoadOptions o;
  o.localSearch = 3;
  o.fixNonSmooth = 1;
  Apply(o);
  double best = 1e30;
  for (int n = 0; n <= 5; ++n) {
    const double x = std::clamp(0.3 - n / 2.0, -3.0, 3.0);
    best = std::min(best, (x - 0.3) * (x - 0.3) + (n - 2.4) * (n - 2.4) + x * n);
  }
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_NEAR(Value(L"D1"), best, 1e-6);
  EXPECT_NEAR(Value(L"C2"), std::round(Value(L"C2")), 1e-8);
}

}  // namespace
}  // namespace evoroad

namespace evoroad {
namespace {

// Steps of a difference quotient: a point that repeats the point before it except for one
// variable, moved by a tiny amount.
int DifferenceSteps(const std::vector<std::vector<double>>& trace) {
  int steps = 0;
  for (size_t k = 1; k < trace.size(); ++k) {
    const std::vector<double>&a = trace[k - 1], &b = trace[k];
    int moved = 0;
    bool tiny = true;
    for (size_t j = 0; j < a.size() && j < b.size(); ++j)
      if (a[j] != b[j]) {
        ++moved;
        tiny = tiny && std::fabs(a[j] - b[j]) <= 1e-4 * std::max(1.0, std::fabs(a[j]));
      }
    steps += moved == 1 && tiny;
  }
  return steps;
}

// The gradient local search is the GRG engine run by the host (ordinal 49): its difference
// quotients show among the points the workbook computes. The genetic operators alone make none.
TEST_F(EvoRoad, GradientSearchRunsTheGrgEngineOnTheWorkbook) {
  int counted[2] = {0, 0};
  for (int localSearch : {3, 1}) {
    NewModel();
    wb.Number(L"B2", -3);
    wb.Number(L"C2", 4);
    wb.Formula(L"D1", L"=(B2-1)^2+(C2-2)^2");
    wb.Formula(L"E2", L"=B2+C2");
    Variables({L"$B$2:$C$2"});
    Objective(L"$D$1", 2);
    Constraint(L"$E$2", 1, L"=2");
    Constraint(L"$B$2:$C$2", 3, L"=-5");
    Constraint(L"$B$2:$C$2", 1, L"=5");
    Trace(L"B2:C2");
    RoadOptions o;
    o.localSearch = localSearch;
    o.fixNonSmooth = 1;
    Apply(o);
    const int result = Solve();
    EXPECT_TRUE(result == 1 || result == 2) << result;
    ASSERT_GT(trace().size(), 100u);
    counted[localSearch == 3 ? 0 : 1] = DifferenceSteps(trace());
  }
  EXPECT_GT(counted[0], 20);
  EXPECT_LT(counted[1], counted[0] / 10);
}

}  // namespace
}  // namespace evoroad
