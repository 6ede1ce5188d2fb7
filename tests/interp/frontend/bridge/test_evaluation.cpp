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

namespace bridgetest {
namespace {

TEST_F(SmoothModel, ObjectiveGradientAndRowHessiansAgreeWithDifferencesThroughTheCells) {
  SetUpProblem();
  const int m = engine().Rows(), n = engine().Variables();
  const std::vector<double> x = {0.5, -1, 2};
  const std::vector<double> jacobian = CellJacobian(x);
  // Hessians of the objective (the last row) and of E3 = B2*C2 (row 1) by differences of the
  // cells' central-difference Jacobians.
  const double h = 1e-3;
  std::vector<std::vector<double>> up, down;
  for (int k = 0; k < n; ++k) {
    std::vector<double> a = x, b = x;
    a[static_cast<size_t>(k)] += h;
    b[static_cast<size_t>(k)] -= h;
    up.push_back(CellJacobian(a));
    down.push_back(CellJacobian(b));
  }
  const std::vector<double> f = CellRows(x);
  ASSERT_EQ(Build(), 0);

  std::vector<double> gradient(static_cast<size_t>(n), -99);
  double value = 0;
  ASSERT_EQ(bridge->EvalObjectiveGradient(x.data(), &value, gradient.data()), 1);
  EXPECT_NEAR(value, f[static_cast<size_t>(m - 1)], 1e-12);
  for (int j = 0; j < n; ++j)
    EXPECT_NEAR(gradient[static_cast<size_t>(j)], jacobian[static_cast<size_t>((m - 1) * n + j)], 1e-5) << j;
  value = 0;
  ASSERT_EQ(bridge->EvalObjectiveGradient(x.data(), &value, nullptr), 1) << "the value alone";
  EXPECT_NEAR(value, f[static_cast<size_t>(m - 1)], 1e-12);

  for (int row : {1, m - 1}) {
    std::vector<Entry> entries;
    ASSERT_EQ(bridge->Hessian(&entries, reinterpret_cast<void*>(&Collect), 0, x.data(), row, 0x10), 1) << row;
    std::vector<double> hessian(static_cast<size_t>(n * n), 0.0), g(static_cast<size_t>(n), 0.0);
    for (const Entry& e : entries) {
      if (e.row == -1) g[static_cast<size_t>(e.column)] = e.value;
      else hessian[static_cast<size_t>(e.row * n + e.column)] = e.value;
    }
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(g[static_cast<size_t>(j)], jacobian[static_cast<size_t>(row * n + j)], 1e-5) << row << " " << j;
      for (int k = 0; k < n; ++k) {
        const double expected = (up[static_cast<size_t>(k)][static_cast<size_t>(row * n + j)] -
                                 down[static_cast<size_t>(k)][static_cast<size_t>(row * n + j)]) /
                                (2 * h);
        EXPECT_NEAR(hessian[static_cast<size_t>(j * n + k)], expected, 1e-3 * (1 + std::fabs(expected)))
            << "row " << row << " (" << j << ", " << k << ")";
      }
    }
    // The upper triangle alone, halved.
    std::vector<Entry> upper;
    ASSERT_EQ(bridge->Hessian(&upper, reinterpret_cast<void*>(&Collect), 0, x.data(), row, 0x1 | 0x4), 1);
    for (const Entry& e : upper) {
      EXPECT_GE(e.column, e.row);
      EXPECT_NEAR(e.value, 0.5 * hessian[static_cast<size_t>(e.row * n + e.column)], 1e-12);
    }
  }
}

// min or max D1 = B2^2 + 3 B2 C2 + 2 C2^2 + 4 B2 - C2 + 7 with E2 = B2 + 2 C2 <= 10. At zero, by
// hand: objective gradient (4, -1), Hessian [[2, 3], [3, 4]], value 7; the row's coefficients (1, 2).
class QuadraticModel : public BridgeTest {
 protected:
  void Define(int type) {
    wb.Number(L"B2", 1);
    wb.Number(L"C2", 1);
    wb.Formula(L"D1", L"=B2^2+3*B2*C2+2*C2^2+4*B2-C2+7");
    wb.Formula(L"E2", L"=B2+2*C2");
    Model(L"=Model!$D$1", L"=Model!$B$2:$C$2", type, 1);
    Constraint(1, L"=Model!$E$2", 1, L"=10");
  }
};

int32_t Sink(SolveContext*, void* user, int32_t row, int32_t column, double value, intptr_t) {
  static_cast<std::vector<Entry>*>(user)->push_back({row, column, value});
  return 1;
}

TEST_F(QuadraticModel, WholeJacobianAndObjectiveHessianForTheSetUp) {
  for (int type : {2, 1}) {
    Define(type);
    SetUpProblem();
    const std::vector<double> x = {0.5, 2};
    const std::vector<double> cells = CellRows(x);
    ASSERT_EQ(Build(), 0);
    std::vector<double> f(2, -99);
    ASSERT_EQ(bridge->EvalReal(x.data(), f.data()), 1);
    EXPECT_DOUBLE_EQ(f[0], cells[0]);
    EXPECT_DOUBLE_EQ(f[1], cells[1]) << "the objective as the engines see it, type " << type;
    // The whole Jacobian at zero, of the values the engines see (a maximised objective as it is).
    const double sense = type == 1 ? -1 : 1;
    std::vector<Entry> jacobian;
    ASSERT_EQ(bridge->JacobianFull(&jacobian, &Sink, 0), 1);
    ASSERT_EQ(jacobian.size(), 4u) << type;
    const Entry expected[] = {{0, 0, 1}, {0, 1, 2}, {1, 0, 4}, {1, 1, -1}};
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(jacobian[k].row, expected[k].row);
      EXPECT_EQ(jacobian[k].column, expected[k].column);
      EXPECT_DOUBLE_EQ(jacobian[k].value, expected[k].value) << type << " entry " << k;
    }
    // Ordinal 46 negates a maximised objective with 0x400; constraints alone without the
    // objective flags; the objective alone with 0x200.
    std::vector<Entry> own, rows, objective;
    const double zero[2] = {0, 0};
    ASSERT_EQ(bridge->Jacobian(&own, reinterpret_cast<void*>(&Collect), 0, zero, 0x100), 1);
    ASSERT_EQ(own.size(), 4u);
    EXPECT_DOUBLE_EQ(own[2].value, 4);
    EXPECT_DOUBLE_EQ(own[0].value, 1);
    ASSERT_EQ(bridge->Jacobian(&rows, reinterpret_cast<void*>(&Collect), 0, zero, 0), 1);
    EXPECT_EQ(rows.size(), 2u);
    ASSERT_EQ(bridge->Jacobian(&objective, reinterpret_cast<void*>(&Collect), 0, zero, 0x200 | 0x400), 1);
    ASSERT_EQ(objective.size(), 2u);
    EXPECT_DOUBLE_EQ(objective[0].value, 4 * sense);
    // The objective's quadratic form c'x + x'Qx + k at zero: Q halved from the Hessian.
    std::vector<Entry> quadratic;
    ASSERT_EQ(bridge->ObjectiveHessian(&quadratic, &Sink, 0), 1);
    const Entry form[] = {{0, 0, 1}, {0, 1, 1.5}, {1, 0, 1.5}, {1, 1, 2}, {-1, 0, 4}, {-1, 1, -1}, {-1, -1, 7}};
    ASSERT_EQ(quadratic.size(), std::size(form)) << type;
    for (size_t k = 0; k < std::size(form); ++k) {
      EXPECT_EQ(quadratic[k].row, form[k].row) << k;
      EXPECT_EQ(quadratic[k].column, form[k].column) << k;
      EXPECT_DOUBLE_EQ(quadratic[k].value, form[k].value) << type << " entry " << k;
    }
    bridge->Free(Context(), nullptr);
    engine().End();
    setUp = false;
  }
}

}  // namespace
}  // namespace bridgetest

