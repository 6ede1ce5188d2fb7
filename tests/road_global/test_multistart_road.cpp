// Multistart through the whole road: models with several local optima written in hidden names on
// the live stand-in workbook, solved by Solve through RunInExcel with the built-in GRG engine as
// the local solver, against their published global optima.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "solve_support/solve_workbook.h"

namespace solvetest {
namespace {

struct GlobalCase {
  const char* name;
  const wchar_t* objective;  // in B2 (x) and C2 (y)
  int type;                  // solver_typ: 1 maximise, 2 minimise
  double xLow, xHigh, yLow, yHigh;
  double xStart, yStart;  // a start in the basin of a local optimum that is not global
  double optimum;         // the published global optimum
};

// sin x + sin(10x / 3) on [2.7, 7.5] has its global minimum -1.899599 at x = 5.145735; the sum over
// two variables doubles it. The six-hump camel function's global minimum is -1.0316285 at
// (+-0.0898, -+0.7126). The Rosenbrock valley with y >= 0.5 keeps a local minimum on that bound
// near (-0.70, 0.5), f = 2.89, besides the global minimum 0 at (1, 1).
const GlobalCase kCases[] = {
    {"SineSum", L"=SIN(B2)+SIN(10*B2/3)+SIN(C2)+SIN(10*C2/3)", 2, 2.7, 7.5, 2.7, 7.5, 3.0, 3.0, -3.799198},
    {"SixHumpCamel", L"=(4-2.1*B2^2+B2^4/3)*B2^2+B2*C2+(-4+4*C2^2)*C2^2", 2, -3, 3, -2, 2, -1.7, 0.8, -1.0316285},
    {"SixHumpCamelMaximised", L"=-((4-2.1*B2^2+B2^4/3)*B2^2+B2*C2+(-4+4*C2^2)*C2^2)", 1, -3, 3, -2, 2, 1.7, -0.8,
     1.0316285},
    {"RosenbrockWithBound", L"=100*(C2-B2^2)^2+(1-B2)^2", 2, -2, 2, 0.5, 3, -1.5, 2.25, 0.0},
};

void PrintTo(const GlobalCase& c, std::ostream* os) {
  *os << c.name;
}

class MultistartRoad : public ::testing::TestWithParam<GlobalCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  void Constraint(int n, const std::wstring& lhs, int relation, double rhs) {
    wb.Name(L"solver_lhs" + std::to_wstring(n), lhs);
    wb.Name(L"solver_rel" + std::to_wstring(n), L"=" + std::to_wstring(relation));
    wb.Name(L"solver_rhs" + std::to_wstring(n), L"=" + Number(rhs));
  }
  static std::wstring Number(double v) { return std::to_wstring(v); }
  void Model(const GlobalCase& c, int seed) {
    wb.Number(L"B2", c.xStart);
    wb.Number(L"C2", c.yStart);
    wb.Formula(L"D1", c.objective);
    wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
    wb.Name(L"solver_opt", L"=Model!$D$1");
    wb.Name(L"solver_typ", L"=" + std::to_wstring(c.type));
    wb.Name(L"solver_eng", L"=1");
    wb.Name(L"solver_neg", L"=2");
    wb.Name(L"solver_msl", L"=1");
    wb.Name(L"solver_rsd", L"=" + std::to_wstring(seed));
    wb.Name(L"solver_num", L"=4");
    Constraint(1, L"=Model!$B$2", 3, c.xLow);
    Constraint(2, L"=Model!$B$2", 1, c.xHigh);
    Constraint(3, L"=Model!$C$2", 3, c.yLow);
    Constraint(4, L"=Model!$C$2", 1, c.yHigh);
  }
  int Run(int action) { return wb.engine().RunInExcel(action); }

  SolveWorkbook wb;
};

TEST_P(MultistartRoad, ReachesTheGlobalOptimumReproducibly) {
  const GlobalCase& c = GetParam();
  Model(c, 5);
  ASSERT_EQ(Run(0), 17) << std::string(wb.engine().RunNote().begin(), wb.engine().RunNote().end());
  EXPECT_NEAR(wb.Value(L"D1"), c.optimum, 1e-4);
  EXPECT_GE(wb.Value(L"B2"), c.xLow - 1e-7);
  EXPECT_LE(wb.Value(L"B2"), c.xHigh + 1e-7);
  EXPECT_GE(wb.Value(L"C2"), c.yLow - 1e-7);
  EXPECT_LE(wb.Value(L"C2"), c.yHigh + 1e-7);
  const double x = wb.Value(L"B2"), y = wb.Value(L"C2");
  // The same seed from the same start repeats the run exactly.
  EXPECT_EQ(Run(2), 1);
  EXPECT_EQ(wb.Value(L"B2"), c.xStart);
  ASSERT_EQ(Run(0), 17);
  EXPECT_EQ(wb.Value(L"B2"), x);
  EXPECT_EQ(wb.Value(L"C2"), y);
}

INSTANTIATE_TEST_SUITE_P(Models, MultistartRoad, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GlobalCase>& info) { return std::string(info.param.name); });

using MultistartRoadOptions = MultistartRoad;

TEST_F(MultistartRoadOptions, WithoutMultistartTheLocalSolverStaysInTheLocalBasin) {
  // The model's start lies in a basin whose optimum is not global: the case has teeth.
  Model(kCases[1], 5);
  wb.Name(L"solver_msl", L"=2");
  const int result = Run(0);
  EXPECT_TRUE(result == 0 || result == 1 || result == 2) << result;
  EXPECT_GT(wb.Value(L"D1"), kCases[1].optimum + 0.1);
}

TEST_F(MultistartRoadOptions, OtherSeedsAlsoReachTheGlobalOptimum) {
  for (int seed : {1, 2, 77, 123456}) {
    Model(kCases[1], seed);
    ASSERT_EQ(Run(0), 17) << seed;
    EXPECT_NEAR(wb.Value(L"D1"), kCases[1].optimum, 1e-4) << seed;
  }
}

TEST_F(MultistartRoadOptions, AVariableWithoutUpperBoundGivesEighteen) {
  Model(kCases[1], 5);
  wb.Name(L"solver_num", L"=3");  // drops C2 <= 2
  EXPECT_EQ(Run(0), 18);
  EXPECT_EQ(wb.Value(L"B2"), kCases[1].xStart);
  EXPECT_EQ(wb.Value(L"C2"), kCases[1].yStart);
}

TEST_F(MultistartRoadOptions, TopographicStartsAlsoReachTheGlobalOptimum) {
  Model(kCases[0], 5);
  wb.Name(L"solver_tms", L"=1");
  wb.Name(L"solver_ssz", L"=40");
  ASSERT_EQ(Run(0), 17);
  EXPECT_NEAR(wb.Value(L"D1"), kCases[0].optimum, 1e-4);
}

TEST_F(MultistartRoadOptions, IterationLimitStopsTheRun) {
  // Without a pause service the limit's pause answers Stop: result 3.
  Model(kCases[3], 5);
  wb.Name(L"solver_itr", L"=3");
  EXPECT_EQ(Run(0), 3);
}

}  // namespace
}  // namespace solvetest
