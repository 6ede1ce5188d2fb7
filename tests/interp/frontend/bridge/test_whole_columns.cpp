// A model whose rows count and index the blank cells of whole columns and rows (COUNTBLANK,
// COUNTIF with a criterion blanks meet, comparisons inside SUMPRODUCT, ROWS, INDEX and MATCH past
// the cells in use), solved on the interpreter road: its row values and Jacobian against the
// spreadsheet's own recalculation and differences through the cells, and its class (linear) from
// the structure passes, which meet the whole columns' blank rows as one held row.
#include <cmath>

#include "bridge_fixture.h"

namespace bridgetest {
namespace {

// Column C holds 2, 3, 5 and nothing else; A7 4 (row 7, with E7, the last in use; column B blank);
// the variables G1:G2. Rows E1:E7 at most 1e12, the objective D1 = G1 + G2, minimised.
//   E1 = G1*COUNTBLANK(C:C)                                      1,048,573 G1
//   E2 = G1*COUNTIF(C:C,"")+G2*COUNTIF(C:C,"<>3")                 1,048,573 G1 + 1,048,575 G2
//   E3 = G2*SUMPRODUCT(--(C:C=0))                                 1,048,573 G2
//   E4 = SUMPRODUCT((C:C<1)*G1)+SUMPRODUCT((C:C>2)*C:C)*G2        1,048,573 G1 + 8 G2
//   E5 = ROWS(C:C)*G1+INDEX(C:C,10)*G2+INDEX(C:C,2)               1,048,576 G1 + 3
//   E6 = G1*MATCH(5,C:C,0)+G2*COUNTBLANK(7:7)+COLUMNS(7:7)       3 G1 + 16,382 G2 + 16,384
//   E7 = SUMIF(C:C,"",A:A)*G1+COUNTIFS(C:C,"",B:B,"")*G2          4 G1 + 1,048,573 G2
class WholeColumnModel : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    wb.Number(L"C1", 2);
    wb.Number(L"C2", 3);
    wb.Number(L"C3", 5);
    wb.Number(L"A7", 4);
    wb.Number(L"G1", 1);
    wb.Number(L"G2", 1);
    const wchar_t* rows[] = {
        L"=G1*COUNTBLANK(C:C)",
        L"=G1*COUNTIF(C:C,\"\")+G2*COUNTIF(C:C,\"<>3\")",
        L"=G2*SUMPRODUCT(--(C:C=0))",
        L"=SUMPRODUCT((C:C<1)*G1)+SUMPRODUCT((C:C>2)*C:C)*G2",
        L"=ROWS(C:C)*G1+INDEX(C:C,10)*G2+INDEX(C:C,2)",
        L"=G1*MATCH(5,C:C,0)+G2*COUNTBLANK(7:7)+COLUMNS(7:7)",
        L"=SUMIF(C:C,\"\",A:A)*G1+COUNTIFS(C:C,\"\",B:B,\"\")*G2",
    };
    for (int k = 0; k < 7; ++k) {
      const std::wstring cell = L"E" + std::to_wstring(k + 1);
      wb.Formula(cell.c_str(), rows[k]);
      Constraint(k + 1, L"=Model!$" + cell.substr(0, 1) + L"$" + cell.substr(1), 1, L"=1000000000000");
    }
    wb.Formula(L"D1", L"=G1+G2");
    Model(L"=Model!$D$1", L"=Model!$G$1:$G$2", 2, 7);
  }
};

const std::vector<std::vector<double>> kPoints = {{1, 1}, {0, 0}, {2.5, -1}, {-3, 0.125}};

TEST_F(WholeColumnModel, RowsCountTheBlankRowsAsTheSpreadsheetDoes) {
  SetUpProblem();
  const int m = engine().Rows();
  ASSERT_EQ(m, 8);
  // By hand at (1, 1), in the engines' row order (the constraints, then the objective).
  const double byHand[] = {1048573, 2097148, 1048573, 1048581, 1048579, 32769, 1048577, 2};
  std::vector<std::vector<double>> expected;
  for (const auto& x : kPoints) expected.push_back(CellRows(x));
  for (int i = 0; i < m; ++i) EXPECT_EQ(expected[0][static_cast<size_t>(i)], byHand[i]) << "the cells, row " << i;
  ASSERT_EQ(Build(), 0);
  ASSERT_TRUE(bridge->Built());
  ExpectRowsAsCells(kPoints, expected, m, 1e-12);
}

TEST_F(WholeColumnModel, JacobianAndClassFollowTheWholeColumns) {
  SetUpProblem();
  const int m = engine().Rows(), n = engine().Variables();
  ASSERT_EQ(n, 2);
  // The coefficients by hand, and through the cells as differences of unit steps (the rows are
  // linear; the central differences of small steps lose digits in rows of a million).
  const double byHand[8][2] = {{1048573, 0}, {1048573, 1048575}, {0, 1048573}, {1048573, 8},
                               {1048576, 0}, {3, 16382},         {4, 1048573}, {1, 1}};
  const std::vector<double> x = {2.5, -1};
  const std::vector<double> at = CellRows(x);
  for (int j = 0; j < n; ++j) {
    std::vector<double> step = x;
    step[static_cast<size_t>(j)] += 1;
    const std::vector<double> moved = CellRows(step);
    for (int i = 0; i < m; ++i)
      EXPECT_NEAR(moved[static_cast<size_t>(i)] - at[static_cast<size_t>(i)], byHand[i][j], 1e-6)
          << "the cells, row " << i << " variable " << j;
  }
  ASSERT_EQ(Build(), 0);
  const std::vector<double> jacobian = DenseJacobian(x, m, n);
  ASSERT_EQ(jacobian.size(), static_cast<size_t>(m * n));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      EXPECT_EQ(jacobian[static_cast<size_t>(i * n + j)], byHand[i][j]) << "row " << i << " variable " << j;
  // Linear: the structure passes see each row as linear in G1 and G2.
  ASSERT_EQ(bridge->Diagnose(Context(), nullptr, 1, 1, 0), 0);
  const DiagnosisRecord* d = bridge->Diagnosis();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->modelClass, 1);
}

}  // namespace
}  // namespace bridgetest