namespace bridgetest {
namespace {

// Ordinal 18: the objective first and cut off by the bound; with an order, rows in that order and
// cut off at the first one violated by more than the precision (E4 = SQRT(B2+4) = C2 is 0.236 off
// at the start point).
TEST_F(SmoothModel, CheckedEvaluationStopsAtTheBoundOrTheFirstViolatedRow) {
  SetUpProblem();
  const std::vector<double> x = {1, 2, 1.5};
  ASSERT_EQ(Build(), 0);
  const int m = engine().Rows();
  std::vector<double> all(static_cast<size_t>(m));
  ASSERT_EQ(bridge->EvalReal(x.data(), all.data()), 1);
  const double objective = all[static_cast<size_t>(m - 1)];

  std::vector<double> f(static_cast<size_t>(m), -99);
  EXPECT_EQ(bridge->EvalRealChecked(x.data(), f.data(), objective + 1, nullptr), 1);
  EXPECT_EQ(f, all) << "no order: every row, none tested";

  std::fill(f.begin(), f.end(), -99);
  EXPECT_EQ(bridge->EvalRealChecked(x.data(), f.data(), objective - 1, nullptr), 0);
  EXPECT_EQ(f[static_cast<size_t>(m - 1)], objective);
  for (int i = 0; i + 1 < m; ++i) EXPECT_EQ(f[static_cast<size_t>(i)], -99) << "row " << i << " is not evaluated";

  std::vector<int32_t> order(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) order[static_cast<size_t>(i)] = i;
  std::fill(f.begin(), f.end(), -99);
  EXPECT_EQ(bridge->EvalRealChecked(x.data(), f.data(), 1e30, order.data()), 0);
  for (int i = 0; i <= 2; ++i) EXPECT_EQ(f[static_cast<size_t>(i)], all[static_cast<size_t>(i)]) << i;
  for (int i = 3; i < m; ++i) EXPECT_EQ(f[static_cast<size_t>(i)], -99) << i;
  // At B2 = 1, C2 = SQRT(5), B3 = 3 every row holds.
  const std::vector<double> feasible = {1, std::sqrt(5.0), 3};
  EXPECT_EQ(bridge->EvalRealChecked(feasible.data(), f.data(), 1e30, order.data()), 1);
  order[0] = m;
  EXPECT_EQ(bridge->EvalRealChecked(feasible.data(), f.data(), 1e30, order.data()), 0) << "an order beyond the rows";
}

}  // namespace
}  // namespace bridgetest
