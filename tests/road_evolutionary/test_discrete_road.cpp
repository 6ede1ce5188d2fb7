// Discrete models through the whole road, each checked against enumeration of every point: a
// travelling-salesman tour as an alldifferent block, a knapsack of binaries and an integer
// quadratic with a linear constraint.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "road_evolutionary/road_fixture.h"

namespace evoroad {
namespace {

class DiscreteRoad : public EvoRoad, public ::testing::WithParamInterface<int> {};

// Six cities; B2:B7 hold the order of the visits (a permutation of 1..6), C2:C7 the legs read
// from the distance table H2:M7, D1 the length of the closed tour.
TEST_P(DiscreteRoad, ShortestTourOfAnAlldifferentBlock) {
  const double xs[] = {0, 5, 7, 4, 0, 2}, ys[] = {0, 0, 4, 7, 5, 2};
  double d[6][6];
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      d[i][j] = std::hypot(xs[i] - xs[j], ys[i] - ys[j]);
      wb.Number(Cell(8 + j, 2 + i).c_str(), d[i][j]);
    }
  for (int k = 0; k < 6; ++k) {
    wb.Number(Cell(2, 2 + k).c_str(), 1);  // all equal at the start: not yet a permutation
    const std::wstring here = L"B" + std::to_wstring(2 + k), next = L"B" + std::to_wstring(k == 5 ? 2 : 3 + k);
    wb.Formula(Cell(3, 2 + k).c_str(), (L"=INDEX($H$2:$M$7," + here + L"," + next + L")").c_str());
  }
  wb.Formula(L"D1", L"=SUM(C2:C7)");
  Variables({L"$B$2:$B$7"});
  Objective(L"$D$1", 2);
  Constraint(L"$B$2:$B$7", 6, L"=0");
  RoadOptions o;
  o.seed = GetParam();
  Apply(o);
  std::vector<int> order = {0, 1, 2, 3, 4, 5};
  double shortest = std::numeric_limits<double>::infinity();
  do {
    double length = 0;
    for (int k = 0; k < 6; ++k) length += d[order[k]][order[(k + 1) % 6]];
    shortest = std::min(shortest, length);
  } while (std::next_permutation(order.begin(), order.end()));

  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  std::vector<double> visits;
  for (int k = 0; k < 6; ++k) visits.push_back(Value(Cell(2, 2 + k).c_str()));
  std::vector<double> sorted = visits;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_NEAR(Value(L"D1"), shortest, 1e-9);
  // Rejected offspring (a group out of range or repeated) never show a box in the middle of a run.
  EXPECT_EQ(messageBoxes, 0);
}

// max value x subject to weight x <= 20 over eight binaries.
TEST_P(DiscreteRoad, KnapsackOfBinaries) {
  const double value[] = {10, 13, 7, 8, 12, 4, 9, 6}, weight[] = {5, 7, 3, 4, 6, 2, 5, 3};
  for (int k = 0; k < 8; ++k) {
    wb.Number(Cell(2 + k, 2).c_str(), 0);
    wb.Number(Cell(2 + k, 3).c_str(), value[k]);
    wb.Number(Cell(2 + k, 4).c_str(), weight[k]);
  }
  wb.Formula(L"A1", L"=SUMPRODUCT(B3:I3,B2:I2)");
  wb.Formula(L"A5", L"=SUMPRODUCT(B4:I4,B2:I2)");
  Variables({L"$B$2:$I$2"});
  Objective(L"$A$1", 1);
  Constraint(L"$A$5", 1, L"=20");
  Constraint(L"$B$2:$I$2", 5, L"=0");
  RoadOptions o;
  o.seed = GetParam();
  o.noImprovement = 3;
  Apply(o);
  double best = 0;
  for (int mask = 0; mask < 256; ++mask) {
    double v = 0, w = 0;
    for (int k = 0; k < 8; ++k)
      if (mask & (1 << k)) v += value[k], w += weight[k];
    if (w <= 20) best = std::max(best, v);
  }
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_NEAR(Value(L"A1"), best, 1e-9);
  EXPECT_LE(Value(L"A5"), 20 + 1e-9);
  // Binary within the precision (1e-8): the rounding leaves a value that close to 0 or 1 alone.
  for (int k = 0; k < 8; ++k) {
    const double b = Value(Cell(2 + k, 2).c_str());
    EXPECT_TRUE(std::fabs(b) <= 1e-8 || std::fabs(b - 1) <= 1e-8) << b;
  }
}

// min (x - 2.6)^2 + (y + 1.3)^2 + 0.5 x y over integers in [-5, 5] with x + 2y >= 1.
TEST_P(DiscreteRoad, IntegerQuadraticUnderALinearConstraint) {
  wb.Number(L"B2", 0);
  wb.Number(L"C2", 0);
  wb.Formula(L"D1", L"=(B2-2.6)^2+(C2+1.3)^2+0.5*B2*C2");
  wb.Formula(L"E2", L"=B2+2*C2");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$E$2", 3, L"=1");
  Constraint(L"$B$2:$C$2", 4, L"=0");
  Constraint(L"$B$2:$C$2", 3, L"=-5");
  Constraint(L"$B$2:$C$2", 1, L"=5");
  RoadOptions o;
  o.seed = GetParam();
  Apply(o);
  auto f = [](double x, double y) { return (x - 2.6) * (x - 2.6) + (y + 1.3) * (y + 1.3) + 0.5 * x * y; };
  double best = std::numeric_limits<double>::infinity();
  for (int x = -5; x <= 5; ++x)
    for (int y = -5; y <= 5; ++y)
      if (x + 2 * y >= 1) best = std::min(best, f(x, y));
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_NEAR(Value(L"D1"), best, 1e-9);
  EXPECT_GE(Value(L"E2"), 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DiscreteRoad, ::testing::Values(1, 3, 11, 12345));

}  // namespace
}  // namespace evoroad
