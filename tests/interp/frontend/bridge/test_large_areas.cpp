// Areas far larger than the cells in use, solved on the interpreter road: each is held to the cells
// in use and one blank row or column standing for the rest, whatever its size (1.8 million cells,
// a whole column in use to row 1,000,000, an array of 4.2 million cells under the spreadsheet's
// limit). Row values and Jacobian against the spreadsheet's own recalculation and hand values, and
// the class (linear) from the structure passes, with variable cells inside a large area and a blank
// variable cell past the cells in use, which the area must count as a cell of its own.
#include <cmath>

#include "bridge_fixture.h"

namespace bridgetest {
namespace {

// Variables G1:G3 and G90000 of the sheet Model (G90000 blank, far past the cells in use); H1:H3
// hold 1, 2, 3. The sheet Other holds A1:C1 = G1, G2, G3 and nothing else; the sheet Far holds
// A1 = G1 and A1000000 = 5. Rows E1:E6 at most 1e12, the objective D1 = G1 + G2 + G3, maximised.
//   E1 = SUM(Other!A1:C600000)                                           G1 + G2 + G3
//   E2 = SUM(Far!A:A)+G2+G3                                              G1 + G2 + G3 + 5
//   E3 = SUMPRODUCT(Other!A1:E838860*1)                                  G1 + G2 + G3
//   E4 = COUNTBLANK(Other!A1:C600000)*G1                                 1,799,997 G1
//   E5 = SUMPRODUCT(G1:G100000,H1:H100000)+SUM(G1:G100000)-0.5*G90000    2 G1 + 3 G2 + 4 G3 + 0.5 G90000
//   E6 = SUM(G1:G100000)-G1-G2-G3                                        G90000, through the area alone
class LargeAreaModel : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    sheet::Sheet& model = wb.sheet();
    sheet::Sheet& other = wb.AddSheet(L"Other");
    sheet::Sheet& far = wb.AddSheet(L"Far");
    wb.Activate(model);
    for (int32_t j = 0; j < 3; ++j) ASSERT_TRUE(other.SetFormula(0, j, L"=Model!G" + std::to_wstring(j + 1)));
    ASSERT_TRUE(far.SetFormula(0, 0, L"=Model!G1"));
    far.SetValue(999999, 0, sheet::Value::Num(5));
    for (int32_t i = 1; i <= 3; ++i) {
      wb.Number((L"G" + std::to_wstring(i)).c_str(), 1);
      wb.Number((L"H" + std::to_wstring(i)).c_str(), i);
    }
    const wchar_t* rows[] = {
        L"=SUM(Other!A1:C600000)",
        L"=SUM(Far!A:A)+G2+G3",
        L"=SUMPRODUCT(Other!A1:E838860*1)",
        L"=COUNTBLANK(Other!A1:C600000)*G1",
        L"=SUMPRODUCT(G1:G100000,H1:H100000)+SUM(G1:G100000)-0.5*G90000",
        L"=SUM(G1:G100000)-G1-G2-G3",
    };
    for (int k = 0; k < 6; ++k) {
      const std::wstring cell = L"E" + std::to_wstring(k + 1);
      wb.Formula(cell.c_str(), rows[k]);
      Constraint(k + 1, L"=Model!$E$" + std::to_wstring(k + 1), 1, L"=1000000000000");
    }
    wb.Formula(L"D1", L"=G1+G2+G3");
    Model(L"=Model!$D$1", L"=Model!$G$1:$G$3,Model!$G$90000", 1, 6);
  }
  // The rows by hand at x = (G1, G2, G3, G90000), in the engines' order (constraints, objective).
  static std::vector<double> ByHand(const std::vector<double>& x) {
    const double g = x[0] + x[1] + x[2];
    return {g, g + 5, g, 1799997 * x[0], 2 * x[0] + 3 * x[1] + 4 * x[2] + 0.5 * x[3], x[3], g};
  }
};

const std::vector<std::vector<double>> kAreaPoints = {{1, 1, 1, 0}, {0, 0, 0, 0}, {2.5, -1, 4, 3}, {-3, 0.125, 7, -2}};

TEST_F(LargeAreaModel, RowsAreTheSpreadsheetsWhateverTheAreasSize) {
  SetUpProblem();
  const int m = engine().Rows();
  ASSERT_EQ(m, 7);
  ASSERT_EQ(engine().Variables(), 4);
  std::vector<std::vector<double>> cells;
  for (const auto& x : kAreaPoints) {
    cells.push_back(CellRows(x));
    const std::vector<double> hand = ByHand(x);
    for (int i = 0; i < m; ++i)
      EXPECT_EQ(cells.back()[static_cast<size_t>(i)], hand[static_cast<size_t>(i)]) << "the cells, row " << i;
  }
  ASSERT_EQ(Build(), 0) << bridge->FirstErrorCode();
  ASSERT_TRUE(bridge->Built());
  ExpectRowsAsCells(kAreaPoints, cells, m, 1e-9);
}

TEST_F(LargeAreaModel, JacobianAndClassCountTheVariablesInsideTheAreas) {
  SetUpProblem();
  const int m = engine().Rows(), n = engine().Variables();
  const std::vector<double> x = {2.5, -1, 4, 3};
  // By hand; E6 depends on G90000 only through the area that holds it.
  const double byHand[7][4] = {{1, 1, 1, 0},   {1, 1, 1, 0}, {1, 1, 1, 0}, {1799997, 0, 0, 0},
                               {2, 3, 4, 0.5}, {0, 0, 0, 1}, {1, 1, 1, 0}};
  ASSERT_EQ(Build(), 0) << bridge->FirstErrorCode();
  const std::vector<double> jacobian = DenseJacobian(x, m, n);
  ASSERT_EQ(jacobian.size(), static_cast<size_t>(m * n));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      EXPECT_EQ(jacobian[static_cast<size_t>(i * n + j)], byHand[i][j]) << "row " << i << " variable " << j;
  // Linear: the structure passes see every row, E5 and E6 through their areas, as linear.
  ASSERT_EQ(bridge->Diagnose(Context(), nullptr, 1, 1, 0), 0);
  const DiagnosisRecord* d = bridge->Diagnosis();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->modelClass, 1);
}

}  // namespace
}  // namespace bridgetest
