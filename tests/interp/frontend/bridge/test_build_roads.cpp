// The bridge's build options and the roads they open: derivatives over dependency lists (the sparse
// flag) against the dense ones and central differences through the cells, the cross-check of a
// caller that computes its own Jacobian (a box per disagreeing entry), array formulas read as one
// node over their area, and cone rows left to the cells.
#include <cmath>
#include <map>

#include "bridge_fixture.h"
#include "win32/testing.h"

namespace bridgetest {
namespace {

// Entries by (row, column); a repeated entry fails the test.
std::map<std::pair<int, int>, double> ByPosition(const std::vector<Entry>& entries) {
  std::map<std::pair<int, int>, double> out;
  for (const Entry& e : entries) EXPECT_TRUE(out.emplace(std::make_pair(e.row, e.column), e.value).second) << e.row << "," << e.column;
  return out;
}

// Every message box the test sees, answered OK.
class MessageBoxes {
 public:
  MessageBoxes() {
    previous_ = win32::SetMessageBoxHook([this](const win32::MessageBoxRequest& r) {
      shown.push_back(r);
      return IDOK;
    });
  }
  ~MessageBoxes() { win32::SetMessageBoxHook(previous_); }
  std::vector<win32::MessageBoxRequest> shown;

 private:
  win32::MessageBoxHook previous_;
};

// min D1 = B2^2*C2 + EXP(B3/2) + 3*D2 with each row on a few of the five variables:
//   E2 = B2*C2 <= 4 ; E3 = SIN(D2) + B3^2 >= -1 ; E4 = C3*C3*C3 + B2 = 2 ; E5 = 7 (no variable) <= 9
class SparseModel : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    wb.Number(L"B2", 1);
    wb.Number(L"C2", 2);
    wb.Number(L"D2", 0.5);
    wb.Number(L"B3", 1.5);
    wb.Number(L"C3", -1);
    wb.Formula(L"D1", L"=B2^2*C2+EXP(B3/2)+3*D2");
    wb.Formula(L"E2", L"=B2*C2");
    wb.Formula(L"E3", L"=SIN(D2)+B3^2");
    wb.Formula(L"E4", L"=C3*C3*C3+B2");
    wb.Formula(L"E5", L"=7");
    Model(L"=Model!$D$1", L"=Model!$B$2:$D$2,Model!$B$3:$C$3", 2, 4);
    Constraint(1, L"=Model!$E$2", 1, L"=4");
    Constraint(2, L"=Model!$E$3", 3, L"=-1");
    Constraint(3, L"=Model!$E$4", 2, L"=2");
    Constraint(4, L"=Model!$E$5", 1, L"=9");
  }
};

const std::vector<std::vector<double>> kSparsePoints = {{1, 2, 0.5, 1.5, -1}, {-0.5, 3, 2, 0.25, 1.5}, {2, -1, -3, 4, 0.5}};

