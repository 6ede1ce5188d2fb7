// A model that grows when it is built: with the transformation, ABS(A1) becomes an added binary and
// an added continuous variable and six added rows. The engines see them through the core's callbacks
// behind the model's own (sizes, bounds, types, start values, names), with the objective row last;
// a trial point through the cells writes only the model's own variable cells.
#include <cmath>
#include <map>

#include "bridge_fixture.h"

namespace bridgetest {
namespace {

using solvesupport::Bounds;

// min D1 = ABS(A1) + 2*A2 - A1/4 with E1 = A1 + A2 >= 1, A1 in [-5, 5], A2 in [0, 4]; G1 holds a
// constant nothing may touch.
class GrownModel : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    wb.Number(L"A1", -1);
    wb.Number(L"A2", 3);
    wb.Number(L"G1", 42);
    wb.Formula(L"D1", L"=ABS(A1)+2*A2-A1/4");
    wb.Formula(L"E1", L"=A1+A2");
    Model(L"=Model!$D$1", L"=Model!$A$1:$A$2", 2, 5);
    Constraint(1, L"=Model!$E$1", 3, L"=1");
    Constraint(2, L"=Model!$A$1", 1, L"=5");
    Constraint(3, L"=Model!$A$1", 3, L"=-5");
    Constraint(4, L"=Model!$A$2", 1, L"=4");
    Constraint(5, L"=Model!$A$2", 3, L"=0");
  }
  int32_t BuildTransformed() { return bridge->Build(Context(), nullptr, 1, 1, 0, 0, 0, 0); }

  // Whether every row of f lies within its bounds (tolerance t).
  static bool Feasible(const Bounds& b, const std::vector<double>& f, double t = 1e-7) {
    for (size_t i = 0; i < f.size(); ++i)
      if (f[i] < b.rowLower[i] - t || f[i] > b.rowUpper[i] + t) return false;
    return true;
  }
};

TEST_F(GrownModel, AddedVariablesAndRowsReachTheEnginesBehindTheModelsOwn) {
  SetUpProblem();
  Bounds own;
  ASSERT_TRUE(engine().GetBounds(own));
  ASSERT_EQ(engine().Variables(), 2);
  ASSERT_EQ(engine().Rows(), 2);
  ASSERT_EQ(BuildTransformed(), 0);
  ASSERT_TRUE(bridge->Built());

  // Two added variables (the binary first) and six added rows; the objective row stays last.
  EXPECT_EQ(engine().Variables(), 4);
  EXPECT_EQ(engine().Rows(), 8);
  EXPECT_EQ(engine().IntInfo(8), 8);
  EXPECT_EQ(engine().IntInfo(2), 1);
  std::vector<int> types;
  ASSERT_TRUE(engine().GetTypes(types));
  EXPECT_EQ(types, (std::vector<int>{0, 0, 2, 0}));
  Bounds b;
  ASSERT_TRUE(engine().GetBounds(b));
  EXPECT_EQ(std::vector<double>(b.lower.begin(), b.lower.begin() + 2), own.lower);
  EXPECT_EQ(std::vector<double>(b.upper.begin(), b.upper.begin() + 2), own.upper);
  EXPECT_EQ(b.lower[2], 0);
  EXPECT_EQ(b.upper[2], 1);
  // The continuous one takes the values A1 or -A1 can take over A1's bounds.
  EXPECT_LE(b.lower[3], -5);
  EXPECT_GE(b.upper[3], 5);
  EXPECT_LT(b.upper[3], 1e6);
  EXPECT_EQ(b.rowLower[0], own.rowLower[0]);
  EXPECT_EQ(b.rowUpper[0], own.rowUpper[0]);
  EXPECT_EQ(b.rowLower[7], own.rowLower[1]);
  EXPECT_EQ(b.rowUpper[7], own.rowUpper[1]);
  for (int i = 1; i <= 6; ++i) {
    const bool lessEqual = b.rowUpper[i] == 0 && b.rowLower[i] <= -1e30;
    const bool greaterEqual = b.rowLower[i] == 0 && b.rowUpper[i] >= 1e30;
    EXPECT_TRUE(lessEqual || greaterEqual) << "row " << i << ": " << b.rowLower[i] << " " << b.rowUpper[i];
  }
  std::vector<double> start;
  ASSERT_TRUE(engine().GetStart(start));
  EXPECT_EQ(start, (std::vector<double>{-1, 3, 0, 0}));
  std::vector<int> vector(4, -9);
  EXPECT_TRUE(bridge->IntegerVector(vector.data()));
  EXPECT_EQ(vector, (std::vector<int>{0, 0, 2, 0}));

  // Names: the own cells, nothing for an added variable or row, the objective's cell last.
  const std::vector<std::string> variables = engine().VariableNames(32), rows = engine().RowNames(32);
  ASSERT_EQ(variables.size(), 4u);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_NE(variables[1].find("A2"), std::string::npos) << variables[1];
  EXPECT_EQ(variables[2], "");
  EXPECT_EQ(variables[3], "");
  EXPECT_NE(rows[0].find("E1"), std::string::npos) << rows[0];
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)], "") << i;
  EXPECT_NE(rows[7].find("D1"), std::string::npos) << rows[7];
}

