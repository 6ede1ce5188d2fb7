// The bridge's model of a smooth nonlinear problem against the spreadsheet's own recalculation:
// row values at several points, the one- and two-variable re-evaluations, and the Jacobian of
// ordinal 46 against central differences through the cells.
#include <cmath>

#include "bridge_fixture.h"

namespace bridgetest {
namespace {

// minimise D1 = (B2-3)^2 + EXP(C2/4) + B2*C2 + LN(B3)
//   1  E2 = B2+C2+B3          <= 10
//   2  E3 = B2*C2             >= F3 (1.5)
//   3  E4 = SQRT(B2+4)        =  C2       (a right side on the variables)
//   4  E5:E6 = B2^2, C2/B3    <= 20
//   5  E7 = B2+B3             >= =2*Model!$C$2-1        (a formula on the variables)
//   6  E8 = C2                <= =0.001*Model!$B$3+...  (a formula of more than 256 characters)
class SmoothModel : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    wb.Number(L"B2", 1);
    wb.Number(L"C2", 2);
    wb.Number(L"B3", 1.5);
    wb.Formula(L"D1", L"=(B2-3)^2+EXP(C2/4)+B2*C2+LN(B3)");
    wb.Formula(L"E2", L"=B2+C2+B3");
    wb.Formula(L"E3", L"=B2*C2");
    wb.Number(L"F3", 1.5);
    wb.Formula(L"E4", L"=SQRT(B2+4)");
    wb.Formula(L"E5", L"=B2^2");
    wb.Formula(L"E6", L"=C2/B3");
    wb.Formula(L"E7", L"=B2+B3");
    wb.Formula(L"E8", L"=C2");
    Model(L"=Model!$D$1", L"=Model!$B$2:$C$2,Model!$B$3", 2, 6);
    Constraint(1, L"=Model!$E$2", 1, L"=10");
    Constraint(2, L"=Model!$E$3", 3, L"=Model!$F$3");
    Constraint(3, L"=Model!$E$4", 2, L"=Model!$C$2");
    Constraint(4, L"=Model!$E$5:$E$6", 1, L"=20");
    Constraint(5, L"=Model!$E$7", 3, L"=2*Model!$C$2-1");
    std::wstring longFormula = L"=10";
    for (int k = 1; k <= 20; ++k) longFormula += L"+0.00" + std::to_wstring(k % 10) + L"*Model!$B$3";
    EXPECT_GT(longFormula.size(), 256u);
    Constraint(6, L"=Model!$E$8", 1, longFormula);
  }
};

const std::vector<std::vector<double>> kPoints = {
    {1, 2, 1.5}, {0.5, -1, 2}, {3, 3, 0.25}, {-2, 0.125, 7}, {10, -4, 0.01}};

TEST_F(SmoothModel, RowValuesEqualTheSpreadsheetsAtEveryPoint) {
  SetUpProblem();
  const int m = engine().Rows();
  ASSERT_EQ(m, 8) << "five constraint rows of one cell, one of two, and the objective";
  std::vector<std::vector<double>> expected;
  for (const auto& x : kPoints) expected.push_back(CellRows(x));
  ASSERT_EQ(Build(), 0);
  ASSERT_TRUE(bridge->Built());
  for (size_t p = 0; p < kPoints.size(); ++p) {
    std::vector<double> f(static_cast<size_t>(m), -99);
    ASSERT_EQ(bridge->EvalReal(kPoints[p].data(), f.data()), 1);
    for (int i = 0; i < m; ++i)
      EXPECT_NEAR(f[static_cast<size_t>(i)], expected[p][static_cast<size_t>(i)], 1e-12 * (1 + std::fabs(f[static_cast<size_t>(i)])))
          << "point " << p << " row " << i;
  }
  // The callbacks reach the bridge now: ordinal 17 answers the interpreter's values.
  const double shown = wb.Value(L"B2");
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate(kPoints[2], f));
  for (int i = 0; i < m; ++i) EXPECT_NEAR(f[static_cast<size_t>(i)], expected[2][static_cast<size_t>(i)], 1e-9);
  EXPECT_EQ(wb.Value(L"B2"), shown) << "no trial point is written into the cells";
}

TEST_F(SmoothModel, OneAndTwoVariableEvaluationsChangeOnlyTheirVariables) {
  SetUpProblem();
  const std::vector<double> start = {1, 2, 1.5};
  const std::vector<double> one = CellRows({1, 2, 4});
  const std::vector<double> two = CellRows({0.5, 2, 4});
  ASSERT_EQ(Build(), 0);
  const int m = engine().Rows();
  std::vector<double> f(static_cast<size_t>(m));
  ASSERT_EQ(bridge->EvalReal(start.data(), f.data()), 1);
  ASSERT_EQ(bridge->EvalOneVariable(f.data(), 2, 4), 1);
  for (int i = 0; i < m; ++i) EXPECT_NEAR(f[static_cast<size_t>(i)], one[static_cast<size_t>(i)], 1e-12) << i;
  // A negative index leaves its variable as it is.
  ASSERT_EQ(bridge->EvalTwoVariables(f.data(), -1, 99, 0, 0.5), 1);
  for (int i = 0; i < m; ++i) EXPECT_NEAR(f[static_cast<size_t>(i)], two[static_cast<size_t>(i)], 1e-12) << i;
  // An index beyond the variables refuses the call and changes nothing.
  for (int bad : {3, 4, 1000}) {
    EXPECT_EQ(bridge->EvalOneVariable(f.data(), bad, 1), 0) << bad;
    EXPECT_EQ(bridge->EvalTwoVariables(f.data(), 0, 1, bad, 1), 0) << bad;
    EXPECT_EQ(bridge->EvalTwoVariables(f.data(), bad, 1, 0, 1), 0) << bad;
  }
  ASSERT_EQ(bridge->EvalOneVariable(f.data(), 1, 2), 1);
  for (int i = 0; i < m; ++i) EXPECT_NEAR(f[static_cast<size_t>(i)], two[static_cast<size_t>(i)], 1e-12) << i;
}

struct Entry {
  int row, column;
  double value;
};
int32_t Collect(SolveContext*, void* user, int32_t row, int32_t column, double value, double*) {
  static_cast<std::vector<Entry>*>(user)->push_back({row, column, value});
  return 1;
}

TEST_F(SmoothModel, JacobianEntriesEqualCentralDifferencesThroughTheCells) {
  SetUpProblem();
  const int m = engine().Rows(), n = engine().Variables();
  std::vector<std::vector<double>> expected;
  for (const auto& x : kPoints) expected.push_back(CellJacobian(x));
  ASSERT_EQ(Build(), 0);
  for (size_t p = 0; p < kPoints.size(); ++p) {
    std::vector<Entry> entries;
    ASSERT_EQ(bridge->Jacobian(&entries, reinterpret_cast<void*>(&Collect), 0, kPoints[p].data(), 0x100), 1);
    std::vector<double> jacobian(static_cast<size_t>(m * n), 0.0);
    for (const Entry& e : entries) {
      ASSERT_TRUE(e.row >= 0 && e.row < m && e.column >= 0 && e.column < n);
      jacobian[static_cast<size_t>(e.row * n + e.column)] = e.value;
    }
    for (size_t k = 0; k < jacobian.size(); ++k)
      EXPECT_NEAR(jacobian[k], expected[p][k], 1e-5 * (1 + std::fabs(expected[p][k]))) << "point " << p << " entry " << k;
  }
}

}  // namespace
}  // namespace bridgetest