TEST_F(SparseModel, SparseDerivativesEqualTheDenseOnesAndDifferencesThroughTheCells) {
  SetUpProblem();
  const int m = engine().Rows(), n = engine().Variables();
  ASSERT_EQ(n, 5);
  ASSERT_EQ(m, 5);
  std::vector<std::vector<double>> expected;
  for (const auto& x : kSparsePoints) expected.push_back(CellJacobian(x));
  std::map<int, std::map<std::pair<int, int>, double>> dense;  // per point, the dense build's entries
  for (int sparse : {0, 1}) {
    ASSERT_EQ(Build(1, sparse), 0) << sparse;
    ASSERT_TRUE(bridge->Built());
    for (size_t p = 0; p < kSparsePoints.size(); ++p) {
      std::vector<Entry> entries;
      ASSERT_EQ(bridge->Jacobian(&entries, reinterpret_cast<void*>(&Collect), 0, kSparsePoints[p].data(), 0x100), 1);
      const auto got = ByPosition(entries);
      for (const auto& [at, value] : got) {
        ASSERT_TRUE(at.first >= 0 && at.first < m && at.second >= 0 && at.second < n);
        EXPECT_NEAR(value, expected[p][static_cast<size_t>(at.first * n + at.second)], 1e-5 * (1 + std::fabs(value)))
            << "sparse " << sparse << " point " << p << " (" << at.first << ", " << at.second << ")";
      }
      // Every non-zero difference is an entry; the row without variables has none.
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
          if (std::fabs(expected[p][static_cast<size_t>(i * n + j)]) > 1e-6) {
            EXPECT_TRUE(got.count({i, j})) << i << "," << j;
          }
      for (const auto& [at, value] : got) EXPECT_NE(at.first, 3) << "E5 depends on no variable";
      if (sparse == 0) {
        dense[static_cast<int>(p)] = got;
      } else {
        EXPECT_EQ(got, dense[static_cast<int>(p)]) << "point " << p;
      }

      // The objective's gradient comes back over every variable, zero where it does not depend.
      std::vector<double> gradient(static_cast<size_t>(n), -99);
      double value = 0;
      ASSERT_EQ(bridge->EvalObjectiveGradient(kSparsePoints[p].data(), &value, gradient.data()), 1);
      for (int j = 0; j < n; ++j)
        EXPECT_NEAR(gradient[static_cast<size_t>(j)], expected[p][static_cast<size_t>((m - 1) * n + j)],
                    1e-5 * (1 + std::fabs(gradient[static_cast<size_t>(j)])))
            << "sparse " << sparse << " variable " << j;
    }
    // Second derivatives land on the variables' own positions: E4's only one is d2/dC3^2 = 6 C3,
    // the objective's are d2/dB2^2 = 2 C2, d2/dB2dC2 = 2 B2 and d2/dB3^2 = EXP(B3/2)/4.
    const std::vector<double>& x = kSparsePoints[1];
    std::vector<Entry> row;
    ASSERT_EQ(bridge->Hessian(&row, reinterpret_cast<void*>(&Collect), 0, x.data(), 2, 0), 1);
    EXPECT_EQ(ByPosition(row), (std::map<std::pair<int, int>, double>{{{4, 4}, 6 * x[4]}})) << "sparse " << sparse;
    std::vector<Entry> objective;
    ASSERT_EQ(bridge->Hessian(&objective, reinterpret_cast<void*>(&Collect), 0, x.data(), m - 1, 0x1), 1);
    const auto h = ByPosition(objective);
    ASSERT_EQ(h.size(), 3u) << "sparse " << sparse;
    EXPECT_NEAR(h.at({0, 0}), 2 * x[1], 1e-12);
    EXPECT_NEAR(h.at({0, 1}), 2 * x[0], 1e-12);
    EXPECT_NEAR(h.at({3, 3}), std::exp(x[3] / 2) / 4, 1e-12);
    bridge->Free(Context(), nullptr);
  }
}

// A caller that computes the Jacobian itself refuses the entries it disagrees with: each refusal
// shows "J[row,column]: Interp = ...  Excel = ..." (1-based) with both values; the eleventh in one
// row ends the call with 0.
struct CrossCheck {
  std::vector<double> expected;  // row-major m x n, the caller's own values
  int n = 0;
  double tolerance = 1e-5;
};
int32_t Compare(SolveContext*, void* user, int32_t row, int32_t column, double value, double* other) {
  const auto& c = *static_cast<CrossCheck*>(user);
  *other = c.expected[static_cast<size_t>(row * c.n + column)];
  return std::fabs(value - *other) <= c.tolerance * (1 + std::fabs(*other)) ? 1 : 0;
}

TEST_F(SparseModel, TheCrossCheckShowsEachDisagreeingEntryAndStopsAfterTenInARow) {
  SetUpProblem();
  const int n = engine().Variables();
  const std::vector<double>& x = kSparsePoints[0];
  CrossCheck check{CellJacobian(x), n};
  ASSERT_EQ(Build(), 0);
  {
    // Central differences through the cells agree with every entry: no box.
    MessageBoxes boxes;
    double other = 0;
    EXPECT_EQ(bridge->Jacobian(&check, reinterpret_cast<void*>(&Compare), reinterpret_cast<intptr_t>(&other), x.data(), 0x100), 1);
    EXPECT_TRUE(boxes.shown.empty());
  }
  // One wrong value of the caller's (row E2, column C2: the interpreter's d(B2*C2)/dC2 = B2 = 1).
  CrossCheck wrong = check;
  wrong.expected[static_cast<size_t>(0 * n + 1)] = -2.5;
  double other = 0;
  {
    MessageBoxes boxes;
    EXPECT_EQ(bridge->Jacobian(&wrong, reinterpret_cast<void*>(&Compare), reinterpret_cast<intptr_t>(&other), x.data(), 0x100), 1)
        << "a few refusals do not end the call";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, L"Interpret_Jacobian");
    EXPECT_EQ(boxes.shown[0].text, L"J[1,2]: Interp = 1.000000  Excel = -2.500000");
  }
  // A caller that refuses everything: a box per entry, and no row here has more than ten.
  struct Refuser {
    int calls = 0;
  } refuser;
  auto refuse = [](SolveContext*, void* user, int32_t, int32_t, double, double* other) -> int32_t {
    ++static_cast<Refuser*>(user)->calls;
    *other = 4e9 + 1;
    return 0;
  };
  {
    MessageBoxes boxes;
    EXPECT_EQ(bridge->Jacobian(&refuser, reinterpret_cast<void*>(+refuse), reinterpret_cast<intptr_t>(&other), x.data(), 0x100), 1)
        << "no row of this model has eleven entries";
    EXPECT_EQ(static_cast<int>(boxes.shown.size()), refuser.calls);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_NE(boxes.shown[0].text.find(L"Excel = +INFTY"), std::wstring::npos) << boxes.shown[0].text;
  }
}

