// Non-smooth models through the whole road: costs of linear segments written with IF, a fit by the
// absolute values of its residuals, and a cost read from a lookup table. Each optimum is known by
// hand or by enumeration.
#include <cmath>
#include <limits>

#include "road_evolutionary/road_fixture.h"

namespace evoroad {
namespace {

class NonSmoothRoad : public EvoRoad, public ::testing::WithParamInterface<int> {};

// min cost(x) + cost(y) with rising marginal costs (2 then 5 above x = 4; 3 then 6 above y = 6)
// and x + y >= 10 on [0, 10]^2: the cheap segments are used up first, x = 4, y = 6, cost 26.
TEST_P(NonSmoothRoad, SegmentedCostsWithIf) {
  wb.Number(L"B2", 0);
  wb.Number(L"C2", 0);
  wb.Formula(L"D1", L"=IF(B2<=4,2*B2,8+5*(B2-4))+IF(C2<=6,3*C2,18+6*(C2-6))");
  wb.Formula(L"E2", L"=B2+C2");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$E$2", 3, L"=10");
  Constraint(L"$B$2:$C$2", 3, L"=0");
  Constraint(L"$B$2:$C$2", 1, L"=10");
  RoadOptions o;
  o.seed = GetParam();
  o.localSearch = 2;
  o.fixNonSmooth = 1;
  Apply(o);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_NEAR(Value(L"D1"), 26, 1e-3);
  EXPECT_NEAR(Value(L"B2"), 4, 1e-3);
  EXPECT_NEAR(Value(L"C2"), 6, 1e-3);
  EXPECT_GE(Value(L"E2"), 10 - 1e-6);
  EXPECT_EQ(messageBoxes, 0);
}

// Least absolute deviations: a line through six points, one of them far off; the optimum passes
// through two of the points, so enumerating the pairs gives it.
TEST_P(NonSmoothRoad, AbsoluteResidualsOfALineFit) {
  const std::vector<double> t = {1, 2, 3, 4, 5, 6}, y = {1.2, 1.9, 3.2, 3.9, 12.0, 6.1};
  for (int k = 0; k < 6; ++k) {
    wb.Number(Cell(6, k + 2).c_str(), t[k]);
    wb.Number(Cell(7, k + 2).c_str(), y[k]);
    const std::wstring r = std::to_wstring(k + 2);
    wb.Formula(Cell(8, k + 2).c_str(), (L"=ABS(G" + r + L"-$B$2-$C$2*F" + r + L")").c_str());
  }
  wb.Number(L"B2", 0);
  wb.Number(L"C2", 0);
  wb.Formula(L"D1", L"=SUM(H2:H7)");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$B$2:$C$2", 3, L"=-10");
  Constraint(L"$B$2:$C$2", 1, L"=10");
  RoadOptions o;
  o.seed = GetParam();
  o.localSearch = 2;
  o.fixNonSmooth = 1;
  Apply(o);
  const double optimum = LeastAbsoluteDeviation(t, y);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_NEAR(Value(L"D1"), optimum, 1e-3);
  // The sheet's value is the sum at the cells' point, checked independently.
  EXPECT_NEAR(Value(L"D1"), AbsoluteDeviation(t, y, Value(L"B2"), Value(L"C2")), 1e-9);
  EXPECT_EQ(messageBoxes, 0);
}

// Two order quantities, each priced from a table of irregular costs (VLOOKUP), with at least 9
// units in all: enumerating the 64 pairs gives the cheapest.
TEST_P(NonSmoothRoad, CostFromALookupTable) {
  const double costA[] = {9, 7, 12, 4, 10, 3, 11, 6}, costB[] = {5, 8, 2, 9, 6, 10, 1, 7};
  for (int q = 1; q <= 8; ++q) {
    wb.Number(Cell(10, q + 1).c_str(), q);
    wb.Number(Cell(11, q + 1).c_str(), costA[q - 1]);
    wb.Number(Cell(12, q + 1).c_str(), costB[q - 1]);
  }
  wb.Number(L"B2", 1);
  wb.Number(L"C2", 1);
  wb.Formula(L"D1", L"=VLOOKUP(B2,$J$2:$L$9,2,TRUE)+VLOOKUP(C2,$J$2:$L$9,3,TRUE)");
  wb.Formula(L"E2", L"=B2+C2");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$E$2", 3, L"=9");
  Constraint(L"$B$2:$C$2", 4, L"=0");
  Constraint(L"$B$2:$C$2", 3, L"=1");
  Constraint(L"$B$2:$C$2", 1, L"=8");
  RoadOptions o;
  o.seed = GetParam();
  Apply(o);
  double best = std::numeric_limits<double>::infinity();
  for (int a = 1; a <= 8; ++a)
    for (int b = 1; b <= 8; ++b)
      if (a + b >= 9) best = std::min(best, costA[a - 1] + costB[b - 1]);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_EQ(Value(L"D1"), best);
  EXPECT_NEAR(Value(L"B2"), std::round(Value(L"B2")), 1e-8);  // whole within the precision
  EXPECT_NEAR(Value(L"C2"), std::round(Value(L"C2")), 1e-8);
  EXPECT_GE(Value(L"E2"), 9);
  EXPECT_EQ(messageBoxes, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NonSmoothRoad, ::testing::Values(1, 11, 12345));

}  // namespace
}  // namespace evoroad

#include "solve/result_records.h"

namespace evoroad {
namespace {

// Variables and terms of very different magnitudes, with the engine's scaling on: the optimum
// 0 at (2500, 0.004) comes back in the user's units, and the population report reaches the
// host's report record (spreads, maxima and minima in the second section's first three arrays).
TEST_F(EvoRoad, ScaledModelAndThePopulationReport) {
  wb.Number(L"B2", 5000);
  wb.Number(L"C2", 0.005);
  wb.Formula(L"D1", L"=ABS(B2-2500)/100+ABS(C2-0.004)*1000");
  wb.Formula(L"E2", L"=B2*C2");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$E$2", 1, L"=20");
  Constraint(L"$B$2:$C$2", 3, L"=0");
  Constraint(L"$B$2", 1, L"=10000");
  Constraint(L"$C$2", 1, L"=0.01");
  RoadOptions o;
  o.localSearch = 2;
  o.fixNonSmooth = 1;
  o.scaling = 1;
  Apply(o);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_NEAR(Value(L"D1"), 0, 1e-3);
  EXPECT_NEAR(Value(L"B2"), 2500, 0.1);
  EXPECT_NEAR(Value(L"C2"), 0.004, 1e-6);

  const auto* r = static_cast<const ReportRecord*>(wb.engine().ReportRecordBuffer());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->code1, 10);
  ASSERT_EQ(r->n, 2);
  ASSERT_NE(r->point, nullptr);
  EXPECT_EQ(r->point[0], Value(L"B2"));
  EXPECT_EQ(r->point[1], Value(L"C2"));
  ASSERT_EQ(r->hasSecond, 1);
  ASSERT_EQ(r->p, 2);
  const double upper[] = {10000, 0.01};
  for (int j = 0; j < 2; ++j) {
    const double deviation = r->perVariable[0][j], maximum = r->perVariable[1][j], minimum = r->perVariable[2][j];
    EXPECT_GE(minimum, 0) << j;
    EXPECT_LE(maximum, upper[j]) << j;
    EXPECT_LE(minimum, maximum) << j;
    EXPECT_LE(deviation, maximum - minimum + 1e-12) << j;
  }
  ASSERT_EQ(r->q, 1);  // one constraint row: E2 = B2 C2 <= 20 for every feasible member
  EXPECT_LE(r->perRow[1][0], 20 + 1e-6);
}

}  // namespace
}  // namespace evoroad