TEST_F(GrownModel, RowsHoldExactlyWhenTheAddedVariablesTakeTheConstructsValue) {
  SetUpProblem();
  // The objective at each point through the cells, before the model is built.
  const std::vector<std::vector<double>> points = {{-1, 3}, {2.5, 0}, {0, 1}, {-4, 4.5}};
  std::vector<double> objective;
  for (const auto& x : points) objective.push_back(CellRows(x).back());
  ASSERT_EQ(BuildTransformed(), 0);
  Bounds b;
  ASSERT_TRUE(engine().GetBounds(b));
  for (size_t p = 0; p < points.size(); ++p) {
    const double a1 = points[p][0], a2 = points[p][1];
    // Some choice of the binary holds every row with s = |A1|; with s moved by 0.5 none does.
    for (double shift : {0.0, 0.5, -0.5}) {
      bool held = false;
      for (double binary : {0.0, 1.0}) {
        std::vector<double> f;
        ASSERT_TRUE(engine().Evaluate({a1, a2, binary, std::fabs(a1) + shift}, f));
        ASSERT_EQ(f.size(), 8u);
        EXPECT_DOUBLE_EQ(f[0], a1 + a2);
        if (shift == 0) {
          EXPECT_NEAR(f[7], objective[p], 1e-12) << "point " << p;
        }
        std::vector<double> rows(f);
        rows[0] = std::max(rows[0], b.rowLower[0]);  // the own constraint is not the question here
        rows[7] = b.rowLower[7] > -1e30 ? b.rowLower[7] : rows[7];
        held = held || Feasible(b, rows);
      }
      EXPECT_EQ(held, shift == 0) << "point " << p << " shift " << shift;
    }
  }
}

TEST_F(GrownModel, DerivativesNameTheEnginesRows) {
  SetUpProblem();
  ASSERT_EQ(BuildTransformed(), 0);
  const std::vector<double> x = {-1, 3, 0, 1};
  std::vector<Entry> entries;
  ASSERT_EQ(bridge->Jacobian(&entries, reinterpret_cast<void*>(&Collect), 0, x.data(), 0x100), 1);
  std::map<std::pair<int, int>, double> objective, constraint;
  for (const Entry& e : entries) {
    ASSERT_TRUE(e.row >= 0 && e.row < 8 && e.column >= 0 && e.column < 4) << e.row << "," << e.column;
    if (e.row == 7) objective[{e.row, e.column}] = e.value;
    if (e.row == 0) constraint[{e.row, e.column}] = e.value;
  }
  // The objective s + 2 A2 - A1/4 in the last row; E1 = A1 + A2 in the first.
  EXPECT_EQ(objective, (std::map<std::pair<int, int>, double>{{{7, 0}, -0.25}, {{7, 1}, 2}, {{7, 3}, 1}}));
  EXPECT_EQ(constraint, (std::map<std::pair<int, int>, double>{{{0, 0}, 1}, {{0, 1}, 1}}));
  // Each added row is linear: its Hessian has no entry.
  for (int row = 1; row <= 6; ++row) {
    std::vector<Entry> h;
    ASSERT_EQ(bridge->Hessian(&h, reinterpret_cast<void*>(&Collect), 0, x.data(), row, 0), 1) << row;
    EXPECT_TRUE(h.empty()) << row;
  }
  double value = 0;
  std::vector<double> gradient(4, -9);
  ASSERT_EQ(bridge->EvalObjectiveGradient(x.data(), &value, gradient.data()), 1);
  EXPECT_EQ(gradient, (std::vector<double>{-0.25, 2, 0, 1}));
  EXPECT_DOUBLE_EQ(value, 1 + 6 + 0.25);
}

TEST_F(GrownModel, ATrialThroughTheCellsWritesOnlyTheModelsVariableCells) {
  SetUpProblem();
  ASSERT_EQ(BuildTransformed(), 0);
  engine().Progress(0x80);  // suspended: the point goes through the cells
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate({2, 0.5, 1, 2}, f));
  engine().Progress(0x100);
  EXPECT_DOUBLE_EQ(wb.Value(L"A1"), 2);
  EXPECT_DOUBLE_EQ(wb.Value(L"A2"), 0.5);
  EXPECT_DOUBLE_EQ(wb.Value(L"G1"), 42);
  // The own rows are the cells' values, in the engines' places; the added rows the interpreter's.
  ASSERT_EQ(f.size(), 8u);
  EXPECT_DOUBLE_EQ(f[0], wb.Value(L"E1"));
  EXPECT_DOUBLE_EQ(f[7], wb.Value(L"D1"));
  EXPECT_DOUBLE_EQ(wb.Value(L"D1"), 2 + 1 - 0.5);
  std::vector<double> interpreted;
  ASSERT_TRUE(engine().Evaluate({2, 0.5, 1, 2}, interpreted));
  EXPECT_EQ(f, interpreted);
}

TEST_F(GrownModel, WithoutTheTransformationNothingIsAdded) {
  SetUpProblem();
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(engine().Variables(), 2);
  EXPECT_EQ(engine().Rows(), 2);
  std::vector<int> vector(2, -9);
  EXPECT_FALSE(bridge->IntegerVector(vector.data()));
  std::vector<double> f;
  ASSERT_TRUE(engine().Evaluate({-1, 3}, f));
  EXPECT_DOUBLE_EQ(f[1], 1 + 6 + 0.25);
}

}  // namespace
}  // namespace bridgetest