// Eleven refusals in one row: a row over twelve variables.
class WideRow : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    for (int j = 0; j < 12; ++j) {
      const std::wstring cell = std::wstring(1, static_cast<wchar_t>(L'B' + j)) + L"2";
      wb.Number(cell.c_str(), j - 0.25 * j * j);
    }
    wb.Formula(L"B4", L"=SUMPRODUCT(B2:M2,B2:M2)");
    wb.Formula(L"B5", L"=SUM(B2:M2)");
    Model(L"=Model!$B$4", L"=Model!$B$2:$M$2", 2, 1);
    Constraint(1, L"=Model!$B$5", 1, L"=100");
  }
};

TEST_F(WideRow, ElevenRefusedEntriesOfOneRowEndTheCallAfterTheEleventhBox) {
  SetUpProblem();
  ASSERT_EQ(Build(), 0);
  std::vector<double> x(12);
  for (int j = 0; j < 12; ++j) x[static_cast<size_t>(j)] = -3.5 + j;  // no zero entry
  int calls = 0;
  auto refuse = [](SolveContext*, void* user, int32_t, int32_t, double, double* other) -> int32_t {
    ++*static_cast<int*>(user);
    *other = -1e10;
    return 0;
  };
  MessageBoxes boxes;
  EXPECT_EQ(bridge->Jacobian(&calls, reinterpret_cast<void*>(+refuse), 0, x.data(), 0), 0);
  EXPECT_EQ(calls, 11);
  ASSERT_EQ(boxes.shown.size(), 11u);
  // Row 1 (SUM), column 1: the derivative 1, the caller's value below -4e9.
  EXPECT_EQ(boxes.shown[0].text, L"J[1,1]: Interp = 1.000000  Excel = -INFTY");
  EXPECT_EQ(boxes.shown[10].text, L"J[1,11]: Interp = 1.000000  Excel = -INFTY");
}

// Array formulas: the rows read cells of array formulas (one over a block of two rows, one a
// single cell) and the objective sums a block that includes one.
class ArrayModel : public BridgeTest {
 protected:
  // The variables x = (1, 2) in B2:C2 and the matrix A = (3 -1; 0.5 4) in B6:C7.
  void PointAndMatrix() {
    wb.Number(L"B2", 1);
    wb.Number(L"C2", 2);
    wb.Number(L"B6", 3);
    wb.Number(L"C6", -1);
    wb.Number(L"B7", 0.5);
    wb.Number(L"C7", 4);
  }
  void SetUp() override {
    BridgeTest::SetUp();
    PointAndMatrix();
    wb.ArrayFormula(L"E2:E3", L"=B6:B7*B2+C6:C7*C2");  // A x as a column
    wb.ArrayFormula(L"F2", L"=SUM(B2:C2^2)");
    wb.ArrayFormula(L"G2:H2", L"=B2:C2*B2:C2*B7:C7");
    wb.Formula(L"D1", L"=SUM(G2:H2)+F2");
    Model(L"=Model!$D$1", L"=Model!$B$2:$C$2", 2, 2);
    Constraint(1, L"=Model!$E$2:$E$3", 1, L"=10");
    Constraint(2, L"=Model!$F$2", 3, L"=1");
  }
};