namespace evoroad {
namespace {

// The population report of a scaled run, as the host keeps it for the report writers: the row
// bounds are the model's own (10 and 100, not multiplied by the row's scale factor, which is
// its value 50 at the start), and the row value is the final point's.
TEST_F(EvoRoad, ScaledRunReportsTheModelsRowBounds) {
  wb.Number(L"B2", 25);
  wb.Number(L"C2", 25);
  wb.Formula(L"D1", L"=(B2-30)^2+ABS(C2-20)");
  wb.Formula(L"E2", L"=B2+C2");
  Variables({L"$B$2:$C$2"});
  Objective(L"$D$1", 2);
  Constraint(L"$E$2", 3, L"=10");
  Constraint(L"$E$2", 1, L"=100");
  Constraint(L"$B$2:$C$2", 3, L"=0");
  Constraint(L"$B$2:$C$2", 1, L"=100");
  RoadOptions o;
  o.scaling = 1;
  Apply(o);
  const int result = Solve();
  EXPECT_TRUE(result == 1 || result == 2) << result;
  EXPECT_LT(Value(L"D1"), 1);

  const auto* r = static_cast<const ReportRecord*>(wb.engine().ReportRecordBuffer());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->code1, 10);
  ASSERT_EQ(r->n, 2);
  // The two constraints on E2 are one row or two, as the host reads them; their finite bounds
  // are 10 and 100 either way.
  ASSERT_GE(r->m, 1);
  ASSERT_LE(r->m, 2);
  ASSERT_NE(r->rowLower, nullptr);
  std::vector<double> lowers, uppers;
  for (int i = 0; i < r->m; ++i) {
    if (r->rowLower[i] > -1e30) lowers.push_back(r->rowLower[i]);
    if (r->rowUpper[i] < 1e30) uppers.push_back(r->rowUpper[i]);
    EXPECT_EQ(r->rowValues[i], Value(L"E2")) << i;
  }
  EXPECT_EQ(lowers, std::vector<double>{10});
  EXPECT_EQ(uppers, std::vector<double>{100});
  EXPECT_EQ(r->lower[0], 0);
  EXPECT_EQ(r->upper[1], 100);
  EXPECT_EQ(r->point[0], Value(L"B2"));
}

}  // namespace
}  // namespace evoroad