TEST_F(ArrayModel, RowsOfArrayFormulasEqualTheSpreadsheetsValues) {
  SetUpProblem();
  const int m = engine().Rows();
  ASSERT_EQ(m, 4);
  const std::vector<std::vector<double>> points = {{1, 2}, {-0.5, 3}, {2.25, -1.75}};
  std::vector<std::vector<double>> expected;
  for (const auto& x : points) expected.push_back(CellRows(x));
  // By hand at (1, 2): A x = (3 - 2, 0.5 + 8), SUM of squares 5, objective 0.5 + 16 + 5.
  EXPECT_EQ(expected[0], (std::vector<double>{1, 8.5, 5, 21.5}));
  ASSERT_EQ(Build(), 0) << "error " << bridge->FirstErrorCode();
  ASSERT_TRUE(bridge->Built()) << "array formulas are on the interpreter road";
  for (size_t p = 0; p < points.size(); ++p) {
    std::vector<double> f(static_cast<size_t>(m), -99);
    ASSERT_EQ(bridge->EvalReal(points[p].data(), f.data()), 1);
    for (int i = 0; i < m; ++i)
      EXPECT_NEAR(f[static_cast<size_t>(i)], expected[p][static_cast<size_t>(i)], 1e-12) << "point " << p << " row " << i;
  }
  // Their derivatives by hand at (-0.5, 3): rows of A, then (2 x1, 2 x2), objective (3 x1, 10 x2).
  std::vector<Entry> entries;
  ASSERT_EQ(bridge->Jacobian(&entries, reinterpret_cast<void*>(&Collect), 0, points[1].data(), 0x100), 1);
  const auto got = ByPosition(entries);
  const std::map<std::pair<int, int>, double> want = {{{0, 0}, 3}, {{0, 1}, -1}, {{1, 0}, 0.5}, {{1, 1}, 4},
                                                      {{2, 0}, -1}, {{2, 1}, 6}, {{3, 0}, -1.5}, {{3, 1}, 30}};
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [at, value] : want) EXPECT_NEAR(got.at(at), value, 1e-9) << at.first << "," << at.second;
}


// Functions that answer whole arrays only inside an array formula (TRANSPOSE, ROW, MMULT of a
// turned block) over the variable cells: the rows equal the spreadsheet's and the derivatives
// follow the turned cells.
class TurnedArrayModel : public ArrayModel {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    PointAndMatrix();
    wb.ArrayFormula(L"E2:E3", L"=TRANSPOSE(B2:C2)*ROW(B6:B7)");  // (x1 6, x2 7)
    wb.ArrayFormula(L"F2:F3", L"=MMULT(B6:C7,TRANSPOSE(B2:C2))");  // A x
    wb.Formula(L"D1", L"=E2+E3+F2*F3");
    Model(L"=Model!$D$1", L"=Model!$B$2:$C$2", 2, 2);
    Constraint(1, L"=Model!$E$2:$E$3", 1, L"=10");
    Constraint(2, L"=Model!$F$2:$F$3", 3, L"=1");
  }
};

TEST_F(TurnedArrayModel, RowsAndDerivativesFollowTheTurnedCells) {
  SetUpProblem();
  const int m = engine().Rows();
  ASSERT_EQ(m, 5);
  const std::vector<double> x = {1, 2};
  const std::vector<double> expected = CellRows(x);
  // By hand: (6, 14), A x = (1, 8.5), objective 6 + 14 + 8.5.
  EXPECT_EQ(expected, (std::vector<double>{6, 14, 1, 8.5, 28.5}));
  ASSERT_EQ(Build(), 0) << "error " << bridge->FirstErrorCode();
  ASSERT_TRUE(bridge->Built());
  std::vector<double> f(static_cast<size_t>(m), -99);
  ASSERT_EQ(bridge->EvalReal(x.data(), f.data()), 1);
  for (int i = 0; i < m; ++i) EXPECT_NEAR(f[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 1e-12) << i;
  // At (1, 2): rows (6, 0), (0, 7), (3, -1), (0.5, 4); objective 6 + (3 F3 + 0.5 F2), 7 + (-F3 + 4 F2).
  std::vector<Entry> entries;
  ASSERT_EQ(bridge->Jacobian(&entries, reinterpret_cast<void*>(&Collect), 0, x.data(), 0x100), 1);
  const auto got = ByPosition(entries);
  const std::map<std::pair<int, int>, double> want = {{{0, 0}, 6},  {{1, 1}, 7},      {{2, 0}, 3},
                                                      {{2, 1}, -1}, {{3, 0}, 0.5},    {{3, 1}, 4},
                                                      {{4, 0}, 32}, {{4, 1}, 7 - 8.5 + 4}};
  for (const auto& [at, value] : want) EXPECT_NEAR(got.at(at), value, 1e-9) << at.first << "," << at.second;
}

}  // namespace
}  // namespace bridgetest
